// Drawing records: lines, boxes, arcs, polygons, polylines, Bézier curves, poly-polygons,
// figure point lists and filled regions become shape items.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "metafile/kvMetafileProcessor.h"
#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

TkvPoint TkvMetafileProcessor::NativePoint(double x, double y) const {
  const TkvPoint p = MapPoint(x, y);
  return {p.X + FStartX, p.Y + FStartY};
}

std::unique_ptr<TkvShapeItem> TkvMetafileProcessor::NewPlainShape(TkvShapeType type, TkvPoints points) {
  auto item = std::make_unique<TkvShapeItem>(true, type);
  FShapeItem = item.get();
  item->SetPoints(std::move(points));
  item->SetPen(*FCurrentPen);
  item->SetBrush(*FCurrentBrush);
  PaintMonoPattern(*item->Brush());
  return item;
}

std::unique_ptr<TkvShapeItem> TkvMetafileProcessor::NewShape(TkvShapeType type, TkvPoints points) {
  auto item = NewPlainShape(type, std::move(points));
  MixPenAndBrush(item->Pen(), item->Brush());
  return item;
}

void TkvMetafileProcessor::MoveCurrentPosition(TPoint p) {
  FCurrentPathPoint = p;
  FUpdatePathX = 0;
}

void TkvMetafileProcessor::DoPoly(const TEmrPoly& r, TkvShapeType type, bool fromCurrentPosition) {
  // Only the points the record holds are drawn.
  const std::uint32_t n = r.Count();
  TkvPoints points;
  points.reserve(std::size_t{n} + 1);
  if (fromCurrentPosition) points.push_back(NativePoint(FCurrentPathPoint.X, FCurrentPathPoint.Y));
  for (std::uint32_t i = 0; i < n; ++i) {
    const TPoint p = r.Point(i);
    points.push_back(NativePoint(p.X, p.Y));
  }
  AppendItem(NewShape(type, std::move(points)));
  // Without points the current position stays where it was.
  if (fromCurrentPosition && n > 0) MoveCurrentPosition(r.Point(n - 1));
}

