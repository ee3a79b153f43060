#include "pdf/PdfFormatting.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "platform/base/Arithmetic.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string FormatColor(TColor color) {
  const std::uint32_t rgb = ColorToRGB(color);
  return FormatNumber(GetRValue(rgb) / 255.0) + " " + FormatNumber(GetGValue(rgb) / 255.0) + " " +
         FormatNumber(GetBValue(rgb) / 255.0);
}

std::string FormatColorHex(TColor color) {
  const std::uint32_t rgb = ColorToRGB(color);
  return HexOfBytes(std::string{static_cast<char>(GetRValue(rgb)), static_cast<char>(GetGValue(rgb)),
                                static_cast<char>(GetBValue(rgb))});
}

std::string HexOfBytes(const std::string& bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    hex += kHexDigits[b >> 4];
    hex += kHexDigits[b & 0x0F];
  }
  return hex;
}

std::string HexOfUTF16(const WideString& text) {
  std::string hex;
  hex.reserve(text.size() * 4);
  for (const char16_t unit : text)
    for (int shift = 12; shift >= 0; shift -= 4) hex += kHexDigits[(unit >> shift) & 0x0F];
  return hex;
}

namespace {

template <typename S>
S EscapeLiteral(const S& text) {
  using C = typename S::value_type;
  S out;
  out.reserve(text.size());
  int column = 8;  // counts down to the next tab stop
  auto escaped = [&](char letter) {
    out += C('\\');
    out += C(letter);
  };
  for (const C ch : text) {
    switch (static_cast<unsigned>(ch)) {
      case 8: escaped('b'); continue;
      case 12: escaped('f'); continue;
      case 9:
        out.append(static_cast<std::size_t>(column), C(' '));
        column = 8;
        continue;
      case 10: escaped('n'); break;
      case 13: escaped('r'); break;
      case '(': escaped('('); break;
      case ')': escaped(')'); break;
      case '\\': escaped('\\'); break;
      default: out += ch; break;
    }
    if (--column == 0) column = 8;
  }
  return out;
}

}  // namespace

std::string EscapeLiteralString(const std::string& text) { return EscapeLiteral(text); }
WideString EscapeLiteralString(const WideString& text) { return EscapeLiteral(text); }

std::string EncodeFontName(const std::string& name) {
  static const std::string kDelimiters = "()<>[]{}/%";
  std::string out;
  for (const char ch : name) {
    if (kDelimiters.find(ch) != std::string::npos) {
      out += '#';
      out += HexOfBytes(std::string(1, ch));
    } else {
      out += ch;
    }
  }
  return out;
}

double PixelsToPoints(double pixels) { return pixels / ScreenPixelsPerInch() * 72; }
double PointsToPixels(double points) { return points * PixelsPerPoint(); }
double DegToRad(double degrees) { return degrees * 0.017453292519943295769; }
double RadToDeg(double radians) { return radians * 57.295779513082320877; }

namespace {
std::mutex gMeasurerLock;
TTextMeasurer gMeasurer;
}  // namespace

void SetTextMeasurer(TTextMeasurer measurer) {
  const std::lock_guard<std::mutex> guard(gMeasurerLock);
  gMeasurer = std::move(measurer);
}

TTextSize MeasureText(const WideString& text, const TFont& font) {
  TTextMeasurer measurer;
  {
    const std::lock_guard<std::mutex> guard(gMeasurerLock);
    measurer = gMeasurer;
  }
  if (!measurer) throw EInvalidGraphicOperation("No text measurement is installed");
  return measurer(text, font);
}

WideString JustifyText(const WideString& text, const TFont& font, double targetWidth) {
  if (text.empty()) return text;
  // Pieces end at every blank (which they keep) and at the last character; blanks before the
  // first word stay in the first piece.
  std::vector<WideString> pieces;
  WideString piece;
  bool seenWord = false;
  for (const char16_t ch : text) {
    piece += ch;
    if (ch != u' ') {
      seenWord = true;
    } else if (seenWord || !pieces.empty()) {
      pieces.push_back(std::move(piece));
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));

  const int blankWidth = MeasureText(u" ", font).Width;
  if (blankWidth <= 0) return text;
  const int textWidth = MeasureText(text, font).Width;
  long long blanks = static_cast<long long>(RoundHalfEven((targetWidth - textWidth) / blankWidth));
  if (blanks < 0) blanks = 0;

  WideString out;
  if (pieces.size() > 1) {
    const long long n = static_cast<long long>(pieces.size());
    for (long long k = 0; k < n; ++k) {
      out += pieces[static_cast<std::size_t>(k)];
      if (k + 1 == n) break;
      const long long d = blanks / (n - k - 1);
      out.append(static_cast<std::size_t>(d), u' ');
      blanks -= d;
    }
  } else {
    const long long length = static_cast<long long>(text.size());
    for (long long j = 1; j <= length; ++j) {
      out += text[static_cast<std::size_t>(j - 1)];
      if (j == length) break;
      const long long d = blanks / (length - j);
      out.append(static_cast<std::size_t>(d), u' ');
      blanks -= d;
    }
  }
  return out;
}

WideString ReverseText(const WideString& text) { return WideString(text.rbegin(), text.rend()); }

std::string StripTrailingCRLF(const std::string& bytes) {
  if (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0) return bytes.substr(0, bytes.size() - 2);
  return bytes;
}

}  // namespace seitenwerk
