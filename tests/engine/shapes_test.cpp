/*
 * Checks how drawing calls turn into shape items on the current page: their type, their points in
 * native pixels, and the pen and brush they keep. The tests draw inside a document and read the
 * items back through Shapes() while it is still open. The last test covers the conditions under
 * which a call adds no item.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/RecordingEngine.h"

namespace seitenwerk {

namespace {

using engine_test::RecordingEngine;

// CurrentPage counts from 1 and GetPages from 0, hence the - 1. The vector keeps the page's order,
// so back() is the shape drawn last; the pointers are borrowed and must not be deleted.
std::vector<TkvShapeItem*> Shapes(RecordingEngine& engine) {
  std::vector<TkvShapeItem*> shapes;
  for (TkvDocumentItem* item : engine.GetPages(engine.CurrentPage() - 1)->DocumentItems())
    if (auto* shape = dynamic_cast<TkvShapeItem*>(item)) shapes.push_back(shape);
  return shapes;
}

// Inches on a page whose margins put the band's corner at (96, 48) native pixels.
void BeginInchDocument(RecordingEngine& engine) {
  engine.SetMeasurementUnit(TkvUnitType::muInches);
  // With the margin as reference point, (0, 0) is the corner of the margins: 1 inch × 96 = 96
  // across and 0.5 × 96 = 48 down.
  engine.SetReferencePoint(TkvReferencePoint::rpMargin);
  engine.Page().SetLeftMargin(1);
  engine.Page().SetTopMargin(0.5);
  engine.BeginDoc();
  // A failing ASSERT leaves only this helper, not the calling test, and it requires the helper to
  // return void.
  ASSERT_EQ(engine.BandRect().Left, 96);
  ASSERT_EQ(engine.BandRect().Top, 48);
}

// Each point is scaled by 96 and then shifted by (96, 48): the line's end (1, 2) becomes (96 + 96,
// 192 + 48) = (192, 240).
TEST(ShapeOperations, StoreTypeFillAndNativePointsMovedByTheBand) {
  RecordingEngine engine;
  BeginInchDocument(engine);
  const TkvPoints three{{0, 0}, {1, 0}, {0.5, 1}};
  const struct {
    std::function<void()> Call;
    TkvShapeType Type;
    // Expected to be false for unfilled shapes and for kinds without a fill argument; the item's
    // brush is then null.
    bool HasBrush;
    TkvPoints Points;  // native
  } cases[] = {
      {[&] { engine.Line(0, 0, 1, 2); }, TkvShapeType::stLine, false, {{96, 48}, {192, 240}}},
      {[&] { engine.Rectangle(0, 0, 1, 1, true); }, TkvShapeType::stRectangle, true, {{96, 48}, {192, 144}}},
      {[&] { engine.Rectangle(0, 0, 1, 1, false); }, TkvShapeType::stRectangle, false, {{96, 48}, {192, 144}}},
      // The corner size is converted but not moved.
      {[&] { engine.RoundRect(0, 0, 2, 1, 0.25, 0.5, true); }, TkvShapeType::stRoundRect, true,
       {{96, 48}, {288, 144}, {24, 48}}},
      {[&] { engine.Ellipse(1, 1, 2, 2, false); }, TkvShapeType::stEllipse, false, {{192, 144}, {288, 240}}},
      {[&] { engine.Polygon(three, true); }, TkvShapeType::stPolygon, true, {{96, 48}, {192, 48}, {144, 144}}},
      {[&] { engine.PolyLine(three); }, TkvShapeType::stPolyLine, false, {{96, 48}, {192, 48}, {144, 144}}},
      {[&] { engine.Arc(0, 0, 1, 1, 1, 0.5, 0, 0); }, TkvShapeType::stArc, false,
       {{96, 48}, {192, 144}, {192, 96}, {96, 48}}},
      {[&] { engine.Pie(0, 0, 1, 1, 1, 0.5, 0, 0, true); }, TkvShapeType::stPie, true,
       {{96, 48}, {192, 144}, {192, 96}, {96, 48}}},
      {[&] { engine.Chord(0, 0, 1, 1, 1, 0.5, 0, 0, false); }, TkvShapeType::stChord, false,
       {{96, 48}, {192, 144}, {192, 96}, {96, 48}}},
      {[&] { engine.PolyBezier({{0, 0}, {1, 0}, {1, 1}, {0, 1}}); }, TkvShapeType::stPolyBezier, false,
       {{96, 48}, {192, 48}, {192, 144}, {96, 144}}},
  };
  for (const auto& c : cases) {
    // All cases draw into one document, so each is judged by the growth of the list. Without the
    // size check, a call that added nothing would be compared with the previous case's shape.
    const auto before = Shapes(engine).size();
    c.Call();
    const auto shapes = Shapes(engine);
    ASSERT_EQ(shapes.size(), before + 1) << static_cast<int>(c.Type);
    const TkvShapeItem& item = *shapes.back();
    EXPECT_EQ(item.ShapeType(), c.Type);
    EXPECT_EQ(item.Brush() != nullptr, c.HasBrush) << static_cast<int>(c.Type);
    EXPECT_EQ(item.GetPoints(), c.Points) << static_cast<int>(c.Type);
    EXPECT_EQ(item.NoPoints(), static_cast<int>(c.Points.size()));
  }
  engine.EndDoc();
}

TEST(ShapeOperations, SnapshotPenAndBrushAtTheCall) {
  RecordingEngine engine;
  engine.BeginDoc();
  engine.Pen().SetColor(clRed);
  engine.Pen().SetWidth(3);
  engine.Brush().SetStyle(TBrushStyle::bsCross);
  engine.Rectangle(0, 0, 1, 1, true);
  // Changing the engine's pen and brush after the call shows that the item holds copies and not
  // references to them.
  engine.Pen().SetColor(clBlue);
  engine.Brush().SetStyle(TBrushStyle::bsSolid);
  // The vector is a temporary, but it holds only pointers; the item lives on in the page, so the
  // reference stays valid until the checks are done.
  const TkvShapeItem& item = *Shapes(engine).back();
  EXPECT_EQ(item.Pen().Color(), clRed);
  EXPECT_EQ(item.Pen().Width(), 3);
  ASSERT_NE(item.Brush(), nullptr);
  EXPECT_EQ(item.Brush()->Style(), TBrushStyle::bsCross);
  EXPECT_EQ(item.PenJoinStyle(), TkvPenJoinStyle::pjsNone);
  engine.EndDoc();
}

TEST(ShapeOperations, DoNothingOutsideADocumentWithoutCapabilityOrWhenExcluded) {
  RecordingEngine engine;
  engine.Line(0, 0, 1, 1);  // no document: nothing to add to, and no failure
  engine.BeginDoc();
  // Shapes are missing from the capabilities, so the ellipse is dropped.
  engine.UseCapabilities({TkvCapabilityKind::ckText, TkvCapabilityKind::ckImage});
  engine.Ellipse(0, 0, 1, 1, true);
  // Shapes are possible again, which leaves the choice of items to render as the only reason for
  // dropping the polygon.
  engine.UseCapabilities({TkvCapabilityKind::ckShape});
  engine.SetItemsToRender({TkvItemsToRenderKind::irText});
  engine.Polygon({{0, 0}, {1, 1}}, true);
  EXPECT_TRUE(Shapes(engine).empty());
  engine.SetItemsToRender({TkvItemsToRenderKind::irShape});
  engine.Polygon({}, true);  // an empty polygon is kept; the render loop skips it
  EXPECT_EQ(Shapes(engine).size(), 1u);
  // Forget the calls recorded so far, so that the check below sees only what EndDoc renders.
  engine.calls.clear();
  engine.EndDoc();
  EXPECT_TRUE(engine_test::CallsStartingWith(engine.calls, "RenderPolygon").empty());
}

}  // namespace

}  // namespace seitenwerk
