/*
 * Mixes a source bitmap into a 24-bit target: the source is converted if needed, clipped to the
 * target, then combined byte by byte, with direct loops for four codes and the bitwise Rop3 for
 * the rest.
 */
#include "platform/imaging/RasterOperations.h"

#include <algorithm>

#include "platform/base/Exceptions.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

void ApplyRop3(TBitmap& target, int x, int y, const TBitmap& source, std::uint8_t rop, TColor pattern) {
  if (target.PixelFormat() != TPixelFormat::pf24bit)
    throw EInvalidGraphicOperation("Raster operations need a 24-bit target");
  const TBitmap* src = &source;
  TBitmap converted;
  if (source.PixelFormat() != TPixelFormat::pf24bit) {
    converted = source;
    converted.SetPixelFormat(TPixelFormat::pf24bit);
    src = &converted;
  }
  const std::uint32_t rgb = ColorToRGB(pattern);
  // Samples are stored blue, green, red.
  const std::uint8_t p[3] = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                             static_cast<std::uint8_t>(rgb)};
  // At x = -2 a source 5 wide on a target 10 wide gives left 0 and right 3, and reading starts at
  // source column 2.
  const int left = std::max(x, 0), right = std::min(x + src->Width(), target.Width());
  const int top = std::max(y, 0), bottom = std::min(y + src->Height(), target.Height());
  // Without this a negative width would become a huge unsigned count; an empty row range simply
  // skips the loop.
  if (left >= right) return;
  const std::size_t count = 3 * static_cast<std::size_t>(right - left);
  for (int row = top; row < bottom; ++row) {
    std::uint8_t* d = target.ScanLine(row) + 3 * static_cast<std::size_t>(left);
    const std::uint8_t* s = src->ScanLine(row - y) + 3 * static_cast<std::size_t>(left - x);
    // The operations that ignore the pattern and are common in metafiles, as plain byte work.
    switch (rop) {
      case 0xCC: std::copy(s, s + count, d); continue;  // SRCCOPY
      case 0x88: for (std::size_t i = 0; i < count; ++i) d[i] &= s[i]; continue;  // SRCAND
      case 0xEE: for (std::size_t i = 0; i < count; ++i) d[i] |= s[i]; continue;  // SRCPAINT
      case 0x66: for (std::size_t i = 0; i < count; ++i) d[i] ^= s[i]; continue;  // SRCINVERT
      default: break;
    }
    // Both rows start on a pixel boundary, so i % 3 picks the pattern's matching channel.
    for (std::size_t i = 0; i < count; ++i) d[i] = Rop3(rop, p[i % 3], s[i], d[i]);
  }
}

}  // namespace seitenwerk
