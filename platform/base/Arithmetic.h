#pragma once
// Integer arithmetic that the drawing attributes and the engine share.

#include <cmath>
#include <cstdint>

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

}  // namespace seitenwerk
