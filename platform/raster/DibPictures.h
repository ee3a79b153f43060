#pragma once
// Device-independent bitmaps as metafile records carry them, including those whose bits are a
// whole JPEG or PNG file (BI_JPEG, BI_PNG).

#include <span>

#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

// info: BITMAPINFO (header, masks, colour table); bits: the pixels or the embedded file. A PNG
// gives a 32-bit bitmap of premultiplied samples with alpha. Raises EInvalidGraphic for data
// that does not decode.
TBitmap DecodeDIBPicture(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits);

// The compression of a BITMAPINFO's header: BI_JPEG (4) and BI_PNG (5) hold embedded files.
bool HoldsEmbeddedPicture(std::span<const std::uint8_t> info);

}  // namespace seitenwerk
