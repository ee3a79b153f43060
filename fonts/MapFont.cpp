#include "fonts/kvGlyphInfo.h"

namespace seitenwerk {

// Not built yet: every operation answers as if nothing were installed.
TkvMapFont::TkvMapFont() = default;
TkvMapFont::~TkvMapFont() = default;

TFont& TkvMapFont::GetTrueTypeFont(const WideString&, TFont& AFont) { return AFont; }
int TkvMapFont::GetFontSize(const TFont& AFont) { return AFont.Size(); }
std::unique_ptr<TFont> TkvMapFont::GetMappedFont(const WideString&, const TFont& AFont) {
  return std::make_unique<TFont>(AFont);
}
std::unique_ptr<TFont> TkvMapFont::GetNextFontFromUsedList(const TFont&, int&) { return std::make_unique<TFont>(); }
std::unique_ptr<TFont> TkvMapFont::GetNextInstalledFont(const TFont& AFont, int&) {
  return std::make_unique<TFont>(AFont);
}
bool TkvMapFont::IsLatinUnicodeRangePresent(const TFont&) { return true; }
WideString TkvMapFont::MappedFontName(const WideString&) const { return {}; }
void TkvMapFont::AddUsedFont(const WideString&) {}
void TkvMapFont::AddUnicodeRangeMappedFont(const WideString&, const WideString&) {}
void TkvMapFont::AddMappedFont(const WideString&, const WideString&) {}

}  // namespace seitenwerk
