#pragma once
// Rounding of the real numbers that mapping produces to the integers items and pens hold.

#include <cmath>
#include <cstdint>
#include <limits>

namespace seitenwerk {

// Rounds half to even; values beyond the 32-bit range are clamped and NaN gives 0, so that
// malformed records cannot make the conversion undefined.
inline std::int32_t RoundToInt32(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::nearbyint(x);
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// A pen width on the page: whole device pixels, at least one.
inline int PenWidthOf(double mapped) {
  const double w = std::fabs(mapped);
  if (!std::isfinite(w)) return 1;
  const std::int32_t rounded = RoundToInt32(w);
  return rounded < 1 ? 1 : rounded;
}

}  // namespace seitenwerk
