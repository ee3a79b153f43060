// Path and clip records. Paths are not built here: each path record marks its operation in the
// item list, and the figure records in between produce their ordinary items. Clip regions become
// clip items with rectangles in native units.

#include "metafile/Rounding.h"
#include "metafile/kvMetafileProcessor.h"
#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

void TkvMetafileProcessor::DoPathRecord(const TEmfRecord& r, TkvPathOperation operation) {
  // Only the clip path's mode is read; the other path records have no fields the items need.
  auto item = std::make_unique<TkvPathItem>();
  FPathItem = item.get();
  item->SetPathOperation(operation);
  if (operation == TkvPathOperation::poBeginPath) FInPath = true;
  if (operation == TkvPathOperation::poEndPath || operation == TkvPathOperation::poAbortPath) FInPath = false;
  switch (operation) {
    case TkvPathOperation::poFillPath:
    case TkvPathOperation::poStrokeAndFillPath:
      item->SetFillAlternate(FPolyFillMode == ALTERNATE);
      [[fallthrough]];
    case TkvPathOperation::poStrokePath: {
      TPen pen = *FCurrentPen;
      TBrush brush = *FCurrentBrush;
      MixPenAndBrush(pen, &brush);
      item->SetPen(pen);
      item->SetBrush(brush);
      break;
    }
    case TkvPathOperation::poSelectClipPath: item->SetMode(TEmrValue(r).Value()); break;
    default: break;
  }
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoIntersectClipRect(const TEmrRect& r) {
  FIsClipRect = true;
  FIsIntersectClipRect = true;
  const TRect box = r.Box();
  FClipRect = MapRect(box.Left, box.Top, box.Right, box.Bottom);
}

void TkvMetafileProcessor::AppendClipRestore() {
  auto item = std::make_unique<TkvClipItem>();
  FClipItem = item.get();
  item->SetRestore(true);
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoExtSelectClipRgn(const TEmrRegion& r) {
  if (r.DataSize() == 0) {
    FClipRect = {};
    AppendClipRestore();
    return;
  }
  // Only the rectangles the record holds are used.
  const TEmfRegion region = r.Region(TEmfArrays::kHeld);
  if (!region.HasHeader || region.Declared == 0) return;
  // Region rectangles are in device units, not mapped.
  auto convert = [&](const TRect& rect) {
    const TkvPoint a = DevicePoint(rect.Left, rect.Top);
    const TkvPoint b = DevicePoint(rect.Right, rect.Bottom);
    return TkvIntRect{RoundToInt32(a.X + FStartX), RoundToInt32(a.Y + FStartY), RoundToInt32(b.X + FStartX),
                      RoundToInt32(b.Y + FStartY)};
  };
  auto item = std::make_unique<TkvClipItem>();
  FClipItem = item.get();
  if (region.Declared == 1) {
    FIsClipRect = true;
    item->SetRects(1);
    item->FClipRects[0] = convert(region.Bounds);
  } else {
    item->SetRects(static_cast<int>(region.Rects.size() + 1));
    item->FClipRects[0] = convert(region.Bounds);
    for (std::size_t i = 0; i < region.Rects.size(); ++i) item->FClipRects[i + 1] = convert(region.Rects[i]);
  }
  item->SetRestore(false);
  item->SetMode(r.Mode());
  item->SetPen(*FCurrentPen);
  item->SetBrush(*FCurrentBrush);
  AppendItem(std::move(item));
}

}  // namespace seitenwerk
