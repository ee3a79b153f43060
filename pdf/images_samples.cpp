/*
 * Turns a bitmap's pixels into the sample bytes of an image object. OwnSamples fixes the layout
 * first, and OwnSampleRow and OwnSampleRange then fill the caller's buffer by it, so the layout
 * must come from the same bitmap. Indexed bitmaps keep their packed indices; other formats become
 * three bytes per pixel through BitmapRowToRGB. For a JPEG only the layout is given.
 */
#include "pdf/ImageSamples.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imaging/JpegImage.h"

namespace seitenwerk {

namespace {

bool IsIndexed(TPixelFormat format) {
  return format == TPixelFormat::pf1bit || format == TPixelFormat::pf4bit || format == TPixelFormat::pf8bit;
}

}  // namespace

TkvImageSamples RGBSamples(int width, int height) {
  TkvImageSamples samples;
  samples.Width = width;
  samples.Height = height;
  samples.RowBytes = static_cast<std::size_t>(width) * 3;
  return samples;
}

void BitmapRowToRGB(const TBitmap& bitmap, int y, std::uint8_t* out) {
  const std::uint8_t* in = bitmap.ScanLine(y);
  const auto width = static_cast<std::size_t>(bitmap.Width());
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf24bit:
      for (std::size_t x = 0; x < width; ++x, in += 3, out += 3) {
        // Scan lines hold blue, green, red; samples run red, green, blue.
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      break;
    case TPixelFormat::pf32bit:
      // The fourth byte of each pixel is dropped.
      for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      break;
    default:
      for (int x = 0; x < bitmap.Width(); ++x, out += 3) {
        const auto rgb = static_cast<std::uint32_t>(bitmap.Pixel(x, y));
        out[0] = GetRValue(rgb);
        out[1] = GetGValue(rgb);
        out[2] = GetBValue(rgb);
      }
  }
}

TkvImageSamples OwnSamples(const TBitmap& bitmap) {
  if (!IsIndexed(bitmap.PixelFormat())) return RGBSamples(bitmap.Width(), bitmap.Height());
  TkvImageSamples samples;
  samples.Width = bitmap.Width();
  samples.Height = bitmap.Height();
  samples.BitsPerComponent = BitsPerPixel(bitmap.PixelFormat());
  // Rows end on a whole byte: 10 pixels at 1 bit take 2 bytes.
  samples.RowBytes = (static_cast<std::size_t>(bitmap.Width()) * samples.BitsPerComponent + 7) / 8;
  // Every index has an entry: those past the palette read black, as they do in the bitmap.
  const std::size_t entries = std::size_t{1} << samples.BitsPerComponent;
  bool gray = true;
  for (std::size_t i = 0; i < entries; ++i) {
    const auto rgb =
        i < bitmap.Palette().size() ? static_cast<std::uint32_t>(bitmap.Palette()[i]) & 0xFFFFFF : std::uint32_t{0};
    // The grey ramp the palette must match entry by entry: 0 and 255 for 1 bit, steps of 17 for 4
    // bits, i itself for 8 bits. On a full match the indices already serve as grey levels, so the
    // palette is dropped below.
    const auto level = static_cast<std::uint32_t>(i * 255 / (entries - 1));
    gray = gray && rgb == (level | (level << 8) | (level << 16));
    samples.Palette += static_cast<char>(GetRValue(rgb));
    samples.Palette += static_cast<char>(GetGValue(rgb));
    samples.Palette += static_cast<char>(GetBValue(rgb));
  }
  if (gray) {
    samples.Gray = true;
    samples.Palette.clear();
  }
  return samples;
}

void OwnSampleRow(const TBitmap& bitmap, const TkvImageSamples& samples, int y, std::uint8_t* out) {
  // Indices are packed from the most significant bit, as image objects pack their samples.
  if (IsIndexed(bitmap.PixelFormat())) std::memcpy(out, bitmap.ScanLine(y), samples.RowBytes);
  else BitmapRowToRGB(bitmap, y, out);
}

// Treats the samples as one run of bytes, cut at row ends. With 30-byte rows, offset 50 and size
// 60, it takes 10 bytes from row 1, all 30 of row 2 and 20 from row 3. The range must lie within
// the picture's rows, and RowBytes must not be 0.
void OwnSampleRange(const TBitmap& bitmap, const TkvImageSamples& samples, std::size_t offset, std::uint8_t* out,
                    std::size_t size) {
  std::vector<std::uint8_t> cut;  // a row the range starts or ends inside
  while (size > 0) {
    const auto y = static_cast<int>(offset / samples.RowBytes);
    const std::size_t x = offset % samples.RowBytes;
    const std::size_t take = std::min(size, samples.RowBytes - x);
    if (take == samples.RowBytes) {
      OwnSampleRow(bitmap, samples, y, out);
    } else {
      cut.resize(samples.RowBytes);
      OwnSampleRow(bitmap, samples, y, cut.data());
      std::memcpy(out, cut.data() + x, take);
    }
    offset += take;
    out += take;
    size -= take;
  }
}

TkvImageSamples JpegSamples(const TJPEGImage& jpeg) {
  TkvImageSamples samples = RGBSamples(jpeg.Width(), jpeg.Height());
  if (jpeg.Grayscale()) {
    samples.Gray = true;
    // One grey byte per pixel instead of three.
    samples.RowBytes = static_cast<std::size_t>(jpeg.Width());
  }
  return samples;
}

}  // namespace seitenwerk
