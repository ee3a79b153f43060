// Feeds arbitrary bytes to the JPEG loader and decoder: they must fail with EInvalidGraphic or
// decode to a bitmap of the header's size.
#include <cstdint>
#include <cstdlib>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/imaging/JpegImage.h"

using namespace seitenwerk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream;
  stream.WriteBuffer(data, size);
  stream.SetPosition(0);
  TJPEGImage image;
  try {
    image.LoadFromStream(stream);
    const TBitmap& bitmap = image.Bitmap();
    if (bitmap.Width() != image.Width() || bitmap.Height() != image.Height()) std::abort();
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
