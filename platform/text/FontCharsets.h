#pragma once
// Windows character sets of fonts and the code pages they stand for. A TrueType face announces
// the code pages it covers in the OS/2 table's ulCodePageRange bits; the character sets listed
// for the face are the ones whose code page bit is set.

#include <cstdint>
#include <vector>

#include "platform/base/GraphicsObjects.h"

namespace seitenwerk {

constexpr TFontCharset MAC_CHARSET = 77;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
constexpr TFontCharset HANGEUL_CHARSET = 129;
constexpr TFontCharset JOHAB_CHARSET = 130;
constexpr TFontCharset GB2312_CHARSET = 134;
constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
constexpr TFontCharset GREEK_CHARSET = 161;
constexpr TFontCharset TURKISH_CHARSET = 162;
constexpr TFontCharset VIETNAMESE_CHARSET = 163;
constexpr TFontCharset HEBREW_CHARSET = 177;
constexpr TFontCharset ARABIC_CHARSET = 178;
constexpr TFontCharset BALTIC_CHARSET = 186;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset THAI_CHARSET = 222;
constexpr TFontCharset EASTEUROPE_CHARSET = 238;
constexpr TFontCharset OEM_CHARSET = 255;

// The character sets whose bits are set in ulCodePageRange1, in bit order.
std::vector<TFontCharset> CharsetsOfCodePageRange(std::uint32_t codePageRange1);
// The ulCodePageRange1 bit of a character set; 0 for a character set without one.
std::uint32_t CodePageRangeBitOfCharset(TFontCharset charset);
// The character set of a Windows ANSI code page; ANSI_CHARSET for any code page without its own.
TFontCharset CharsetOfCodePage(int codePage);

}  // namespace seitenwerk
