// Drawing records: lines, boxes, arcs, polygons, polylines, Bézier curves, poly-polygons,
// figure point lists and filled regions become shape items.

#include "metafile/RecordArrays.h"
#include "metafile/kvMetafileProcessor.h"
#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

namespace {

// Where the points of a record with rclBounds and a count start.
constexpr std::size_t PolyCountOffset = 24;
constexpr std::size_t PolyPointsOffset = 28;

struct TLogPointReader {
  const TEmfRecord& r;
  bool points16;
  std::size_t Size() const { return points16 ? 4 : 8; }
  TPoint At(std::size_t offset, std::size_t index) const {
    const std::size_t at = offset + index * Size();
    if (points16) return {r.I16(at), r.I16(at + 2)};
    return {r.I32(at), r.I32(at + 4)};
  }
};

}  // namespace

TkvPoint TkvMetafileProcessor::NativePoint(double x, double y) const {
  const TkvPoint p = MapPoint(x, y);
  return {p.X + FStartX, p.Y + FStartY};
}

std::unique_ptr<TkvShapeItem> TkvMetafileProcessor::NewShape(TkvShapeType type, const TkvPoints& points) {
  auto item = std::make_unique<TkvShapeItem>(true, type);
  FShapeItem = item.get();
  item->SetPoints(points);
  item->SetPen(*FCurrentPen);
  item->SetBrush(*FCurrentBrush);
  return item;
}

void TkvMetafileProcessor::MoveCurrentPosition(TPoint p) {
  FCurrentPathPoint = p;
  FUpdatePathX = 0;
}

void TkvMetafileProcessor::DoPoly(const TEmfRecord& r, TkvShapeType type, bool fromCurrentPosition, bool points16) {
  const TLogPointReader reader{r, points16};
  const std::size_t n = FittingCount(r, PolyPointsOffset, reader.Size(), r.U32(PolyCountOffset));
  TkvPoints points;
  points.reserve(n + 1);
  if (fromCurrentPosition) points.push_back(NativePoint(FCurrentPathPoint.X, FCurrentPathPoint.Y));
  for (std::size_t i = 0; i < n; ++i) {
    const TPoint p = reader.At(PolyPointsOffset, i);
    points.push_back(NativePoint(p.X, p.Y));
  }
  AppendItem(NewShape(type, points));
  // Without points the current position stays where it was.
  if (fromCurrentPosition && n > 0) MoveCurrentPosition(reader.At(PolyPointsOffset, n - 1));
}

namespace {

// The counts and points of a poly-polyline or poly-polygon record, cut to what the record
// holds, so that the counts always add up to the points delivered.
struct TPolyPolyData {
  std::vector<int> counts;
  std::vector<TPoint> points;
};

TPolyPolyData ReadPolyPoly(const TEmfRecord& r, bool points16) {
  const TLogPointReader reader{r, points16};
  const std::uint32_t nPolys = r.U32(24);
  const std::size_t countsOffset = 32;
  const std::size_t nCounts = FittingCount(r, countsOffset, 4, nPolys);
  const std::size_t pointsOffset = countsOffset + static_cast<std::size_t>(nPolys) * 4;
  const std::size_t available = FittingCount(r, pointsOffset, reader.Size(), r.U32(28));
  TPolyPolyData data;
  data.counts.reserve(nCounts);
  std::size_t next = 0;
  for (std::size_t k = 0; k < nCounts; ++k) {
    const std::size_t wanted = r.U32(countsOffset + 4 * k);
    const std::size_t take = std::min(wanted, available - next);
    data.counts.push_back(static_cast<int>(take));
    for (std::size_t i = 0; i < take; ++i) data.points.push_back(reader.At(pointsOffset, next + i));
    next += take;
  }
  return data;
}

}  // namespace

