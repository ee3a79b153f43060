// Path and clip records. Paths are not built here: each path record marks its operation in the
// item list, and the figure records in between produce their ordinary items. Clip regions become
// clip items with rectangles in native units.

#include "metafile/RecordArrays.h"
#include "metafile/Rounding.h"
#include "metafile/kvMetafileProcessor.h"
#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

void TkvMetafileProcessor::DoPathRecord(const TEmfRecord& r, TkvPathOperation operation) {
  auto item = std::make_unique<TkvPathItem>();
  FPathItem = item.get();
  item->SetPathOperation(operation);
  switch (operation) {
    case TkvPathOperation::poFillPath:
    case TkvPathOperation::poStrokeAndFillPath:
      item->SetFillAlternate(FPolyFillMode == 1);
      [[fallthrough]];
    case TkvPathOperation::poStrokePath:
      item->SetPen(*FCurrentPen);
      item->SetBrush(*FCurrentBrush);
      break;
    case TkvPathOperation::poSelectClipPath: item->SetMode(r.U32(8)); break;
    default: break;
  }
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoIntersectClipRect(const TEmfRecord& r) {
  FIsClipRect = true;
  FIsIntersectClipRect = true;
  FClipRect = MapRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
}

void TkvMetafileProcessor::AppendClipRestore() {
  auto item = std::make_unique<TkvClipItem>();
  FClipItem = item.get();
  item->SetRestore(true);
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoExtSelectClipRgn(const TEmfRecord& r) {
  const std::uint32_t cbRgnData = r.U32(8);
  if (cbRgnData == 0) {
    FClipRect = {};
    AppendClipRestore();
    return;
  }
  // RGNDATAHEADER (dwSize, iType, nCount, nRgnSize, rcBound) at 16, the rectangles after it.
  constexpr std::size_t HeaderOffset = 16;
  constexpr std::size_t BoundOffset = HeaderOffset + 16;
  constexpr std::size_t RectsOffset = HeaderOffset + 32;
  if (!r.Bytes().Contains(HeaderOffset, 32)) return;
  const std::uint32_t nCount = r.U32(HeaderOffset + 8);
  if (nCount == 0) return;
  // Only the rectangles the record holds are used.
  const std::size_t n = FittingCount(r, RectsOffset, 16, nCount);
  // Region rectangles are in device units, not mapped.
  auto convert = [&](std::size_t offset) {
    const TkvPoint a = DevicePoint(r.I32(offset), r.I32(offset + 4));
    const TkvPoint b = DevicePoint(r.I32(offset + 8), r.I32(offset + 12));
    return TkvIntRect{RoundToInt32(a.X + FStartX), RoundToInt32(a.Y + FStartY), RoundToInt32(b.X + FStartX),
                      RoundToInt32(b.Y + FStartY)};
  };
  auto item = std::make_unique<TkvClipItem>();
  FClipItem = item.get();
  if (nCount == 1) {
    FIsClipRect = true;
    item->SetRects(1);
    item->FClipRects[0] = convert(BoundOffset);
  } else {
    item->SetRects(static_cast<int>(n + 1));
    item->FClipRects[0] = convert(BoundOffset);
    for (std::size_t i = 0; i < n; ++i) item->FClipRects[i + 1] = convert(RectsOffset + 16 * i);
  }
  item->SetRestore(false);
  item->SetMode(r.U32(12));
  item->SetPen(*FCurrentPen);
  item->SetBrush(*FCurrentBrush);
  AppendItem(std::move(item));
}

}  // namespace seitenwerk