void TkvMetafileProcessor::DoPolyPolyline(const TEmrPolyPoly& r) {
  auto item = std::make_unique<TkvPolyShapeItem>();
  FPolyShapeItem = item.get();
  for (const std::vector<TPoint>& figure : r.Figures()) {
    TkvPoints points;
    points.reserve(figure.size());
    for (const TPoint& p : figure) points.push_back(NativePoint(p.X, p.Y));
    auto shape = std::make_unique<TkvShapeItem>(true, TkvShapeType::stPolyLine);
    shape->SetPoints(points);
    shape->SetPen(*FCurrentPen);
    shape->SetBrush(*FCurrentBrush);
    MixPenAndBrush(shape->Pen(), shape->Brush());
    item->Shapes().push_back(std::move(shape));
  }
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoPolyPolygon(const TEmrPolyPoly& r) {
  const std::vector<std::vector<TPoint>> figures = r.Figures();
  std::size_t total = 0;
  for (const auto& figure : figures) total += figure.size();
  auto item = std::make_unique<TkvPolyPolygonItem>();
  FPolyPolygonItem = item.get();
  item->SetNoPoly(static_cast<int>(figures.size()));
  item->SetNoPoints();
  item->FNoPoints[0] = static_cast<int>(total);
  for (std::size_t k = 0; k < figures.size(); ++k) item->FNoPoints[k + 1] = static_cast<int>(figures[k].size());
  item->SetPoints();
  std::size_t next = 0;
  for (const auto& figure : figures)
    for (const TPoint& p : figure) item->FPoints[next++] = NativePoint(p.X, p.Y);
  item->SetPen(*FCurrentPen);
  item->SetBrush(*FCurrentBrush);
  MixPenAndBrush(item->Pen(), &item->Brush());
  item->SetFillAlternate(FPolyFillMode == ALTERNATE);
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoPolyDraw16(const TEmrPolyDraw& r) {
  const std::uint32_t n = r.Count();
  if (n == 0) return;
  auto item = std::make_unique<TkvPolyDrawItem>();
  FPolyDrawItem = item.get();
  item->FNoPoints = static_cast<int>(n);
  item->SetPoints();
  for (std::uint32_t i = 0; i < n; ++i) {
    const TPoint p = r.Point(i);
    item->FPoints[i] = NativePoint(p.X, p.Y);
    item->FOperations[i] = r.PointType(i);
  }
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoLineTo(const TEmrPoint& r) {
  const TPoint to = r.Point();
  auto item =
      NewShape(TkvShapeType::stLine, {NativePoint(FCurrentPathPoint.X, FCurrentPathPoint.Y), NativePoint(to.X, to.Y)});
  if (FGDIOBJ) {
    item->SetPenJoinStyle(FGDIOBJ->FPenJoinStyle);
    item->SetPenCapStyle(FGDIOBJ->FPenCapStyle);
  }
  AppendItem(std::move(item));
  MoveCurrentPosition(to);
}

bool TkvMetafileProcessor::IsTurningTransform() const { return FXForm.eM12 != 0 || FXForm.eM21 != 0; }

TkvPoints TkvMetafileProcessor::MappedOutline(const TRect& box, double cornerWidth, double cornerHeight) const {
  // Corners of radius (rx, ry); a full ellipse is a box whose corners meet.
  const double l = std::min(box.Left, box.Right), r = std::max(box.Left, box.Right);
  const double t = std::min(box.Top, box.Bottom), b = std::max(box.Top, box.Bottom);
  const double rx = std::min(std::fabs(cornerWidth) / 2, (r - l) / 2), ry = std::min(std::fabs(cornerHeight) / 2, (b - t) / 2);
  // Enough points per quarter that the chords stay within a quarter pixel of the arc.
  const TkvPoint extent = MapExtent(rx, ry), origin = MapExtent(0, 0);
  const double radius = std::max(std::hypot(extent.X - origin.X, extent.Y - origin.Y), 1.0);
  const int perQuarter = rx > 0 && ry > 0 ? static_cast<int>(std::clamp(std::ceil(radius / 4), 4.0, 90.0)) : 0;
  TkvPoints points;
  const double centres[4][2] = {{r - rx, t + ry}, {r - rx, b - ry}, {l + rx, b - ry}, {l + rx, t + ry}};
  for (int q = 0; q < 4; ++q) {
    // Quarters clockwise from the top right, each from its start angle on.
    for (int i = 0; i <= perQuarter; ++i) {
      const double a = (q - 1 + double(i) / std::max(perQuarter, 1)) * std::numbers::pi / 2;
      points.push_back(NativePoint(centres[q][0] + rx * std::cos(a), centres[q][1] + ry * std::sin(a)));
    }
  }
  return points;
}

void TkvMetafileProcessor::DoBox(const TEmrRect& r, TkvShapeType type) {
  const TRect box = r.Box();
  if (IsTurningTransform()) {
    // The extents in double: a damaged record's box can be wider than an int.
    const bool ellipse = type == TkvShapeType::stEllipse;
    const double width = ellipse ? double(box.Right) - box.Left : 0, height = ellipse ? double(box.Bottom) - box.Top : 0;
    AppendItem(NewShape(TkvShapeType::stPolygon, MappedOutline(box, width, height)));
    return;
  }
  auto item = NewShape(type, {NativePoint(box.Left, box.Top), NativePoint(box.Right, box.Bottom)});
  if (type == TkvShapeType::stRectangle && FROP2 == R2_NOP) item->Pen().SetColor(FBKColor);
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoRoundRect(const TEmrRoundRect& r) {
  // The corner ellipse's size is a size, not a position: it scales with the extents and the
  // reference device only.
  const TRect box = r.Box();
  const TSize c = r.Corner();
  if (IsTurningTransform()) {
    AppendItem(NewShape(TkvShapeType::stPolygon, MappedOutline(box, c.cx, c.cy)));
    return;
  }
  const TkvPoint corner{c.cx * ModeScaleX() * FDeviceFactorX, c.cy * ModeScaleY() * FDeviceFactorY};
  AppendItem(NewShape(TkvShapeType::stRoundRect,
                      {NativePoint(box.Left, box.Top), NativePoint(box.Right, box.Bottom), corner}));
}

void TkvMetafileProcessor::DoArcLike(const TEmrArc& r, TkvShapeType type) {
  const TRect box = r.Box();
  const TPoint start = r.Start(), end = r.End();
  AppendItem(NewShape(type, {NativePoint(box.Left, box.Top), NativePoint(box.Right, box.Bottom),
                             NativePoint(start.X, start.Y), NativePoint(end.X, end.Y)}));
}

void TkvMetafileProcessor::DoFillRgn(const TEmrRegion& r) {
  const std::uint32_t ih = r.Brush();
  // The fill takes the named brush, never the current one. A stock brush is looked up like a
  // selection would; an index outside the table, or a stock object that is no brush, names no
  // brush and fills nothing.
  std::optional<TBrush> brush;
  if (ih & ENHMETA_STOCK_OBJECT)
    brush = StockBrush(ih & ~ENHMETA_STOCK_OBJECT);
  else if (const TkvGDIOBJ* entry = TableEntry(ih))
    brush = entry->FBrush;
  if (!brush) return;
  auto item = std::make_unique<TkvShapeItem>(true, TkvShapeType::stRectangle);
  FShapeItem = item.get();
  // The bounds are in device units, not mapped.
  const TRect bounds = r.Bounds();
  const TkvPoint a = DevicePoint(bounds.Left, bounds.Top), b = DevicePoint(bounds.Right, bounds.Bottom);
  item->SetPoints({TkvPoint{a.X + FStartX, a.Y + FStartY}, TkvPoint{b.X + FStartX, b.Y + FStartY}});
  item->SetPen(*FCurrentPen);
  item->Pen().SetStyle(TPenStyle::psClear);
  item->Pen().SetWidth(0);
  item->SetBrush(*brush);
  MixPenAndBrush(item->Pen(), item->Brush());
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoPaintRgn(const TEmrRegion& r) {
  // The region's rectangles (device units) filled with the current brush, without outline.
  const TEmfRegion region = r.Region(TEmfArrays::kHeld);
  std::vector<TRect> rects = region.Rects;
  if (rects.empty()) rects.push_back(r.Bounds());
  auto item = std::make_unique<TkvPolyPolygonItem>();
  FPolyPolygonItem = item.get();
  item->SetNoPoly(static_cast<int>(rects.size()));
  item->SetNoPoints();
  item->FNoPoints[0] = static_cast<int>(rects.size() * 4);
  for (std::size_t k = 0; k < rects.size(); ++k) item->FNoPoints[k + 1] = 4;
  item->SetPoints();
  std::size_t next = 0;
  for (const TRect& rect : rects) {
    const TkvPoint a = DevicePoint(rect.Left, rect.Top), b = DevicePoint(rect.Right, rect.Bottom);
    for (const TkvPoint& p : {TkvPoint{a.X, a.Y}, TkvPoint{b.X, a.Y}, TkvPoint{b.X, b.Y}, TkvPoint{a.X, b.Y}})
      item->FPoints[next++] = {p.X + FStartX, p.Y + FStartY};
  }
  TPen pen;
  pen.SetStyle(TPenStyle::psClear);
  item->SetPen(pen);
  item->SetBrush(*FCurrentBrush);
  MixPenAndBrush(item->Pen(), &item->Brush());
  item->SetFillAlternate(false);
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoSetPixel(const TEmrSetPixel& r) {
  // One pixel of the colour: a filled square of one pixel of the page, without outline, however
  // large or small a logical unit is.
  const TPoint p = r.Point();
  auto item = std::make_unique<TkvShapeItem>(true, TkvShapeType::stRectangle);
  FShapeItem = item.get();
  const TkvPoint corner = NativePoint(p.X, p.Y);
  item->SetPoints({corner, {corner.X + 1, corner.Y + 1}});
  item->Pen().SetStyle(TPenStyle::psClear);
  TBrush brush;
  brush.SetColor(ValidColor(r.Color()));
  item->SetBrush(brush);
  AppendItem(std::move(item));
}

}  // namespace seitenwerk
