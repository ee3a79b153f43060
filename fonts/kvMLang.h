#pragma once
// Font linking: the code pages a text needs and a face covers, and an installed face that covers
// given code pages. Code-page masks use the bits of the OS/2 table's ulCodePageRange1 (bit 0
// Latin 1, bit 17 Japanese, bit 18 simplified Chinese, ...). A character that no Windows code
// page holds contributes no bits.

#include <cstdint>
#include <memory>

#include "platform/base/GraphicsObjects.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

class IMLangFontLink2 {
public:
  virtual ~IMLangFontLink2() = default;
  // The code pages of the face that draws AFont, from its OS/2 code-page ranges.
  virtual HRESULT GetFontCodePages(const TFont& AFont, std::uint32_t& ACodePages) = 0;
  // The code pages that hold the longest start of AText whose characters have one in common
  // (a start held by APriorityCodePages ends where they stop holding it); AProcessed is the
  // length of that start in UTF-16 units. E_INVALIDARG for an empty text.
  virtual HRESULT GetStrCodePages(const WideString& AText, std::uint32_t APriorityCodePages,
                                  std::uint32_t& ACodePages, int& AProcessed) = 0;
  // The family of an installed face that covers one of the code pages (each of them holds the
  // text GetStrCodePages looked at) and the character, in fontconfig's order for AFont's name
  // and style and the language of the lowest code page; E_FAIL when no face does.
  virtual HRESULT MapFont(const TFont& AFont, std::uint32_t ACodePages, char16_t ACharacter,
                          WideString& AFaceName) = 0;
};

class CoMLangFontLink2 {
public:
  static std::unique_ptr<IMLangFontLink2> Create();
};

}  // namespace seitenwerk
