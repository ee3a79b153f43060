#include "platform/base/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace seitenwerk {

namespace {

// The decimal digits of |value| rounded to `significant` digits, and the decimal exponent of
// the first digit (value = 0.d1d2… × 10^(exponent + 1)). std::to_chars never looks at the locale.
struct Decimal {
  std::string Digits;
  int Exponent = 0;
};

Decimal ToDecimal(double value, int significant) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, significant - 1);
  // "d.ddde±xx", or "de±xx" for a single digit.
  Decimal d;
  const char* p = buffer;
  for (; p < result.ptr && *p != 'e'; ++p)
    if (*p != '.') d.Digits.push_back(*p);
  if (p < result.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, d.Exponent);
  return d;
}

}  // namespace

char* FormatNumberTo(char* out, double value) {
  constexpr int kDecimals = 4;
  // PDF has no syntax for infinities or NaN; such a value must not corrupt the file.
  if (!std::isfinite(value)) return std::copy_n("0.0000", 6, out);
  const double magnitude = std::fabs(value);
  // Below 1E9 the value has at least five more significant digits than the four decimals keep, so
  // the first rounding to 18 digits can change the result only when the dropped part lies just
  // under one half. Elsewhere the value is rounded at once, from its exact product with 10^4.
  if (magnitude < 1E9) {
    const double scaled = magnitude * 1E4;
    const double error = std::fma(magnitude, 1E4, -scaled);  // scaled + error is exact
    double units = std::floor(scaled);
    const double dropped = (scaled - units) + error;
    constexpr double kNearHalf = 1E-3;
    if (dropped < 0 || dropped >= 0.5 || dropped < 0.5 - kNearHalf) {
      // A negative remainder means the exact value lies just below `units`, so it rounds up to it.
      if (dropped >= 0.5) units += 1;
      const auto rounded = static_cast<std::uint64_t>(units);
      if (std::signbit(value) && rounded != 0) *out++ = '-';
      out = std::to_chars(out, out + 20, rounded / 10000).ptr;
      *out++ = '.';
      auto fraction = static_cast<unsigned>(rounded % 10000);
      for (int i = kDecimals - 1; i >= 0; --i, fraction /= 10) out[i] = static_cast<char>('0' + fraction % 10);
      return out + kDecimals;
    }
  }
  // "d.ddddddddddddddddde±xx": the value with 18 significant digits.
  char scientific[32];
  const char* end = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                  std::chars_format::scientific, 17).ptr;
  const char* e = std::find(static_cast<const char*>(scientific), end, 'e');
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  // Below 1E-5 even the fifth decimal is zero: the value rounds to zero, which carries no sign.
  if (exponent < -kDecimals - 1) return std::copy_n("0.0000", 6, out);

  // The digits from the units place on (leading zeros for values below 1), then the rounding
  // digit: integerDigits + kDecimals + 1 digits in all.
  char digits[kFormatNumberCapacity];
  int integerDigits = exponent + 1;
  std::size_t n = 0;
  if (integerDigits < 1) {
    n = static_cast<std::size_t>(1 - integerDigits);
    std::fill_n(digits, n, '0');
    integerDigits = 1;
  }
  for (const char* p = scientific; p < e; ++p)
    if (*p != '.') digits[n++] = *p;
  const auto keep = static_cast<std::size_t>(integerDigits + kDecimals);
  if (n < keep + 1) std::fill(digits + n, digits + keep + 1, '0');
  // A dropped 5 rounds away from zero; a carry may need one more integer digit in front.
  char* first = digits;
  if (digits[keep] >= '5') {
    std::size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i > 0) {
      ++digits[i - 1];
    } else {
      std::memmove(digits + 1, digits, keep);
      digits[0] = '1';
      ++integerDigits;
    }
  }
  char* last = digits + integerDigits + kDecimals;
  if (std::signbit(value) && std::find_if(digits, last, [](char d) { return d != '0'; }) != last) *out++ = '-';
  char* units = digits + integerDigits - 1;
  while (first < units && *first == '0') ++first;
  out = std::copy(first, digits + integerDigits, out);
  *out++ = '.';
  return std::copy(digits + integerDigits, last, out);
}

void AppendNumber(std::string& text, double value) {
  char buffer[kFormatNumberCapacity];
  text.append(buffer, FormatNumberTo(buffer, value));
}

std::string FormatNumber(double value) {
  char buffer[kFormatNumberCapacity];
  return std::string(buffer, FormatNumberTo(buffer, value));
}

std::string FormatNumberShort(double value) {
  if (!std::isfinite(value) || value == 0) return "0";
  Decimal d = ToDecimal(value, 15);
  while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
  std::string text = value < 0 ? "-" : "";
  const int n = static_cast<int>(d.Digits.size());
  if (d.Exponent < -5 || d.Exponent >= 15) {
    text += d.Digits[0];
    if (n > 1) text.append(".").append(d.Digits, 1);
    text.append("E").append(std::to_string(d.Exponent));
  } else if (d.Exponent < 0) {
    text += "0." + std::string(static_cast<std::size_t>(-d.Exponent - 1), '0') + d.Digits;
  } else if (n <= d.Exponent + 1) {
    text += d.Digits + std::string(static_cast<std::size_t>(d.Exponent + 1 - n), '0');
  } else {
    text += d.Digits.substr(0, static_cast<std::size_t>(d.Exponent + 1)) + "." +
            d.Digits.substr(static_cast<std::size_t>(d.Exponent + 1));
  }
  return text;
}

}  // namespace seitenwerk
