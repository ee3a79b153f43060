#pragma once
// Numbers as the exact decimal text of PDF syntax and of the texts the font objects build. Neither
// formatter depends on the locale, and both are safe to call from any thread.

#include <cstddef>
#include <string>

namespace seitenwerk {

// Room that FormatNumberTo needs: the integer digits of the largest double, sign, point, decimals.
constexpr std::size_t kFormatNumberCapacity = 320;

// Fixed point with exactly four decimals: the value is taken with 18 significant digits and then
// rounded at the fourth decimal, a dropped 5 rounding away from zero (0.75 -> "0.7500").
std::string FormatNumber(double value);
// FormatNumber's text written to out (at least kFormatNumberCapacity chars); returns its end.
char* FormatNumberTo(char* out, double value);
// FormatNumber's text appended to text, without a temporary string.
void AppendNumber(std::string& text, double value);
// Shortest general form with at most 15 significant digits and no trailing zeros; exponent
// form ("1E-6", "1.5E20") only for decimal exponents below -5 or from 15 on.
std::string FormatNumberShort(double value);

}  // namespace seitenwerk
