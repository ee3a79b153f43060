/*
 * Converts text between UTF-16 wide strings, UTF-8 and Windows code pages, and adds case mapping
 * and case-insensitive comparison. Page 1252 is served by a local table; other pages go through an
 * ICU converter that is opened for the one call and closed by its owning pointer. WideToAnsi and
 * AnsiToWide look up the shared ANSI code page and hand over to the functions that take an
 * explicit page. That page has to be set before LockAnsiCodePage fixes it. Malformed UTF-8 turns
 * into U+FFFD instead of an error, whereas a failed ICU conversion raises EConvertError.
 */
#include "platform/base/Unicode.h"

#include <array>
#include <memory>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "platform/base/Exceptions.h"
#include "platform/base/StartupSetting.h"

namespace seitenwerk {

namespace {

TStartupSetting<int> gAnsiCodePage(1252);

// Windows-1252 bytes 0x80..0x9F; the rest of the page equals Latin-1. 0 marks an unassigned byte.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Lets the owning pointer close the converter on each way out, also when a conversion throws.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Tries two naming schemes in turn: for 437 it asks ICU for "windows-437" and then for "cp437".
// Raises EConvertError when neither opens, so a returned pointer is not null.
ConverterPtr OpenCodePage(int codePage) {
  UErrorCode status = U_ZERO_ERROR;
  const std::string name = "windows-" + std::to_string(codePage);
  UConverter* conv = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status) || conv == nullptr) {
    // ICU calls return at once when handed a failed status, so the second attempt needs a fresh
    // one.
    status = U_ZERO_ERROR;
    const std::string alt = "cp" + std::to_string(codePage);
    conv = ucnv_open(alt.c_str(), &status);
  }
  if (U_FAILURE(status) || conv == nullptr)
    throw EConvertError("Code page " + std::to_string(codePage) + " is not available");
  return ConverterPtr(conv);
}

// Works on single UTF-16 units, one byte each, so a surrogate pair comes out as two question
// marks.
std::string WideTo1252(const WideString& wide) {
  std::string out;
  out.reserve(wide.size());
  for (char16_t ch : wide) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
      out.push_back(static_cast<char>(ch));
      continue;
    }
    char mapped = '?';
    // The table index is the byte's offset from 0x80: U+20AC at index 0 gives 0x80, U+0178 at
    // index 31 gives 0x9F.
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
      if (kCp1252High[i] != 0 && kCp1252High[i] == ch) mapped = static_cast<char>(0x80 + i);
    out.push_back(mapped);
  }
  return out;
}

WideString From1252(const std::string& bytes) {
  WideString out;
  out.reserve(bytes.size());
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and miss
  // the table range.
  for (unsigned char b : bytes) {
    if (b >= 0x80 && b < 0xA0) {
      const char16_t ch = kCp1252High[b - 0x80];
      // An unassigned byte keeps its value as a code point, 0x81 becoming U+0081, so the result
      // has one unit for each byte.
      out.push_back(ch != 0 ? ch : static_cast<char16_t>(b));
    } else {
      out.push_back(b);
    }
  }
  return out;
}

}  // namespace

