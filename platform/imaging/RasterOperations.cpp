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
  const int left = std::max(x, 0), right = std::min(x + src->Width(), target.Width());
  const int top = std::max(y, 0), bottom = std::min(y + src->Height(), target.Height());
  for (int row = top; row < bottom; ++row) {
    std::uint8_t* d = target.ScanLine(row);
    const std::uint8_t* s = src->ScanLine(row - y);
    for (int col = left; col < right; ++col)
      for (int c = 0; c < 3; ++c) d[3 * col + c] = Rop3(rop, p[c], s[3 * (col - x) + c], d[3 * col + c]);
  }
}

}  // namespace seitenwerk
