#pragma once
// Numbers as the exact decimal text of PDF syntax and of the texts the font objects build. Neither
// formatter depends on the locale, and both are safe to call from any thread.

#include <string>

namespace seitenwerk {

// Fixed point with exactly four decimals: the value is taken with 18 significant digits and then
// rounded at the fourth decimal, a dropped 5 rounding away from zero (0.75 -> "0.7500").
std::string FormatNumber(double value);
// Shortest general form with at most 15 significant digits and no trailing zeros; exponent
// form ("1E-6", "1.5E20") only for decimal exponents below -5 or from 15 on.
std::string FormatNumberShort(double value);

}  // namespace seitenwerk
