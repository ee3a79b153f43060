#pragma once
// Device-independent bitmaps as metafile records carry them, including those whose bits are a
// whole JPEG or PNG file (BI_JPEG, BI_PNG).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

// info: BITMAPINFO (header, masks, colour table); bits: the pixels or the embedded file. A PNG
// gives a 32-bit bitmap of premultiplied samples with alpha. Raises EInvalidGraphic for data
// that does not decode.
TBitmap DecodeDIBPicture(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits);

// The compression of a BITMAPINFO's header: BI_JPEG (4) and BI_PNG (5) hold embedded files.
bool HoldsEmbeddedPicture(std::span<const std::uint8_t> info);

// A BITMAPINFOHEADER that presents a whole picture file of the compression (BI_JPEG, BI_PNG) of
// size bytes to DecodeDIBPicture, for records that carry such files without one.
std::vector<std::uint8_t> EmbeddedPictureHeader(std::int32_t width, std::int32_t height, std::uint32_t compression,
                                                std::size_t size);

}  // namespace seitenwerk
