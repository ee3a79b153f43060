// The bitmap a back end writes for an image item: the picture on the item's brush, sized,
// stretched, cropped or centred by the item's settings and the back end's capabilities; whole,
// band by band, or the picture itself where that bitmap would only copy it.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/kvCstDocEng.h"
#include "platform/base/Arithmetic.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/JpegImage.h"
#include "platform/pictures/Metafile.h"

namespace seitenwerk {

TkvCustomDocumentEngine::TkvImageLayout TkvCustomDocumentEngine::LayoutImageBitmap(const TkvImageItem& Item) const {
  TkvImageLayout layout;
  const TkvImageResource* resource = GetImageResource(Item.IndexNo());
  layout.Picture = resource ? resource->Graphic.get() : nullptr;
  if (!layout.Picture) return layout;
  const TGraphic* picture = layout.Picture;
  const TkvImageSettings& settings = Item.Settings();
  const int gw = picture->Width();
  const int gh = picture->Height();
  // A negative extent mirrors the placement, not the bitmap.
  const int W = RoundToInt32(std::fabs(Item.Width()));
  const int H = RoundToInt32(std::fabs(Item.Height()));
  const TkvRect& rect = Item.DisplayRect();
  const double rectWidth = rect.Right - rect.Left;
  const double rectHeight = rect.Bottom - rect.Top;
  const bool stretchCapable = FCapabilities.Contains(TkvCapabilityKind::ckImageStretch);
  const bool frameCapable = FCapabilities.Contains(TkvCapabilityKind::ckImageFrame);
  const int offsetX = static_cast<int>(RoundHalfEven((W - gw) / 2.0));
  const int offsetY = static_cast<int>(RoundHalfEven((H - gh) / 2.0));

  // The bitmap's size and where the picture goes in it; a picture larger than the bitmap is
  // cropped, on both sides when its offset is negative.
  int width = gw, height = gh;
  TRect dest = Bounds(0, 0, gw, gh);
  if (settings.AutoSize() || (settings.Stretch() && !stretchCapable)) {
    width = W;
    height = H;
    dest = Bounds(0, 0, W, H);
  } else if (settings.Stretch()) {
    // The back end scales the picture at its natural size.
  } else if (!settings.Center()) {
    if (!frameCapable || rectWidth < gw) width = W;
    if (!frameCapable || rectHeight < gh) height = H;
  } else if (!frameCapable || (rectWidth < gw && rectHeight < gh)) {
    width = W;
    height = H;
    dest = Bounds(offsetX, offsetY, gw, gh);
  } else if (rectWidth > gw && rectHeight > gh) {
    // Room on both sides: the picture at its natural size.
  } else if (rectHeight >= gh) {
    width = W;
    dest = Bounds(offsetX, 0, gw, gh);
  } else {
    height = H;
    dest = Bounds(0, offsetY, gw, gh);
  }
  layout.Width = width;
  layout.Height = height;
  layout.Dest = dest;

  // The bitmap starts on the brush, so that the parts the picture leaves open or lets through
  // show the brush. A raster picture without transparency that covers the bitmap hides the fill;
  // a metafile draws only its records, so it always needs one.
  const bool covered = dest.Left <= 0 && dest.Top <= 0 && dest.Right >= width && dest.Bottom >= height;
  const bool opaque = !picture->Transparent() && !settings.Transparent() && !dynamic_cast<const TMetafile*>(picture);
  layout.Fill = !covered || !opaque;
  return layout;
}

void TkvCustomDocumentEngine::DrawImageBand(const TkvImageLayout& layout, const TkvImageItem& Item, TBitmap& band,
                                            int top) {
  const TColor brush = Item.Brush().Color();
  if (layout.Fill) band.Fill(brush);
  TCopyMode mode = TCopyMode::cmSrcCopy;
  if (Item.Settings().Transparent()) {
    band.SetTransparent(true);
    band.SetTransparentColor(brush);
    mode = TCopyMode::cmSrcAnd;
  }
  layout.Picture->DrawBandInto(band, top, layout.Height, layout.Dest, mode);
}

std::unique_ptr<TBitmap> TkvCustomDocumentEngine::PrepareImageBitmap(const TkvImageItem& Item) {
  const TkvImageLayout layout = LayoutImageBitmap(Item);
  if (!layout.Picture) return nullptr;
  auto bitmap = std::make_unique<TBitmap>(layout.Width, layout.Height, Item.Settings().ImagePixelFormat());
  DrawImageBand(layout, Item, *bitmap, 0);
  return bitmap;
}

const TGraphic* TkvCustomDocumentEngine::PictureAsPrepared(const TkvImageItem& Item) const {
  const TkvImageLayout layout = LayoutImageBitmap(Item);
  const TGraphic* picture = layout.Picture;
  if (!picture || layout.Fill || Item.Settings().Transparent()) return nullptr;
  // Full colour holds every picture's colours as they are; other formats would map them.
  if (BitsPerPixel(Item.Settings().ImagePixelFormat()) != 24) return nullptr;
  if (!dynamic_cast<const TBitmap*>(picture) && !dynamic_cast<const TJPEGImage*>(picture)) return nullptr;
  const bool own = layout.Dest == Bounds(0, 0, layout.Width, layout.Height) && layout.Width == picture->Width() &&
                   layout.Height == picture->Height();
  return own ? picture : nullptr;
}

TSize TkvCustomDocumentEngine::PreparedImageSize(const TkvImageItem& Item) const {
  const TkvImageLayout layout = LayoutImageBitmap(Item);
  const std::int64_t rowBytes =
      (std::int64_t{layout.Width} * BitsPerPixel(Item.Settings().ImagePixelFormat()) + 7) / 8;
  if (layout.Height > 0 && rowBytes > MaxBandedImageBytes / layout.Height)
    throw EInvalidGraphic("An image of " + std::to_string(layout.Width) + " x " + std::to_string(layout.Height) +
                          " pixels exceeds the limit of " + std::to_string(MaxBandedImageBytes >> 20) + " MiB");
  return TSize{layout.Width, layout.Height};
}

void TkvCustomDocumentEngine::PrepareImageBands(const TkvImageItem& Item, std::int64_t maxBandPixels,
                                                const std::function<void(const TBitmap& band, int top)>& band) const {
  const TkvImageLayout layout = LayoutImageBitmap(Item);
  if (!layout.Picture || layout.Width <= 0 || layout.Height <= 0) return;
  const int rows = static_cast<int>(std::clamp<std::int64_t>(maxBandPixels / layout.Width, 1, layout.Height));
  const TPixelFormat format = Item.Settings().ImagePixelFormat();
  TBitmap bitmap(layout.Width, rows, format);
  for (int top = 0; top < layout.Height; top += rows) {
    if (layout.Height - top < rows) bitmap = TBitmap(layout.Width, layout.Height - top, format);
    DrawImageBand(layout, Item, bitmap, top);
    band(bitmap, top);
  }
}

}  // namespace seitenwerk
