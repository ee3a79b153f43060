// EMF+ clipping and area fills on the page: every combine mode of rectangles, paths and regions
// lets paint through exactly where the combined area lies, the clip saved with a state comes
// back, and region fills, Clear and linear gradients paint their own areas only.

#include <gtest/gtest.h>

#include "tests/metafile/PlusRecords.h"
#include "tests/pdf/graphics_page.h"

namespace seitenwerk {

using graphics_test::GraphicsStateDepth;
using graphics_test::WriteMetafilePage;
using OT = TEmfPlusObjectType;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000;

// Plays the EMF+ records (after a header) on a 100 × 40 page, then fills the page red through
// whatever clip they leave; returns which of the three probe columns x = 20, 50, 90 came out red.
std::string RedColumns(const std::vector<metafile_test::plus::Record>& clip, const char* name,
                       const std::vector<metafile_test::plus::Record>& after = {}) {
  namespace plus = metafile_test::plus;
  testing_support::TempDir dir;
  const std::string path = dir.File(std::string(name) + ".pdf");
  std::vector<plus::Record> records{plus::Header()};
  records.insert(records.end(), clip.begin(), clip.end());
  records.push_back(plus::FillRects(kRed, {{0, 0, 100, 40}}));
  records.insert(records.end(), after.begin(), after.end());
  const std::string content = WriteMetafilePage([&](TEmfWriter& w) { w.Add(plus::Comment(records)); }, path);
  EXPECT_EQ(GraphicsStateDepth(content), 0) << name << ": every clip state is closed\n" << content;
  const auto page = testing_support::RenderWithMutool(path, 1, 96);
  std::string columns;
  for (int x : {20, 50, 90}) columns += page.Pixel(x, 20) == 0xFF0000 ? 'R' : '-';
  return columns;
}

// Left: x 0 to 60; right: x 40 to 100; they overlap at 50.
const TEmfPlusRectF kLeft{0, 0, 60, 40}, kRight{40, 0, 60, 40};

struct ModeCase {
  std::uint8_t mode;
  const char* name;
  const char* columns;  // red at x = 20 (left only), 50 (both), 90 (right only)
};

const ModeCase kModes[] = {{0, "replace", "-RR"}, {1, "intersect", "-R-"}, {2, "union", "RRR"},
                           {3, "xor", "R-R"},     {4, "exclude", "R--"},   {5, "complement", "--R"}};

}  // namespace

TEST(EmfPlusClipPdf, EveryCombineModeOfRectanglesPathsAndRegions) {
  namespace plus = metafile_test::plus;
  const plus::Bytes rightPath = plus::Path({{40, 0}, {100, 0}, {100, 40}, {40, 40}},
                                           {EMFPLUS_PATH_START, EMFPLUS_PATH_LINE, EMFPLUS_PATH_LINE,
                                            EMFPLUS_PATH_LINE | EMFPLUS_PATH_CLOSE});
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RedColumns({plus::SetClipRect(0, kLeft), plus::SetClipRect(c.mode, kRight)}, "rects"), c.columns);
    EXPECT_EQ(RedColumns({plus::SetClipRect(0, kLeft), plus::Object(4, OT::otPath, rightPath),
                          plus::SetClipPath(c.mode, 4)},
                         "path"),
              c.columns);
    // The same combination made inside a region object, set as the clip in one record.
    if (c.mode != 0) {
      const plus::Bytes region =
          plus::Region(plus::RegionCombine(c.mode, plus::RegionRect(kLeft), plus::RegionPath(rightPath)), 2);
      EXPECT_EQ(RedColumns({plus::Object(7, OT::otRegion, region), plus::SetClipRegion(0, 7)}, "region"), c.columns);
    }
  }
}

