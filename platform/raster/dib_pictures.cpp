/*
 * Turns the info header and bits of a device-independent bitmap into a TBitmap, whichever way the
 * pixels are stored. The header's compression field picks the route: 4 goes to the JPEG decoder, 5
 * to cairo's PNG reader, and the rest to DecodeDIB. Both picture routes charge their pixel count
 * to the picture memory budget before they hand a bitmap back. EmbeddedPictureHeader works the
 * other way round and builds a header that the same test recognises.
 */
#include "platform/raster/DibPictures.h"

#include <cairo.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/imaging/JpegImage.h"
#include "platform/imaging/PictureBudget.h"

namespace seitenwerk {

namespace {

// Reads the little-endian field at offset 16. A span under 20 bytes, or a header size under 40
// such as the 12-byte core header, gives 0, so these bitmaps end up in DecodeDIB.
std::uint32_t Compression(std::span<const std::uint8_t> info) {
  if (info.size() < 20) return 0;
  const std::uint32_t headerSize = info[0] | (info[1] << 8) | (info[2] << 16) | (std::uint32_t{info[3]} << 24);
  if (headerSize < 40) return 0;
  return info[16] | (info[17] << 8) | (info[18] << 16) | (std::uint32_t{info[19]} << 24);
}

std::string PixelsText(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// Decoded once the size its header declares is within the picture's budget.
TBitmap DecodePng(std::span<const std::uint8_t> bits) {
  // Signature, then the IHDR chunk: length, type, width and height (big-endian).
  if (bits.size() >= 24) {
    // Each byte is widened to 64 bits before its shift: 00 00 01 2C gives 300.
    auto big = [&](std::size_t at) {
      return std::uint64_t{bits[at]} << 24 | std::uint64_t{bits[at + 1]} << 16 | std::uint64_t{bits[at + 2]} << 8 | bits[at + 3];
    };
    const std::uint64_t width = big(16), height = big(20);
    // Four bytes per pixel, charged before cairo allocates its surface: 300 x 200 counts as
    // 240,000.
    ChargePictureMemory(width * height * 4, "a PNG bitmap of " + PixelsText(width, height));
  }
  struct TReader {
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;
  } reader{bits};
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_from_png_stream(
          [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<TReader*>(closure);
            // Compares with what is left. Position stays within the size, so the subtraction
            // cannot wrap, and a truncated file ends as the exception below.
            if (length > r->Bytes.size() - r->Position) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->Bytes.data() + r->Position, length);
            r->Position += length;
            return CAIRO_STATUS_SUCCESS;
          },
          &reader),
      &cairo_surface_destroy);
  // On failure cairo returns an error surface, not null, so the status is what tells.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw EInvalidGraphic("Invalid bitmap: its PNG data does not decode");
  // Other formats are drawn into premultiplied ARGB first.
  if (cairo_image_surface_get_format(surface.get()) != CAIRO_FORMAT_ARGB32) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> argb(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface.get()),
                                   cairo_image_surface_get_height(surface.get())),
        &cairo_surface_destroy);
    cairo_t* cr = cairo_create(argb.get());
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The assignment destroys the first surface; the context that used it as a source is already
    // gone.
    surface = std::move(argb);
  }
  // Pending drawing has to reach memory before the pixels are read directly.
  cairo_surface_flush(surface.get());
  const int w = cairo_image_surface_get_width(surface.get()), h = cairo_image_surface_get_height(surface.get());
  TBitmap bitmap(w, h, TPixelFormat::pf32bit);
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  // Cairo's native-endian ARGB words are blue, green, red, alpha in memory on little-endian
  // machines, as the bitmap stores them.
  for (int y = 0; y < h; ++y) std::memcpy(bitmap.ScanLine(y), data + std::size_t(y) * stride, std::size_t(w) * 4);
  return bitmap;
}

}  // namespace

// True also means that info has at least 20 bytes, so a caller may then read the field at offset
// 16.
bool HoldsEmbeddedPicture(std::span<const std::uint8_t> info) {
  const std::uint32_t compression = Compression(info);
  return compression == 4 || compression == 5;
}

TBitmap DecodeDIBPicture(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits) {
  switch (Compression(info)) {
    case 4: {
      TMemoryStream stream;
      stream.WriteBuffer(bits.data(), bits.size());
      // Writing leaves the position at the end, and the decoder reads from the current one.
      stream.SetPosition(0);
      TJPEGImage jpeg;
      jpeg.LoadFromStream(stream);
      // The decoded rows and their copies.
      const std::uint64_t width = jpeg.Width(), height = jpeg.Height();
      ChargePictureMemory(width * height * 7, "a JPEG bitmap of " + PixelsText(width, height));
      return jpeg.Bitmap();
    }
    case 5: return DecodePng(bits);
    default: return DecodeDIB(info, bits);
  }
}

// A 40-byte header in little-endian order. Fields that are not written, the bit count among them,
// stay 0; the size is that of the embedded file in bytes.
std::vector<std::uint8_t> EmbeddedPictureHeader(std::int32_t width, std::int32_t height, std::uint32_t compression,
                                                std::size_t size) {
  std::vector<std::uint8_t> header(40, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    // 300 is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(width));
  put32(8, static_cast<std::uint32_t>(height));
  header[12] = 1;  // planes
  put32(16, compression);
  put32(20, static_cast<std::uint32_t>(size));
  return header;
}

}  // namespace seitenwerk
