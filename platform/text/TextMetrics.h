#pragma once
// Metrics of a font as the desktop platform reports them for a selected font: text metrics in
// pixels at the font's size, outline metrics in pixels and in the face's own design units, the
// face's font signature and per-character ABC widths.

#include <array>
#include <cstdint>

#include "platform/base/GraphicsObjects.h"
#include "platform/base/Rect.h"

namespace seitenwerk {

// Bits of tmPitchAndFamily. TMPF_FIXED_PITCH set means a variable-pitch face.
constexpr std::uint8_t TMPF_FIXED_PITCH = 0x01;
constexpr std::uint8_t TMPF_VECTOR = 0x02;
constexpr std::uint8_t TMPF_TRUETYPE = 0x04;
constexpr std::uint8_t TMPF_DEVICE = 0x08;
// Families in the high nibble of tmPitchAndFamily.
constexpr std::uint8_t FF_DONTCARE = 0x00;
constexpr std::uint8_t FF_ROMAN = 0x10;
constexpr std::uint8_t FF_SWISS = 0x20;
constexpr std::uint8_t FF_MODERN = 0x30;
constexpr std::uint8_t FF_SCRIPT = 0x40;
constexpr std::uint8_t FF_DECORATIVE = 0x50;

// Pixels at the font's size. tmHeight is the cell height (tmAscent + tmDescent); the em height
// is tmHeight - tmInternalLeading.
struct TTextMetric {
  int tmHeight = 0;
  int tmAscent = 0;
  int tmDescent = 0;
  int tmInternalLeading = 0;
  int tmExternalLeading = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  int tmWeight = 0;
  char16_t tmFirstChar = 0;
  char16_t tmLastChar = 0;
  char16_t tmDefaultChar = 0;
  char16_t tmBreakChar = 0;
  bool tmItalic = false;
  bool tmUnderlined = false;
  bool tmStruckOut = false;
  std::uint8_t tmPitchAndFamily = 0;
  TFontCharset tmCharSet = ANSI_CHARSET;
};

// The face's values from its head, hhea, OS/2 and post tables, in design units.
struct TFontDesignMetrics {
  int UnitsPerEm = 0;
  int Ascender = 0;  // hhea
  int Descender = 0;  // hhea, negative below the baseline
  int LineGap = 0;  // hhea
  int TypoAscender = 0;
  int TypoDescender = 0;
  int TypoLineGap = 0;
  int WinAscent = 0;
  int WinDescent = 0;  // positive below the baseline
  int CapHeight = 0;
  int XHeight = 0;
  double ItalicAngle = 0;  // degrees, negative for a face leaning right
  TRect FontBox;  // head xMin, yMax, xMax, yMin as Left, Top, Right, Bottom
  int UnderlinePosition = 0;
  int UnderlineThickness = 0;
  int StrikeoutPosition = 0;
  int StrikeoutSize = 0;
  int AvgCharWidth = 0;
  int AdvanceWidthMax = 0;
  int WeightClass = 0;
  bool IsFixedPitch = false;
};

// Pixels at the font's size, except otmEMSquare (design units per em) and otmItalicAngle (tenths
// of a degree).
struct TOutlineTextMetric {
  TTextMetric otmTextMetrics;
  std::array<std::uint8_t, 10> otmPanoseNumber{};
  std::uint16_t otmfsSelection = 0;
  int otmEMSquare = 0;
  int otmAscent = 0;
  int otmDescent = 0;
  int otmLineGap = 0;
  int otmsCapEmHeight = 0;
  int otmsXHeight = 0;
  TRect otmrcFontBox;  // Top above the baseline is positive
  int otmMacAscent = 0;
  int otmMacDescent = 0;
  int otmMacLineGap = 0;
  int otmItalicAngle = 0;
  int otmsStrikeoutSize = 0;
  int otmsStrikeoutPosition = 0;
  int otmsUnderscoreSize = 0;
  int otmsUnderscorePosition = 0;
  TFontDesignMetrics Design;  // the same values in design units
};

// The Unicode ranges (ulUnicodeRange1..4) and code page ranges (ulCodePageRange1..2) of a face.
struct TFontSignature {
  std::array<std::uint32_t, 4> fsUsb{};
  std::array<std::uint32_t, 2> fsCsb{};
};

// Left bearing, ink width and right bearing of one character; their sum is its advance.
struct TABC {
  int abcA = 0;
  unsigned abcB = 0;
  int abcC = 0;
};

}  // namespace seitenwerk
