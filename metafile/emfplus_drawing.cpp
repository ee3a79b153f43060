// EMF+ drawing records: rectangles, lines, polygons, ellipses and paths become the shape and path
// items that the GDI records of the same figures give.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "metafile/EmfPlusPlayer.h"
#include "platform/metafile/EmfPlusGeometry.h"

namespace seitenwerk {

TPen TEmfPlusPlayer::ClearPen() {
  TPen pen;
  pen.SetStyle(TPenStyle::psClear);
  return pen;
}

TBrush TEmfPlusPlayer::ClearBrush() {
  TBrush brush;
  brush.SetStyle(TBrushStyle::bsClear);
  return brush;
}

namespace {

// A transform that keeps the axes where they are, so that a box stays a box.
bool KeepsAxes(const TXForm& t) { return t.eM12 == 0 && t.eM21 == 0; }


// The part of the ellipse in a box from a start angle over a sweep (degrees, clockwise on screen)
// as Bézier pieces of at most a quarter each; a pie starts at the centre and closes there.
TEmfPlusPath ArcPath(const TEmfPlusRectF& r, double startDegrees, double sweepDegrees, bool pie) {
  const double cx = r.X + r.Width / 2, cy = r.Y + r.Height / 2, rx = r.Width / 2, ry = r.Height / 2;
  TEmfPlusPath path;
  if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees)) return path;
  const double sweep = std::clamp(sweepDegrees, -360.0, 360.0) * std::numbers::pi / 180;
  const double start = std::fmod(startDegrees, 360.0) * std::numbers::pi / 180;
  // The angles are those of rays from the centre; the ellipse's own parameter differs from them
  // unless it is a circle.
  auto parameter = [&](double angle) { return std::atan2(rx * std::sin(angle), ry * std::cos(angle)); };
  const double t0 = parameter(start);
  double t1 = parameter(start + sweep);
  // Unwrapped to the side and the number of turns the sweep goes.
  while (t1 - t0 - sweep > std::numbers::pi) t1 -= 2 * std::numbers::pi;
  while (t1 - t0 - sweep < -std::numbers::pi) t1 += 2 * std::numbers::pi;
  auto at = [&](double t) { return TEmfPlusPointF{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
  if (pie) {
    path.Points.push_back({cx, cy});
    path.Types.push_back(EMFPLUS_PATH_START);
  }
  path.Points.push_back(at(t0));
  path.Types.push_back(pie ? EMFPLUS_PATH_LINE : EMFPLUS_PATH_START);
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(t1 - t0) / (std::numbers::pi / 2) - 1e-9)));
  const double step = (t1 - t0) / pieces, k = 4.0 / 3 * std::tan(step / 4);
  for (int i = 0; i < pieces; ++i) {
    const double a = t0 + i * step, b = a + step;
    const TEmfPlusPointF p0 = at(a), p3 = at(b);
    path.Points.push_back({p0.X - k * rx * std::sin(a), p0.Y + k * ry * std::cos(a)});
    path.Points.push_back({p3.X + k * rx * std::sin(b), p3.Y - k * ry * std::cos(b)});
    path.Points.push_back(p3);
    path.Types.insert(path.Types.end(), 3, EMFPLUS_PATH_BEZIER);
  }
  if (pie) path.Types.back() |= EMFPLUS_PATH_CLOSE;
  return path;
}

