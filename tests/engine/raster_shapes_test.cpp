/*
 * Checks how the base engine turns shapes into bitmaps when a back end does not draw them itself.
 * ShapeBitmapEngine makes the base render operations callable and overrides RenderShapeBitmap,
 * where they deliver a finished bitmap with its position. The tests call an operation directly,
 * with no document begun, then compare position, size and single pixels of what landed in handed.
 * Pixel coordinates are relative to the bitmap, so the shape's own left and top have to be
 * subtracted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "engine/kvCstPlnEng.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

namespace {

// A back end that keeps the base shape operations and collects the bitmaps they hand over.
class ShapeBitmapEngine : public TkvCustomPlainSheetEngine {
public:
  struct Handed {
    TBitmap Bitmap;
    double X, Y;
  };
  std::vector<Handed> handed;

  using TkvCustomDocumentEngine::RenderEllipse;
  using TkvCustomDocumentEngine::RenderLine;
  using TkvCustomDocumentEngine::RenderPie;
  using TkvCustomDocumentEngine::RenderPolygon;
  using TkvCustomDocumentEngine::RenderPolyPolygonItem;
  using TkvCustomDocumentEngine::RenderPolyShapeItem;
  using TkvCustomDocumentEngine::RenderRectangle;

protected:
  // The bitmap arrives as a reference, so an own TBitmap is stored for the checks that follow the
  // call.
  void RenderShapeBitmap(TBitmap& bitmap, double x, double y) override { handed.push_back({bitmap, x, y}); }
};

TPen BlackPen() {
  TPen pen;
  pen.SetColor(clBlack);
  return pen;
}

TBrush RedBrush() {
  TBrush brush;
  brush.SetColor(clRed);
  return brush;
}

TEST(RasterShapes, ShapesArriveAsTransparentBitmapsOfTheirBoundingBox) {
  const TPen pen = BlackPen();
  const TBrush brush = RedBrush();
  struct Probe {
    int x, y;
    bool open;  // shows the transparent colour
    // Not looked at when open is set; those probes pass 0.
    TColor color;
  };
  struct Case {
    const char* name;
    std::function<void(ShapeBitmapEngine&)> draw;
    int x, y, width, height;
    std::vector<Probe> probes;
  };
  // Rectangles and ellipses leave out their right and bottom edge: 10 to 50 gives 40 columns, with
  // the black corner at (39, 19). Lines and polygons include both ends: 5 to 25 gives 21 columns,
  // 100 to 140 gives 41. The pie takes the box of its whole ellipse; its radials through (40, 20)
  // and (20, 0) leave the upper right quarter, so (28, 12) is filled and (10, 30) is not.
  const Case cases[] = {
      {"filled rectangle", [&](ShapeBitmapEngine& e) { e.RenderRectangle(pen, &brush, 10, 20, 50, 40); }, 10, 20, 40, 20,
       {{0, 0, false, clBlack}, {39, 19, false, clBlack}, {20, 10, false, clRed}}},
      {"rectangle without brush", [&](ShapeBitmapEngine& e) { e.RenderRectangle(pen, nullptr, 10, 20, 50, 40); }, 10, 20, 40,
       20, {{0, 10, false, clBlack}, {20, 10, true, 0}}},
      {"line", [&](ShapeBitmapEngine& e) { e.RenderLine(pen, 5, 8, 25, 8); }, 5, 8, 21, 1, {{10, 0, false, clBlack}}},
      {"ellipse", [&](ShapeBitmapEngine& e) { e.RenderEllipse(pen, &brush, 0, 0, 40, 40); }, 0, 0, 40, 40,
       {{20, 20, false, clRed}, {1, 1, true, 0}, {38, 38, true, 0}}},
      {"triangle",
       [&](ShapeBitmapEngine& e) {
         // The slanted side runs where x + y is 40 within the bitmap: (10, 10) sums to 20 and lies
         // inside, (35, 35) sums to 70 and lies outside.
         const TkvPoints points{{100, 100}, {140, 100}, {100, 140}};
         e.RenderPolygon(points, 3, true, pen, &brush);
       },
       100, 100, 41, 41, {{10, 10, false, clRed}, {35, 35, true, 0}}},
      {"pie", [&](ShapeBitmapEngine& e) { e.RenderPie(pen, &brush, 0, 0, 40, 40, 40, 20, 20, 0); }, 0, 0, 40, 40,
       {{28, 12, false, clRed}, {10, 30, true, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeBitmapEngine engine;
    c.draw(engine);
    ASSERT_EQ(engine.handed.size(), 1u);
    const auto& [bitmap, x, y] = engine.handed[0];
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(bitmap.Width(), c.width);
    EXPECT_EQ(bitmap.Height(), c.height);
    EXPECT_TRUE(bitmap.Transparent());
    for (const Probe& p : c.probes) {
      if (p.open) EXPECT_EQ(bitmap.Pixel(p.x, p.y), bitmap.TransparentColor()) << p.x << ", " << p.y;
      else EXPECT_EQ(bitmap.Pixel(p.x, p.y), p.color) << p.x << ", " << p.y;
    }
  }
}

// Two nested squares of the same orientation: the fill rule decides about the middle.
TEST(RasterShapes, PolyPolygonsFillByTheirRuleOnABoxTwoPixelsLarger) {
  // Both squares run the same way round, so the middle has winding number 2 and is filled by the
  // winding rule, while the alternate rule counts two crossings and leaves it open.
  const TkvPoints outer{{10, 10}, {50, 10}, {50, 50}, {10, 50}}, inner{{20, 20}, {40, 20}, {40, 40}, {20, 40}};
  for (bool alternate : {true, false}) {
    SCOPED_TRACE(alternate ? "alternate" : "winding");
    TkvPolyPolygonItem polygons;
    polygons.SetPen(BlackPen());
    polygons.SetBrush(RedBrush());
    polygons.SetFillAlternate(alternate);
    polygons.SetNoPoly(2);
    polygons.SetNoPoints();
    // The first entry is the total and the others are the points of each figure: 8 = 4 + 4.
    polygons.FNoPoints = {8, 4, 4};
    // Has to come after the counts and before the copies, which write through iterators and need
    // room for all eight points already there.
    polygons.SetPoints();
    std::copy(outer.begin(), outer.end(), polygons.FPoints.begin());
    std::copy(inner.begin(), inner.end(), polygons.FPoints.begin() + 4);

    // The same two squares as separate shape items; both forms must give the same bitmap.
    TkvPolyShapeItem shapes;
    shapes.SetFillAlternate(alternate);
    for (const TkvPoints* figure : {&outer, &inner}) {
      auto shape = std::make_unique<TkvShapeItem>(true, TkvShapeType::stPolygon);
      shape->SetPoints(*figure);
      shape->SetPen(BlackPen());
      shape->SetBrush(RedBrush());
      shapes.Shapes().push_back(std::move(shape));
    }

    ShapeBitmapEngine engine;
    engine.RenderPolyPolygonItem(polygons);
    engine.RenderPolyShapeItem(shapes, true);
    ASSERT_EQ(engine.handed.size(), 2u);
    for (const auto& [bitmap, x, y] : engine.handed) {
      EXPECT_EQ(x, 10);
      EXPECT_EQ(y, 10);
      // 50 - 10 + 2 = 42. The outline ends at pixel 40, so the corner pixel (41, 41) probed below
      // stays transparent.
      EXPECT_EQ(bitmap.Width(), 42);
      EXPECT_EQ(bitmap.Height(), 42);
      EXPECT_EQ(bitmap.Pixel(5, 5), clRed);
      // Pixel 20 is coordinate 30, inside the inner square; pixel 5 above is coordinate 15, in the
      // ring between the two.
      EXPECT_EQ(bitmap.Pixel(20, 20), alternate ? bitmap.TransparentColor() : clRed);
      EXPECT_EQ(bitmap.Pixel(0, 20), clBlack);
      EXPECT_EQ(bitmap.Pixel(41, 41), bitmap.TransparentColor());
    }
  }
}

TEST(RasterShapes, ShapesWithoutAreaOrWithUnusableCoordinatesHandNothingOver) {
  const TPen pen = BlackPen();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ShapeBitmapEngine engine;
  // Left and right are both 10, so the rectangle has height but no width.
  engine.RenderRectangle(pen, nullptr, 10, 10, 10, 50);
  engine.RenderEllipse(pen, nullptr, nan, 0, 10, 10);
  // A bitmap for this line would have to be a billion pixels wide.
  engine.RenderLine(pen, 0, 0, 1e9, 0);
  engine.RenderPolygon(TkvPoints{}, 0, true, pen, nullptr);
  EXPECT_TRUE(engine.handed.empty());
}

}  // namespace

}  // namespace seitenwerk
