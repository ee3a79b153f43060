#pragma once
// Bitmap objects of EMF+ records: pixels in one of GDI+'s formats, or a whole PNG, JPEG or BMP
// file.

#include "platform/base/ByteView.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

// The image object's pixels as a 32-bit bitmap of premultiplied samples with alpha; empty for
// metafile images, other formats and data that does not decode or does not hold every row.
TBitmap DecodeEmfPlusBitmap(TByteView bytes);

}  // namespace seitenwerk
