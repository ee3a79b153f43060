// Fax coding of bitmaps for the PDF engine with the full feature set.

#include "pdf/ccitt.h"
#include "pdf/kvExPDFEng.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

namespace {

// The bitmap made monochrome: a pixel is black when black is the nearer of black and white.
TMonoRaster Monochrome(const TBitmap& bitmap) {
  TMonoRaster raster{bitmap.Width(), bitmap.Height(), {}};
  raster.Pixels.reserve(static_cast<std::size_t>(raster.Width) * static_cast<std::size_t>(raster.Height));
  for (int y = 0; y < raster.Height; ++y)
    for (int x = 0; x < raster.Width; ++x) {
      const std::uint32_t rgb = ColorToRGB(bitmap.Pixel(x, y));
      const int sum = GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb);
      raster.Pixels.push_back(sum < 3 * 128 ? 0 : 255);
    }
  return raster;
}

}  // namespace

std::unique_ptr<TMemoryStream> TkvExPDFEngine::EncodeBitmapCCITT(const TBitmap& Bitmap, TkvOutputImageFormat Format) {
  const TMonoRaster raster = Monochrome(Bitmap);
  const std::vector<std::uint8_t> data =
      Format == TkvOutputImageFormat::ifCCITT3 ? EncodeCCITTGroup3(raster) : EncodeCCITTGroup4(raster);
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(data.data(), data.size());
  return stream;
}

}  // namespace seitenwerk
