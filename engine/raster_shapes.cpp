// The base versions of the shape render operations, for back ends that take shapes as pictures:
// each shape is drawn with the item's pen and brush onto a transparent bitmap as large as its
// bounding box, whose top-left corner goes to the box's corner, and handed to RenderShapeBitmap.
// The shape is recorded on a metafile canvas and drawn by the metafile player without
// antialiasing, so that the transparent colour marks exactly the pixels the shape leaves open.

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

#include "engine/kvCstDocEng.h"
#include "platform/base/Arithmetic.h"
#include "platform/imaging/Bitmap.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/MetafileCanvas.h"
#include "platform/raster/EmfPlayer.h"

namespace seitenwerk {

namespace {

// Bounds in native coordinates, not yet rounded; ShapeBitmap rounds the edges and then adds Extra
// to both width and height.
struct TShapeBox {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  // Boxes of points count the last row and column of pixels too; boxes of rectangles end before
  // their right and bottom edges; poly-polygons get two pixels more each way.
  int Extra = 0;
};

// Takes the extremes of the points, so the corners may come in any order: (10, 20) and (4, 30)
// give the box 4, 20, 10, 30. The list must not be empty, because its first point is read to start
// the box.
TShapeBox BoxOf(std::initializer_list<TkvPoint> points, bool inclusive) {
  TShapeBox box{points.begin()->X, points.begin()->Y, points.begin()->X, points.begin()->Y, inclusive ? 1 : 0};
  for (const TkvPoint& p : points) {
    box.Left = std::min(box.Left, p.X);
    box.Top = std::min(box.Top, p.Y);
    box.Right = std::max(box.Right, p.X);
    box.Bottom = std::max(box.Bottom, p.Y);
  }
  return box;
}

// Only the first count points enter the box. The caller has to make sure that there is at least
// one point and that count does not exceed the size, since nothing is checked here.
TShapeBox BoxOfPoints(const TkvPoints& points, int count, int extra = 1) {
  TShapeBox box{points[0].X, points[0].Y, points[0].X, points[0].Y, extra};
  for (int i = 1; i < count; ++i) {
    box.Left = std::min(box.Left, points[i].X);
    box.Top = std::min(box.Top, points[i].Y);
    box.Right = std::max(box.Right, points[i].X);
    box.Bottom = std::max(box.Bottom, points[i].Y);
  }
  return box;
}

// A colour that neither the pen nor the brush paints with.
TColor KeyColor(const TPen& pen, const TBrush* brush) {
  // Pen and brush can rule out at most two of the three candidates, so one is always left. With a
  // pen of RGB(255, 0, 255) and no brush, the second candidate is returned.
  for (TColor candidate : {RGB(255, 0, 255), RGB(0, 255, 1), RGB(1, 2, 3)}) {
    const auto rgb = static_cast<std::uint32_t>(candidate);
    if (rgb != ColorToRGB(pen.Color()) && (!brush || rgb != ColorToRGB(brush->Color()))) return candidate;
  }
  return RGB(1, 2, 3);
}

using TPlace = std::function<TPoint(double, double)>;

// Left and Top are the rounded native position of the bitmap's first pixel, which the callers pass
// on to RenderShapeBitmap.
struct TShapeBitmap {
  std::unique_ptr<TBitmap> Bitmap;  // none when the box is empty or too large to rasterise
  int Left = 0, Top = 0;
};

// Draws the shape onto its bitmap; draw gets the canvas and the mapping of native points onto it.
TShapeBitmap ShapeBitmap(const TShapeBox& box, const TPen& pen, const TBrush* brush,
                         const std::function<void(TMetafileCanvas&, const TPlace&)>& draw) {
  // Infinite, NaN and very large coordinates end here, which keeps the casts to int and the
  // subtractions below within range.
  for (double v : {box.Left, box.Top, box.Right, box.Bottom})
    if (!std::isfinite(v) || std::fabs(v) > 1e7) return {};
  const int left = static_cast<int>(RoundHalfEven(box.Left));
  const int top = static_cast<int>(RoundHalfEven(box.Top));
  const int extra = box.Extra;
  // The edges are rounded before they are subtracted, just as the mapping below rounds each point
  // before subtracting the corner, so box and points agree. Edges at 10.4 and 20.6 become 10 and
  // 21, which gives a width of 11, or 12 for an inclusive box.
  const int width = static_cast<int>(RoundHalfEven(box.Right)) - left + extra;
  const int height = static_cast<int>(RoundHalfEven(box.Bottom)) - top + extra;
  // A box that ends up without width or height gives no bitmap, and the callers then draw nothing.
  // The product is formed as long long so that it is compared with the pixel limit without
  // overflowing int.
  if (width <= 0 || height <= 0 || width > MaxPlayerSide || height > MaxPlayerSide ||
      static_cast<long long>(width) * height > MaxPlayerPixels)
    return {};
  TMetafile metafile;
  metafile.SetWidth(width);
  metafile.SetHeight(height);
  {
    TMetafileCanvas canvas(metafile);
    canvas.SetPen(pen);
    // Without a brush the inside has to stay open, so the canvas brush is cleared and the key
    // colour remains visible there.
    if (brush) canvas.SetBrush(*brush);
    else canvas.Brush().SetStyle(TBrushStyle::bsClear);
    // Shifts native points so that the box's corner falls on pixel (0, 0): with left 10, an X of
    // 14.6 rounds to 15 and lands in column 5.
    draw(canvas, [left, top](double x, double y) {
      return TPoint{static_cast<std::int32_t>(RoundHalfEven(x) - left), static_cast<std::int32_t>(RoundHalfEven(y) - top)};
    });
    // The recording has to be finished before its data is played below.
    canvas.Close();
  }
  auto bitmap = std::make_unique<TBitmap>(width, height);
  const TColor key = KeyColor(pen, brush);
  // The fill must come before the playing: pixels that no record paints keep the key colour, and
  // they are the ones that become transparent.
  bitmap->Fill(key);
  TEmfPlayOptions options;
  options.Antialias = false;
  PlayEnhancedMetafile(metafile.EmfData(), *bitmap, Rect(0, 0, width, height), options);
  bitmap->SetTransparent(true);
  bitmap->SetTransparentColor(key);
  return {std::move(bitmap), left, top};
}

}  // namespace

// The box is inclusive because a horizontal or vertical line has no extent in one direction. A
// line from (10, 50) to (30, 50) gets a bitmap of 21 by 1 pixels; without the extra pixel its
// height would be 0 and it would vanish.
void TkvCustomDocumentEngine::RenderLine(const TPen& Pen, double X1, double Y1, double X2, double Y2) {
  const TShapeBitmap shape = ShapeBitmap(BoxOf({{X1, Y1}, {X2, Y2}}, true), Pen, nullptr, [&](TMetafileCanvas& c, const TPlace& at) {
    const TPoint a = at(X1, Y1), b = at(X2, Y2);
    c.MoveTo(a.X, a.Y);
    c.LineTo(b.X, b.Y);
  });
  if (shape.Bitmap) RenderShapeBitmap(*shape.Bitmap, shape.Left, shape.Top);
}

// The box ends before the right and bottom edges, so corners (10, 10) and (30, 20) give 20 by 10
// pixels. A rectangle whose width or height rounds to 0 is not drawn.
void TkvCustomDocumentEngine::RenderRectangle(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2,
                                              double Y2) {
  const TShapeBitmap shape = ShapeBitmap(BoxOf({{X1, Y1}, {X2, Y2}}, false), Pen, Brush, [&](TMetafileCanvas& c, const TPlace& at) {
    const TPoint a = at(X1, Y1), b = at(X2, Y2);
    c.Rectangle(a.X, a.Y, b.X, b.Y);
  });
  if (shape.Bitmap) RenderShapeBitmap(*shape.Bitmap, shape.Left, shape.Top);
}

void TkvCustomDocumentEngine::RenderRoundRect(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2,
                                              double Y2, double X3, double Y3) {
  const TShapeBitmap shape = ShapeBitmap(BoxOf({{X1, Y1}, {X2, Y2}}, false), Pen, Brush, [&](TMetafileCanvas& c, const TPlace& at) {
    const TPoint a = at(X1, Y1), b = at(X2, Y2);
    // X3 and Y3 are the size of the corner rounding, not a position. They are therefore only
    // rounded; the mapping would wrongly subtract the box's corner from them.
    c.RoundRect(a.X, a.Y, b.X, b.Y, static_cast<int>(RoundHalfEven(X3)), static_cast<int>(RoundHalfEven(Y3)));
  });
  if (shape.Bitmap) RenderShapeBitmap(*shape.Bitmap, shape.Left, shape.Top);
}

// The two points are opposite corners of the box around the ellipse, so the bitmap has the same
// size as for a rectangle with these corners.
void TkvCustomDocumentEngine::RenderEllipse(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2,
                                            double Y2) {
  const TShapeBitmap shape = ShapeBitmap(BoxOf({{X1, Y1}, {X2, Y2}}, false), Pen, Brush, [&](TMetafileCanvas& c, const TPlace& at) {
    const TPoint a = at(X1, Y1), b = at(X2, Y2);
    c.Ellipse(a.X, a.Y, b.X, b.Y);
  });
  if (shape.Bitmap) RenderShapeBitmap(*shape.Bitmap, shape.Left, shape.Top);
}

void TkvCustomDocumentEngine::RenderPolygon(const TkvPoints& Points, int NoPoints, bool IsClosed, const TPen& Pen,
                                            const TBrush* Brush) {
  // NoPoints may be larger than the vector, so the smaller number counts; with no points left,
  // BoxOfPoints must not be called.
  const int count = std::min(NoPoints, static_cast<int>(Points.size()));
  if (count <= 0) return;
  // An open line takes no brush: it is not filled, and the brush colour plays no part in choosing
  // the key colour.
  const TShapeBitmap shape = ShapeBitmap(BoxOfPoints(Points, count), Pen, IsClosed ? Brush : nullptr, [&](TMetafileCanvas& c, const TPlace& at) {
    std::vector<TPoint> points;
    for (int i = 0; i < count; ++i) points.push_back(at(Points[i].X, Points[i].Y));
    if (IsClosed) c.Polygon(points);
    else c.Polyline(points);
  });
  if (shape.Bitmap) RenderShapeBitmap(*shape.Bitmap, shape.Left, shape.Top);
}

void TkvCustomDocumentEngine::RenderArc(const TPen& Pen, double X1, double Y1, double X2, double Y2, double X3,
                                        double Y3, double X4, double Y4) {
  const TShapeBitmap shape = ShapeBitmap(BoxOf({{X1, Y1}, {X2, Y2}}, false), Pen, nullptr, [&](TMetafileCanvas& c, const TPlace& at) {
    // The points s and e do not enlarge the box. They may lie outside it and then map to positions
    // beyond the bitmap, even negative ones, where they still serve to limit the arc.
    const TPoint a = at(X1, Y1), b = at(X2, Y2), s = at(X3, Y3), e = at(X4, Y4);
    c.Arc(a.X, a.Y, b.X, b.Y, s.X, s.Y, e.X, e.Y);
  });
  if (shape.Bitmap) RenderShapeBitmap(*shape.Bitmap, shape.Left, shape.Top);
}

// The bitmap covers the box of the whole ellipse even if the pie is a narrow slice; the rest of it
// stays transparent.
void TkvCustomDocumentEngine::RenderPie(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2,
                                        double Y2, double X3, double Y3, double X4, double Y4) {
  const TShapeBitmap shape = ShapeBitmap(BoxOf({{X1, Y1}, {X2, Y2}}, false), Pen, Brush, [&](TMetafileCanvas& c, const TPlace& at) {
    const TPoint a = at(X1, Y1), b = at(X2, Y2), s = at(X3, Y3), e = at(X4, Y4);
    c.Pie(a.X, a.Y, b.X, b.Y, s.X, s.Y, e.X, e.Y);
  });
  if (shape.Bitmap) RenderShapeBitmap(*shape.Bitmap, shape.Left, shape.Top);
}

// Works on the ellipse's whole box as RenderPie does, but the canvas closes the arc with a
// straight line between its ends instead of going through the centre.
void TkvCustomDocumentEngine::RenderChord(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2,
                                          double Y2, double X3, double Y3, double X4, double Y4) {
  const TShapeBitmap shape = ShapeBitmap(BoxOf({{X1, Y1}, {X2, Y2}}, false), Pen, Brush, [&](TMetafileCanvas& c, const TPlace& at) {
    const TPoint a = at(X1, Y1), b = at(X2, Y2), s = at(X3, Y3), e = at(X4, Y4);
    c.Chord(a.X, a.Y, b.X, b.Y, s.X, s.Y, e.X, e.Y);
  });
  if (shape.Bitmap) RenderShapeBitmap(*shape.Bitmap, shape.Left, shape.Top);
}

void TkvCustomDocumentEngine::RenderPolyBezier(const TkvPoints& Points, int NoPoints, const TPen& Pen) {
  const int count = std::min(NoPoints, static_cast<int>(Points.size()));
  // One curve needs a start, two control points and an end. The control points count towards the
  // box as well, which is sure to hold the curve, because a Bezier curve stays within the hull of
  // its points.
  if (count < 4) return;
  const TShapeBitmap shape = ShapeBitmap(BoxOfPoints(Points, count), Pen, nullptr, [&](TMetafileCanvas& c, const TPlace& at) {
    std::vector<TPoint> points;
    for (int i = 0; i < count; ++i) points.push_back(at(Points[i].X, Points[i].Y));
    c.PolyBezier(points);
  });
  if (shape.Bitmap) RenderShapeBitmap(*shape.Bitmap, shape.Left, shape.Top);
}

void TkvCustomDocumentEngine::RenderPolyPolygonItem(TkvPolyPolygonItem& Item) {
  // Entry 0 of the counts is the total; a count beyond the points ends the figures.
  const TkvPoints& points = Item.FPoints;
  // Each figure is the index of its first point and its length. Counts of {7, 3, 4} with seven
  // points give (0, 3) and (3, 4), and next ends at 7.
  std::vector<std::pair<std::size_t, std::size_t>> figures;
  std::size_t next = 0;
  for (std::size_t k = 1; k < Item.FNoPoints.size(); ++k) {
    const int n = Item.FNoPoints[k];
    if (n <= 0) continue;
    // Since next never passes the number of points, the subtraction cannot wrap around. With only
    // five points and counts of {7, 3, 4}, the second figure asks for four of the remaining two,
    // so just the first is drawn.
    if (static_cast<std::size_t>(n) > points.size() - next) break;
    figures.emplace_back(next, static_cast<std::size_t>(n));
    next += static_cast<std::size_t>(n);
  }
  // No usable figure was found, and BoxOfPoints could not read a first point.
  if (next == 0) return;
  const TShapeBitmap shape = ShapeBitmap(BoxOfPoints(points, static_cast<int>(next), 2), Item.Pen(), &Item.Brush(),
                                         [&](TMetafileCanvas& c, const TPlace& at) {
    std::vector<std::vector<TPoint>> placed;
    for (const auto& [first, count] : figures) {
      placed.emplace_back();
      for (std::size_t i = first; i < first + count; ++i) placed.back().push_back(at(points[i].X, points[i].Y));
    }
    // All figures go into one call, so that the fill rule applies across them and an inner figure
    // can leave a hole.
    c.PolyPolygon(placed, Item.FillAlternate());
  });
  if (shape.Bitmap) RenderShapeBitmap(*shape.Bitmap, shape.Left, shape.Top);
}

void TkvCustomDocumentEngine::RenderPolyShapeItem(TkvPolyShapeItem& Item, bool IsClosed) {
  // The shapes' points as the figures of one poly-polygon (or of separate polylines), drawn with
  // the first shape's pen and brush.
  TkvPoints all;
  std::vector<std::pair<std::size_t, std::size_t>> figures;
  for (const auto& shape : Item.Shapes()) {
    const TkvPoints& p = shape->GetPoints();
    // The negative count is raised to 0 before the cast; cast directly it would turn into a huge
    // number, and the whole vector would be taken.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(shape->NoPoints(), 0)), p.size());
    if (count == 0) continue;
    figures.emplace_back(all.size(), count);
    all.insert(all.end(), p.begin(), p.begin() + static_cast<std::ptrdiff_t>(count));
  }
  if (all.empty()) return;
  // Points were collected, so there is at least one shape. The first one supplies pen and brush
  // even if it has no points of its own.
  const TkvShapeItem& first = *Item.Shapes().front();
  const TBrush* brush = IsClosed ? first.Brush() : nullptr;
  const TShapeBitmap shape = ShapeBitmap(BoxOfPoints(all, static_cast<int>(all.size()), 2), first.Pen(), brush,
                                         [&](TMetafileCanvas& c, const TPlace& at) {
    std::vector<std::vector<TPoint>> placed;
    for (const auto& [start, count] : figures) {
      placed.emplace_back();
      for (std::size_t i = start; i < start + count; ++i) placed.back().push_back(at(all[i].X, all[i].Y));
    }
    // Closed shapes are filled together under one fill rule, while open ones are drawn one by one
    // so that no line joins the end of one to the start of the next.
    if (IsClosed) {
      c.PolyPolygon(placed, Item.FillAlternate());
    } else {
      for (const auto& figure : placed) c.Polyline(figure);
    }
  });
  if (shape.Bitmap) RenderShapeBitmap(*shape.Bitmap, shape.Left, shape.Top);
}

}  // namespace seitenwerk
