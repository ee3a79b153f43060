#include "security/PdfDocEncoding.h"

#include <array>
#include <cstdio>

#include "platform/base/Exceptions.h"

namespace seitenwerk {

namespace {

// Where PDFDocEncoding departs from Latin-1: 0x18..0x1F are spacing accents, 0x80..0x9F
// typographic signs and a few letters of Latin Extended-A, 0xA0 the euro sign.
constexpr std::array<char16_t, 8> kAccents = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::array<char16_t, 31> kSigns = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};

// The byte of one character, or -1 where the encoding has none.
int PdfDocByte(char16_t ch) {
  if (ch == u'\t' || ch == u'\n' || ch == u'\r') return ch;
  if (ch >= 0x20 && ch <= 0x7E) return ch;
  if (ch >= 0xA1 && ch <= 0xFF && ch != 0xAD) return ch;
  if (ch == 0x20AC) return 0xA0;
  for (std::size_t i = 0; i < kAccents.size(); ++i)
    if (kAccents[i] == ch) return static_cast<int>(0x18 + i);
  for (std::size_t i = 0; i < kSigns.size(); ++i)
    if (kSigns[i] == ch) return static_cast<int>(0x80 + i);
  return -1;
}

}  // namespace

std::string WideToPdfDocEncoding(const WideString& text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int byte = PdfDocByte(text[i]);
    if (byte < 0) {
      char32_t codePoint = text[i];
      if (codePoint >= 0xD800 && codePoint < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] < 0xE000)
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      char code[12];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(codePoint));
      throw EConvertError(std::string("The character U+") + code + " has no byte in PDFDocEncoding");
    }
    bytes.push_back(static_cast<char>(byte));
  }
  return bytes;
}

}  // namespace seitenwerk
