#pragma once
// The samples of image objects, row by row: any bitmap's rows as red, green and blue bytes, and
// the rows of pictures whose pixels already are what an image object holds (palette indices,
// grey values) with the colour space that reads them, so that they are never widened.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

class TJPEGImage;

// How the samples of an image object are laid out and read.
struct TkvImageSamples {
  int Width = 0;
  int Height = 0;
  int BitsPerComponent = 8;
  std::size_t RowBytes = 0;
  // DeviceGray for grey samples; otherwise DeviceRGB, or indices into Palette when it is not
  // empty (red, green and blue bytes per entry).
  bool Gray = false;
  std::string Palette;

  std::size_t Size() const { return RowBytes * static_cast<std::size_t>(Height); }
};

// Red, green and blue samples of a bitmap of any format.
TkvImageSamples RGBSamples(int width, int height);
// Row y of bitmap as red, green and blue bytes: width × 3 bytes into out.
void BitmapRowToRGB(const TBitmap& bitmap, int y, std::uint8_t* out);

// The samples of a bitmap as it stands: its own indices for 1, 4 and 8 bits per pixel (read as
// grey when the palette is the grey ramp of black to white), red, green and blue otherwise.
TkvImageSamples OwnSamples(const TBitmap& bitmap);
// Row y of bitmap in the layout OwnSamples gave.
void OwnSampleRow(const TBitmap& bitmap, const TkvImageSamples& samples, int y, std::uint8_t* out);
// size bytes of those rows, one after the other, from byte offset on: any range, rows cut
// anywhere, so that deflate blocks can be made where they are deflated.
void OwnSampleRange(const TBitmap& bitmap, const TkvImageSamples& samples, std::size_t offset, std::uint8_t* out,
                    std::size_t size);

// The samples a JPEG picture decodes to: grey bytes for grey pictures, red, green and blue for
// the others (TJPEGImage::DecodeSampleRows).
TkvImageSamples JpegSamples(const TJPEGImage& jpeg);

}  // namespace seitenwerk
