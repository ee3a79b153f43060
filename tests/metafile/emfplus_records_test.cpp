// EMF+ records in comment records become the items their GDI twins give: figures, paths and text
// under the world and page transforms; a file with EMF+ records leaves its GDI fallback undrawn.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/imaging/Bitmap.h"
#include "platform/metafile/EmfReader.h"
#include "platform/pictures/Metafile.h"
#include "platform/text/TextMeasurement.h"
#include "tests/metafile/PlusRecords.h"
#include "tests/metafile/ProcessorHarness.h"
#include "tests/metafile/Records.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

using namespace metafile_test;
using ST = TkvShapeType;
using OT = TEmfPlusObjectType;

namespace {

// These colours are in the ARGB form of EMF+ records, with alpha in the top byte and blue in the
// lowest. The TColor values expected below hold red in the lowest byte, so kRed here is compared
// with clRed there, never with itself.
constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// The size check comes first because the loop indexes both lists. ASSERT_EQ returns from this
// helper alone, so a wrong number of points is reported and the calling test goes on. The
// tolerance of 1e-3 absorbs the single-precision floats that the records carry.
void ExpectPoints(const TkvPoints& actual, const TkvPoints& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].X, expected[i].X, 1e-3) << "point " << i;
    EXPECT_NEAR(actual[i].Y, expected[i].Y, 1e-3) << "point " << i;
  }
}

// Plays the EMF+ records, after a header, in one comment record.
TList<TkvDocumentItem> PlayPlus(ProcessorHarness& h, std::vector<plus::Record> records) {
  // The header has to come first, since EMF+ records before any header draw nothing. The list is
  // taken by value, so putting the header in front leaves the caller's records as they were.
  records.insert(records.begin(), plus::Header());
  h.NewProcessor();
  h.Play({plus::Comment(records)});
  return h.Items();
}

// One drawing case and the single shape item it must give. For rectangles and ellipses the points
// are two opposite corners of the box; for polygons and polylines they are the vertices in order.
struct FigureCase {
  const char* name;
  std::vector<plus::Record> records;
  ST type;
  TkvPoints points;
  // Colours the item must have: pen (none: clear) and brush (none: clear).
  std::optional<TColor> pen, brush;
  // Compared only when a pen colour is given; a case without a pen expects a clear pen and ignores
  // this width.
  int penWidth = 1;
};

}  // namespace

TEST(EmfPlusRecords, FiguresBecomeShapeItemsWithTheirPensAndBrushes) {
  // Kept in object slot 3, which the outline cases name as their first argument. Its width of 4 is
  // the expected width wherever no scaling is set.
  const plus::Record pen = plus::Object(3, OT::otPen, plus::Pen(4, kBlue));
  // Rectangles go in as x, y, width and height and come out as corners: {10, 20, 30, 40} gives
  // (10, 20) and (40, 60). Under a turn of 90° the corner (10, 5) goes to (-5, 10), and a turned
  // rectangle is checked by all four corners. 72 points at 96 dpi are 96 pixels. With page scale 2
  // over a shift of 5, x = 0 becomes (0 + 5) × 2 = 10.
  const std::vector<FigureCase> cases = {
      {"filled rectangle", {plus::FillRects(kRed, {{10, 20, 30, 40}})}, ST::stRectangle, {{10, 20}, {40, 60}}, {}, clRed},
      {"filled with a brush object",
       {plus::Object(0, OT::otBrush, plus::SolidBrush(kBlue)), plus::FillRects(0, {{0, 0, 5, 5}}, true)},
       ST::stRectangle, {{0, 0}, {5, 5}}, {}, clBlue},
      {"translucent colour as it shows on white", {plus::FillRects(0x80FF0000, {{0, 0, 5, 5}})}, ST::stRectangle,
       {{0, 0}, {5, 5}}, {}, TColor(0x7F7FFF)},
      {"outlined rectangle", {pen, plus::DrawRects(3, {{1, 2, 3, 4}})}, ST::stRectangle, {{1, 2}, {4, 6}}, clBlue, {}, 4},
      {"pen width scales with the world", {pen, plus::ScaleWorldTransform(2, 2), plus::DrawRects(3, {{1, 2, 3, 4}})},
       ST::stRectangle, {{2, 4}, {8, 12}}, clBlue, {}, 8},
      {"a pixel-unit pen keeps its width",
       {plus::Object(1, OT::otPen, plus::Pen(3, kBlue, EMFPLUS_UNIT_PIXEL)), plus::ScaleWorldTransform(4, 4),
        plus::DrawRects(1, {{0, 0, 1, 1}})},
       ST::stRectangle, {{0, 0}, {4, 4}}, clBlue, {}, 3},
      {"polygon", {plus::FillPolygon(kRed, {{0, 0}, {10, 0}, {5, 8}})}, ST::stPolygon, {{0, 0}, {10, 0}, {5, 8}}, {}, clRed},
      {"open lines", {pen, plus::DrawLines(3, {{0, 0}, {10, 5}, {20, 0}})}, ST::stPolyLine, {{0, 0}, {10, 5}, {20, 0}},
       clBlue, {}, 4},
      {"closed lines", {pen, plus::DrawLines(3, {{0, 0}, {10, 5}, {20, 0}}, true)}, ST::stPolygon,
       {{0, 0}, {10, 5}, {20, 0}}, clBlue, {}, 4},
      {"filled ellipse", {plus::FillEllipse(kRed, {10, 10, 20, 10})}, ST::stEllipse, {{10, 10}, {30, 20}}, {}, clRed},
      {"outlined ellipse", {pen, plus::DrawEllipse(3, {0, 0, 8, 8})}, ST::stEllipse, {{0, 0}, {8, 8}}, clBlue, {}, 4},
      {"turned rectangle becomes its corners",
       {plus::RotateWorldTransform(90), plus::FillRects(kRed, {{0, 0, 10, 5}})}, ST::stPolygon,
       {{0, 0}, {0, 10}, {-5, 10}, {-5, 0}}, {}, clRed},
      {"page unit of points at 96 dpi", {plus::SetPageTransform(EMFPLUS_UNIT_POINT, 1), plus::FillRects(kRed, {{0, 0, 72, 36}})},
       ST::stRectangle, {{0, 0}, {96, 48}}, {}, clRed},
      {"page scale after the world", {plus::SetPageTransform(EMFPLUS_UNIT_PIXEL, 2), plus::TranslateWorldTransform(5, 0),
                                      plus::FillRects(kRed, {{0, 0, 1, 1}})},
       ST::stRectangle, {{10, 0}, {12, 2}}, {}, clRed},
  };
  for (const FigureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case keeps objects, transforms and items of one case out of the next.
    ProcessorHarness h;
    const auto items = PlayPlus(h, c.records);
    // An assertion here leaves the whole test, so later cases are not run after it fails. It must
    // stop, because items[0] is read next.
    ASSERT_EQ(items.size(), 1u);
    // The pointer form of the cast gives null for an item of another type, which the next line
    // reports as a failure. The reference casts used in other tests throw std::bad_cast instead.
    const auto* shape = dynamic_cast<const TkvShapeItem*>(items[0]);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->ShapeType(), c.type);
    ExpectPoints(shape->GetPoints(), c.points);
    // An empty optional is an expectation too: the item must then carry a clear pen, so that a
    // fill does not gain an outline. The brush below is handled the same way for outlines.
    if (c.pen) {
      EXPECT_EQ(shape->Pen().Style(), TPenStyle::psSolid);
      EXPECT_EQ(shape->Pen().Color(), *c.pen);
      EXPECT_EQ(shape->Pen().Width(), c.penWidth);
    } else {
      EXPECT_EQ(shape->Pen().Style(), TPenStyle::psClear);
    }
    if (c.brush) {
      EXPECT_EQ(shape->Brush()->Style(), TBrushStyle::bsSolid);
      EXPECT_EQ(shape->Brush()->Color(), *c.brush);
    } else {
      EXPECT_EQ(shape->Brush()->Style(), TBrushStyle::bsClear);
    }
  }
}