// A cardinal spline through the points as Bézier pieces: each piece leaves a point along the line
// between its neighbours, by a third of the tension. Open, the ends are their own neighbours
// and the pieces from first on are drawn; closed, the points wrap round.
TEmfPlusPath CurvePath(const std::vector<TEmfPlusPointF>& p, double tension, bool closed, std::size_t first,
                       std::size_t pieces) {
  TEmfPlusPath path;
  const std::size_t n = p.size();
  if (n < 2 || !std::isfinite(tension)) return path;
  auto point = [&](std::ptrdiff_t i) {
    if (closed) return p[static_cast<std::size_t>((i % std::ptrdiff_t(n) + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
    return p[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(n) - 1))];
  };
  const double f = tension / 3;
  path.Points.push_back(point(std::ptrdiff_t(first)));
  path.Types.push_back(EMFPLUS_PATH_START);
  for (std::size_t k = 0; k < pieces; ++k) {
    const auto i = std::ptrdiff_t(first + k);
    const TEmfPlusPointF a = point(i - 1), b = point(i), c = point(i + 1), d = point(i + 2);
    path.Points.push_back({b.X + f * (c.X - a.X), b.Y + f * (c.Y - a.Y)});
    path.Points.push_back({c.X - f * (d.X - b.X), c.Y - f * (d.Y - b.Y)});
    path.Points.push_back(c);
    path.Types.insert(path.Types.end(), 3, EMFPLUS_PATH_BEZIER);
  }
  if (closed) path.Types.back() |= EMFPLUS_PATH_CLOSE;
  return path;
}

}  // namespace

void TEmfPlusPlayer::Curve(const TEmfPlusCurve& r, std::uint16_t type) {
  const bool fill = type == EMFPLUS_FILLCLOSEDCURVE, closed = type != EMFPLUS_DRAWCURVE;
  std::optional<TBrush> brush;
  std::optional<TPen> pen;
  if (fill) brush = FillBrush(r.Brush());
  else pen = StrokePen(r.PenId());
  if (!brush && !pen) return;
  const std::vector<TEmfPlusPointF> points = r.Points();
  if (points.size() < 2) return;
  std::size_t first = 0, pieces = closed ? points.size() : points.size() - 1;
  if (!closed) {
    // The part asked for, kept to the pieces there are.
    first = std::min<std::size_t>(r.Offset(), points.size() - 1);
    pieces = std::min<std::size_t>(r.Segments(), points.size() - 1 - first);
    if (pieces == 0) return;
  }
  const TEmfPlusPath path = CurvePath(points, r.Tension(), closed, first, pieces);
  if (fill && FillGradient(r.Brush(), PathPolygons(path, Total()))) return;
  AppendPath(path, Total(), pen ? *pen : ClearPen(), brush ? *brush : ClearBrush(), fill);
  if (!closed) AppendLineCaps(path, *Object<TEmfPlusPen>(r.PenId()), *pen);
}

void TEmfPlusPlayer::DrawBeziers(const TEmfPlusPolygon& r) {
  const std::optional<TPen> pen = StrokePen(r.PenId());
  if (!pen) return;
  TEmfPlusPath path;
  path.Points = r.Points();
  // A start point and three for each curve; points short of a whole curve draw nothing.
  if (path.Points.size() < 4) return;
  path.Points.resize(1 + (path.Points.size() - 1) / 3 * 3);
  path.Types.assign(path.Points.size(), EMFPLUS_PATH_BEZIER);
  path.Types.front() = EMFPLUS_PATH_START;
  AppendPath(path, Total(), *pen, ClearBrush(), false);
  AppendLineCaps(path, *Object<TEmfPlusPen>(r.PenId()), *pen);
}

void TEmfPlusPlayer::Arc(const TEmfPlusArc& r, bool pie, bool fill) {
  std::optional<TBrush> brush;
  std::optional<TPen> pen;
  if (fill) brush = FillBrush(r.Brush());
  else pen = StrokePen(r.PenId());
  if (!brush && !pen) return;
  const TEmfPlusPath path = ArcPath(r.Rect(), r.StartAngle(), r.SweepAngle(), pie);
  if (path.Points.empty()) return;
  if (fill && FillGradient(r.Brush(), PathPolygons(path, Total()))) return;
  AppendPath(path, Total(), pen ? *pen : ClearPen(), brush ? *brush : ClearBrush(), fill);
  if (!pie && pen) AppendLineCaps(path, *Object<TEmfPlusPen>(r.PenId()), *pen);
}

