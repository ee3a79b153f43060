// Path records mark their operation among the figure items; clip records become clip items.

#include <gtest/gtest.h>

#include "tests/metafile/ProcessorHarness.h"
#include "tests/metafile/Records.h"

namespace seitenwerk {

using namespace metafile_test;
using namespace metafile_test::rec;
using PO = TkvPathOperation;

namespace {

// EMR_EXTSELECTCLIPRGN with a region of the given bounds and rectangles.
TEmfRecordBuilder ClipRegion(std::uint32_t mode, TkvIntRect bound, std::vector<TkvIntRect> rects,
                         std::uint32_t countInHeader) {
  TEmfRecordBuilder r(EMR_EXTSELECTCLIPRGN);
  // The region data is a 32-byte header plus 16 bytes per rectangle; its size comes before the
  // combine mode.
  r.U32(32 + 16 * static_cast<std::uint32_t>(rects.size())).U32(mode);
  // The region header gives its own size, type 1 for rectangles, the count and the bytes that
  // follow. The count is passed in separately from the list so that a test can make the two
  // disagree.
  r.U32(32).U32(1).U32(countInHeader).U32(16 * static_cast<std::uint32_t>(rects.size()));
  r.Rect(Rect(bound.Left, bound.Top, bound.Right, bound.Bottom));
  for (const auto& x : rects) r.Rect(Rect(x.Left, x.Top, x.Right, x.Bottom));
  return r;
}

// A region size of 0 with mode 5, copy, means no clipping region at all, which the processor turns
// into a restore item.
TEmfRecordBuilder NoRegion() { return std::move(TEmfRecordBuilder(EMR_EXTSELECTCLIPRGN).U32(0).U32(5)); }

}  // namespace

TEST(MetafilePaths, PathRecordsStandBetweenTheirFigures) {
  ProcessorHarness h;
  h.Draw([](TEmfWriter& w) {
    // CreatePen returns the index of the new object, which is the value the select record needs.
    w.Value(EMR_SELECTOBJECT, w.CreatePen(0, 2, clRed));
    w.Value(EMR_SELECTOBJECT, w.CreateBrush(0, clBlue, 0));
    w.Value(EMR_SETPOLYFILLMODE, 2);
    w.Empty(EMR_BEGINPATH);
    w.Point(EMR_MOVETOEX, {0, 0});
    w.Point(EMR_LINETO, {10, 0});
    w.Point(EMR_LINETO, {10, 10});
    w.Empty(EMR_CLOSEFIGURE);
    w.Empty(EMR_ENDPATH);
    w.Box(EMR_FILLPATH, Rect(0, 0, -1, -1));
    // The fill mode changes between the two fills, so each item has to keep the mode in force when
    // its own record was played.
    w.Value(EMR_SETPOLYFILLMODE, 1);
    w.Box(EMR_STROKEANDFILLPATH, Rect(0, 0, -1, -1));
    w.Box(EMR_STROKEPATH, Rect(0, 0, -1, -1));
    w.Value(EMR_SELECTCLIPPATH, 1);
    w.Empty(EMR_ABORTPATH);
  });
  const auto& items = h.Items();
  // Eight path operations, one move and two lines. Selecting objects and setting the fill mode add
  // no items.
  ASSERT_EQ(items.size(), 11u);
  const PO expected[] = {PO::poBeginPath, PO::poCloseFigure, PO::poEndPath, PO::poFillPath, PO::poStrokeAndFillPath,
                         PO::poStrokePath, PO::poSelectClipPath, PO::poAbortPath};
  std::vector<PO> operations;
  for (auto* item : items)
    if (auto* path = dynamic_cast<TkvPathItem*>(item)) operations.push_back(path->PathOperation());
  EXPECT_EQ(operations, std::vector<PO>(std::begin(expected), std::end(expected)));
  // The move inside the path starts its figure.
  const auto& move = h.Item<TkvPolyDrawItem>(1);
  EXPECT_EQ(move.FPoints, (std::vector<TkvPoint>{{0, 0}}));
  EXPECT_EQ(move.FOperations, (std::vector<std::uint8_t>{PT_MOVETO}));
  EXPECT_EQ(h.Item<TkvShapeItem>(2).ShapeType(), TkvShapeType::stLine);
  // The second line starts at the end of the first, (10, 0), since a LINETO record carries just
  // its end point.
  EXPECT_EQ(h.Item<TkvShapeItem>(3).GetPoints(), (TkvPoints{{10, 0}, {10, 10}}));

  const auto& begin = h.Item<TkvPathItem>(0);
  // Beginning a path draws nothing, so the item has no pen; callers must check for null before
  // using it.
  EXPECT_EQ(begin.Pen(), nullptr);
  const auto& fill = h.Item<TkvPathItem>(6);
  EXPECT_FALSE(fill.FillAlternate()) << "winding";
  ASSERT_NE(fill.Pen(), nullptr);
  EXPECT_EQ(fill.Pen()->Color(), clRed);
  EXPECT_EQ(fill.Brush()->Color(), clBlue);
  EXPECT_TRUE(h.Item<TkvPathItem>(7).FillAlternate());
  const auto& stroke = h.Item<TkvPathItem>(8);
  ASSERT_NE(stroke.Pen(), nullptr);
  EXPECT_EQ(stroke.Pen()->Width(), 2);
  // Alternate mode is in force here, yet a pure stroke reports false because it fills nothing.
  EXPECT_FALSE(stroke.FillAlternate());
  // The mode is the record's own value, which says how the path combines with the existing clip.
  EXPECT_EQ(h.Item<TkvPathItem>(9).Mode(), 1u);
}

TEST(MetafileClipping, RegionsBecomeClipItemsInDeviceUnits) {
  ProcessorHarness h;
  // The fractional start offset makes the rounding visible: x edges land on .5 values while y
  // edges stay whole.
  h.NewProcessor(100.5, 200);
  // The doubling transform is there to be ignored, since region rectangles are already in device
  // units: x = 10 becomes 10 + 100.5 = 110.5 and rounds to 110, not 120.5.
  h.Play({SetWorldTransform({2, 0, 0, 2, 0, 0}), ClipRegion(5, {10, 10, 50, 40}, {{10, 10, 50, 40}}, 1),
          ClipRegion(1, {0, 0, 30, 30}, {{0, 0, 10, 10}, {10, 10, 20, 20}, {20, 20, 30, 30}}, 3),
          ClipRegion(2, {0, 0, 1, 1}, {}, 0), NoRegion()});
  ASSERT_EQ(h.Items().size(), 3u) << "a region without rectangles sets nothing";
  const auto& one = h.Item<TkvClipItem>(0);
  EXPECT_FALSE(one.Restore());
  EXPECT_EQ(one.Mode(), 5u);
  ASSERT_EQ(one.NoRects(), 1);
  EXPECT_EQ(one.FClipRects[0], (TkvIntRect{110, 210, 150, 240})) << "not mapped; 110.5 and 150.5 round to even";
  const auto& three = h.Item<TkvClipItem>(1);
  // Three rectangles plus the bounding one. A region of a single rectangle gets no extra entry,
  // hence the count of 1 above.
  ASSERT_EQ(three.NoRects(), 4);
  EXPECT_EQ(three.Mode(), 1u);
  EXPECT_EQ(three.FClipRects[0], (TkvIntRect{100, 200, 130, 230})) << "the bounding rectangle first";
  EXPECT_EQ(three.FClipRects[3], (TkvIntRect{120, 220, 130, 230}));
  EXPECT_TRUE(h.Item<TkvClipItem>(2).Restore());
  EXPECT_EQ(h.Item<TkvClipItem>(2).NoRects(), 0);
}

TEST(MetafileClipping, OnlyAOneRectangleRegionSetsTheClipFlag) {
  ProcessorHarness many, one;
  // The flag lasts until EOF, so these tests use Feed and read it while it can still be set.
  many.Feed({ClipRegion(1, {0, 0, 30, 30}, {{0, 0, 10, 10}, {10, 10, 20, 20}}, 2)});
  one.Feed({ClipRegion(5, {10, 10, 50, 40}, {{10, 10, 50, 40}}, 1)});
  EXPECT_FALSE(many.Processor().IsClipRect());
  EXPECT_TRUE(one.Processor().IsClipRect());
}

TEST(MetafileClipping, ClipRectangleIsKeptForImagesOnly) {
  ProcessorHarness h;
  h.NewProcessor(100, 100);
  // A window of 2 over a viewport of 1 halves the coordinates: 10, 20, 30, 40 become 5, 10, 15,
  // 20. The start offset of 100 is not added, unlike for clip items.
  h.Play({SetMapMode(8), SetWindowExt(2, 2), SetViewportExt(1, 1), Box(EMR_INTERSECTCLIPRECT, 10, 20, 30, 40)});
  EXPECT_TRUE(h.Items().empty());
  EXPECT_EQ(h.Processor().ClipRect(), (TkvRect{5, 10, 15, 20})) << "mapped, without the start offset";

  ProcessorHarness g;
  // The empty region resets the stored rectangle to its default, yet the flag is still set
  // afterwards.
  g.Feed({Box(EMR_INTERSECTCLIPRECT, 10, 20, 30, 40), NoRegion()});
  EXPECT_EQ(g.Processor().ClipRect(), TkvRect{});
  EXPECT_TRUE(g.Processor().IsClipRect()) << "only EOF ends it";
  ASSERT_EQ(g.AllItems().size(), 1u);
  EXPECT_TRUE(g.Item<TkvClipItem>(0).Restore());
}

TEST(MetafileClipping, RegionDataShorterThanItsHeaderClaims) {
  ProcessorHarness h;
  TEmfRecordBuilder truncatedHeader(EMR_EXTSELECTCLIPRGN);
  // Stops after 8 of the 32 header bytes it announces, so there is no count to read and no item
  // may result.
  truncatedHeader.U32(32).U32(5).U32(32).U32(1);
  // The header claims 1000 rectangles where two are present; the item gets those two and the
  // bounding rectangle, 3 in total.
  h.Play({ClipRegion(5, {0, 0, 9, 9}, {{0, 0, 4, 4}, {4, 4, 9, 9}}, 1000), std::move(truncatedHeader)});
  ASSERT_EQ(h.Items().size(), 1u);
  EXPECT_EQ(h.Item<TkvClipItem>(0).NoRects(), 3) << "only the rectangles present";
}

}  // namespace seitenwerk
