// The bitmap a back end writes for an image item: the picture on the item's brush, sized,
// stretched, cropped or centred by the item's settings and the back end's capabilities.

#include <cmath>
#include <cstdlib>

#include "engine/kvCstDocEng.h"
#include "platform/base/Arithmetic.h"
#include "platform/imaging/Bitmap.h"
#include "platform/pictures/Metafile.h"

namespace seitenwerk {

std::unique_ptr<TBitmap> TkvCustomDocumentEngine::PrepareImageBitmap(const TkvImageItem& Item) {
  const TkvImageResource* resource = GetImageResource(Item.IndexNo());
  const TGraphic* picture = resource ? resource->Graphic.get() : nullptr;
  if (!picture) return nullptr;
  const TkvImageSettings& settings = Item.Settings();
  const int gw = picture->Width();
  const int gh = picture->Height();
  // A negative extent mirrors the placement, not the bitmap.
  const int W = static_cast<int>(std::abs(RoundHalfEven(Item.Width())));
  const int H = static_cast<int>(std::abs(RoundHalfEven(Item.Height())));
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

  // The bitmap starts on the brush, so that the parts the picture leaves open or lets through
  // show the brush. A raster picture without transparency that covers the bitmap hides the fill;
  // a metafile draws only its records, so it always needs one.
  auto bitmap = std::make_unique<TBitmap>(width, height, settings.ImagePixelFormat());
  const TColor brush = Item.Brush().Color();
  const bool covered = dest.Left <= 0 && dest.Top <= 0 && dest.Right >= width && dest.Bottom >= height;
  const bool opaque = !picture->Transparent() && !settings.Transparent() && !dynamic_cast<const TMetafile*>(picture);
  if (!covered || !opaque) bitmap->Fill(brush);
  TCopyMode mode = TCopyMode::cmSrcCopy;
  if (settings.Transparent()) {
    bitmap->SetTransparent(true);
    bitmap->SetTransparentColor(brush);
    mode = TCopyMode::cmSrcAnd;
  }
  bitmap->StretchDraw(dest, *picture, mode);
  return bitmap;
}

}  // namespace seitenwerk
