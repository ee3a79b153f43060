// Drawing records become shape items: their classes, points, pens, brushes and the current
// position.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/imaging/Bitmap.h"
#include "tests/metafile/ProcessorHarness.h"
#include "tests/metafile/Records.h"

namespace seitenwerk {

using namespace metafile_test;
using namespace metafile_test::rec;
using ST = TkvShapeType;

namespace {

// One run of records that must leave a single shape item, with that item's class and its points in
// their order.
struct ShapeCase {
  const char* name;
  std::vector<TEmfRecordBuilder> records;
  ST type;
  TkvPoints points;
};

}  // namespace

TEST(MetafileDrawing, ShapesGetTheirPointsInRecordOrder) {
  // The third point of a round rectangle is its corner size. Under scale 2 and shift 7 the box
  // corners go to 7 and 2 × 10 + 7 = 27 while the size stays (20, 10); with window 2 to viewport
  // 1, 10 becomes 5 and the size (10, 5). Arc, chord and pie add their start and end points to the
  // two box corners, and the -TO records put the current position first.
  const std::vector<ShapeCase> cases = {
      {"rectangle", {Box(EMR_RECTANGLE, 10, 20, 30, 40)}, ST::stRectangle, {{10, 20}, {30, 40}}},
      {"rectangle given right to left keeps its corners", {Box(EMR_RECTANGLE, 30, 40, 10, 20)}, ST::stRectangle,
       {{30, 40}, {10, 20}}},
      {"ellipse", {Box(EMR_ELLIPSE, 1, 2, 3, 4)}, ST::stEllipse, {{1, 2}, {3, 4}}},
      {"arc", {std::move(Box(EMR_ARC, 0, 0, 10, 10).I32(10).I32(5).I32(0).I32(5))}, ST::stArc,
       {{0, 0}, {10, 10}, {10, 5}, {0, 5}}},
      {"chord", {std::move(Box(EMR_CHORD, 0, 0, 10, 10).I32(1).I32(2).I32(3).I32(4))}, ST::stChord,
       {{0, 0}, {10, 10}, {1, 2}, {3, 4}}},
      {"pie", {std::move(Box(EMR_PIE, 0, 0, 10, 10).I32(1).I32(2).I32(3).I32(4))}, ST::stPie,
       {{0, 0}, {10, 10}, {1, 2}, {3, 4}}},
      {"round rectangle: the corner size ignores the transform",
       {SetWorldTransform({2, 0, 0, 2, 7, 7}), std::move(Box(EMR_ROUNDRECT, 0, 0, 10, 10).I32(20).I32(10))},
       ST::stRoundRect, {{7, 7}, {27, 27}, {20, 10}}},
      {"round rectangle: the corner size scales with the extents",
       {SetMapMode(8), SetWindowExt(2, 2), SetViewportExt(1, 1), std::move(Box(EMR_ROUNDRECT, 0, 0, 10, 10).I32(20).I32(10))},
       ST::stRoundRect, {{0, 0}, {5, 5}, {10, 5}}},
      {"polygon", {Poly(EMR_POLYGON, {{1, 2}, {3, 4}, {5, 6}}, false)}, ST::stPolygon, {{1, 2}, {3, 4}, {5, 6}}},
      {"polygon, 16-bit points", {Poly(EMR_POLYGON16, {{-1, 2}, {3, -4}}, true)}, ST::stPolygon, {{-1, 2}, {3, -4}}},
      {"polyline", {Poly(EMR_POLYLINE16, {{1, 2}, {3, 4}}, true)}, ST::stPolyLine, {{1, 2}, {3, 4}}},
      {"bezier", {Poly(EMR_POLYBEZIER, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false)}, ST::stPolyBezier,
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"bezier from the current position", {MoveTo(5, 5), Poly(EMR_POLYBEZIERTO, {{1, 1}, {2, 2}, {3, 3}}, false)},
       ST::stPolyBezier, {{5, 5}, {1, 1}, {2, 2}, {3, 3}}},
      {"polyline from the current position", {MoveTo(0, 0), Poly(EMR_POLYLINETO16, {{4, 0}, {4, 4}}, true)},
       ST::stPolyLine, {{0, 0}, {4, 0}, {4, 4}}},
      {"a -TO record without points holds the current position", {MoveTo(3, 3), Poly(EMR_POLYLINETO, {}, false)},
       ST::stPolyLine, {{3, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    h.Play(c.records);
    ASSERT_EQ(h.Items().size(), 1u);
    const auto& item = h.Item<TkvShapeItem>(0);
    EXPECT_EQ(item.ShapeType(), c.type);
    EXPECT_EQ(item.GetPoints(), c.points);
    EXPECT_EQ(item.NoPoints(), static_cast<int>(c.points.size()));
    ASSERT_NE(item.Brush(), nullptr) << "every shape gets a brush";
  }
}

TEST(MetafileDrawing, LinesFollowTheCurrentPositionWithTheStartOffset) {
  ProcessorHarness h;
  h.NewProcessor(100, 200);
  // The move adds no item, so five records leave four. Each line starts where the one before
  // ended, and the polyline moves the position on to its last point, (30, 30), where the final
  // line begins.
  h.Draw([](TEmfWriter& w) {
    w.Point(EMR_MOVETOEX, {10, 10});
    w.Point(EMR_LINETO, {20, 10});
    w.Point(EMR_LINETO, {20, 20});
    const TPoint to[] = {{30, 20}, {30, 30}};
    w.Poly(EMR_POLYLINETO, to);
    w.Point(EMR_LINETO, {0, 0});
  });
  ASSERT_EQ(h.Items().size(), 4u);
  EXPECT_EQ(h.Item<TkvShapeItem>(0).GetPoints(), (TkvPoints{{110, 210}, {120, 210}}));
  EXPECT_EQ(h.Item<TkvShapeItem>(1).GetPoints(), (TkvPoints{{120, 210}, {120, 220}}));
  EXPECT_EQ(h.Item<TkvShapeItem>(2).GetPoints(), (TkvPoints{{120, 220}, {130, 220}, {130, 230}}));
  EXPECT_EQ(h.Item<TkvShapeItem>(3).GetPoints(), (TkvPoints{{130, 230}, {100, 200}}));
  EXPECT_EQ(h.Item<TkvShapeItem>(0).ShapeType(), ST::stLine);
  // The position is kept without the start offset: it is (0, 0) here, while the last item ends at
  // (100, 200).
  EXPECT_EQ(h.Processor().CurrentPathPoint(), (TPoint{0, 0}));
}

TEST(MetafileDrawing, ShapesCopyTheSelectedPenAndBrush) {
  ProcessorHarness h;
  // Pen 1 is deleted after the first ellipse and a clear stock pen is selected. The first item is
  // read after all that, so it must hold its own copy of the pen.
  h.Play({CreatePen(1, 1, 3, clRed), SelectObject(1), CreateBrush(2, 2, clBlue, 4), SelectObject(2),
          Box(EMR_ELLIPSE, 0, 0, 5, 5), DeleteObject(1), SelectObject(Stock(8)), Box(EMR_ELLIPSE, 0, 0, 5, 5)});
  const auto& first = h.Item<TkvShapeItem>(0);
  EXPECT_EQ(first.Pen().Color(), clRed);
  EXPECT_EQ(first.Pen().Width(), 3);
  EXPECT_EQ(first.Pen().Style(), TPenStyle::psDash);
  EXPECT_EQ(first.Brush()->Color(), clBlue);
  EXPECT_EQ(first.Brush()->Style(), TBrushStyle::bsCross);
  EXPECT_EQ(h.Item<TkvShapeItem>(1).Pen().Style(), TPenStyle::psClear);
}

TEST(MetafileDrawing, RectangleUnderR2NopIsOutlinedInTheBackgroundColour) {
  ProcessorHarness h;
  // Mode 11 is R2_NOP and 13 is R2_COPYPEN; the last rectangle shows that the substitution ends
  // with the mode. For the ellipse just the colour is compared: under R2_NOP its pen is clear, as
  // BinaryRasterOperationsLookAsOnAWhitePage expects.
  h.Play({Simple(EMR_SETBKCOLOR, clLime), Simple(EMR_SETROP2, 11), Box(EMR_RECTANGLE, 0, 0, 5, 5),
          Box(EMR_ELLIPSE, 0, 0, 5, 5), Simple(EMR_SETROP2, 13), Box(EMR_RECTANGLE, 0, 0, 5, 5)});
  EXPECT_EQ(h.Item<TkvShapeItem>(0).Pen().Color(), clLime);
  EXPECT_EQ(h.Item<TkvShapeItem>(1).Pen().Color(), clBlack);
  EXPECT_EQ(h.Item<TkvShapeItem>(2).Pen().Color(), clBlack);
}

TEST(MetafileDrawing, LineJoinAndCapComeFromTheLastTableEntry) {
  using J = TkvPenJoinStyle;
  using C = TkvPenCapStyle;
  ProcessorHarness h;
  // The pen style joins the Windows flags for a geometric pen (0x10000), flat caps (0x200) and
  // mitred joins (0x2000). This pen stays selected to the end; creating brush 2, without selecting
  // it, is enough to take the cap away from the last line.
  h.Play({MoveTo(0, 0), LineTo(1, 1), ExtCreatePen(1, 0x10000 | 0x200 | 0x2000, 1, 0), SelectObject(1),
          LineTo(2, 2), Poly(EMR_POLYLINE, {{0, 0}, {1, 1}}, false), CreateBrush(2, 0, 0), LineTo(3, 3)});
  ASSERT_EQ(h.Items().size(), 4u);
  EXPECT_EQ(h.Item<TkvShapeItem>(0).PenJoinStyle(), J::pjsNone) << "before any object was created";
  EXPECT_EQ(h.Item<TkvShapeItem>(1).PenJoinStyle(), J::pjsMiter);
  EXPECT_EQ(h.Item<TkvShapeItem>(1).PenCapStyle(), C::pcsFlat);
  EXPECT_EQ(h.Item<TkvShapeItem>(2).PenCapStyle(), C::pcsNone) << "only lines take them";
  EXPECT_EQ(h.Item<TkvShapeItem>(3).PenCapStyle(), C::pcsNone) << "the brush is the last entry now";
}

TEST(MetafileDrawing, PolyPolygonsAndPolyPolylines) {
  ProcessorHarness h;
  h.NewProcessor(10, 0);
  h.Draw([](TEmfWriter& w) {
    // Mode 1 is alternate filling and mode 2 winding; each holds for the records that follow it.
    w.Value(EMR_SETPOLYFILLMODE, 1);
    w.PolyPoly(EMR_POLYPOLYGON, {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {2, 2}}});
    w.Value(EMR_SETPOLYFILLMODE, 2);
    w.PolyPoly(EMR_POLYPOLYGON, {{{5, 5}, {100000, 6}}});  // 32-bit points
    w.PolyPoly(EMR_POLYPOLYLINE, {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}});
  });
  ASSERT_EQ(h.Items().size(), 3u);
  const auto& pp = h.Item<TkvPolyPolygonItem>(0);
  EXPECT_EQ(pp.NoPoly(), 2);
  // The first number is the total, 4 + 3 = 7, followed by the count of each polygon. FPoints holds
  // the points in one run, so the second polygon begins at index 4.
  EXPECT_EQ(pp.FNoPoints, (std::vector<int>{7, 4, 3}));
  EXPECT_EQ(pp.FPoints, (std::vector<TkvPoint>{{10, 0}, {14, 0}, {14, 4}, {10, 4}, {11, 1}, {12, 1}, {12, 2}}));
  EXPECT_TRUE(pp.FillAlternate());
  EXPECT_FALSE(h.Item<TkvPolyPolygonItem>(1).FillAlternate());
  EXPECT_EQ(h.Item<TkvPolyPolygonItem>(1).FPoints.at(1), (TkvPoint{100010, 6}));
  const auto& lines = h.Item<TkvPolyShapeItem>(2);
  ASSERT_EQ(lines.Shapes().size(), 2u);
  EXPECT_EQ(lines.Shapes()[0]->ShapeType(), ST::stPolyLine);
  EXPECT_EQ(lines.Shapes()[0]->GetPoints(), (TkvPoints{{10, 0}, {11, 0}}));
  EXPECT_EQ(lines.Shapes()[1]->GetPoints(), (TkvPoints{{10, 1}, {11, 1}}));
}

TEST(MetafileDrawing, PolygonsFillAlternateUntilAFillModeIsSet) {
  ProcessorHarness h;
  h.Draw([](TEmfWriter& w) {
    w.PolyPoly(EMR_POLYPOLYGON, {{{0, 0}, {4, 0}, {4, 4}}, {{1, 1}, {2, 1}, {2, 2}}});
    w.Value(EMR_SETPOLYFILLMODE, 2);
    w.PolyPoly(EMR_POLYPOLYGON, {{{0, 0}, {4, 0}, {4, 4}}, {{1, 1}, {2, 1}, {2, 2}}});
  });
  EXPECT_TRUE(h.Item<TkvPolyPolygonItem>(0).FillAlternate()) << "the default mode is alternate";
  EXPECT_FALSE(h.Item<TkvPolyPolygonItem>(1).FillAlternate());
}

TEST(MetafileDrawing, PolyDrawKeepsThePointTypes) {
  ProcessorHarness h;
  TEmfRecordBuilder draw(EMR_POLYDRAW16);
  // After the bounds and the count come three 16-bit points, then one type byte for each: 6 starts
  // a figure, 2 draws a line and 3 is a line that closes the figure. The bytes are handed on
  // unchanged.
  draw.Rect(Rect(0, 0, 0, 0)).U32(3).I16(1).I16(2).I16(3).I16(4).I16(5).I16(6).U8(6).U8(2).U8(3);
  TEmfRecordBuilder empty(EMR_POLYDRAW16);
  empty.Rect(Rect(0, 0, 0, 0)).U32(0);
  h.Play({std::move(draw), std::move(empty)});
  ASSERT_EQ(h.Items().size(), 1u) << "a record without points draws nothing";
  const auto& item = h.Item<TkvPolyDrawItem>(0);
  EXPECT_EQ(item.FNoPoints, 3);
  EXPECT_EQ(item.FPoints, (std::vector<TkvPoint>{{1, 2}, {3, 4}, {5, 6}}));
  EXPECT_EQ(item.FOperations, (std::vector<std::uint8_t>{6, 2, 3}));
}

TEST(MetafileDrawing, FillRgnPaintsItsBoundsWithTheNamedBrush) {
  auto fillRgn = [](std::uint32_t ih) {
    // The chained calls give a reference to a temporary builder; the lambda returns by value, so
    // the builder is moved out before the temporary ends.
    return std::move(TEmfRecordBuilder(EMR_FILLRGN).Rect(Rect(10, 20, 30, 40)).U32(0).U32(ih));
  };
  ProcessorHarness h;
  h.NewProcessor(5, 5);
  // Four fills leave two items: index 1 and the stock black brush are found, 9 was not created and
  // 0 names no brush. Brush 2 is selected throughout, so the red must come from the index in the
  // record, and the green read at the end shows that filling does not change the selection.
  h.Play({SetWorldTransform({2, 0, 0, 2, 0, 0}), CreateBrush(1, 0, clRed), CreateBrush(2, 0, clGreen),
          SelectObject(2), fillRgn(1), fillRgn(Stock(4)), fillRgn(9), fillRgn(0)});
  ASSERT_EQ(h.Items().size(), 2u) << "an index outside the table fills nothing";
  const auto& fill = h.Item<TkvShapeItem>(0);
  EXPECT_EQ(fill.ShapeType(), ST::stRectangle);
  // The start offset is added, 10 + 5 and 20 + 5, but the world transform's scale of 2 is not
  // applied.
  EXPECT_EQ(fill.GetPoints(), (TkvPoints{{15, 25}, {35, 45}})) << "bounds are not mapped";
  EXPECT_EQ(fill.Brush()->Color(), clRed);
  EXPECT_EQ(fill.Pen().Style(), TPenStyle::psClear);
  EXPECT_EQ(fill.Pen().Width(), 0);
  EXPECT_EQ(h.Item<TkvShapeItem>(1).Brush()->Color(), clBlack);
  EXPECT_EQ(h.Processor().CurrentBrush().Color(), clGreen);
}

TEST(MetafileDrawing, WithoutShapesOnlyCurvesAndPointListsAreDrawn) {
  ProcessorHarness h;
  h.Engine().SetItemsToRender({TkvItemsToRenderKind::irText, TkvItemsToRenderKind::irImage});
  TEmfRecordBuilder draw(EMR_POLYDRAW16);
  draw.Rect(Rect(0, 0, 0, 0)).U32(1).I16(1).I16(2).U8(6);
  h.NewProcessor();
  h.Play({MoveTo(1, 1), Poly(EMR_POLYGON, {{0, 0}, {1, 1}, {2, 0}}, false), LineTo(9, 9),
          Box(EMR_RECTANGLE, 0, 0, 1, 1), Poly(EMR_POLYBEZIER, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false),
          std::move(draw), NoParams(EMR_BEGINPATH)});
  ASSERT_EQ(h.Items().size(), 3u);
  EXPECT_EQ(h.Item<TkvShapeItem>(0).ShapeType(), ST::stPolyBezier);
  EXPECT_NO_THROW(h.Item<TkvPolyDrawItem>(1));
  EXPECT_NO_THROW(h.Item<TkvPathItem>(2));
  EXPECT_EQ(h.Processor().CurrentPathPoint(), (TPoint{1, 1})) << "a skipped line does not move";
}

TEST(MetafileDrawing, CountsBeyondTheRecordAreCutToWhatItHolds) {
  ProcessorHarness h;
  TEmfRecordBuilder polygon(EMR_POLYGON);
  // Claims a million points and holds two, so two are delivered.
  polygon.Rect(Rect(0, 0, 0, 0)).U32(1000000).I32(1).I32(2).I32(3).I32(4);
  TEmfRecordBuilder polyPolygon(EMR_POLYPOLYGON16);
  // Claims 50 points in polygons of 2 and 40 but holds 3: the first polygon takes 2, the second
  // gets the 1 that is left, and the total becomes 3.
  polyPolygon.Rect(Rect(0, 0, 0, 0)).U32(2).U32(50).U32(2).U32(40).I16(1).I16(1).I16(2).I16(2).I16(3).I16(3);
  TEmfRecordBuilder polyLines(EMR_POLYPOLYLINE);
  // Claims the largest 32-bit number of polylines and points but holds one count and no points, so
  // one empty shape remains. Multiplying such a count by an entry size wraps in 32 bits.
  polyLines.Rect(Rect(0, 0, 0, 0)).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(3);
  // Has a record header but no target point. It must not move the position either, so (4, 4) from
  // the MoveTo still stands at the end.
  TEmfRecordBuilder shortLine(EMR_LINETO);
  h.Play({std::move(polygon), std::move(polyPolygon), std::move(polyLines), MoveTo(4, 4), std::move(shortLine)});
  ASSERT_EQ(h.Items().size(), 3u) << "a record shorter than its fields is skipped";
  EXPECT_EQ(h.Item<TkvShapeItem>(0).GetPoints(), (TkvPoints{{1, 2}, {3, 4}}));
  const auto& pp = h.Item<TkvPolyPolygonItem>(1);
  EXPECT_EQ(pp.FNoPoints, (std::vector<int>{3, 2, 1})) << "the counts add up to the points delivered";
  EXPECT_EQ(pp.FPoints.size(), 3u);
  const auto& lines = h.Item<TkvPolyShapeItem>(2);
  ASSERT_EQ(lines.Shapes().size(), 1u) << "only the counts the record holds";
  EXPECT_TRUE(lines.Shapes()[0]->GetPoints().empty());
  EXPECT_EQ(h.Processor().CurrentPathPoint(), (TPoint{4, 4}));
}


TEST(MetafileDrawing, BinaryRasterOperationsLookAsOnAWhitePage) {
  // A red pen and a blue brush under each operation: the colours drawn, or nothing where the
  // operation leaves a white page as it is.
  struct Case {
    std::uint32_t rop2;
    std::optional<TColor> pen, brush;
  };
  const std::optional<TColor> none;
  // Worked on white: XOR turns red into aqua and blue into yellow, AND gives the colour itself, OR
  // gives white and so draws nothing, NOT and NOT-OR give black. R2_WHITE leaves a white page
  // white too but is still drawn, since it would cover other things below it.
  const Case cases[] = {
      {R2_COPYPEN, clRed, clBlue},       {R2_NOP, none, none},
      {R2_NOT, clBlack, clBlack},        {R2_XORPEN, RGB(0, 255, 255), RGB(255, 255, 0)},
      {R2_MASKPEN, clRed, clBlue},       {R2_MERGEPEN, none, none},
      {R2_NOTCOPYPEN, RGB(0, 255, 255), RGB(255, 255, 0)}, {R2_BLACK, clBlack, clBlack},
      {R2_WHITE, clWhite, clWhite},      {R2_NOTMERGEPEN, clBlack, clBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop2);
    ProcessorHarness h;
    h.Play({CreatePen(1, 0, 1, clRed), SelectObject(1), CreateBrush(2, 0, clBlue), SelectObject(2),
            Simple(EMR_SETROP2, c.rop2), Box(EMR_ELLIPSE, 0, 0, 5, 5)});
    const auto& shape = h.Item<TkvShapeItem>(0);
    // Compares both ways: a clear pen where a colour is expected fails, and so does a drawn pen
    // where none is. The colour is looked at only when there is one, as reading an empty optional
    // is undefined.
    EXPECT_EQ(shape.Pen().Style() == TPenStyle::psClear, !c.pen);
    if (c.pen) {
      EXPECT_EQ(shape.Pen().Color(), *c.pen);
    }
    EXPECT_EQ(shape.Brush()->Style() == TBrushStyle::bsClear, !c.brush);
    if (c.brush) {
      EXPECT_EQ(shape.Brush()->Color(), *c.brush);
    }
  }
}

TEST(MetafileDrawing, PixelsAndPaintedRegionsAreFilledSquares) {
  ProcessorHarness h;
  h.NewProcessor(10, 20);
  TEmfRecordBuilder paint(EMR_PAINTRGN);
  // Bounds, region size, then the region: header (size, type, count, size, bounds), two rectangles.
  paint.Rect(Rect(0, 0, 30, 10)).U32(64).U32(32).U32(1).U32(2).U32(32).Rect(Rect(0, 0, 30, 10));
  // Two rectangles of 16 bytes make 32; with the 32 bytes of region header that gives the region
  // size of 64 written above.
  paint.Rect(Rect(0, 0, 10, 10)).Rect(Rect(20, 0, 30, 10));
  h.Play({std::move(TEmfRecordBuilder(EMR_SETPIXELV).I32(3).I32(4).U32(clRed)), CreateBrush(1, 0, clBlue), SelectObject(1),
          std::move(paint)});
  ASSERT_EQ(h.Items().size(), 2u);
  const auto& pixel = h.Item<TkvShapeItem>(0);
  EXPECT_EQ(pixel.GetPoints(), (TkvPoints{{13, 24}, {14, 25}}));
  EXPECT_EQ(pixel.Brush()->Color(), clRed);
  EXPECT_EQ(pixel.Pen().Style(), TPenStyle::psClear);
  const auto& region = h.Item<TkvPolyPolygonItem>(1);
  EXPECT_EQ(region.NoPoly(), 2);
  // Each rectangle gives four points, so index 4 is where the second begins: 20 + 10 and 0 + 20.
  EXPECT_EQ(region.FPoints[4], (TkvPoint{30, 20})) << "the second rectangle's first corner";
  EXPECT_EQ(region.Brush().Color(), clBlue);
  EXPECT_EQ(region.Pen().Style(), TPenStyle::psClear);
}

TEST(MetafileDrawing, APixelIsOnePixelOfThePageUnderAnyMapping) {
  // Four logical units a pixel: the pixel is still one pixel wide, not a quarter of one.
  ProcessorHarness h;
  // 400 window units to 100 viewport units take (40, 80) to (10, 20). Mapping the far corner (41,
  // 81) as well would end at 10.25 and 20.25, so the pixel's size has to be added after the
  // mapping.
  h.Feed({SetMapMode(8), SetWindowExt(400, 400), SetViewportExt(100, 100),
          std::move(TEmfRecordBuilder(EMR_SETPIXELV).I32(40).I32(80).U32(clRed))});
  ASSERT_EQ(h.Items().size(), 1u);
  EXPECT_EQ(h.Item<TkvShapeItem>(0).GetPoints(), (TkvPoints{{10, 20}, {11, 21}}));
}

TEST(MetafileDrawing, BoxesUnderATurningTransformFollowIt) {
  // A quarter turn: logical (x, y) goes to (−y, x).
  ProcessorHarness h;
  // With its shift of 100 the matrix takes (x, y) to (100 − y, x).
  h.Play({SetWorldTransform({0, 1, -1, 0, 100, 0}), Box(EMR_RECTANGLE, 10, 20, 30, 60), Box(EMR_ELLIPSE, 0, 0, 40, 20),
          std::move(Box(EMR_ROUNDRECT, 0, 0, 40, 20).I32(10).I32(10))});
  ASSERT_EQ(h.Items().size(), 3u);
  const auto& rect = h.Item<TkvShapeItem>(0);
  EXPECT_EQ(rect.ShapeType(), TkvShapeType::stPolygon);
  // The outline starts at the upper right logical corner: (30, 20) goes to (80, 30), (30, 60) to
  // (40, 30), (10, 60) to (40, 10) and (10, 20) to (80, 10). Two corners cannot describe a box
  // turned by an arbitrary angle, a polygon can.
  EXPECT_EQ(rect.GetPoints(), (TkvPoints{{80, 30}, {40, 30}, {40, 10}, {80, 10}}));
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    const auto& outline = h.Item<TkvShapeItem>(i);
    EXPECT_EQ(outline.ShapeType(), TkvShapeType::stPolygon);
    ASSERT_GT(outline.GetPoints().size(), 16u);
    // Every point lies in the turned box: x in [80, 100], y in [0, 40].
    for (const TkvPoint& p : outline.GetPoints()) {
      EXPECT_TRUE(p.X >= 80 - 1e-9 && p.X <= 100 + 1e-9 && p.Y >= -1e-9 && p.Y <= 40 + 1e-9) << p.X << ", " << p.Y;
    }
  }
  // The ellipse passes through the ends of its axes.
  const auto& ellipse = h.Item<TkvShapeItem>(1).GetPoints();
  auto near = [&](TkvPoint q) {
    return std::any_of(ellipse.begin(), ellipse.end(), [&](const TkvPoint& p) { return std::hypot(p.X - q.X, p.Y - q.Y) < 1e-6; });
  };
  // The logical box of 40 × 20 has its axis ends at (20, 0), (20, 20), (0, 10) and (40, 10), which
  // the transform takes to these four points in turn.
  EXPECT_TRUE(near({100, 20}) && near({80, 20}) && near({90, 0}) && near({90, 40}));
}


TEST(MetafileDrawing, GradientRectanglesBecomeRampImagesAndTrianglesTheirMeanColour) {
  // Builds the record from vertices given as x, y, red, green and blue and from a flat list of
  // vertex numbers: three to a part for triangles, two for rectangles, so the mode decides how
  // many parts are counted.
  auto gradient = [](std::uint32_t mode, std::vector<std::array<int, 5>> vertices, std::vector<std::uint32_t> parts) {
    TEmfRecordBuilder r(EMR_GRADIENTFILL);
    r.Rect(Rect(0, 0, 0, 0)).U32(static_cast<std::uint32_t>(vertices.size()))
        .U32(static_cast<std::uint32_t>(parts.size() / (mode == GRADIENT_FILL_TRIANGLE ? 3 : 2))).U32(mode);
    for (const auto& v : vertices)
      r.I32(v[0]).I32(v[1]).U16(static_cast<std::uint16_t>(v[2])).U16(static_cast<std::uint16_t>(v[3]))
          .U16(static_cast<std::uint16_t>(v[4])).U16(0);
    for (std::uint32_t p : parts) r.U32(p);
    return r;
  };
  ProcessorHarness h;
  h.Play({gradient(GRADIENT_FILL_RECT_H, {{10, 0, 0, 0, 0}, {110, 20, 0xFF00, 0xFF00, 0xFF00}}, {0, 1}),
          gradient(GRADIENT_FILL_TRIANGLE, {{0, 0, 0xFF00, 0, 0}, {30, 0, 0xFF00, 0, 0}, {0, 30, 0, 0, 0}}, {0, 1, 2}),
          // A part naming a vertex that is not there is left out.
          gradient(GRADIENT_FILL_RECT_V, {{0, 0, 0, 0, 0}}, {0, 5})});
  ASSERT_EQ(h.Items().size(), 2u);
  const auto& ramp = h.Item<TkvImageItem>(0);
  EXPECT_EQ((std::array<double, 4>{ramp.X(), ramp.Y(), ramp.Width(), ramp.Height()}), (std::array<double, 4>{10, 0, 100, 20}));
  const auto* bitmap = dynamic_cast<const TBitmap*>(h.Engine().GetImageResource(ramp.IndexNo())->Graphic.get());
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->Width(), 100);
  // The low byte is red. It rises from 0 to 255 over 100 columns, about 2.6 a column, so the
  // limits at both ends and in the middle leave room for a few steps of rounding.
  EXPECT_LT(ColorToRGB(bitmap->Pixel(0, 0)) & 0xFF, 8u);
  EXPECT_NEAR(double(ColorToRGB(bitmap->Pixel(50, 0)) & 0xFF), 128, 4);
  EXPECT_GT(ColorToRGB(bitmap->Pixel(99, 0)) & 0xFF, 247u);
  const auto& triangle = h.Item<TkvShapeItem>(1);
  EXPECT_EQ(triangle.ShapeType(), TkvShapeType::stPolygon);
  // The mean red of the three corners is (255 + 255 + 0) / 3 = 170; 0xFF00 in a 16-bit colour
  // stands for 255 in its high byte.
  EXPECT_EQ(triangle.Brush()->Color(), RGB(170, 0, 0));
}

}  // namespace seitenwerk
