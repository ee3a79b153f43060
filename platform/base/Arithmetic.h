#pragma once
// Integer arithmetic that the drawing attributes and the engine share.

#include <cmath>
#include <cstdint>
#include <limits>

namespace seitenwerk {

// a × b / c rounded half away from zero, computed in 64 bits; −1 when c is 0.
inline std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = (c < 0 ? -c : c) / 2;
  const bool negative = (p < 0) != (c < 0);
  const std::int64_t q = ((p < 0 ? -p : p) + half) / (c < 0 ? -c : c);
  return static_cast<std::int32_t>(negative ? -q : q);
}

// Rounds to the nearest integer, halves to the even neighbour.
inline double RoundHalfEven(double x) { return std::nearbyint(x); }

// Rounds half to even; values beyond the 32-bit range are clamped and NaN gives 0, so that
// sizes from damaged input cannot make a conversion undefined.
inline std::int32_t RoundToInt32(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::nearbyint(x);
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// a + b, held at the ends of the 32-bit range.
inline std::int32_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  const std::int64_t sum = a + b;
  if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(sum);
}

}  // namespace seitenwerk
