/*
 * Turns colours, bytes and text into the characters PDF syntax expects, and converts between
 * pixels and points and between degrees and radians. The one state kept here is a table of colour
 * component texts, filled on first use. Colours go through ColorToRGB first, the hexadecimal forms
 * share one digit table, and both EscapeLiteralString overloads share one template.
 */
#include "pdf/PdfFormatting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/base/Arithmetic.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A colour component c stands in content streams as FormatNumber(c / 255), always "d.dddd".
constexpr std::size_t kComponentChars = 6;
using TComponentTexts = std::array<std::array<char, kComponentChars>, 256>;

// The static is initialised once even when several threads ask first, and is read without a lock
// afterwards.
const TComponentTexts& ComponentTexts() {
  static const TComponentTexts texts = [] {
    TComponentTexts t{};
    char buffer[kFormatNumberCapacity];
    for (std::size_t c = 0; c < t.size(); ++c) {
      FormatNumberTo(buffer, static_cast<double>(c) / 255.0);
      // c / 255 runs from 0 to 1, so there is one digit before the point and six characters hold
      // the whole text: 51 gives 0.2000, 255 gives 1.0000.
      std::copy_n(buffer, kComponentChars, t[c].begin());
    }
    return t;
  }();
  return texts;
}

}  // namespace

void AppendColor(std::string& text, TColor color) {
  const std::uint32_t rgb = ColorToRGB(color);
  const TComponentTexts& components = ComponentTexts();
  const auto& r = components[GetRValue(rgb)];
  const auto& g = components[GetGValue(rgb)];
  const auto& b = components[GetBValue(rgb)];
  char out[3 * kComponentChars + 2];
  std::copy(r.begin(), r.end(), out);
  out[kComponentChars] = ' ';
  std::copy(g.begin(), g.end(), out + kComponentChars + 1);
  out[2 * kComponentChars + 1] = ' ';
  std::copy(b.begin(), b.end(), out + 2 * kComponentChars + 2);
  text.append(out, sizeof out);
}

std::string FormatColor(TColor color) {
  std::string text;
  AppendColor(text, color);
  return text;
}

std::string FormatColorHex(TColor color) {
  const std::uint32_t rgb = ColorToRGB(color);
  // Built from a list of characters, the string keeps zero bytes, so black gives 000000.
  return HexOfBytes(std::string{static_cast<char>(GetRValue(rgb)), static_cast<char>(GetGValue(rgb)),
                                static_cast<char>(GetBValue(rgb))});
}

std::string HexOfBytes(const std::string& bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // Unsigned, because a negative char would give a negative index into the digits.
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
  // Cases that break count one column, those that continue do not: an escape written with two
  // characters counts as the one it stands for, while BS and FF take no column. For a, b, tab, c
  // the counter falls from 8 to 6, so the tab becomes six blanks and c starts at the next stop.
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
    // Kept between 1 and 8, so a tab standing on a stop gives eight blanks and not none.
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
      // A/B becomes A#2FB.
      out += HexOfBytes(std::string(1, ch));
    } else {
      out += ch;
    }
  }
  return out;
}

// At 96 pixels per inch, 96 pixels are 72 points.
double PixelsToPoints(double pixels) { return pixels / ScreenPixelsPerInch() * 72; }
double PointsToPixels(double points) { return points * PixelsPerPoint(); }
double DegToRad(double degrees) { return degrees * 0.017453292519943295769; }
double RadToDeg(double radians) { return radians * 57.295779513082320877; }

WideString ReverseText(const WideString& text) { return WideString(text.rbegin(), text.rend()); }

std::string StripTrailingCRLF(const std::string& bytes) {
  if (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0) return bytes.substr(0, bytes.size() - 2);
  return bytes;
}

}  // namespace seitenwerk