void TEmfPlusPlayer::AppendShape(TkvShapeType type, const TkvPoints& points, const TPen& pen, const TBrush& brush) {
  auto item = std::make_unique<TkvShapeItem>(true, type);
  item->SetPoints(points);
  item->SetPen(pen);
  item->SetBrush(brush);
  Append(std::move(item));
}

void TEmfPlusPlayer::AppendRect(const TEmfPlusRectF& rect, const TPen& pen, const TBrush& brush) {
  const TXForm t = Total();
  const double l = rect.X, tp = rect.Y, r = rect.X + rect.Width, b = rect.Y + rect.Height;
  if (KeepsAxes(t)) {
    AppendShape(TkvShapeType::stRectangle, {Native(t, l, tp), Native(t, r, b)}, pen, brush);
    return;
  }
  // Turned or sheared, the box is the polygon of its corners.
  AppendShape(TkvShapeType::stPolygon, {Native(t, l, tp), Native(t, r, tp), Native(t, r, b), Native(t, l, b)}, pen,
              brush);
}

void TEmfPlusPlayer::FillRects(const TEmfPlusRects& r) {
  const std::optional<TBrush> brush = FillBrush(r.Brush());
  if (!brush) return;
  for (std::uint32_t i = 0; i < r.Count(); ++i)
    if (!FillGradient(r.Brush(), RectPolygons(r.Rect(i)))) AppendRect(r.Rect(i), ClearPen(), *brush);
}

void TEmfPlusPlayer::DrawRects(const TEmfPlusRects& r) {
  const std::optional<TPen> pen = StrokePen(r.PenId());
  if (!pen) return;
  for (std::uint32_t i = 0; i < r.Count(); ++i) AppendRect(r.Rect(i), *pen, ClearBrush());
}

void TEmfPlusPlayer::FillPolygon(const TEmfPlusPolygon& r) {
  const std::optional<TBrush> brush = FillBrush(r.Brush());
  if (!brush) return;
  const TXForm t = Total();
  TkvPoints points;
  for (const TEmfPlusPointF& p : r.Points()) points.push_back(Native(t, p.X, p.Y));
  if (points.size() < 3) return;
  if (FillGradient(r.Brush(), {points})) return;
  AppendShape(TkvShapeType::stPolygon, points, ClearPen(), *brush);
}

void TEmfPlusPlayer::DrawLines(const TEmfPlusPolygon& r) {
  const std::optional<TPen> pen = StrokePen(r.PenId());
  if (!pen) return;
  const TXForm t = Total();
  TkvPoints points;
  for (const TEmfPlusPointF& p : r.Points()) points.push_back(Native(t, p.X, p.Y));
  if (points.size() < 2) return;
  AppendShape(r.IsClosedLine() ? TkvShapeType::stPolygon : TkvShapeType::stPolyLine, points, *pen, ClearBrush());
  if (!r.IsClosedLine()) {
    TEmfPlusPath line;
    line.Points = r.Points();
    line.Types.assign(line.Points.size(), EMFPLUS_PATH_LINE);
    line.Types.front() = EMFPLUS_PATH_START;
    AppendLineCaps(line, *Object<TEmfPlusPen>(r.PenId()), *pen);
  }
}

void TEmfPlusPlayer::Ellipse(const TEmfPlusEllipse& r, bool fill) {
  std::optional<TBrush> brush;
  std::optional<TPen> pen;
  if (fill) brush = FillBrush(r.Brush());
  else pen = StrokePen(r.PenId());
  if (!brush && !pen) return;
  const TEmfPlusRectF rect = r.Rect();
  const TXForm t = Total();
  if (fill && FillGradient(r.Brush(), PathPolygons(EmfPlusEllipsePath(rect), t))) return;
  if (KeepsAxes(t)) {
    AppendShape(TkvShapeType::stEllipse,
                {Native(t, rect.X, rect.Y), Native(t, rect.X + rect.Width, rect.Y + rect.Height)},
                pen ? *pen : ClearPen(), brush ? *brush : ClearBrush());
    return;
  }
  AppendPath(EmfPlusEllipsePath(rect), t, pen ? *pen : ClearPen(), brush ? *brush : ClearBrush(), fill);
}