TEST(EmfPlusClipPdf, ResetOffsetAndRestoredStatesChangeTheClip) {
  namespace plus = metafile_test::plus;
  EXPECT_EQ(RedColumns({plus::SetClipRect(0, kLeft), plus::ResetClip()}, "reset"), "RRR");
  // Shifted by 70 the left rectangle covers x 70 to 130: only the right probe.
  EXPECT_EQ(RedColumns({plus::SetClipRect(0, kLeft), plus::OffsetClip(70, 0)}, "offset"), "--R");
  // The offset is in world units: under a scale of 2 the same shift moves twice as far.
  EXPECT_EQ(RedColumns({plus::ScaleWorldTransform(2, 2), plus::SetClipRect(0, {0, 0, 15, 20}),
                        plus::OffsetClip(20, 0)},
                       "offset-scaled"),
            "-R-");
  EXPECT_EQ(RedColumns({plus::SetClipRect(0, kLeft), plus::Save(1), plus::SetClipRect(1, {0, 0, 10, 40}),
                        plus::Restore(1)},
                       "restored"),
            "RR-");
  // Intersecting areas that do not meet clips everything away.
  EXPECT_EQ(RedColumns({plus::SetClipRect(0, {0, 0, 10, 40}), plus::SetClipRect(1, {80, 0, 10, 40})}, "empty"), "---");
  // An infinite region lets everything through; combined it is "everything" for the mode.
  const plus::Bytes everythingButLeft =
      plus::Region(plus::RegionCombine(4, plus::RegionInfinite(), plus::RegionRect({0, 0, 30, 40})), 2);
  EXPECT_EQ(RedColumns({plus::Object(2, OT::otRegion, everythingButLeft), plus::SetClipRegion(0, 2)}, "infinite"),
            "-RR");
}

TEST(EmfPlusClipPdf, FillRegionAndClearPaintTheirAreas) {
  namespace plus = metafile_test::plus;
  const plus::Bytes xorRegion =
      plus::Region(plus::RegionCombine(3, plus::RegionRect(kLeft), plus::RegionRect(kRight)), 2);
  // Nothing but the region's fill is red: the page fill of RedColumns is clipped away first.
  EXPECT_EQ(RedColumns({plus::SetClipRect(0, {0, 0, 0, 0})}, "region-fill",
                       {plus::ResetClip(), plus::Object(1, OT::otRegion, xorRegion), plus::FillRegion(1, kRed)}),
            "R-R");
  // Clear paints the clip's area only.
  EXPECT_EQ(RedColumns({plus::SetClipRect(0, {0, 0, 0, 0})}, "clear",
                       {plus::SetClipRect(0, kRight), plus::Record{EMFPLUS_CLEAR, 0, std::move(plus::Bytes().U32(kRed))}}),
            "-RR");
}

TEST(EmfPlusClipPdf, LinearGradientsRampAcrossTheFilledAreaOnly) {
  namespace plus = metafile_test::plus;
  struct Case {
    const char* name;
    std::uint32_t wrap;
    plus::Record fill;
  };
  // Red at x 0 to blue at x 50; tiled beyond, or held at blue when clamped.
  const std::vector<Case> cases = {
      {"rectangle, tiled", 0, plus::FillRects(1, {{0, 0, 100, 40}}, true)},
      {"ellipse, clamped", 4, {EMFPLUS_FILLELLIPSE, 0, std::move(plus::Bytes().U32(1).Floats({0, 0, 100, 40}))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const std::string path = dir.File("gradient.pdf");
    const std::vector<plus::Record> records = {
        plus::Header(), plus::Object(1, OT::otBrush, plus::LinearGradientBrush({0, 0, 50, 40}, kRed, 0xFF0000FF, c.wrap)),
        c.fill};
    const std::string content = WriteMetafilePage([&](TEmfWriter& w) { w.Add(plus::Comment(records)); }, path);
    EXPECT_EQ(GraphicsStateDepth(content), 0) << content;
    const auto page = testing_support::RenderWithMutool(path, 1, 96);
    auto red = [&](int x) { return (page.Pixel(x, 20) >> 16) & 0xFF; };
    auto blue = [&](int x) { return page.Pixel(x, 20) & 0xFF; };
    EXPECT_GT(red(2), 230u);
    EXPECT_LT(blue(2), 30u);
    EXPECT_NEAR(double(red(25)), 128, 20);
    EXPECT_NEAR(double(blue(25)), 128, 20);
    if (c.wrap == 0) {
      EXPECT_NEAR(double(red(75)), double(red(25)), 12) << "the ramp starts again";
    } else {
      EXPECT_LT(red(75), 30u) << "held at the end colour";
      // Outside the ellipse, at the page's corner, nothing is painted.
      EXPECT_EQ(page.Pixel(1, 1), 0xFFFFFFu);
    }
  }
}

}  // namespace seitenwerk