TEST(EmfPlusRecords, WorldTransformsComposeAndStatesRestore) {
  struct Case {
    const char* name;
    std::vector<plus::Record> records;
    TkvPoints corners;  // of the unit square at (1, 1)
  };
  // The matrix {2, 0, 0, 3, 10, 20} means x' = 2x + 10 and y' = 3y + 20, so (1, 1) goes to (12,
  // 23). Order shows in the numbers: a shift of 5 before a scale of 2 gives (1 + 5) × 2 = 12,
  // after it 1 × 2 + 5 = 7. In the nested restore, returning to state 7 discards state 8, so
  // Restore(8) finds nothing and only the shift by 1 is left.
  const std::vector<Case> cases = {
      {"set", {plus::SetWorldTransform({2, 0, 0, 3, 10, 20})}, {{12, 23}, {14, 26}}},
      {"translate before the current scale", {plus::ScaleWorldTransform(2, 2), plus::TranslateWorldTransform(5, 0)},
       {{12, 2}, {14, 4}}},
      {"translate after the current scale", {plus::ScaleWorldTransform(2, 2), plus::TranslateWorldTransform(5, 0, true)},
       {{7, 2}, {9, 4}}},
      {"multiply before", {plus::TranslateWorldTransform(10, 0), plus::MultiplyWorldTransform({2, 0, 0, 2, 0, 0}, false)},
       {{12, 2}, {14, 4}}},
      {"multiply after", {plus::TranslateWorldTransform(10, 0), plus::MultiplyWorldTransform({2, 0, 0, 2, 0, 0}, true)},
       {{22, 2}, {24, 4}}},
      {"reset", {plus::ScaleWorldTransform(5, 5), plus::ResetWorldTransform()}, {{1, 1}, {2, 2}}},
      {"an infinite matrix is refused", {plus::SetWorldTransform({INFINITY, 0, 0, 1, 0, 0})}, {{1, 1}, {2, 2}}},
      {"restore returns to the saved state and drops the later ones",
       {plus::TranslateWorldTransform(1, 0), plus::Save(7), plus::ScaleWorldTransform(3, 3), plus::Save(8),
        plus::Restore(7), plus::Restore(8)},
       {{2, 1}, {3, 2}}},
      {"restoring a state never saved changes nothing", {plus::ScaleWorldTransform(2, 2), plus::Restore(42)},
       {{2, 2}, {4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    std::vector<plus::Record> records = c.records;
    // Transform records give no item of their own, so a unit square is filled after them and its
    // corners show the transform in force at the end.
    records.push_back(plus::FillRects(kRed, {{1, 1, 1, 1}}));
    const auto items = PlayPlus(h, records);
    ASSERT_EQ(items.size(), 1u);
    ExpectPoints(dynamic_cast<const TkvShapeItem&>(*items[0]).GetPoints(), c.corners);
  }
}

TEST(EmfPlusRecords, PathsBecomePathBracketsFigureByFigure) {
  // A closed triangle, then an open curve; start, line, line|close, start, bezier ×3.
  const plus::Record path =
      plus::Object(2, OT::otPath,
                   plus::Path({{0, 0}, {10, 0}, {10, 10}, {20, 20}, {25, 20}, {30, 25}, {30, 30}},
                              {EMFPLUS_PATH_START, EMFPLUS_PATH_LINE, EMFPLUS_PATH_LINE | EMFPLUS_PATH_CLOSE,
                               EMFPLUS_PATH_START, EMFPLUS_PATH_BEZIER, EMFPLUS_PATH_BEZIER, EMFPLUS_PATH_BEZIER}));
  // Filling and stroking share the same bracket of begin, triangle, close, curve and end; just the
  // sixth item, which paints, differs.
  for (const bool fill : {true, false}) {
    SCOPED_TRACE(fill ? "fill" : "draw");
    ProcessorHarness h;
    const auto items = PlayPlus(h, {path, plus::Object(5, OT::otPen, plus::Pen(2, kBlue)),
                                    fill ? plus::FillPath(2, kRed) : plus::DrawPath(2, 5)});
    ASSERT_EQ(items.size(), 6u);
    // The reference cast throws if the item at this index is not a path item, which fails the test
    // at once.
    auto op = [&](std::size_t i) { return dynamic_cast<const TkvPathItem&>(*items[i]).PathOperation(); };
    EXPECT_EQ(op(0), TkvPathOperation::poBeginPath);
    const auto& triangle = dynamic_cast<const TkvPolyDrawItem&>(*items[1]);
    ExpectPoints(triangle.FPoints, {{0, 0}, {10, 0}, {10, 10}});
    // The close flag of the last point is not carried in the operations: it stays a plain
    // PT_LINETO, and the closing is an item of its own right after the figure.
    EXPECT_EQ(triangle.FOperations, (std::vector<std::uint8_t>{PT_MOVETO, PT_LINETO, PT_LINETO}));
    EXPECT_EQ(op(2), TkvPathOperation::poCloseFigure);
    // The second figure was not closed, so the end of the path follows it directly at index 4.
    const auto& curve = dynamic_cast<const TkvPolyDrawItem&>(*items[3]);
    EXPECT_EQ(curve.FOperations, (std::vector<std::uint8_t>{PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO}));
    EXPECT_EQ(op(4), TkvPathOperation::poEndPath);
    // The paint item comes after the path has ended and carries the pen and brush itself. The tool
    // that the operation does not use must be clear.
    const auto& paint = dynamic_cast<const TkvPathItem&>(*items[5]);
    EXPECT_EQ(paint.PathOperation(), fill ? TkvPathOperation::poFillPath : TkvPathOperation::poStrokePath);
    if (fill) {
      EXPECT_EQ(paint.Brush()->Color(), clRed);
      EXPECT_EQ(paint.Pen()->Style(), TPenStyle::psClear);
    } else {
      EXPECT_EQ(paint.Pen()->Color(), clBlue);
      EXPECT_EQ(paint.Pen()->Width(), 2);
      EXPECT_EQ(paint.Brush()->Style(), TBrushStyle::bsClear);
    }
  }
}

TEST(EmfPlusRecords, PiesAndArcsFollowTheRaysOfTheirAngles) {
  // Index 1 is the figure, because index 0 opens the path bracket. This holds for both the pie and
  // the arcs.
  auto figure = [](const TList<TkvDocumentItem>& items) -> const TkvPolyDrawItem& {
    return dynamic_cast<const TkvPolyDrawItem&>(*items[1]);
  };
  auto op = [](const TList<TkvDocumentItem>& items, std::size_t i) {
    return dynamic_cast<const TkvPathItem&>(*items[i]).PathOperation();
  };
  // A quarter of a circle: from the centre out along the x axis, a quarter clockwise, closed.
  ProcessorHarness h;
  // Angles are in degrees from the x axis, and with y pointing down a positive sweep runs
  // clockwise on the page. The five items are begin, figure, close, end and fill.
  auto items = PlayPlus(h, {plus::FillPie(kRed, 0, 90, {0, 0, 20, 20})});
  ASSERT_EQ(items.size(), 5u);
  const TkvPolyDrawItem& pie = figure(items);
  EXPECT_EQ(pie.FOperations, (std::vector<std::uint8_t>{PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO}));
  // Point 0 is the centre (10, 10), point 1 the start of the arc on the outline, points 2 and 3
  // the control points, and point 4 the end of the quarter.
  ExpectPoints({pie.FPoints[0], pie.FPoints[1], pie.FPoints[4]}, {{10, 10}, {20, 10}, {10, 20}});
  // The quarter's control points lie 0.5523 radii along the tangents.
  ExpectPoints({pie.FPoints[2], pie.FPoints[3]}, {{20, 10 + 5.522847}, {10 + 5.522847, 20}});
  EXPECT_EQ(op(items, 2), TkvPathOperation::poCloseFigure);
  EXPECT_EQ(dynamic_cast<const TkvPathItem&>(*items[4]).Brush()->Color(), clRed);

  // On a wide ellipse a 45° ray meets the outline where x − cx = y − cy, not at the parameter
  // 45°; an arc is open and stroked, and a sweep backwards runs anticlockwise.
  const double t = std::atan2(2.0, 1.0);
  const TkvPoint ray45{20 + 20 * std::cos(t), 10 + 10 * std::sin(t)};
  // Both sweeps end at the same angle, 45 + 45 = 90 and 45 − 315 = −270, so they share their end
  // points at ray45 and (20, 20) and are told apart by the number of pieces.
  for (const float sweep : {45.0f, -315.0f}) {
    SCOPED_TRACE(sweep);
    ProcessorHarness fresh;
    items = PlayPlus(fresh, {plus::Object(1, OT::otPen, plus::Pen(1, kBlue)), plus::DrawArc(1, 45, sweep, {0, 0, 40, 20})});
    ASSERT_EQ(items.size(), 4u);
    const TkvPolyDrawItem& arc = figure(items);
    // A sweep of 45° fits in one Bézier piece: one start plus three points is 4. A sweep of 315°
    // covers 3.5 quarters, so it takes four pieces and 1 + 4 × 3 = 13 points.
    EXPECT_EQ(arc.FOperations.size(), sweep > 0 ? 4u : 13u) << "one piece per quarter at most";
    ExpectPoints({arc.FPoints.front(), arc.FPoints.back()}, {ray45, {20, 20}});
    EXPECT_EQ(op(items, 3), TkvPathOperation::poStrokePath);
  }
}

TEST(EmfPlusRecords, CurvesBecomeBezierPiecesThroughTheirPoints) {
  const plus::Record pen = plus::Object(1, OT::otPen, plus::Pen(1, kBlue));
  const std::vector<std::pair<float, float>> corner = {{0, 0}, {10, 0}, {10, 10}};
  // About 1.667. At the corner (10, 0) the neighbours are (0, 0) and (10, 10), so the tangent step
  // is (f, f) and the control points are (10 − f, −f) and (10 + f, f).
  const double f = 0.5 / 3 * 10;  // a third of the tension times the span between neighbours
  struct Case {
    const char* name;
    plus::Record record;
    TkvPoints points;
    bool closed;
  };
  // The two numbers after the tension are the first point and the count of segments. A part that
  // starts at the second point still takes its tangent from the undrawn first one, hence (10 + f,
  // f). Closed, three points give three pieces, 1 + 3 × 3 = 10 points; with tension 0 the control
  // points fall on the ends. Of the six Bézier points, four make a curve and the two left over
  // cannot make another.
  const std::vector<Case> cases = {
      // The ends are their own neighbours.
      {"whole open curve", plus::DrawCurve(1, 0.5, 0, 2, corner),
       {{0, 0}, {f, 0}, {10 - f, -f}, {10, 0}, {10 + f, f}, {10, 10 - f}, {10, 10}}, false},
      {"the part from the second point", plus::DrawCurve(1, 0.5, 1, 1, corner),
       {{10, 0}, {10 + f, f}, {10, 10 - f}, {10, 10}}, false},
      {"segments beyond the points are left out", plus::DrawCurve(1, 0.5, 1, 9, corner),
       {{10, 0}, {10 + f, f}, {10, 10 - f}, {10, 10}}, false},
      // Closed, the points wrap round; tension 0 gives straight pieces.
      {"closed without tension", plus::FillClosedCurve(kRed, 0, corner),
       {{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 10}, {10, 10}, {0, 0}, {0, 0}}, true},
      {"Bézier run; a short last curve is dropped",
       plus::DrawBeziers(1, {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 4}, {5, 5}}), {{0, 0}, {1, 1}, {2, 1}, {3, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    const auto items = PlayPlus(h, {pen, c.record});
    // A closed curve has one item more than an open one, the close between the figure and the end
    // of the path.
    ASSERT_EQ(items.size(), c.closed ? 5u : 4u);
    const auto& figure = dynamic_cast<const TkvPolyDrawItem&>(*items[1]);
    ExpectPoints(figure.FPoints, c.points);
    // The loop starts at 1 because the first operation is the move to the starting point.
    for (std::size_t i = 1; i < figure.FOperations.size(); ++i) EXPECT_EQ(figure.FOperations[i], PT_BEZIERTO);
  }
}

TEST(EmfPlusRecords, CustomDashesAreInPenWidths) {
  struct Case {
    const char* name;
    std::vector<float> dashes;
    TPenStyle style;
    std::vector<double> lengths;
  };
  // With a pen of width 4 the dashes 3, 1, 0.5 and 1 become 12, 4, 2 and 4. If one of the lengths
  // is zero the whole list is given up, not just that entry, and no user dashes are left on the
  // pen.
  const std::vector<Case> cases = {
      {"lengths times the width", {3, 1, 0.5f, 1}, TPenStyle::psUserStyle, {12, 4, 2, 4}},
      {"a zero length leaves the plain dash", {3, 0}, TPenStyle::psDash, {}},
      {"no lengths at all", {}, TPenStyle::psDash, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    const auto items = PlayPlus(h, {plus::Object(1, OT::otPen, plus::DashedPen(4, kBlue, c.dashes)),
                                    plus::DrawLines(1, {{0, 0}, {50, 0}})});
    ASSERT_EQ(items.size(), 1u);
    const TPen& pen = dynamic_cast<const TkvShapeItem&>(*items[0]).Pen();
    EXPECT_EQ(pen.Style(), c.style);
    // An exact comparison is possible because these products have no rounding error in binary
    // floating point.
    EXPECT_EQ(pen.UserDashes(), c.lengths);
  }
}

TEST(EmfPlusRecords, ClipsBecomeOneClipPathEndedBeforeTheNext) {
  ProcessorHarness h;
  // The first argument is the combine mode: 0 replaces the clip, 1 intersects with it. The fill
  // between the two clips makes the first one visible in the items, and the reset at the end must
  // close the second.
  const auto items = PlayPlus(h, {plus::SetClipRect(0, {10, 20, 30, 40}), plus::FillRects(kRed, {{0, 0, 5, 5}}),
                                  plus::SetClipRect(1, {0, 0, 20, 30}), plus::ResetClip()});
  // Clip path (begin, figure, close, end, select), the fill, restore, the next clip path, restore.
  ASSERT_EQ(items.size(), 13u);
  const auto& first = dynamic_cast<const TkvPolyDrawItem&>(*items[1]);
  // The clip rectangle is written as a figure of its four corners, going round from the top left:
  // x runs from 10 to 10 + 30 and y from 20 to 20 + 40.
  ExpectPoints(first.FPoints, {{10, 20}, {40, 20}, {40, 60}, {10, 60}});
  const auto& select = dynamic_cast<const TkvPathItem&>(*items[4]);
  EXPECT_EQ(select.PathOperation(), TkvPathOperation::poSelectClipPath);
  EXPECT_EQ(select.Mode(), 5u) << "each clip path replaces what was before";
  EXPECT_TRUE(dynamic_cast<const TkvShapeItem*>(items[5]));
  // The old clip has to be undone before the next clip path begins at index 7; otherwise the new
  // one would be set inside a state that is never restored.
  EXPECT_TRUE(dynamic_cast<const TkvClipItem&>(*items[6]).Restore());
  // The intersection is computed here: the second clip path is the overlap alone.
  const auto& overlap = dynamic_cast<const TkvPolyDrawItem&>(*items[8]);
  // The overlap is checked by its bounds, since the corner at which its outline starts and the
  // direction it runs are not fixed here. The rectangles 10..40 by 20..60 and 0..20 by 0..30 share
  // 10..20 by 20..30.
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  for (const TkvPoint& p : overlap.FPoints) {
    left = std::min(left, p.X), top = std::min(top, p.Y), right = std::max(right, p.X), bottom = std::max(bottom, p.Y);
  }
  // Together with the bounds below, four points show that one plain rectangle is left, not the
  // outlines of both clips.
  EXPECT_EQ(overlap.FPoints.size(), 4u);
  EXPECT_DOUBLE_EQ(left, 10);
  EXPECT_DOUBLE_EQ(top, 20);
  EXPECT_DOUBLE_EQ(right, 20);
  EXPECT_DOUBLE_EQ(bottom, 30);
  EXPECT_TRUE(dynamic_cast<const TkvClipItem&>(*items[12]).Restore());
}

TEST(EmfPlusRecords, AClipEndedByGdiRecordsIsShownAgainForTheNextEmfPlusRecord) {
  using namespace metafile_test::rec;
  ProcessorHarness h;
  h.NewProcessor();
  // The clip is set in the first comment, GDI records then save and restore the device context,
  // and the second comment fills without setting the clip again. The EMF+ state, header included,
  // has to last from one comment to the next.
  h.Play({plus::Comment({plus::Header(), plus::SetClipRect(0, {0, 0, 10, 10}), plus::GetDC()}), SaveDC(), RestoreDC(-1),
          plus::Comment({plus::FillRects(kRed, {{0, 0, 5, 5}})})});
  const auto items = h.Items();
  // Our clip path, the restore of the device context, ours before the clip path again, the fill.
  ASSERT_EQ(items.size(), 13u);
  // Indices 4 and 11 are the last items of the two clip paths, each five items long. The second
  // bracket starts at 7, after the two restores.
  for (const std::size_t i : {4u, 11u})
    EXPECT_EQ(dynamic_cast<const TkvPathItem&>(*items[i]).PathOperation(), TkvPathOperation::poSelectClipPath);
  for (const std::size_t i : {5u, 6u}) EXPECT_TRUE(dynamic_cast<const TkvClipItem&>(*items[i]).Restore());
  EXPECT_TRUE(dynamic_cast<const TkvShapeItem*>(items[12]));
}

TEST(EmfPlusRecords, MalformedRegionsAreLeftOut) {
  // A region nested deeper than any program writes, one cut short, and one of an unknown node:
  // each is dropped, and clipping to a region that is not there leaves the page unclipped.
  plus::Bytes deep = plus::RegionRect({0, 0, 1, 1});
  // Each round wraps the region in one more combine node with two children, so 200 rounds make 400
  // child nodes, the count given to the region below. The depth must be bounded while reading, or
  // recursion would grow with the input.
  for (int i = 0; i < 200; ++i) deep = plus::RegionCombine(1, plus::RegionInfinite(), deep);
  // The combine node announces two children, but the bytes end after the first, so the reader has
  // to notice the missing one.
  const plus::Bytes cut = plus::Region(plus::RegionCombine(2, plus::RegionRect({0, 0, 1, 1}), plus::Bytes()), 2);
  const plus::Bytes unknown = plus::Region(std::move(plus::Bytes().U32(0x10000009)), 0);
  for (const plus::Bytes& object : {plus::Region(deep, 400), cut, unknown}) {
    ProcessorHarness h;
    // Slot 3 stays empty after the bad object, and two records then refer to it. The clip must
    // give no path or restore item and the region fill nothing, which leaves the plain fill as the
    // single item.
    const auto items = PlayPlus(h, {plus::Object(3, OT::otRegion, object), plus::SetClipRegion(0, 3),
                                    plus::FillRegion(3, kRed), plus::FillRects(kRed, {{0, 0, 5, 5}})});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(dynamic_cast<const TkvShapeItem*>(items[0]));
  }
}

TEST(EmfPlusRecords, LineCapsOfTheirOwnSitOnTheEndsOfOpenFigures) {
  // A triangle at the end, tip on the line's end; an arrow at the start; pen width 2.
  plus::Bytes triangle = plus::Path({{1.5f, -3}, {0, 0}, {-1.5f, -3}},
                                    {EMFPLUS_PATH_START, EMFPLUS_PATH_LINE, EMFPLUS_PATH_LINE | EMFPLUS_PATH_CLOSE});
  // The point types take one byte each, so three of them end the path off a four-byte boundary,
  // and it is padded before being embedded in the cap.
  triangle.Align4();
  const plus::Bytes end = plus::FilledCap(triangle), start = plus::ArrowCap(4, 4);
  // Cap sizes are in pen widths, so with width 2 they double. The end cap's corner (1.5, −3) lies
  // 6 behind the tip at (10, 0) and 3 to the side, which is (4, 3). The arrow of 4 by 4 becomes 8
  // long with half its width 4, which gives (8, 4) and (8, −4) around the tip (0, 0).
  const plus::Record pen = plus::Object(1, OT::otPen, plus::Pen(2, kBlue, EMFPLUS_UNIT_WORLD, -1, &start, &end));
  // The same line is drawn once directly and once as a path object, and both ways must end in the
  // same caps.
  for (const bool asPath : {false, true}) {
    SCOPED_TRACE(asPath ? "path" : "lines");
    ProcessorHarness h;
    const auto items =
        asPath ? PlayPlus(h, {pen, plus::Object(2, OT::otPath, plus::Path({{0, 0}, {10, 0}}, {EMFPLUS_PATH_START, EMFPLUS_PATH_LINE})),
                              plus::DrawPath(2, 1)})
               : PlayPlus(h, {pen, plus::DrawLines(1, {{0, 0}, {10, 0}})});
    // The line (one shape, or a bracket of four items), then a bracket of five items per cap.
    const std::size_t line = asPath ? 4 : 1;
    ASSERT_EQ(items.size(), line + 10);
    // The end cap comes before the start cap. In each bracket the figure is the second item and
    // the fill the fifth, so the offsets are 1 and 4 here and 6 for the start figure.
    const auto& endFigure = dynamic_cast<const TkvPolyDrawItem&>(*items[line + 1]);
    ExpectPoints(endFigure.FPoints, {{4, 3}, {10, 0}, {4, -3}});
    const auto& endPaint = dynamic_cast<const TkvPathItem&>(*items[line + 4]);
    EXPECT_EQ(endPaint.PathOperation(), TkvPathOperation::poFillPath);
    // A cap is filled with the colour of the pen, though the line itself is stroked.
    EXPECT_EQ(endPaint.Brush()->Color(), clBlue);
    const auto& startFigure = dynamic_cast<const TkvPolyDrawItem&>(*items[line + 6]);
    ExpectPoints(startFigure.FPoints, {{8, 4}, {0, 0}, {8, -4}});
  }
  // Closed figures have no ends.
  ProcessorHarness h;
  // A closed polygon is one item, even though its pen has caps at both ends.
  EXPECT_EQ(PlayPlus(h, {pen, plus::DrawLines(1, {{0, 0}, {10, 0}, {5, 5}}, true)}).size(), 1u);
}

TEST(EmfPlusRecords, CompactPathEncodingsDecodeToTheSamePoints) {
  // Relative 7- and 15-bit coordinates with run-length point types: (3, -2), then +(200, 1),
  // then +(-1, -300); one start and two line points.
  plus::Bytes relative;
  // After the version come the number of points and the flags that choose the two compact
  // encodings. The coordinates follow, then the point types.
  relative.U32(plus::kGraphicsVersion).U32(3).U32(0x0800 | 0x1000);
  // A byte with its top bit clear is a whole coordinate of 7 signed bits, so 0x7E is 126 − 128 =
  // −2.
  relative.U8(3).U8(0x7E);                               // 3, -2
  // A set top bit says that a second byte follows, high byte first. 0x80 and 200 give 0x00C8 = 200
  // once that bit is removed.
  relative.U8(0x80).U8(200).U8(1);                       // 200 (15 bits), 1
  // −300 is 32768 − 300 = 0x7ED4 in 15 bits, and the marker bit turns its first byte into 0xFE.
  relative.U8(0x7F).U8(0xFE).U8(0xD4);                   // -1, -300 (15 bits: 0x7ED4)
  // The low bits of the first byte in each pair count the run: 0x41 is one start point and 0x42 is
  // two line points, three in all as the point count demands.
  relative.U8(0x41).U8(EMFPLUS_PATH_START).U8(0x42).U8(EMFPLUS_PATH_LINE);
  ProcessorHarness h;
  const auto items = PlayPlus(h, {plus::Object(0, OT::otPath, relative), plus::FillPath(0, kRed)});
  ASSERT_EQ(items.size(), 4u);
  const auto& figure = dynamic_cast<const TkvPolyDrawItem&>(*items[1]);
  // Each pair is added to the point before it: 3 + 200 = 203 and −2 + 1 = −1, then 203 − 1 = 202
  // and −1 − 300 = −301.
  ExpectPoints(figure.FPoints, {{3, -2}, {203, -1}, {202, -301}});
  EXPECT_EQ(figure.FOperations, (std::vector<std::uint8_t>{PT_MOVETO, PT_LINETO, PT_LINETO}));
}

TEST(EmfPlusRecords, StringsBecomeTextItemsInTheirLayoutRectangle) {
  const plus::Record font = plus::Object(1, OT::otFont, plus::Font(20, EMFPLUS_UNIT_PIXEL, u"Liberation Sans", 1));
  struct Case {
    const char* name;
    std::uint32_t alignment, lineAlignment;
    double shareX, shareY;  // of the free room in the box left of and above the text
  };
  // The alignments run near, centre, far as 0, 1, 2, and the text moves by none, half or all of
  // the free room. A text 50 wide centred in this box would start at 10 + (300 − 50) × 0.5 = 135.
  for (const Case& c : {Case{"near", 0, 0, 0, 0}, Case{"centred", 1, 1, 0.5, 0.5}, Case{"far", 2, 2, 1, 1}}) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    const auto items = PlayPlus(h, {font, plus::Object(2, OT::otStringFormat, plus::StringFormat(c.alignment, c.lineAlignment)),
                                    plus::DrawString(1, kRed, 2, {10, 20, 300, 100}, u"Grüße")});
    ASSERT_EQ(items.size(), 1u);
    const auto& text = dynamic_cast<const TkvTextItem&>(*items[0]);
    EXPECT_EQ(text.Lines().Strings(0), u"Grüße");
    EXPECT_TRUE(text.IsFromMetafile());
    EXPECT_EQ(text.Font().Name(), u"Liberation Sans");
    // A negative height stands for the em size rather than the cell height, as in GDI fonts, so 20
    // pixels become −20.
    EXPECT_EQ(text.Font().Height(), -20);
    EXPECT_TRUE(text.Font().Style().Contains(TFontStyle::fsBold));
    EXPECT_EQ(text.Font().Color(), clRed);
    EXPECT_EQ(text.Brush().Style(), TBrushStyle::bsClear);
    const TTextSize size = MeasureText(u"Grüße", text.Font());
    // The vertical room is reckoned with the line height of the font, measured on a sample text,
    // and not with the height of the drawn string.
    const double height = MeasureText(u"Ag", text.Font()).Height;
    EXPECT_NEAR(text.X(), 10 + (300 - size.Width) * c.shareX, 1e-6);
    EXPECT_NEAR(text.Y(), 20 + (100 - height) * c.shareY, 1e-6);
  }
}

TEST(EmfPlusRecords, StringsBreakIntoLinesAtBreaksAndBetweenWordsThatOverrunTheBox) {
  const plus::Record font = plus::Object(1, OT::otFont, plus::Font(20, EMFPLUS_UNIT_PIXEL, u"Liberation Sans"));
  TkvFont measured;
  measured.SetName(u"Liberation Sans");
  measured.SetHeight(-20);
  // The box widths are taken from a measurement, one pixel above or below it, so the cases hold
  // whatever widths the installed font has.
  const double twoWords = MeasureText(u"alpha beta", measured).Width;
  struct Case {
    const char* name;
    double width;
    std::uint32_t flags;
    std::vector<WideString> lines;
  };
  // The pair \r\n is a single break and the \n after it a second one, so an empty line stands
  // before "delta". Breaks split the text even when wrapping is switched off. The box width of 1
  // in that last case would otherwise put each word on its own line.
  const std::vector<Case> cases = {
      {"no box width: breaks only", 0, 0, {u"alpha beta gamma", u"", u"delta"}},
      {"two words fit", twoWords + 1, 0, {u"alpha beta", u"gamma", u"", u"delta"}},
      {"one word a line", twoWords - 1, 0, {u"alpha", u"beta", u"gamma", u"", u"delta"}},
      {"no wrapping asked", 1, 0x1000, {u"alpha beta gamma", u"", u"delta"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    const auto items = PlayPlus(h, {font, plus::Object(2, OT::otStringFormat, plus::StringFormat(0, 0, c.flags)),
                                    plus::DrawString(1, kRed, 2, {0, 0, float(c.width), 0}, u"alpha beta gamma\r\n\ndelta")});
    std::vector<WideString> lines;
    std::vector<double> tops;
    for (const TkvDocumentItem* item : items) {
      const auto& text = dynamic_cast<const TkvTextItem&>(*item);
      lines.push_back(text.Lines().Strings(0));
      tops.push_back(text.Y());
    }
    std::vector<WideString> drawn;
    // An empty line gives no text item, so it is taken out of the expected texts but still counted
    // in the position check below.
    for (const WideString& line : c.lines)
      if (!line.empty()) drawn.push_back(line);
    EXPECT_EQ(lines, drawn);
    // Lines follow each other at the font's line height; an empty line keeps its place.
    const double step = MeasureText(u"Ag", measured).Height;
    // The box starts at y = 0, so the last text stands as many steps down as there are lines
    // before it, the empty one included. With four expected lines "delta" is at three line
    // heights.
    EXPECT_NEAR(tops.back(), step * (c.lines.size() - 1), 1e-6);
  }
}

TEST(EmfPlusRecords, DriverStringsPlaceTheirCharactersOnTheBaseline) {
  const plus::Record font = plus::Object(0, OT::otFont, plus::Font(10, EMFPLUS_UNIT_WORLD, u"Liberation Serif"));
  ProcessorHarness h;
  // Scaled by 2: the em is 20 pixels; glyph origins 30 and 24 pixels apart.
  const auto items = PlayPlus(h, {font, plus::ScaleWorldTransform(2, 2),
                                  plus::DrawDriverString(0, kBlue, 1, u"abc", {{5, 40}, {20, 40}, {32, 40}}),
                                  plus::DrawDriverString(0, kBlue, 0, u"\x0024\x0025", {{5, 60}, {20, 60}})});
  // The first string has flag 1 and carries characters. The second has 0 and carries glyph
  // numbers, from which no text can be had, so it gives no item.
  ASSERT_EQ(items.size(), 1u) << "glyph indices carry no characters";
  const auto& text = dynamic_cast<const TkvTextItem&>(*items[0]);
  EXPECT_EQ(text.Lines().Strings(0), u"abc");
  EXPECT_EQ(text.Font().Height(), -20);
  EXPECT_EQ(text.Font().Color(), clBlue);
  EXPECT_NEAR(text.X(), 10, 1e-6);
  // The records give the baseline, 40 × 2 = 80, while the item wants its top, so the em of 20 is
  // taken off.
  EXPECT_NEAR(text.Y(), 80 - 20, 1e-6);
  ASSERT_EQ(text.FCharSpaceArray.size(), 3u);
  // Spacing comes from the distances between origins after scaling: (20 − 5) × 2 = 30 and (32 −
  // 20) × 2 = 24. The last character has no successor, so its own measured width is used.
  EXPECT_NEAR(text.FCharSpaceArray[0], 30, 1e-6);
  EXPECT_NEAR(text.FCharSpaceArray[1], 24, 1e-6);
  EXPECT_NEAR(text.FCharSpaceArray[2], MeasureText(u"c", text.Font()).Width, 1e-6);
}

TEST(EmfPlusRecords, GdiRecordsDrawOnlyAfterGetDCInAFileWithEmfPlus) {
  using namespace metafile_test::rec;
  auto gdiBox = [](int left) { return Box(EMR_RECTANGLE, left, 0, left + 5, 5); };
  ProcessorHarness h;
  h.NewProcessor();
  // The boxes differ in their left edge, which later tells which ones were drawn. The one at 10
  // follows the header and is fallback, those at 30 and 40 follow GetDC, and the one at 60 comes
  // after an EMF+ record that ended that permission.
  h.Play({gdiBox(0),  // before the header: a GDI-only picture so far
          plus::Comment({plus::Header()}), gdiBox(10),
          // State records of the fallback still play: the brush chosen here fills the box below.
          CreateBrush(1, 0, 0x00FF00), SelectObject(1),
          plus::Comment({plus::FillRects(kRed, {{20, 0, 5, 5}}), plus::GetDC()}), gdiBox(30), gdiBox(40),
          plus::Comment({plus::FillRects(kBlue, {{50, 0, 5, 5}})}), gdiBox(60)});
  std::vector<double> lefts;
  std::vector<TColor> colours;
  for (const TkvDocumentItem* item : h.Items()) {
    if (const auto* shape = dynamic_cast<const TkvShapeItem*>(item)) {
      lefts.push_back(shape->GetPoints()[0].X);
      colours.push_back(shape->Brush()->Color());
    }
  }
  EXPECT_EQ(lefts, (std::vector<double>{0, 20, 30, 40, 50}));
  // The box at 0 has the default white brush. Those at 30 and 40 have the green one, although it
  // was selected while GDI drawing was suppressed.
  EXPECT_EQ(colours, (std::vector<TColor>{clWhite, clRed, 0x00FF00, 0x00FF00, clBlue}));
}

TEST(EmfPlusRecords, TheFallbackOfADrawingRecordThatGaveNoItemIsDrawn) {
  using namespace metafile_test::rec;
  const plus::Record font = plus::Object(0, OT::otFont, plus::Font(10, EMFPLUS_UNIT_PIXEL, u"X"));
  struct Case {
    const char* name;
    plus::Record undrawn;
  };
  // Each record here asks for something to be drawn but yields no item, for a different reason:
  // unknown type, no characters, wrong kind of image, or a count of 99 rectangles without their
  // data.
  const std::vector<Case> cases = {
      {"a record not read here", {0x4037 /* StrokeFillPath */, 0, plus::Bytes().U32(0)}},
      {"glyph indices", plus::DrawDriverString(0, kRed, 0, u"\x0024", {{0, 0}})},
      {"an image that is not a bitmap", plus::DrawImage(9, {0, 0, 1, 1}, {0, 0, 5, 5})},
      {"a damaged record", {EMFPLUS_FILLRECTS, 0x8000, plus::Bytes().U32(kRed).U32(99)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plus::Bytes metafileImage;
    // The second value is the kind of image: 2 here, where the bitmap built further down in this
    // file has 1.
    metafileImage.U32(plus::kGraphicsVersion).U32(2).U32(3).U32(0);
    ProcessorHarness h;
    h.NewProcessor();
    // No GetDC is played, so the box at 10 can appear only because the EMF+ record before it gave
    // nothing. The box at 20 must stay out again.
    h.Play({plus::Comment({plus::Header(), font, plus::Object(9, OT::otImage, metafileImage), c.undrawn}),
            Box(EMR_RECTANGLE, 10, 0, 15, 5),
            // The next EMF+ record, drawn or not, ends the fallback that may draw.
            plus::Comment({plus::SetWorldTransform({1, 0, 0, 1, 0, 0})}), Box(EMR_RECTANGLE, 20, 0, 25, 5)});
    const auto items = h.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(dynamic_cast<const TkvShapeItem&>(*items[0]).GetPoints()[0].X, 10);
  }
}

TEST(EmfPlusRecords, OtherCommentsLeaveAGdiFileAsItIs) {
  using namespace metafile_test::rec;
  ProcessorHarness h;
  h.NewProcessor();
  TEmfRecordBuilder other(EMR_GDICOMMENT);
  // The first value is the length of the comment data, the two four-byte values after it.
  other.U32(8).U32(0x43494447).U32(2);  // "GDIC" public comment
  // The last comment holds a valid fill but no header, so the file still counts as plain GDI and
  // the GDI box is drawn.
  h.Play({std::move(other), Box(EMR_RECTANGLE, 0, 0, 5, 5), plus::Comment({plus::FillRects(kRed, {{9, 9, 1, 1}})})});
  const auto items = h.Items();
  ASSERT_EQ(items.size(), 1u) << "EMF+ records before any EMF+ header are not a picture";
  EXPECT_EQ(dynamic_cast<const TkvShapeItem&>(*items[0]).ShapeType(), ST::stRectangle);
}

TEST(EmfPlusRecords, DamagedRecordsAreLeftOutAndTheRestPlays) {
  struct Case {
    const char* name;
    std::vector<plus::Record> records;
    std::size_t items;  // the valid fill at the end included
  };
  plus::Record longCount = plus::FillRects(kRed, {{0, 0, 1, 1}});
  // 0x40000000 rectangles of 16 bytes are 2^34 bytes, which is 0 in 32 bits. A length check that
  // multiplies in 32 bits would let this count through.
  longCount.Data = plus::Bytes().U32(kRed).U32(0x40000000).Floats({0, 0, 1, 1});
  plus::Record shortString = plus::DrawString(0, kRed, 0, {0, 0, 1, 1}, u"ab");
  // The record claims a million characters and holds two.
  shortString.Data = plus::Bytes().U32(kRed).U32(0).U32(1000000).Floats({0, 0, 1, 1}).Text(u"ab");
  plus::Bytes hugePath;
  hugePath.U32(plus::kGraphicsVersion).U32(0xFFFFFFFF).U32(0).Floats({0, 0, 1, 1});
  plus::Bytes lyingFont = plus::Font(10, EMFPLUS_UNIT_PIXEL, u"X");
  plus::Bytes truncatedPen;
  // The flag announces dashes and the count says 5000, but the data ends there, so the pen cannot
  // be read.
  truncatedPen.U32(plus::kGraphicsVersion).U32(0).U32(0x100).U32(0).F32(1).U32(5000);  // dashes missing
  const plus::Record font = plus::Object(0, OT::otFont, plus::Font(10, EMFPLUS_UNIT_PIXEL, u"X"));
  // Some cases draw with the object that failed to load, so they also show that its slot is empty.
  // In the replacement case a good pen was in slot 3 before; it must be gone rather than stay in
  // use for the rectangle.
  const std::vector<Case> cases = {
      {"rectangle count beyond the record", {longCount}, 1},
      {"string longer than the record", {font, shortString}, 1},
      {"path with more points than bytes", {plus::Object(1, OT::otPath, hugePath), plus::FillPath(1, kRed)}, 1},
      {"pen without its dashes", {plus::Object(2, OT::otPen, truncatedPen), plus::DrawRects(2, {{0, 0, 1, 1}})}, 1},
      {"object id beyond the table", {plus::DrawRects(200, {{0, 0, 1, 1}}), plus::FillPath(99, kRed)}, 1},
      {"a failed object replaces the one before it",
       {plus::Object(3, OT::otPen, plus::Pen(1, kRed)), plus::Object(3, OT::otPen, truncatedPen),
        plus::DrawRects(3, {{0, 0, 1, 1}})},
       1},
      {"records too short for their fixed fields",
       {{EMFPLUS_FILLRECTS, 0x8000, plus::Bytes().U32(kRed)}, {EMFPLUS_DRAWSTRING, 0, plus::Bytes().U32(0)},
        {EMFPLUS_SETWORLDTRANSFORM, 0, plus::Bytes().F32(1)}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    std::vector<plus::Record> records = c.records;
    // A valid fill at the end proves that reading went on after the damage, with its position in
    // the stream intact.
    records.push_back(plus::FillRects(kBlue, {{7, 7, 1, 1}}));
    const auto items = PlayPlus(h, records);
    ASSERT_EQ(items.size(), c.items);
    ExpectPoints(dynamic_cast<const TkvShapeItem&>(*items.back()).GetPoints(), {{7, 7}, {8, 8}});
  }
  // A record whose size runs past its comment ends that comment; the next comment plays.
  ProcessorHarness h;
  plus::Record lying = plus::FillRects(kRed, {{0, 0, 1, 1}});
  // With a wrong size the start of the next record cannot be found, so the valid red fill behind
  // this one is lost with it. The blue colour checked below shows that the item came from the
  // second comment.
  lying.ClaimedSize = 4096;
  h.NewProcessor();
  h.Play({plus::Comment({plus::Header(), lying, plus::FillRects(kRed, {{1, 1, 1, 1}})}),
          plus::Comment({plus::FillRects(kBlue, {{7, 7, 1, 1}})})});
  const auto items = h.Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(dynamic_cast<const TkvShapeItem&>(*items[0]).Brush()->Color(), clBlue);
}

TEST(EmfPlusRecords, ObjectsContinuedOverSeveralRecordsAreGathered) {
  const plus::Bytes pen = plus::Pen(6, kRed);
  const auto& bytes = pen.Data();
  const std::size_t half = bytes.size() / 2;
  // Builds one continued object record from a range of the pen's bytes. Every part repeats the
  // size of the whole object in front, from which the reader can tell when it has all of it.
  auto part = [&](std::size_t from, std::size_t to) {
    plus::Bytes b;
    b.U32(static_cast<std::uint32_t>(bytes.size()));
    for (std::size_t i = from; i < to; ++i) b.U8(bytes[i]);
    // The top bit marks the object as continued, the next bits hold its type and the low byte its
    // slot, 4. The last part has the mark too, so completion has to follow from the size and not
    // from a missing mark.
    return plus::Record{EMFPLUS_OBJECT, static_cast<std::uint16_t>(0x8000 | (unsigned(OT::otPen) << 8) | 4), b};
  };
  ProcessorHarness h;
  // The draw after the first half breaks off the gathering. That half must not be counted later,
  // or it would complete the object together with the repeated first half and give wrong bytes. Of
  // the two draws, only the last one finds a pen.
  const auto items = PlayPlus(h, {part(0, half), plus::DrawRects(4, {{0, 0, 1, 1}}),  // not whole yet: no pen
                                  part(0, half), part(half, bytes.size()), plus::DrawRects(4, {{0, 0, 1, 1}})});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(dynamic_cast<const TkvShapeItem&>(*items[0]).Pen().Width(), 6);
}

TEST(EmfPlusRecords, BitmapImagesBecomeImageItemsOfTheirPart) {
  // 3 × 2 pixels: red, green, blue over a half-transparent black, white and a transparent pixel.
  const plus::Record image = plus::Object(
      4, OT::otImage, plus::ArgbImage(3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80000000, 0xFFFFFFFF, 0x00123456}));
  struct Case {
    const char* name;
    plus::Record draw;
    std::array<double, 4> placement;
    std::vector<TColor> pixels;  // row by row
  };
  // Pixels are blended onto white: black at alpha 0x80 becomes 0x7F in each channel, and the fully
  // transparent pixel turns white whatever its colour bits are. The three points are the top left,
  // top right and bottom left corners, so (5, 5), (11, 5) and (5, 7) make a box of 6 by 2.
  const std::vector<Case> cases = {
      {"whole image into a rectangle", plus::DrawImage(4, {0, 0, 3, 2}, {10, 20, 30, 40}), {10, 20, 30, 40},
       {clRed, clLime, clBlue, 0x7F7F7F, clWhite, clWhite}},
      {"a part of it", plus::DrawImage(4, {1, 0, 2, 1}, {0, 0, 8, 4}), {0, 0, 8, 4}, {clLime, clBlue}},
      {"upright corners", plus::DrawImagePoints(4, {0, 1, 3, 1}, {{5, 5}, {11, 5}, {5, 7}}), {5, 5, 6, 2},
       {0x7F7F7F, clWhite, clWhite}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    const auto items = PlayPlus(h, {image, c.draw});
    ASSERT_EQ(items.size(), 1u);
    const auto& item = dynamic_cast<const TkvImageItem&>(*items[0]);
    EXPECT_EQ((std::array<double, 4>{item.X(), item.Y(), item.Width(), item.Height()}), c.placement);
    // The item holds a number and not the pixels; the bitmap is looked up with it in the engine of
    // the same harness.
    const TkvImageResource* resource = h.Engine().GetImageResource(item.IndexNo());
    ASSERT_NE(resource, nullptr);
    // The stored bitmap is already cut to the source part, so its size is that of the part and not
    // that of the whole image.
    const auto& bitmap = dynamic_cast<const TBitmap&>(*resource->Graphic);
    std::vector<TColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Pixel(x, y));
    EXPECT_EQ(pixels, c.pixels);
  }
  // Turned destinations and pixels the record does not hold draw nothing.
  plus::Bytes shortImage;
  // 1000 rows of 4000 bytes would need 4,000,000 bytes, far more than the record holds.
  shortImage.U32(plus::kGraphicsVersion).U32(1).I32(1000).I32(1000).I32(4000).U32(EMFPLUS_PIXEL_32BPP_ARGB).U32(0).U32(0);
  ProcessorHarness h;
  // The corners (0, 0), (0, 3) and (−2, 0) turn the image by 90°, which an item with just a
  // position and a size cannot express.
  EXPECT_TRUE(PlayPlus(h, {image, plus::DrawImagePoints(4, {0, 0, 3, 2}, {{0, 0}, {0, 3}, {-2, 0}}),
                           plus::Object(5, OT::otImage, shortImage), plus::DrawImage(5, {0, 0, 9, 9}, {0, 0, 9, 9})})
                  .empty());
}

TEST(EmfPlusRecords, CorpusFilesDrawTheirEmfPlusRecordsInsteadOfTheFallback) {
  // Each file is played as it is and with its EMF+ comments made unknown, which leaves the GDI
  // fallback alone: the fallback's polygons must give way to the EMF+ figures, never add to them.
  std::size_t files = 0;
  for (const auto& path : testing_support::CorpusFiles("emf-plus", ".emf")) {
    TMetafile metafile;
    metafile.LoadFromFile(path.string());
    // A copy to be changed, while the reader below walks the original data.
    std::vector<std::uint8_t> fallbackOnly = metafile.EmfData();
    bool hasEmfPlus = false;
    TEmfReader(metafile.EmfData()).Enumerate([&](const TEmfRecord& r) {
      // The order of the tests matters: the record is taken as a comment only once its type is
      // right and its fixed part is known to be there.
      if (r.Type() != EMR_GDICOMMENT || !HoldsFixedPart(r) || !IsEmfPlusComment(TEmrComment(r))) return;
      hasEmfPlus = true;
      // The comment data starts after type, size and data length, 12 bytes in all, and the plus
      // sign is its fourth byte. Changing one byte in place keeps sizes and offsets, so the rest
      // of the file plays as before.
      fallbackOnly[r.FileOffset() + 12 + 3] = '-';  // "EMF+" -> "EMF-"
    });
    // Files without EMF+ comments have nothing to compare and are left out of the count checked at
    // the end.
    if (!hasEmfPlus) continue;
    SCOPED_TRACE(path.string());
    ++files;
    struct Counts {
      std::size_t polygons = 0, figures = 0, rectangles = 0;
    };
    // Plays a whole file in a harness of its own and counts items by kind. The same function
    // serves both variants, so a difference in counts comes from the changed comments alone.
    auto count = [](const std::vector<std::uint8_t>& emf) {
      ProcessorHarness h;
      h.NewProcessor();
      h.Processor().Execute(std::span<const std::uint8_t>(emf), 0, 0);
      Counts c;
      for (const TkvDocumentItem* item : h.Items()) {
        if (dynamic_cast<const TkvPolyDrawItem*>(item)) ++c.figures;
        if (const auto* shape = dynamic_cast<const TkvShapeItem*>(item)) {
          if (shape->ShapeType() == ST::stPolygon) ++c.polygons;
          if (shape->ShapeType() == ST::stRectangle) ++c.rectangles;
        }
      }
      return c;
    };
    const Counts withPlus = count(metafile.EmfData()), fallback = count(fallbackOnly);
    // This secures the next check: if the fallback drew no polygons, finding none with EMF+ would
    // prove nothing.
    EXPECT_GT(fallback.polygons, 0u) << "the fallback draws its figures as polygons";
    EXPECT_EQ(withPlus.polygons, 0u) << "no fallback polygon is drawn besides the EMF+ figures";
    // The EMF+ records must also draw something themselves; an empty result would pass the check
    // for polygons too.
    EXPECT_GT(withPlus.figures + withPlus.rectangles, fallback.figures + fallback.rectangles);
  }
  // Without this the test would pass on a missing or empty folder, as the loop would check
  // nothing. The number has to follow when corpus files with EMF+ records are added or removed.
  EXPECT_EQ(files, 3u) << "the corpus files with EMF+ records were found";
}

}  // namespace seitenwerk
