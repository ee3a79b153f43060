#include "fonts/kvMLang.h"

namespace seitenwerk {

namespace {
class TFontLink final : public IMLangFontLink2 {
public:
  HRESULT GetFontCodePages(const TFont&, std::uint32_t& ACodePages) override {
    ACodePages = 0;
    return E_FAIL;
  }
  HRESULT GetStrCodePages(const WideString&, std::uint32_t, std::uint32_t& ACodePages, int& AProcessed) override {
    ACodePages = 0;
    AProcessed = 0;
    return E_FAIL;
  }
  HRESULT MapFont(const TFont&, std::uint32_t, char16_t, WideString&) override { return E_FAIL; }
};
}  // namespace

std::unique_ptr<IMLangFontLink2> CoMLangFontLink2::Create() { return std::make_unique<TFontLink>(); }

}  // namespace seitenwerk