WideString Utf8ToWide(const std::string& utf8) {
  WideString out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = p[i];
    // A byte that starts no complete sequence yields one U+FFFD and advances by one, so decoding
    // picks up again at the next byte: E2 82 41 gives U+FFFD, U+FFFD, "A".
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      cp = ((b & 0x1F) << 6) | (p[i + 1] & 0x3F);
      len = 2;
      // Rejects overlong forms: C0 80 would decode to 0. The length stays 2, so the whole sequence
      // yields a single U+FFFD.
      if (cp < 0x80) cp = 0xFFFD;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      cp = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      len = 3;
      // Surrogates written as three bytes are refused too; letting them through would put unpaired
      // halves into the UTF-16 text.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if ((b & 0xF8) == 0xF0 && i + 3 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80 &&
               (p[i + 3] & 0xC0) == 0x80) {
      cp = ((b & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      // Splits the 20 bits above 0x10000 into two halves: U+1F600 leaves 0xF600, which gives
      // 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string WideToUtf8(const WideString& wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = wide[i];
    // Only a high half directly followed by a low half forms a pair; another surrogate becomes
    // U+FFFD below, because UTF-8 cannot carry it.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    // The value picks one to four bytes, with six bits in each trailing byte: U+20AC becomes E2 82
    // AC.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Returns 1 also at or past the end and on a lone surrogate, so a loop that adds the result moves
// forward each time.
std::size_t CharLengthAt(const WideString& text, std::size_t position) {
  const bool pair = position + 1 < text.size() && text[position] >= 0xD800 && text[position] <= 0xDBFF &&
                    text[position + 1] >= 0xDC00 && text[position + 1] <= 0xDFFF;
  return pair ? 2 : 1;
}

int AnsiCodePage() { return gAnsiCodePage.Get(); }

void SetAnsiCodePage(int codePage) {
  // The converter is opened only as a test and closed again at once; doing this before TrySet
  // keeps an unavailable page out of the setting. Page 1252 needs no test, as the table serves it.
  if (codePage != 1252) OpenCodePage(codePage);  // raises when unavailable
  if (!gAnsiCodePage.TrySet(codePage)) throw EInvalidGraphicOperation("The ANSI code page is already fixed");
}

void LockAnsiCodePage() { gAnsiCodePage.Fix(); }

std::string WideToAnsi(const WideString& wide) { return WideToCodePage(wide, AnsiCodePage()); }
WideString AnsiToWide(const std::string& ansi) { return CodePageToWide(ansi, AnsiCodePage()); }

std::string WideToCodePage(const WideString& wide, int codePage) {
  if (codePage == 1252) return WideTo1252(wide);
  ConverterPtr conv = OpenCodePage(codePage);
  UErrorCode status = U_ZERO_ERROR;
  // Makes unmappable characters come out as '?', as in WideTo1252. A page that refuses this
  // substitute is still used with its own, which is why the status is reset afterwards.
  ucnv_setSubstChars(conv.get(), "?", 1, &status);
  status = U_ZERO_ERROR;
  // Sized for the worst case of the page's longest character, then cut to the length that ICU
  // reports.
  std::string out(static_cast<std::size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(wide.size() + 1, ucnv_getMaxCharSize(conv.get()))), '\0');
  const int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()),
                                    reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()), &status);
  if (U_FAILURE(status)) throw EConvertError("Text cannot be converted to code page " + std::to_string(codePage));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The result 0 is no code page; callers have to replace it before they pass it to a conversion.
int CodePageOfCharset(int charset) {
  switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
  }
}

WideString CodePageToWide(const std::string& bytes, int codePage) {
  if (codePage == 1252) return From1252(bytes);
  ConverterPtr conv = OpenCodePage(codePage);
  UErrorCode status = U_ZERO_ERROR;
  // Leaves room for two UTF-16 units per byte and the closing zero, which the returned length does
  // not count.
  WideString out(bytes.size() * 2 + 1, u'\0');
  const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                  bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) throw EConvertError("Text cannot be converted from code page " + std::to_string(codePage));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The result can be longer than the input, as "ß" becomes "SS", so its length is taken from the
// ICU string. The mapping follows ICU's default locale; the folding in WideCompareText does not.
WideString WideUpperCase(const WideString& s) {
  icu::UnicodeString u(reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()));
  u.toUpper();
  return WideString(reinterpret_cast<const char16_t*>(u.getBuffer()), static_cast<std::size_t>(u.length()));
}

WideString WideLowerCase(const WideString& s) {
  icu::UnicodeString u(reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()));
  u.toLower();
  return WideString(reinterpret_cast<const char16_t*>(u.getBuffer()), static_cast<std::size_t>(u.length()));
}

// Orders by case-folded code units, not by a language's sorting rules, and reduces ICU's result to
// -1, 0 or 1.
int WideCompareText(const WideString& a, const WideString& b) {
  UErrorCode status = U_ZERO_ERROR;
  const int r = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                                 reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()),
                                 U_FOLD_CASE_DEFAULT, &status);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::string Utf8UpperCase(const std::string& s) { return WideToUtf8(WideUpperCase(Utf8ToWide(s))); }

// Malformed bytes are compared as U+FFFD, so the single bytes FE and FF count as equal.
int Utf8CompareText(const std::string& a, const std::string& b) {
  return WideCompareText(Utf8ToWide(a), Utf8ToWide(b));
}

std::vector<char32_t> CodePoints(const WideString& text) {
  std::vector<char32_t> points;
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // An unpaired surrogate is kept as it is here, unlike in WideToUtf8, which replaces it.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      points.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(unit);
    }
  }
  return points;
}

}  // namespace seitenwerk
