#pragma once
// Ternary raster operations: how a bit-block transfer mixes pattern, source and destination.

#include <cstdint>

#include "platform/base/Colors.h"

namespace seitenwerk {

class TBitmap;

// The operation code of a record's dwRop (its third byte).
inline std::uint8_t Rop3Code(std::uint32_t dwRop) { return static_cast<std::uint8_t>(dwRop >> 16); }
inline bool Rop3UsesSource(std::uint8_t rop) { return ((rop >> 2) ^ rop) & 0x33; }
inline bool Rop3UsesPattern(std::uint8_t rop) { return ((rop >> 4) ^ rop) & 0x0F; }

// The operation on one byte of pattern, source and destination: bit n of rop is the result for
// the combination n = 4p + 2s + d.
inline std::uint8_t Rop3(std::uint8_t rop, std::uint8_t p, std::uint8_t s, std::uint8_t d) {
  unsigned result = 0;
  for (int n = 0; n < 8; ++n)
    if ((rop >> n) & 1) result |= unsigned(n & 4 ? p : ~p) & unsigned(n & 2 ? s : ~s) & unsigned(n & 1 ? d : ~d);
  return static_cast<std::uint8_t>(result);
}

// Mixes source into the 24-bit target at (x, y), clipped to the target, with a solid pattern.
void ApplyRop3(TBitmap& target, int x, int y, const TBitmap& source, std::uint8_t rop, TColor pattern);

}  // namespace seitenwerk
