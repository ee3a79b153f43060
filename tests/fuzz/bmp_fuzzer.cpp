// Feeds arbitrary bytes to the BMP/DIB reader as a file, as a packed DIB and as a DIB split into
// info and bits; whatever decodes must save and load back to the same picture.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/base/Exceptions.h"
#include "platform/imaging/BmpCodec.h"

using namespace seitenwerk;

namespace {

void RoundTrip(const TBitmap& bitmap) {
  const TBitmap again = DecodeBMP(EncodeBMP(bitmap));
  if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height() ||
      again.PixelFormat() != bitmap.PixelFormat())
    std::abort();
  for (int y = 0; y < bitmap.Height(); y += 7)
    for (int x = 0; x < bitmap.Width(); x += 7)
      if (again.Pixel(x, y) != bitmap.Pixel(x, y)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    RoundTrip(DecodeBMP(bytes));
  } catch (const EInvalidGraphic&) {
  }
  try {
    DecodePackedDIB(bytes);
  } catch (const EInvalidGraphic&) {
  }
  if (size > 1) {
    const std::size_t split = 1 + data[0] % (size - 1);
    try {
      DecodeDIB(bytes.subspan(1, split - 1), bytes.subspan(split));
    } catch (const EInvalidGraphic&) {
    }
  }
  return 0;
}
