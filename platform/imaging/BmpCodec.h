#pragma once
// The Windows BMP/DIB format: core (OS/2 1.x), OS/2 2.x and info headers up to version 5;
// uncompressed, RLE4, RLE8 and bit-field pixels; bottom-up and top-down rows. Every read is
// checked against the bytes given; malformed data raises EInvalidGraphic.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

class TStream;

// A whole .bmp file (file header, DIB header, colour table, pixels).
TBitmap DecodeBMP(std::span<const std::uint8_t> file);
// The same from a stream's position to its end; uncompressed rows are read into the bitmap one
// by one, so the file's pixels are never held beside the bitmap's.
TBitmap DecodeBMP(TStream& stream);
// A DIB whose BITMAPINFO (header, masks, colour table) and pixels lie apart, as metafile records
// store them.
TBitmap DecodeDIB(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits);
// A packed DIB: the BITMAPINFO directly followed by the pixels.
TBitmap DecodePackedDIB(std::span<const std::uint8_t> packed);

// A plain .bmp file: BITMAPINFOHEADER, bottom-up rows, uncompressed (5-6-5 pixels with bit fields).
std::vector<std::uint8_t> EncodeBMP(const TBitmap& bitmap);

// The two halves of a DIB as metafile records store them.
struct TDIBParts {
  std::vector<std::uint8_t> Info;  // BITMAPINFOHEADER, masks, colour table
  std::vector<std::uint8_t> Bits;  // bottom-up rows
};
TDIBParts EncodeDIB(const TBitmap& bitmap);

}  // namespace seitenwerk
