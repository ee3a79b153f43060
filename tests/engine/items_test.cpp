/*
 * Checks the document items on their own, mostly without an engine: what they copy, how they size
 * their arrays and what their setters change besides the value itself. Items own copies of the
 * pens and brushes given to them, so changing the original afterwards must have no effect.
 */
#include <gtest/gtest.h>

#include "tests/engine/RecordingEngine.h"

namespace seitenwerk {

namespace {

// The first constructor argument decides for good whether there is a brush. SetBrush does not
// create one, so callers must expect a null Brush() on outlines.
TEST(ItemsTest, ShapeBrushExistsOnlyForFilledShapes) {
  TkvShapeItem outline(false, TkvShapeType::stRectangle);
  EXPECT_EQ(outline.Brush(), nullptr);
  TBrush red;
  red.SetColor(clRed);
  outline.SetBrush(red);  // nothing to copy into
  EXPECT_EQ(outline.Brush(), nullptr);

  TkvShapeItem filled(true, TkvShapeType::stEllipse);
  ASSERT_NE(filled.Brush(), nullptr);
  filled.SetBrush(red);
  red.SetColor(clBlue);  // the item keeps its own copy
  EXPECT_EQ(filled.Brush()->Color(), clRed);
  filled.SetPoints({{1, 2}, {3, 4}, {5, 6}});
  EXPECT_EQ(filled.NoPoints(), 3);
  EXPECT_EQ(filled.GetPoints()[2], (TkvPoint{5, 6}));
}

// Switching the flag off also resets the rectangle to zeros; to clip again, the rectangle must be
// set again.
TEST(ItemsTest, ClearingIsClipRectForgetsTheRectangle) {
  TkvTextItem item;
  item.SetClipRect({1, 2, 3, 4});
  item.SetIsClipRect(true);
  EXPECT_EQ(item.ClipRect(), (TkvRect{1, 2, 3, 4}));
  item.SetIsClipRect(false);
  EXPECT_EQ(item.ClipRect(), TkvRect{});
}

TEST(ItemsTest, ImageItemsNormaliseTheirRectangle) {
  const TkvImageItem reversed(TkvRect{110, 80, 10, 30});
  const TkvImageItem normal(TkvRect{10, 30, 110, 80});
  for (const TkvImageItem* item : {&reversed, &normal}) {
    EXPECT_EQ(item->X(), 10);
    EXPECT_EQ(item->Y(), 30);
    EXPECT_EQ(item->Width(), 100);
    EXPECT_EQ(item->Height(), 50);
    EXPECT_EQ(item->DisplayRect(), (TkvRect{10, 30, 110, 80}));
  }
  // Item settings have no engine to refuse a format; their frames keep margins as given.
  TkvImageItem item;
  item.Settings().SetOutputImageFormat(TkvOutputImageFormat::ifCCITT4);
  EXPECT_TRUE(item.Frame().IsLeft() && item.Frame().IsTop() && item.Frame().IsRight() && item.Frame().IsBottom());
}

TEST(ItemsTest, ArraySizingOfPolyItemsAndClipItems) {
  TkvPolyPolygonItem polygons;
  polygons.SetNoPoly(2);
  polygons.SetNoPoints();
  ASSERT_EQ(polygons.FNoPoints.size(), 3u);
  // One entry more than there are polygons: the total comes first, then the points of each, 7 = 3
  // + 4. SetPoints needs these counts, so it has to come after them.
  polygons.FNoPoints = {7, 3, 4};
  polygons.SetPoints();
  EXPECT_EQ(polygons.FPoints.size(), 7u);

  TkvPolyDrawItem draw;
  draw.FNoPoints = 5;
  draw.SetPoints();
  EXPECT_EQ(draw.FOperations.size(), 5u);
  EXPECT_EQ(draw.FPoints.size(), 5u);

  TkvClipItem clip;
  clip.SetRects(2);
  clip.FClipRects[1] = {1, 2, 3, 4};
  EXPECT_EQ(clip.NoRects(), 2);
  EXPECT_EQ(clip.GetRects(1), (TkvIntRect{1, 2, 3, 4}));
  // Indices start at 0, so 2 is the first invalid one for two rectangles; it throws instead of
  // reading past the end.
  EXPECT_THROW(clip.GetRects(2), EListError);
  EXPECT_FALSE(clip.Restore());
}

TEST(ItemsTest, PathItemsGetTheirOwnPenAndBrushWhenSet) {
  TkvPathItem path;
  EXPECT_EQ(path.Pen(), nullptr);
  EXPECT_EQ(path.Brush(), nullptr);
  TPen pen;
  pen.SetWidth(4);
  path.SetPen(pen);
  pen.SetWidth(9);
  ASSERT_NE(path.Pen(), nullptr);
  EXPECT_EQ(path.Pen()->Width(), 4);
  EXPECT_EQ(path.Mode(), 0u);
}

// The handler receives the width by reference and may change it: 30 arrives, 31 is stored. Its
// change does not call it again, which would otherwise never end.
TEST(ItemsTest, ColumnWidthPassesThroughOnchangeOnce) {
  TkvColumn column;
  std::vector<double> seen;
  column.SetOnchange([&](double& width) {
    seen.push_back(width);
    width += 1;
  });
  column.SetWidth(30);
  EXPECT_EQ(seen, std::vector<double>{30});
  EXPECT_EQ(column.Width(), 31);

  // The table's own handler keeps the width.
  engine_test::RecordingEngine engine;
  TkvTableItem table(3, &engine);
  ASSERT_EQ(table.Columns().size(), 3u);
  table.Columns()[0]->SetWidth(30);
  EXPECT_EQ(table.Columns()[0]->Width(), 30);
  EXPECT_EQ(table.RowCount(), -1);
}

// The title height is kept but not counted while titles are off: 10 + 20 = 30, then 30 + 5 = 35.
TEST(ItemsTest, TableHeightCountsTheTitleOnlyWhenEnabled) {
  TkvTableItem table(1, nullptr);
  table.RowHeights() = {10, 20};
  table.Settings().SetTitleHeight(5);
  EXPECT_EQ(table.CalculateRowHeight(), 30);
  table.Settings().SetEnableTitle(true);
  EXPECT_EQ(table.CalculateRowHeight(), 35);
}

}  // namespace

}  // namespace seitenwerk
