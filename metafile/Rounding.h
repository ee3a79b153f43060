#pragma once
// Rounding of mapped lengths to the integers pens hold (the 32-bit rounding itself lives in
// platform/base/Arithmetic.h).

#include <cmath>
#include <cstdint>

#include "platform/base/Arithmetic.h"

namespace seitenwerk {

// A pen width on the page: whole device pixels, at least one.
inline int PenWidthOf(double mapped) {
  const double w = std::fabs(mapped);
  if (!std::isfinite(w)) return 1;
  const std::int32_t rounded = RoundToInt32(w);
  return rounded < 1 ? 1 : rounded;
}

}  // namespace seitenwerk
