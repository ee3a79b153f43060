// EMF+ images: bitmap objects of pixels or of whole picture files, drawn by their image records
// as the image items that GDI bitmap transfers give.

#include <algorithm>
#include <cmath>

#include "metafile/EmfPlusPlayer.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/raster/DibPictures.h"

namespace seitenwerk {

namespace {

// Pixels of the 24- and 32-bit formats, top row first, composited on white where they carry
// alpha (items have no transparency).
TBitmap PixelBitmap(const TEmfPlusImage& image) {
  const std::uint32_t format = image.PixelFormat();
  const int bytesPerPixel = format == EMFPLUS_PIXEL_24BPP_RGB ? 3 : 4;
  if (format != EMFPLUS_PIXEL_24BPP_RGB && format != EMFPLUS_PIXEL_32BPP_RGB && format != EMFPLUS_PIXEL_32BPP_ARGB &&
      format != EMFPLUS_PIXEL_32BPP_PARGB)
    return {};
  const std::int64_t w = image.Width(), h = image.Height(), stride = image.Stride();
  if (w <= 0 || h <= 0 || stride < w * bytesPerPixel) return {};
  // The data must hold every row, so the bitmap is no larger than the file.
  const TByteView data = image.Data();
  if (static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(h - 1) + static_cast<std::uint64_t>(w * bytesPerPixel) >
      data.Size())
    return {};
  TBitmap bitmap(static_cast<int>(w), static_cast<int>(h), TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* source = data.Data() + static_cast<std::size_t>(stride) * y;
    std::uint8_t* target = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x, source += bytesPerPixel, target += 3) {
      const unsigned a = bytesPerPixel == 4 ? source[3] : 255;
      for (int k = 0; k < 3; ++k) {
        const unsigned c = source[k];
        if (format == EMFPLUS_PIXEL_32BPP_ARGB) target[k] = static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
        else if (format == EMFPLUS_PIXEL_32BPP_PARGB) target[k] = static_cast<std::uint8_t>(std::min(255u, c + 255 - a));
        else target[k] = static_cast<std::uint8_t>(c);
      }
    }
  }
  return bitmap;
}

}  // namespace

TEmfPlusPlayer::TImage TEmfPlusPlayer::DecodeImage(TByteView bytes) {
  const TEmfPlusImage image(bytes);
  if (!image.IsBitmap()) return nullptr;
  const TByteView file = image.Data();
  const auto starts = [&](std::initializer_list<std::uint8_t> signature) {
    return file.Size() >= signature.size() && std::equal(signature.begin(), signature.end(), file.Data());
  };
  try {
    TBitmap bitmap;
    if (!image.IsCompressed()) {
      bitmap = PixelBitmap(image);
    } else if (starts({0x89, 'P', 'N', 'G'}) || starts({0xFF, 0xD8})) {
      const std::uint32_t compression = starts({0xFF, 0xD8}) ? BI_JPEG : BI_PNG;
      const auto header = EmbeddedPictureHeader(image.Width(), image.Height(), compression, file.Size());
      bitmap = DecodeDIBPicture(header, file.Span());
    } else if (starts({'B', 'M'})) {
      bitmap = DecodeBMP(file.Span());
    }
    if (bitmap.Empty()) return nullptr;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    return std::make_shared<const TBitmap>(std::move(bitmap));
  } catch (const EInvalidGraphic&) {
    // GIF, TIFF and pictures that do not decode are left out.
    return nullptr;
  }
}

void TEmfPlusPlayer::DrawImage(const TEmfPlusDrawImage& r) {
  const TImage* held = Object<TImage>(r.ImageId());
  if (!held || !*held) return;
  const TBitmap& whole = **held;
  const std::vector<TEmfPlusPointF> corners = r.Corners();
  const TXForm t = Total();
  const TkvPoint a = Native(t, corners[0].X, corners[0].Y), b = Native(t, corners[1].X, corners[1].Y),
                 c = Native(t, corners[2].X, corners[2].Y);
  // Image items stand upright: a turned or sheared destination is left out.
  constexpr double tolerance = 1e-6;
  if (!(std::fabs(a.Y - b.Y) <= tolerance) || !(std::fabs(a.X - c.X) <= tolerance)) return;
  // Sizes are whole pixels of the engine's integers: a destination beyond any page is left out.
  constexpr double LargestSide = 1 << 24;
  if (!(std::fabs(b.X - a.X) < LargestSide) || !(std::fabs(c.Y - a.Y) < LargestSide)) return;
  // The part of the image the source rectangle names, in pixels of the image.
  const TEmfPlusRectF s = r.Source();
  TBitmap part = whole;
  if (r.SourceUnit() == EMFPLUS_UNIT_PIXEL && std::isfinite(s.X + s.Y + s.Width + s.Height)) {
    // Clamped before they become integers: a damaged record's rectangle can lie anywhere.
    auto within = [](double v, int low, int high) { return static_cast<int>(std::clamp(v, double(low), double(high))); };
    const int left = within(std::floor(s.X), 0, whole.Width());
    const int top = within(std::floor(s.Y), 0, whole.Height());
    const int right = within(std::ceil(s.X + s.Width), left, whole.Width());
    const int bottom = within(std::ceil(s.Y + s.Height), top, whole.Height());
    if (right == left || bottom == top) return;
    if (left != 0 || top != 0 || right != whole.Width() || bottom != whole.Height()) {
      part = TBitmap(right - left, bottom - top, TPixelFormat::pf24bit);
      part.Draw(-left, -top, whole);
    }
  }
  auto item = FProcessor.NewImageItem();
  item->SetX(std::min(a.X, b.X));
  item->SetY(std::min(a.Y, c.Y));
  item->SetWidth(std::fabs(b.X - a.X));
  item->SetHeight(std::fabs(c.Y - a.Y));
  item->SetDisplayRect({item->X(), item->Y(), item->X() + item->Width(), item->Y() + item->Height()});
  FProcessor.CombineBitmap(std::move(item), part, SRCCOPY);
  ++FDrawnItems;
}

}  // namespace seitenwerk
