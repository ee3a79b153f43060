/*
 * Builds an ellipse as a closed Bézier path, and turns line cap figures onto the ends of open
 * figures, handing each placed copy to a callback instead of drawing it.
 */
#include "platform/metafile/EmfPlusGeometry.h"

#include <cmath>

namespace seitenwerk {

TEmfPlusPath EmfPlusEllipsePath(const TEmfPlusRectF& r) {
  // The control-point distance that makes a cubic quarter closest to a circle's quarter.
  constexpr double k = 0.5522847498;
  const double cx = r.X + r.Width / 2, cy = r.Y + r.Height / 2, rx = r.Width / 2, ry = r.Height / 2;
  TEmfPlusPath path;
  path.Points = {{cx + rx, cy},          {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry},
                 {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy},          {cx - rx, cy - k * ry},
                 {cx - k * rx, cy - ry}, {cx, cy - ry},          {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry},
                 {cx + rx, cy}};
  // Thirteen points: the start, then three per quarter, the last repeating the first so that the
  // fourth quarter ends where the path began.
  path.Types.assign(path.Points.size(), EMFPLUS_PATH_BEZIER);
  path.Types.front() = EMFPLUS_PATH_START;
  path.Types.back() |= EMFPLUS_PATH_CLOSE;
  return path;
}

void PlaceEmfPlusLineCaps(const TEmfPlusPath& path, const std::optional<TEmfPlusLineCap>& startCap,
                          const std::optional<TEmfPlusLineCap>& endCap, double width,
                          const std::function<void(const TEmfPlusPath& placed, bool filled)>& draw) {
  auto place = [&](const TEmfPlusLineCap& cap, TEmfPlusPointF tip, TEmfPlusPointF from) {
    const double dx = tip.X - from.X, dy = tip.Y - from.Y, length = std::hypot(dx, dy);
    const double ux = dx / length, uy = dy / length;
    TEmfPlusPath placed = cap.Figure;
    if (placed.Points.empty()) return;
    // The cap's origin lands on the tip and its Y axis points along the line: for a line towards
    // +X and width 2, point (-1, -3) lands at the tip plus (-6, -2).
    for (TEmfPlusPointF& p : placed.Points)
      p = {tip.X + (p.X * -uy + p.Y * ux) * width, tip.Y + (p.X * ux + p.Y * uy) * width};
    draw(placed, cap.Filled);
  };
  for (const auto& [start, end] : path.Figures()) {
    if (path.IsClosedFigure(end)) continue;
    const auto& p = path.Points;
    auto same = [&](std::size_t a, std::size_t b) { return p[a].X == p[b].X && p[a].Y == p[b].Y; };
    // The nearest point apart from each end gives its direction; a figure of one spot has none.
    std::size_t before = end - 1, after = start;
    while (before > start && same(before, end - 1)) --before;
    // Here all points coincide and place would divide by a zero length; past this check the search
    // for after must find a distinct point.
    if (same(before, end - 1)) continue;
    while (after + 1 < end && same(after, start)) ++after;
    // In a Bézier figure the neighbour is normally a control point, so the cap follows the curve's
    // tangent.
    if (endCap) place(*endCap, p[end - 1], p[before]);
    if (startCap) place(*startCap, p[start], p[after]);
  }
}

}  // namespace seitenwerk
