// EMF+ bitmap objects decoded to premultiplied 32-bit pixels.

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/metafile/EmfPlusRecords.h"
#include "platform/raster/DibPictures.h"
#include "platform/raster/EmfPlusImages.h"

namespace seitenwerk {

namespace {

// Pixels of the 24- and 32-bit formats, top row first.
TBitmap PixelBitmap(const TEmfPlusImage& image) {
  const std::uint32_t format = image.PixelFormat();
  if (format != EMFPLUS_PIXEL_24BPP_RGB && format != EMFPLUS_PIXEL_32BPP_RGB && format != EMFPLUS_PIXEL_32BPP_ARGB &&
      format != EMFPLUS_PIXEL_32BPP_PARGB)
    return {};
  const int bytesPerPixel = format == EMFPLUS_PIXEL_24BPP_RGB ? 3 : 4;
  const std::int64_t w = image.Width(), h = image.Height(), stride = image.Stride();
  // A negative stride is refused here too, so the casts to unsigned below see no negative number.
  if (w <= 0 || h <= 0 || stride < w * bytesPerPixel) return {};
  // The data must hold every row, so the bitmap is no larger than the file.
  const TByteView data = image.Data();
  // The last row needs its pixels but not its padding: 3 pixels of 24 bits at a stride of 12 in 2
  // rows need 12 * 1 + 9 = 21 bytes.
  if (static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(h - 1) +
          static_cast<std::uint64_t>(w * bytesPerPixel) > data.Size())
    return {};
  TBitmap bitmap(static_cast<int>(w), static_cast<int>(h), TPixelFormat::pf32bit);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* source = data.Data() + static_cast<std::size_t>(stride) * y;
    std::uint8_t* target = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x, source += bytesPerPixel, target += 4) {
      // The fourth byte counts as alpha only in the two formats that define one; pixels of the RGB
      // formats become opaque.
      const unsigned a = format == EMFPLUS_PIXEL_32BPP_ARGB || format == EMFPLUS_PIXEL_32BPP_PARGB ? source[3] : 255;
      for (int k = 0; k < 3; ++k) {
        const unsigned c = source[k];
        // Straight colours are multiplied by alpha and rounded to nearest: 200 at alpha 128 gives
        // (25600 + 127) / 255 = 100. Other colours are capped at alpha, the largest value a
        // premultiplied colour can have; at alpha 255 the cap changes nothing.
        target[k] = static_cast<std::uint8_t>(format == EMFPLUS_PIXEL_32BPP_ARGB ? (c * a + 127) / 255 : std::min(c, a));
      }
      target[3] = static_cast<std::uint8_t>(a);
    }
  }
  bitmap.SetAlphaFormat(TAlphaFormat::afDefined);
  return bitmap;
}

}  // namespace

// Raw pixels go to PixelBitmap, compressed data to the decoder its first bytes call for. An object
// that is no bitmap or raises EInvalidGraphic gives an empty bitmap; other exceptions reach the
// caller.
TBitmap DecodeEmfPlusBitmap(TByteView bytes) {
  const TEmfPlusImage image(bytes);
  if (!image.IsBitmap()) return {};
  if (!image.IsCompressed()) return PixelBitmap(image);
  const TByteView file = image.Data();
  const auto starts = [&](std::initializer_list<std::uint8_t> signature) {
    // The size is compared first, so that data shorter than the signature is not read past its
    // end.
    return file.Size() >= signature.size() && std::equal(signature.begin(), signature.end(), file.Data());
  };
  try {
    TBitmap bitmap;
    const bool png = starts({0x89, 'P', 'N', 'G'});
    if (png || starts({0xFF, 0xD8})) {
      const std::uint32_t compression = starts({0xFF, 0xD8}) ? BI_JPEG : BI_PNG;
      bitmap = DecodeDIBPicture(EmbeddedPictureHeader(image.Width(), image.Height(), compression, file.Size()),
                                file.Span());
    } else if (starts({'B', 'M'})) {
      bitmap = DecodeBMP(file.Span());
    }
    // Still empty when no signature matched.
    if (bitmap.Empty()) return {};
    // Only a PNG carries alpha; the fourth byte of other pictures means nothing.
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    // Relies on the 32-bit format set just above: the index steps four bytes per pixel.
    if (!png)
      for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) bitmap.ScanLine(y)[4 * x + 3] = 255;
    bitmap.SetAlphaFormat(TAlphaFormat::afDefined);
    return bitmap;
  } catch (const EInvalidGraphic&) {
    // GIF, TIFF and pictures that do not decode are left out.
    return {};
  }
}

}  // namespace seitenwerk
