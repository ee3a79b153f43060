// Bit-block transfers without a bitmap: the brush paints the destination (pattern brushes as
// image tiles under a clip), and stretch-type transfers leave a rectangle in the brush's colour.

#include <algorithm>
#include <cmath>

#include "metafile/Rounding.h"
#include "metafile/kvMetafileProcessor.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/RasterOperations.h"
#include "platform/metafile/GdiConstants.h"

namespace seitenwerk {

namespace {

// The operations a brush fill stands for: those of the classic named raster operations.
bool IsNamedOperation(std::uint8_t rop) {
  switch (rop) {
    case 0x00: case 0x11: case 0x33: case 0x44: case 0x55: case 0x5A: case 0x66: case 0x88:
    case 0xBB: case 0xC0: case 0xCC: case 0xEE: case 0xF0: case 0xFB: case 0xFF: return true;
    default: return false;
  }
}

// More tiles than this in either direction are drawn as fewer, larger tiles of the repeated
// pattern, so that a tiny pattern over a large area stays a bounded number of items.
constexpr int MaxTilesAcross = 64;

}  // namespace

void TkvMetafileProcessor::DoBitBltFill(const TEmrBitBlt& r) {
  if (!FProcessShape) return;
  const std::uint8_t rop = Rop3Code(r.Rop());
  if (!IsNamedOperation(rop)) return;
  const TPoint at = r.DestOrigin();
  const TSize size = r.DestSize();
  const TkvPoint p1 = NativePoint(at.X, at.Y), p2 = NativePoint(double(at.X) + size.cx, double(at.Y) + size.cy);
  auto item = NewPlainShape(TkvShapeType::stRectangle, {p1, p2});
  item->Pen().SetStyle(TPenStyle::psClear);
  // Operations that ignore the brush: black, white, and the destination inverted, which on a
  // white page is black.
  const bool fixedColour = rop == ROP3_BLACKNESS || rop == ROP3_WHITENESS || rop == ROP3_DSTINVERT;
  if (fixedColour) {
    TBrush solid;
    solid.SetColor(rop == ROP3_WHITENESS ? clWhite : clBlack);
    item->SetBrush(solid);
  } else if (FBKMode == TRANSPARENT && FCurrentBrush->Bitmap()) {
    item->Brush()->SetColor(FTextColor);
  }
  const std::shared_ptr<TBitmap> pattern = fixedColour ? nullptr : item->Brush()->Bitmap();
  AppendItem(std::move(item));
  if (pattern && !pattern->Empty()) AppendPatternTiles(*pattern, {p1.X, p1.Y, p2.X, p2.Y}, FBKMode == TRANSPARENT);
}

void TkvMetafileProcessor::AppendPatternTiles(const TBitmap& pattern, const TkvRect& area, bool transparent) {
  const double left = std::min(area.Left, area.Right), right = std::max(area.Left, area.Right);
  const double top = std::min(area.Top, area.Bottom), bottom = std::max(area.Top, area.Bottom);
  if (!(right > left && bottom > top)) return;
  auto clip = std::make_unique<TkvClipItem>();
  FClipItem = clip.get();
  clip->SetRects(1);
  clip->FClipRects[0] = {RoundToInt32(left), RoundToInt32(top), RoundToInt32(right), RoundToInt32(bottom)};
  clip->SetMode(RGN_AND);
  clip->SetRestore(false);
  AppendItem(std::move(clip));

  // The pattern repeated into a larger tile when the area would need too many.
  const double columns = std::ceil((right - left) / pattern.Width()), rows = std::ceil((bottom - top) / pattern.Height());
  const int repeatX = static_cast<int>(std::ceil(std::min(columns, 1e6) / MaxTilesAcross));
  const int repeatY = static_cast<int>(std::ceil(std::min(rows, 1e6) / MaxTilesAcross));
  auto tile = std::make_unique<TBitmap>(pattern);
  if (repeatX > 1 || repeatY > 1) {
    tile = std::make_unique<TBitmap>(pattern.Width() * repeatX, pattern.Height() * repeatY, TPixelFormat::pf24bit);
    for (int j = 0; j < repeatY; ++j)
      for (int i = 0; i < repeatX; ++i) tile->Draw(i * pattern.Width(), j * pattern.Height(), pattern);
  }
  const double w = tile->Width(), h = tile->Height();
  const int slot = FEngine.AddImageResource(std::move(tile));
  for (double ty = top; ty < bottom; ty += h)
    for (double tx = left; tx < right; tx += w) {
      auto item = NewImageItem();
      item->SetIndexNo(slot);
      item->SetX(tx);
      item->SetY(ty);
      item->SetWidth(w);
      item->SetHeight(h);
      item->SetDisplayRect({tx, ty, tx + w, ty + h});
      item->Settings().SetStretch(true);
      if (transparent) item->Settings().SetTransparent(true);
      AppendItem(std::move(item));
    }
  AppendClipRestore();
}

void TkvMetafileProcessor::BitmaplessTransfer(const TkvRect& R) {
  // No engine of this system sorts text items apart, so the text list is the document list.
  if (FProcessText && FEngine.LastDocumentItem()) {
    FStretchBltRect = R;
    if (FJustProcessedTextItem > 0) --FJustProcessedTextItem;
    FJustProcessedStretchBltShape = true;
  } else if (FProcessShape) {
    FStretchBltRect = R;
    FJustProcessedStretchBltShape = true;
  }
  EmitPendingRectangle();
}

void TkvMetafileProcessor::EmitPendingRectangle() {
  if (FJustProcessedTextItem > 0) --FJustProcessedTextItem;
  if (!FJustProcessedStretchBltShape || !FProcessShape) return;
  const TkvRect& R = FStretchBltRect;
  const TkvPoint p1{R.Left + FStartX, R.Top + FStartY}, p2{R.Right + FStartX, R.Bottom + FStartY};
  std::unique_ptr<TkvShapeItem> item;
  if (R.Left != R.Right && R.Top != R.Bottom) {
    item = NewPlainShape(TkvShapeType::stRectangle, {p1, p2});
    if (FBKMode == OPAQUE)
      item->Pen().SetColor(FBKColor);
    else
      item->Pen().SetStyle(TPenStyle::psClear);
    if (FROP2 == R2_COPYPEN) item->Pen().SetColor(item->Brush()->Color());
  } else {
    item = std::make_unique<TkvShapeItem>(true, TkvShapeType::stLine);
    FShapeItem = item.get();
    item->SetPoints({p1, p2});
    item->Pen().SetColor(FCurrentBrush->Color());
  }
  AppendItem(std::move(item));
  FJustProcessedStretchBltShape = false;
}

}  // namespace seitenwerk