void TEmfPlusPlayer::FillOrDrawPath(const TEmfPlusPathRecord& r, bool fill) {
  const TEmfPlusPath* path = Object<TEmfPlusPath>(r.PathId());
  if (!path) return;
  if (fill) {
    const std::optional<TBrush> brush = FillBrush(r.Brush());
    if (brush && !FillGradient(r.Brush(), PathPolygons(*path, Total())))
      AppendPath(*path, Total(), ClearPen(), *brush, true);
  } else if (const std::optional<TPen> pen = StrokePen(r.PenId())) {
    AppendPath(*path, Total(), *pen, ClearBrush(), false);
    AppendLineCaps(*path, *Object<TEmfPlusPen>(r.PenId()), *pen);
  }
}

void TEmfPlusPlayer::AppendLineCaps(const TEmfPlusPath& path, const TEmfPlusPen& source, const TPen& pen) {
  if (!source.StartCap && !source.EndCap) return;
  const TXForm t = Total();
  // The cap figure is in pen widths; a width in a fixed unit is brought back to world units.
  const double devicePerWorld = std::sqrt(std::fabs(double(t.eM11) * t.eM22 - double(t.eM12) * t.eM21));
  const double width = source.Unit == EMFPLUS_UNIT_WORLD ? source.Width
                                                          : source.Width * UnitPixelsX(source.Unit) / devicePerWorld;
  if (!std::isfinite(width) || width <= 0) return;
  TBrush fill;
  fill.SetColor(pen.Color());
  PlaceEmfPlusLineCaps(path, source.StartCap, source.EndCap, width, [&](const TEmfPlusPath& placed, bool filled) {
    if (filled) AppendPath(placed, t, ClearPen(), fill, true);
    else AppendPath(placed, t, pen, ClearBrush(), false);
  });
}

void TEmfPlusPlayer::AppendPath(const TEmfPlusPath& path, const TXForm& t, const TPen& pen, const TBrush& brush,
                                bool fill) {
  if (path.Points.empty() || path.Types.empty()) return;
  auto bracket = [&](TkvPathOperation operation) {
    auto item = std::make_unique<TkvPathItem>();
    item->SetPathOperation(operation);
    if (operation == TkvPathOperation::poFillPath || operation == TkvPathOperation::poStrokePath) {
      item->SetPen(pen);
      item->SetBrush(brush);
      // GDI+ fills paths by the alternate rule unless told otherwise.
      item->SetFillAlternate(true);
    }
    Append(std::move(item));
  };
  bracket(TkvPathOperation::poBeginPath);
  // One poly-draw item per figure, so that a closed figure closes on its own start.
  for (const auto& [start, end] : path.Figures()) {
    auto figure = std::make_unique<TkvPolyDrawItem>();
    figure->FNoPoints = static_cast<int>(end - start);
    figure->SetPoints();
    for (std::size_t i = start; i < end; ++i) {
      const std::size_t k = i - start;
      figure->FPoints[k] = Native(t, path.Points[i].X, path.Points[i].Y);
      // The first point of a figure moves there, whatever its type says.
      const std::uint8_t kind = path.Types[i] & 0x07;
      figure->FOperations[k] = k == 0 ? PT_MOVETO : kind == EMFPLUS_PATH_BEZIER ? PT_BEZIERTO : PT_LINETO;
    }
    Append(std::move(figure));
    if (path.IsClosedFigure(end)) bracket(TkvPathOperation::poCloseFigure);
  }
  bracket(TkvPathOperation::poEndPath);
  bracket(fill ? TkvPathOperation::poFillPath : TkvPathOperation::poStrokePath);
}

}  // namespace seitenwerk