void TkvMetafileProcessor::DoPolyPolyline(const TEmfRecord& r, bool points16) {
  const TPolyPolyData data = ReadPolyPoly(r, points16);
  auto item = std::make_unique<TkvPolyShapeItem>();
  FPolyShapeItem = item.get();
  std::size_t next = 0;
  for (const int count : data.counts) {
    TkvPoints points;
    points.reserve(count);
    for (int i = 0; i < count; ++i, ++next) points.push_back(NativePoint(data.points[next].X, data.points[next].Y));
    auto shape = std::make_unique<TkvShapeItem>(true, TkvShapeType::stPolyLine);
    shape->SetPoints(points);
    shape->SetPen(*FCurrentPen);
    shape->SetBrush(*FCurrentBrush);
    item->Shapes().push_back(std::move(shape));
  }
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoPolyPolygon(const TEmfRecord& r, bool points16) {
  const TPolyPolyData data = ReadPolyPoly(r, points16);
  auto item = std::make_unique<TkvPolyPolygonItem>();
  FPolyPolygonItem = item.get();
  item->SetNoPoly(static_cast<int>(data.counts.size()));
  item->SetNoPoints();
  item->FNoPoints[0] = static_cast<int>(data.points.size());
  for (std::size_t k = 0; k < data.counts.size(); ++k) item->FNoPoints[k + 1] = data.counts[k];
  item->SetPoints();
  for (std::size_t i = 0; i < data.points.size(); ++i) item->FPoints[i] = NativePoint(data.points[i].X, data.points[i].Y);
  item->SetPen(*FCurrentPen);
  item->SetBrush(*FCurrentBrush);
  item->SetFillAlternate(FPolyFillMode == 1);
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoPolyDraw16(const TEmfRecord& r) {
  const std::uint32_t cpts = r.U32(PolyCountOffset);
  const std::size_t typesOffset = PolyPointsOffset + static_cast<std::size_t>(cpts) * 4;
  const std::size_t n = std::min(FittingCount(r, PolyPointsOffset, 4, cpts), FittingCount(r, typesOffset, 1, cpts));
  if (n == 0) return;
  const TLogPointReader reader{r, true};
  auto item = std::make_unique<TkvPolyDrawItem>();
  FPolyDrawItem = item.get();
  item->FNoPoints = static_cast<int>(n);
  item->SetPoints();
  for (std::size_t i = 0; i < n; ++i) {
    const TPoint p = reader.At(PolyPointsOffset, i);
    item->FPoints[i] = NativePoint(p.X, p.Y);
    item->FOperations[i] = r.U8(typesOffset + i);
  }
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoLineTo(const TEmfRecord& r) {
  const TPoint to{r.I32(8), r.I32(12)};
  auto item =
      NewShape(TkvShapeType::stLine, {NativePoint(FCurrentPathPoint.X, FCurrentPathPoint.Y), NativePoint(to.X, to.Y)});
  if (FGDIOBJ) {
    item->SetPenJoinStyle(FGDIOBJ->FPenJoinStyle);
    item->SetPenCapStyle(FGDIOBJ->FPenCapStyle);
  }
  AppendItem(std::move(item));
  MoveCurrentPosition(to);
}

void TkvMetafileProcessor::DoBox(const TEmfRecord& r, TkvShapeType type) {
  auto item = NewShape(type, {NativePoint(r.I32(8), r.I32(12)), NativePoint(r.I32(16), r.I32(20))});
  constexpr std::uint32_t R2_NOP = 11;
  if (type == TkvShapeType::stRectangle && FROP2 == R2_NOP) item->Pen().SetColor(FBKColor);
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoRoundRect(const TEmfRecord& r) {
  // The corner ellipse's size is a size, not a position: it scales with the extents and the
  // reference device only.
  const TkvPoint corner{r.I32(24) * ModeScaleX() * FDeviceFactorX, r.I32(28) * ModeScaleY() * FDeviceFactorY};
  AppendItem(NewShape(TkvShapeType::stRoundRect, {NativePoint(r.I32(8), r.I32(12)), NativePoint(r.I32(16), r.I32(20)), corner}));
}

void TkvMetafileProcessor::DoArcLike(const TEmfRecord& r, TkvShapeType type) {
  AppendItem(NewShape(type, {NativePoint(r.I32(8), r.I32(12)), NativePoint(r.I32(16), r.I32(20)),
                             NativePoint(r.I32(24), r.I32(28)), NativePoint(r.I32(32), r.I32(36))}));
}

void TkvMetafileProcessor::DoFillRgn(const TEmfRecord& r) {
  constexpr std::uint32_t StockObjectBit = 0x80000000u;
  const std::uint32_t ih = r.U32(28);
  // The fill takes the named brush, never the current one. A stock brush is looked up like a
  // selection would; an index outside the table, or a stock object that is no brush, names no
  // brush and fills nothing.
  std::optional<TBrush> brush;
  if (ih & StockObjectBit)
    brush = StockBrush(ih & ~StockObjectBit);
  else if (const TkvGDIOBJ* entry = TableEntry(ih))
    brush = entry->FBrush;
  if (!brush) return;
  auto item = std::make_unique<TkvShapeItem>(true, TkvShapeType::stRectangle);
  FShapeItem = item.get();
  // The bounds are in device units, not mapped.
  const TkvPoint a = DevicePoint(r.I32(8), r.I32(12)), b = DevicePoint(r.I32(16), r.I32(20));
  item->SetPoints({TkvPoint{a.X + FStartX, a.Y + FStartY}, TkvPoint{b.X + FStartX, b.Y + FStartY}});
  item->SetPen(*FCurrentPen);
  item->Pen().SetStyle(TPenStyle::psClear);
  item->Pen().SetWidth(0);
  item->SetBrush(*brush);
  AppendItem(std::move(item));
}

}  // namespace seitenwerk
