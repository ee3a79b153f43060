#include "platform/base/NumberText.h"

#include <charconv>
#include <cmath>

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

bool AllZero(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

}  // namespace

std::string FormatNumber(double value) {
  // PDF has no syntax for infinities or NaN; such a value must not corrupt the file.
  if (!std::isfinite(value)) return "0.0000";
  constexpr int kDecimals = 4;
  const Decimal d = ToDecimal(value, 18);
  std::string digits = d.Digits;
  int integerDigits = d.Exponent + 1;
  if (integerDigits < 1) {
    digits.insert(0, static_cast<std::size_t>(1 - integerDigits), '0');
    integerDigits = 1;
  }
  const std::size_t keep = static_cast<std::size_t>(integerDigits + kDecimals);
  if (digits.size() < keep + 1) digits.resize(keep + 1, '0');
  const bool roundUp = digits[keep] >= '5';
  digits.resize(keep);
  if (roundUp) {
    std::size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(0, 1, '1');
      ++integerDigits;
    } else {
      ++digits[i - 1];
    }
  }
  std::size_t first = 0;
  while (first + 1 < static_cast<std::size_t>(integerDigits) && digits[first] == '0') ++first;
  std::string text;
  // A value that rounds to zero carries no sign.
  if (std::signbit(value) && !AllZero(digits)) text = "-";
  text.append(digits, first, static_cast<std::size_t>(integerDigits) - first);
  text += '.';
  text.append(digits, static_cast<std::size_t>(integerDigits), kDecimals);
  return text;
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
