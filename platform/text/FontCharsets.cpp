#include "platform/text/FontCharsets.h"

#include <array>

namespace seitenwerk {

namespace {
struct TCharsetCodePage {
  int Bit;  // bit of ulCodePageRange1
  TFontCharset Charset;
  int CodePage;  // the ANSI code page of the set; 0 for sets that are no ANSI code page
};

// The code page bits of the OpenType OS/2 table that have a Windows character set.
constexpr std::array<TCharsetCodePage, 18> kCharsetTable{{
    {0, ANSI_CHARSET, 1252},       {1, EASTEUROPE_CHARSET, 1250}, {2, RUSSIAN_CHARSET, 1251},
    {3, GREEK_CHARSET, 1253},      {4, TURKISH_CHARSET, 1254},    {5, HEBREW_CHARSET, 1255},
    {6, ARABIC_CHARSET, 1256},     {7, BALTIC_CHARSET, 1257},     {8, VIETNAMESE_CHARSET, 1258},
    {16, THAI_CHARSET, 874},       {17, SHIFTJIS_CHARSET, 932},   {18, GB2312_CHARSET, 936},
    {19, HANGEUL_CHARSET, 949},    {20, CHINESEBIG5_CHARSET, 950}, {21, JOHAB_CHARSET, 1361},
    {29, MAC_CHARSET, 0},          {30, OEM_CHARSET, 0},        {31, SYMBOL_CHARSET, 0},
}};
}  // namespace

std::vector<TFontCharset> CharsetsOfCodePageRange(std::uint32_t codePageRange1) {
  std::vector<TFontCharset> charsets;
  for (const auto& entry : kCharsetTable)
    if (codePageRange1 & (std::uint32_t{1} << entry.Bit)) charsets.push_back(entry.Charset);
  return charsets;
}

std::uint32_t CodePageRangeBitOfCharset(TFontCharset charset) {
  for (const auto& entry : kCharsetTable)
    if (entry.Charset == charset) return std::uint32_t{1} << entry.Bit;
  return 0;
}

TFontCharset CharsetOfCodePage(int codePage) {
  for (const auto& entry : kCharsetTable)
    if (codePage != 0 && entry.CodePage == codePage) return entry.Charset;
  return ANSI_CHARSET;
}

}  // namespace seitenwerk
