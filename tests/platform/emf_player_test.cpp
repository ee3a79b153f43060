/*
 * Plays small enhanced metafiles made in memory and checks the pixels they leave. Helpers such as
 * Box, Solid and FilledRect build records, Picture puts them between a header and an end record,
 * and Render plays the result onto a white bitmap of 100 x 100, where one MM_TEXT unit is one
 * pixel. CheckProbes runs tables of such cases and compares single pixels. The text tests mostly
 * count dark pixels or compare two renderings, since the exact glyph shapes come from the
 * installed fonts. EMF+ records travel inside a GDI comment and take the same path through Render.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include <cairo.h>

#include "platform/base/Exceptions.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/imaging/JpegImage.h"
#include "platform/imaging/PictureBudget.h"
#include "platform/metafile/EmfRecords.h"
#include "platform/metafile/EmfWriter.h"
#include "platform/pictures/Metafile.h"
#include "platform/raster/EmfPlayer.h"
#include "tests/metafile/PlusRecords.h"
#include "platform/text/FontSystem.h"
#include "platform/text/TextShaping.h"

namespace seitenwerk {

namespace {

using RecordBuilder = TEmfRecordBuilder;
using Records = std::vector<RecordBuilder>;

// A picture of 100 × 100 reference-device pixels at 100 dpi (frame 2540 × 2540 hundredths of a
// millimetre), so that drawn onto 100 × 100 pixels one logical unit of MM_TEXT is one pixel.
TMetafile Picture(Records records, TRect bounds = Rect(0, 0, 99, 99)) {
  RecordBuilder header(EMR_HEADER);
  header.Rect(bounds).Rect(Rect(0, 0, 2540, 2540));
  // The file size, the record count and the handle count after the version stay 0, so these tests
  // depend on a loader that takes a header without them.
  header.U32(ENHMETA_SIGNATURE).U32(0x10000).U32(0).U32(0).U16(0).U16(0);
  header.U32(0).U32(0).U32(0);
  // Device size in pixels and in millimetres: 1000 pixels over 254 mm. The frame of 25.4 mm
  // therefore spans 25.4 * 1000 / 254 = 100 device pixels.
  header.I32(1000).I32(1000).I32(254).I32(254);
  std::vector<std::uint8_t> file = std::move(header).Finish();
  // The end record has no palette entries and repeats its own size as its last field: 8 bytes of
  // type and size plus three fields of 4 make 20.
  records.push_back(std::move(RecordBuilder(EMR_EOF).U32(0).U32(16).U32(20)));
  // Finishing a builder uses it up. The list was taken by value, so a caller that passed a copy
  // can still play its own records again.
  for (RecordBuilder& r : records) {
    const std::vector<std::uint8_t> bytes = std::move(r).Finish();
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  TMetafile metafile;
  metafile.LoadFromEmfData(std::move(file));
  return metafile;
}

// Each call starts from a fresh white bitmap, so cases cannot affect one another. The playback
// report is copied out when the caller asks for it; the tests that pass nothing look at the pixels
// alone.
TBitmap Render(Records records, TEmfPlayback* playback = nullptr) {
  TBitmap target(100, 100);
  target.Fill(clWhite);
  const TEmfPlayback result = PlayEnhancedMetafile(Picture(std::move(records)).EmfData(), target, Rect(0, 0, 100, 100));
  if (playback) *playback = result;
  return target;
}

// For records that consist of 32-bit fields alone. The signed twin below exists because a braced
// list does not accept negative constants as unsigned values.
RecordBuilder U32Record(std::uint32_t type, std::initializer_list<std::uint32_t> values) {
  RecordBuilder r(type);
  for (std::uint32_t v : values) r.U32(v);
  return r;
}
RecordBuilder I32Record(std::uint32_t type, std::initializer_list<std::int32_t> values) {
  RecordBuilder r(type);
  for (std::int32_t v : values) r.I32(v);
  return r;
}
// The fields are the table slot, style 0 for a solid brush, the colour, and a hatch that a solid
// brush does not use.
RecordBuilder Solid(std::uint32_t ih, TColor color) { return U32Record(EMR_CREATEBRUSHINDIRECT, {ih, 0, std::uint32_t(color), 0}); }
RecordBuilder Pen(std::uint32_t ih, std::uint32_t style, std::int32_t width, TColor color) {
  // The width is stored as a point, of which x counts; the 0 after it is the unused y.
  return std::move(RecordBuilder(EMR_CREATEPEN).U32(ih).U32(style).I32(width).I32(0).U32(std::uint32_t(color)));
}
RecordBuilder Select(std::uint32_t ih) { return U32Record(EMR_SELECTOBJECT, {ih}); }
// Stock objects have the top bit of the handle set, so they need no creating record and cannot
// collide with the small slot numbers used in these tests.
constexpr std::uint32_t NullPen = 0x80000008, NullBrush = 0x80000005, BlackBrush = 0x80000004;
// Serves every record that is just four edges: rectangles, ellipses and the clip rectangles.
RecordBuilder Box(std::uint32_t type, int l, int t, int r, int b) { return I32Record(type, {l, t, r, b}); }
RecordBuilder Points(std::uint32_t type, std::initializer_list<std::pair<int, int>> points) {
  RecordBuilder r(type);
  // The bounds come first in these records and are left empty; the tests expect the drawing to
  // follow from the points. The count is taken from the list, so it is true here, unlike in the
  // faulty polyline further down.
  r.Rect(Rect(0, 0, 0, 0)).U32(static_cast<std::uint32_t>(points.size()));
  for (auto [x, y] : points) r.I32(x).I32(y);
  return r;
}
// The six numbers are the matrix m11, m12, m21, m22 followed by the offsets dx and dy. The modify
// record has one more field, the mode: 1 resets to identity, 2 multiplies from the left, 3 from
// the right. The set record must not carry it.
RecordBuilder XForm(std::uint32_t type, std::initializer_list<float> m, std::uint32_t mode = 0) {
  RecordBuilder r(type);
  for (float f : m) r.F32(f);
  if (type == EMR_MODIFYWORLDTRANSFORM) r.U32(mode);
  return r;
}
// A region of rectangles (RGNDATA) for EXTSELECTCLIPRGN.
RecordBuilder ClipRegion(std::uint32_t mode, std::initializer_list<TRect> rects) {
  RecordBuilder r(EMR_EXTSELECTCLIPRGN);
  const auto count = static_cast<std::uint32_t>(rects.size());
  // Size of the region data: a header of 32 bytes plus 16 for each rectangle, so two rectangles
  // give 64. The mode after it says how the region joins the clip: 1 and, 2 or, 3 xor, 4
  // difference, 5 copy.
  r.U32(32 + 16 * count).U32(mode);
  r.U32(32).U32(3).U32(count).U32(16 * count).Rect(Rect(0, 0, 0, 0));
  for (const TRect& rc : rects) r.Rect(rc);
  return r;
}
// A whole red rectangle over the picture, with no outline: shows where drawing is allowed.
Records FillEverything(TColor color = clRed) {
  Records r;
  r.push_back(Solid(1, color));
  r.push_back(Select(1));
  r.push_back(Select(NullPen));
  // Ten units beyond the picture on each side, so that neither an edge nor the right and bottom
  // pixels missing without a pen can show inside.
  r.push_back(Box(EMR_RECTANGLE, -10, -10, 110, 110));
  return r;
}
// Keeps the order of the parts, which is the order in which the records are played: a state change
// has to come in a part before the drawing it should affect. The builders are copied, as the
// elements of an initializer list are const.
Records Join(std::initializer_list<Records> parts) {
  Records all;
  for (const Records& p : parts)
    for (const RecordBuilder& r : p) all.push_back(r);
  return all;
}
// Wraps a single record so that it can stand beside longer lists in Join.
Records One(RecordBuilder r) {
  Records v;
  v.push_back(std::move(r));
  return v;
}

// A point of the target and the exact colour expected there. Nothing is tolerated, so a probe has
// to keep clear of edges that antialiasing may blend.
struct Probe {
  int x, y;
  TColor color;
};

// The records come from a function, so they are built when the case runs, inside its trace.
struct ProbeCase {
  const char* name;
  std::function<Records()> records;
  std::vector<Probe> probes;
};

// Each case must also play without a fault. A failed check does not stop the others, so one run
// shows every wrong pixel of a case, named by the trace.
void CheckProbes(const std::vector<ProbeCase>& cases) {
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEmfPlayback playback;
    const TBitmap picture = Render(c.records(), &playback);
    EXPECT_TRUE(playback.Sound()) << playback.Error;
    for (const Probe& p : c.probes)
      EXPECT_EQ(picture.Pixel(p.x, p.y), p.color) << "at " << p.x << ", " << p.y;
  }
}

// Uses table slot 1 and leaves its brush and the null pen selected. Many tests call it with an
// empty rectangle for just that effect: nothing is drawn, and the shape that follows is filled in
// the colour without an outline. A second call puts its new brush in the same slot.
Records FilledRect(int l, int t, int r, int b, TColor color = clBlue) {
  Records v;
  v.push_back(Solid(1, color));
  v.push_back(Select(1));
  v.push_back(Select(NullPen));
  v.push_back(Box(EMR_RECTANGLE, l, t, r, b));
  return v;
}

TEST(EmfPlayerTest, MapsLogicalUnitsThroughModesExtentsOriginsAndWorldTransform) {
  CheckProbes({
      // Without a pen a rectangle leaves out its right and bottom pixel as well as the edges.
      {"MM_TEXT", [] { return FilledRect(10, 20, 30, 40); },
       {{10, 20, clBlue}, {28, 38, clBlue}, {29, 30, clWhite}, {20, 39, clWhite}, {9, 25, clWhite}}},
      {"anisotropic extents scale each axis",
       [] {
         // Mode 8 is anisotropic. 1000 window units become 100 pixels across and 500 become 100
         // down, so x is divided by 10 and y by 5: the box covers 10 to 50 by 20 to 50.
         return Join({One(U32Record(EMR_SETMAPMODE, {8})), One(I32Record(EMR_SETWINDOWEXTEX, {1000, 500})),
                      One(I32Record(EMR_SETVIEWPORTEXTEX, {100, 100})), FilledRect(100, 100, 500, 250)});
       },
       {{11, 21, clBlue}, {48, 48, clBlue}, {50, 30, clWhite}, {30, 50, clWhite}}},
      {"window and viewport origins",
       [] {
         // The window origin is subtracted and the viewport origin added: 100 - 100 + 50 = 50
         // across and 100 - 100 + 0 = 0 down. The origins count in MM_TEXT too, where the extents
         // do not.
         return Join({One(I32Record(EMR_SETWINDOWORGEX, {100, 100})), One(I32Record(EMR_SETVIEWPORTORGEX, {50, 0})),
                      FilledRect(100, 100, 110, 110)});
       },
       {{55, 5, clBlue}, {45, 5, clWhite}, {55, 15, clWhite}}},
      {"a negative viewport extent mirrors",
       [] {
         // y becomes 100 - y, so a box from 0 to 20 stands on the bottom edge, from 100 up to 80.
         return Join({One(U32Record(EMR_SETMAPMODE, {8})), One(I32Record(EMR_SETWINDOWEXTEX, {100, 100})),
                      One(I32Record(EMR_SETVIEWPORTEXTEX, {100, -100})), One(I32Record(EMR_SETVIEWPORTORGEX, {0, 100})),
                      FilledRect(0, 0, 20, 20)});
       },
       {{10, 90, clBlue}, {10, 10, clWhite}}},
      {"isotropic keeps units square",
       [] {
         // Mode 7 is isotropic. The viewport of 100 x 50 would squeeze y, so the larger scale is
         // reduced to the smaller one, and 100 units are 50 pixels in both directions.
         return Join({One(U32Record(EMR_SETMAPMODE, {7})), One(I32Record(EMR_SETWINDOWEXTEX, {100, 100})),
                      One(I32Record(EMR_SETVIEWPORTEXTEX, {100, 50})), FilledRect(0, 0, 100, 100)});
       },
       {{25, 25, clBlue}, {75, 25, clWhite}, {25, 75, clWhite}}},
      {"MM_LOMETRIC: tenths of a millimetre, y upwards",
       // 10 mm at 1000 device pixels per 254 mm are 39.4 pixels.
       [] { return Join({One(U32Record(EMR_SETMAPMODE, {2})), FilledRect(0, 0, 100, -100)}); },
       {{2, 2, clBlue}, {37, 37, clBlue}, {40, 20, clWhite}, {20, 40, clWhite}}},
      {"extents are ignored in MM_TEXT",
       [] { return Join({One(I32Record(EMR_SETWINDOWEXTEX, {1000, 1000})), FilledRect(10, 10, 20, 20)}); },
       {{15, 15, clBlue}, {5, 5, clWhite}}},
      {"world transform: scale then offset",
       [] { return Join({One(XForm(EMR_SETWORLDTRANSFORM, {2, 0, 0, 2, 10, 0})), FilledRect(0, 0, 20, 20)}); },
       {{12, 2, clBlue}, {48, 38, clBlue}, {8, 5, clWhite}, {52, 5, clWhite}}},
      {"left multiply applies the new transform first",
       [] {
         // Mode 2 moves by 10 first and doubles after: (0 + 10) * 2 = 20 to (10 + 10) * 2 = 40.
         // The probe at 15 would be blue if the order were reversed.
         return Join({One(XForm(EMR_SETWORLDTRANSFORM, {2, 0, 0, 2, 0, 0})),
                      One(XForm(EMR_MODIFYWORLDTRANSFORM, {1, 0, 0, 1, 10, 0}, 2)), FilledRect(0, 0, 10, 10)});
       },
       {{25, 5, clBlue}, {15, 5, clWhite}}},
      {"right multiply applies it last",
       [] {
         // Mode 3 doubles first and moves after: 0 * 2 + 10 = 10 to 10 * 2 + 10 = 30. Together
         // with the case above this pins down both orders.
         return Join({One(XForm(EMR_SETWORLDTRANSFORM, {2, 0, 0, 2, 0, 0})),
                      One(XForm(EMR_MODIFYWORLDTRANSFORM, {1, 0, 0, 1, 10, 0}, 3)), FilledRect(0, 0, 10, 10)});
       },
       {{15, 5, clBlue}, {5, 5, clWhite}, {32, 5, clWhite}}},
      {"a singular world transform draws nothing but does not stop the picture",
       [] {
         // Mode 1 sets the identity whatever the matrix in the record says. The red box after it
         // shows that the player recovers from a matrix that has no inverse, and CheckProbes that
         // it does not report it as a fault.
         return Join({One(XForm(EMR_SETWORLDTRANSFORM, {0, 0, 0, 0, 0, 0})), FilledRect(0, 0, 50, 50),
                      One(XForm(EMR_MODIFYWORLDTRANSFORM, {1, 0, 0, 1, 0, 0}, 1)), FilledRect(60, 60, 70, 70, clRed)});
       },
       {{25, 25, clWhite}, {65, 65, clRed}}},
  });
}

TEST(EmfPlayerTest, DrawsThePictureScaledIntoTheDestination) {
  TBitmap target(200, 100);
  target.Fill(clWhite);
  // The 100 units of the frame fill the right half of the target, so the box from 0 to 50 lands on
  // 100 to 150 across and 0 to 50 down.
  PlayEnhancedMetafile(Picture(FilledRect(0, 0, 50, 50)).EmfData(), target, Rect(100, 0, 200, 100));
  EXPECT_EQ(target.Pixel(110, 10), clBlue);
  EXPECT_EQ(target.Pixel(145, 45), clBlue);
  EXPECT_EQ(target.Pixel(155, 55), clWhite);
  // Nothing lands outside the destination, even where the drawing reaches beyond its frame.
  TBitmap target2(200, 100);
  target2.Fill(clWhite);
  // The fill runs from -10 to 110 and would reach pixels 40 to 160. The probes stand directly on
  // both sides of each vertical edge of the destination, so a clip that is off by one pixel fails.
  PlayEnhancedMetafile(Picture(FillEverything()).EmfData(), target2, Rect(50, 0, 150, 100));
  EXPECT_EQ(target2.Pixel(49, 50), clWhite);
  EXPECT_EQ(target2.Pixel(50, 50), clRed);
  EXPECT_EQ(target2.Pixel(149, 50), clRed);
  EXPECT_EQ(target2.Pixel(150, 50), clWhite);

  // A drawing of the frame's size that its writer put above the frame is what the picture shows.
  TBitmap beside(100, 100);
  beside.Fill(clWhite);
  // Bounds from -100 to -1 have the size of the frame but lie above it. The player has to move the
  // drawing down by 100, which brings the box to the top left quarter.
  PlayEnhancedMetafile(Picture(FilledRect(0, -100, 50, -50), Rect(0, -100, 99, -1)).EmfData(), beside,
                       Rect(0, 0, 100, 100));
  EXPECT_EQ(beside.Pixel(10, 10), clBlue);
  EXPECT_EQ(beside.Pixel(60, 60), clWhite);

  // At half the size, the box of 50 units ends at pixel 25, between the two probes.
  const auto rendered = RenderMetafileToBitmap(Picture(FilledRect(0, 0, 50, 50)).EmfData(), 50, 50);
  EXPECT_EQ(rendered->PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(rendered->Pixel(20, 20), clBlue);
  EXPECT_EQ(rendered->Pixel(30, 30), clWhite);
}

TEST(EmfPlayerTest, FillsByPolygonFillModeAndBrushKind) {
  // Two nested squares in one polygon with the same orientation: alternate leaves the middle open.
  auto nested = [](std::uint32_t mode) {
    RecordBuilder polys(EMR_POLYPOLYGON);
    // Two polygons with eight points in total, then the number of points in each.
    polys.Rect(Rect(0, 0, 0, 0)).U32(2).U32(8).U32(4).U32(4);
    for (auto [x, y] : {std::pair{10, 10}, {90, 10}, {90, 90}, {10, 90}, {30, 30}, {70, 30}, {70, 70}, {30, 70}})
      polys.I32(x).I32(y);
    // The middle is enclosed twice in the same direction. Mode 1 counts crossings, and 2 is even,
    // so it stays open; mode 2 asks whether the winding number is nonzero, so it is filled.
    return Join({One(U32Record(EMR_SETPOLYFILLMODE, {mode})), FilledRect(0, 0, 0, 0), One(std::move(polys))});
  };
  const TColor green = RGB(0, 128, 0);
  CheckProbes({
      {"alternate", [&] { return nested(1); }, {{20, 20, clBlue}, {50, 50, clWhite}}},
      {"winding", [&] { return nested(2); }, {{20, 20, clBlue}, {50, 50, clBlue}}},
      {"null brush", [] { return Join({One(Select(NullBrush)), One(Box(EMR_RECTANGLE, 10, 10, 90, 90))}); },
       {{50, 50, clWhite}, {10, 50, clBlack}}},
      {"stock black brush", [] { return Join({One(Select(BlackBrush)), One(Select(NullPen)), One(Box(EMR_RECTANGLE, 10, 10, 90, 90))}); },
       {{50, 50, clBlack}}},
      {"horizontal hatch on an opaque background",
       [&] {
         // Style 2 is a hatched brush and hatch 0 has horizontal lines. The probes put one line on
         // the last row of each cell of 8 pixels, rows 7 and 15. No background mode is set, so the
         // default, opaque, fills the gaps with the background colour.
         return Join({One(U32Record(EMR_CREATEBRUSHINDIRECT, {1, 2, std::uint32_t(clRed), 0})), One(Select(1)),
                      One(Select(NullPen)), One(U32Record(EMR_SETBKCOLOR, {std::uint32_t(green)})),
                      One(Box(EMR_RECTANGLE, 0, 0, 100, 100))});
       },
       {{3, 7, clRed}, {3, 15, clRed}, {3, 3, green}}},
      {"hatch on a transparent background",
       [] {
         // Hatch 1 has vertical lines, hence the swapped probe at column 7. Background mode 1 is
         // transparent and leaves the white target between the lines.
         return Join({One(U32Record(EMR_CREATEBRUSHINDIRECT, {1, 2, std::uint32_t(clRed), 1})), One(Select(1)),
                      One(Select(NullPen)), One(U32Record(EMR_SETBKMODE, {1})), One(Box(EMR_RECTANGLE, 0, 0, 100, 100))});
       },
       {{7, 3, clRed}, {3, 3, clWhite}}},
      {"a deleted selected brush keeps painting",
       [] { return Join({FilledRect(0, 0, 0, 0, clRed), One(U32Record(EMR_DELETEOBJECT, {1})), One(Box(EMR_RECTANGLE, 10, 10, 50, 50))}); },
       {{30, 30, clRed}}},
      {"a region filled with its own brush leaves the selected one",
       [] {
         RecordBuilder fill(EMR_FILLRGN);
         // 48 is the size of the region data, a header of 32 bytes and one rectangle of 16. The
         // brush handle in the record applies to this fill alone, so the rectangle drawn
         // afterwards is still red.
         fill.Rect(Rect(0, 0, 0, 0)).U32(48).U32(BlackBrush);
         fill.U32(32).U32(1).U32(1).U32(16).Rect(Rect(10, 10, 50, 50)).Rect(Rect(10, 10, 50, 50));
         return Join({FilledRect(0, 0, 0, 0, clRed), One(std::move(fill)), One(Box(EMR_RECTANGLE, 60, 60, 90, 90))});
       },
       {{30, 30, clBlack}, {5, 30, clWhite}, {75, 75, clRed}}},
      {"selecting an unknown handle changes nothing",
       [] { return Join({FilledRect(0, 0, 0, 0, clRed), One(Select(77)), One(Box(EMR_RECTANGLE, 10, 10, 50, 50))}); },
       {{30, 30, clRed}}},
  });
}

TEST(EmfPlayerTest, ShapesCoverTheirGeometry) {
  // The empty rectangle selects the blue brush and the null pen, so the probes see the fill of the
  // shape and no outline.
  auto shape = [](RecordBuilder r) { return Join({FilledRect(0, 0, 0, 0), One(std::move(r))}); };
  auto pie = [](bool clockwise) {
    RecordBuilder r(EMR_PIE);
    // The two points after the box give the directions of the cut: (100, 50) lies at 0 degrees and
    // (50, 0) at 90, as y grows downwards. Counter-clockwise, the default, this is the top right
    // quarter; clockwise it is the other three.
    r.Rect(Rect(0, 0, 100, 100)).I32(100).I32(50).I32(50).I32(0);
    Records v = Join({FilledRect(0, 0, 0, 0)});
    // The direction is part of the drawing state, so it must be set before the pie is played.
    if (clockwise) v.push_back(U32Record(EMR_SETARCDIRECTION, {2}));
    v.push_back(std::move(r));
    return v;
  };
  CheckProbes({
      {"ellipse", [&] { return shape(Box(EMR_ELLIPSE, 0, 0, 100, 60)); }, {{50, 30, clBlue}, {3, 3, clWhite}, {50, 65, clWhite}}},
      {"round rectangle", [&] { return shape(I32Record(EMR_ROUNDRECT, {0, 0, 100, 100, 40, 40})); },
       {{50, 50, clBlue}, {50, 2, clBlue}, {2, 2, clWhite}}},
      {"pie, counter-clockwise from 0 to 90 degrees", [&] { return pie(false); }, {{70, 30, clBlue}, {30, 70, clWhite}, {30, 30, clWhite}}},
      {"pie, clockwise", [&] { return pie(true); }, {{70, 30, clWhite}, {30, 70, clBlue}, {30, 30, clBlue}}},
      {"chord", [&] {
         RecordBuilder r(EMR_CHORD);
         // From the right end counter-clockwise to the left end is the upper half, closed by the
         // straight line between the two points.
         r.Rect(Rect(0, 0, 100, 100)).I32(100).I32(50).I32(0).I32(50);
         return shape(std::move(r));
       },
       {{50, 20, clBlue}, {50, 80, clWhite}}},
      {"polygon", [&] { return shape(Points(EMR_POLYGON, {{0, 0}, {100, 0}, {0, 100}})); }, {{20, 20, clBlue}, {80, 80, clWhite}}},
      {"16-bit polygon", [&] {
         RecordBuilder r(EMR_POLYGON16);
         // Here a coordinate takes two bytes, so the three points fill 12 bytes. The triangle is
         // that of the case before, and the probes are the same.
         r.Rect(Rect(0, 0, 0, 0)).U32(3).I16(0).I16(0).I16(100).I16(0).I16(0).I16(100);
         return shape(std::move(r));
       },
       {{20, 20, clBlue}, {80, 80, clWhite}}},
  });
}

TEST(EmfPlayerTest, StrokesFollowThePen) {
  auto line = [](RecordBuilder pen) {
    // The line begins at x = 10. A dash of 18 on and 6 off therefore paints 10 to 27, leaves 28 to
    // 33 open and resumes at 34, which puts the probe at 31 in the first gap. A pen 10 wide covers
    // y from 45 to 55.
    return Join({One(std::move(pen)), One(Select(1)), One(I32Record(EMR_MOVETOEX, {10, 50})), One(I32Record(EMR_LINETO, {90, 50}))});
  };
  CheckProbes({
      {"cosmetic pen: one pixel row", [&] { return line(Pen(1, 0, 0, clBlack)); }, {{50, 50, clBlack}, {50, 49, clWhite}, {50, 51, clWhite}}},
      {"wide pen", [&] { return line(Pen(1, 0, 10, clRed)); }, {{50, 46, clRed}, {50, 54, clRed}, {50, 40, clWhite}}},
      {"null pen", [&] { return line(Pen(1, 5, 1, clBlack)); }, {{50, 50, clWhite}}},
      {"cosmetic dash: 18 on, 6 off", [&] { return Join({One(U32Record(EMR_SETBKMODE, {1})), line(Pen(1, 1, 0, clBlack))}); },
       {{20, 50, clBlack}, {31, 50, clWhite}, {40, 50, clBlack}}},
      {"dash gaps take the background colour when it is opaque",
       [&] { return Join({One(U32Record(EMR_SETBKCOLOR, {std::uint32_t(clLime)})), line(Pen(1, 1, 0, clBlack))}); },
       {{20, 50, clBlack}, {31, 50, clLime}}},
      {"polyline to continues from the current position",
       [] {
         // The last line starts wherever the polyline left the current position. The probe on the
         // bottom side is black only if that is the polyline's last point, (90, 90). The white
         // centre shows that an open line is not filled.
         return Join({One(Pen(1, 0, 0, clBlack)), One(Select(1)), One(I32Record(EMR_MOVETOEX, {10, 10})),
                      One(Points(EMR_POLYLINETO, {{90, 10}, {90, 90}})), One(I32Record(EMR_LINETO, {10, 90}))});
       },
       {{50, 10, clBlack}, {90, 50, clBlack}, {50, 90, clBlack}, {50, 50, clWhite}}},
      {"outline of a rectangle", [] { return Join({One(Pen(1, 0, 0, clRed)), One(Select(1)), One(Select(NullBrush)), One(Box(EMR_RECTANGLE, 10, 10, 90, 90))}); },
       {{10, 50, clRed}, {50, 10, clRed}, {50, 50, clWhite}}},
  });
}

TEST(EmfPlayerTest, SavedStatesComeBack) {
  CheckProbes({
      {"brush and mapping restored",
       [] {
         // Without the restore the box would be blue and moved 50 to the right. The probe at 60
         // checks the transform, the one at 10 both the transform and the brush.
         return Join({FilledRect(0, 0, 0, 0, clRed), One(RecordBuilder(EMR_SAVEDC)), One(Solid(2, clBlue)), One(Select(2)),
                      One(XForm(EMR_SETWORLDTRANSFORM, {1, 0, 0, 1, 50, 0})), One(I32Record(EMR_RESTOREDC, {-1})),
                      One(Box(EMR_RECTANGLE, 0, 0, 20, 20))});
       },
       {{10, 10, clRed}, {60, 10, clWhite}}},
      {"restoring two levels back skips the newer state",
       [] {
         // A negative number counts back from the newest saved state. With two states saved, -2
         // reaches the first, saved while red was selected, and passes over the one with blue.
         return Join({FilledRect(0, 0, 0, 0, clRed), One(RecordBuilder(EMR_SAVEDC)), One(Solid(2, clBlue)), One(Select(2)),
                      One(RecordBuilder(EMR_SAVEDC)), One(Solid(3, clLime)), One(Select(3)), One(I32Record(EMR_RESTOREDC, {-2})),
                      One(Box(EMR_RECTANGLE, 0, 0, 20, 20))});
       },
       {{10, 10, clRed}}},
      {"a restore without saved state changes nothing",
       [] { return Join({FilledRect(0, 0, 0, 0, clRed), One(I32Record(EMR_RESTOREDC, {-1})), One(Box(EMR_RECTANGLE, 0, 0, 20, 20))}); },
       {{10, 10, clRed}}},
      {"the clip region is part of the state",
       [] {
         // If the clip survived the restore, the fill would stop at 10 pixels and the probe in the
         // middle would stay white.
         return Join({One(RecordBuilder(EMR_SAVEDC)), One(Box(EMR_INTERSECTCLIPRECT, 0, 0, 10, 10)),
                      One(I32Record(EMR_RESTOREDC, {-1})), FillEverything()});
       },
       {{50, 50, clRed}}},
  });
}

TEST(EmfPlayerTest, ClipsToRectanglesRegionsAndPaths) {
  // The clip records come first and then a fill over the whole picture, so the red area is exactly
  // the clip that the player holds.
  auto clipped = [](Records clip) { return Join({clip, FillEverything()}); };
  auto path = [] {
    // Between the begin and end records the polygon is collected and not painted. The bracket has
    // to be closed before the path can be selected as a clip. Its inside is where x + y is below
    // 100.
    return Join({One(RecordBuilder(EMR_BEGINPATH)), One(Points(EMR_POLYGON, {{0, 0}, {100, 0}, {0, 100}})),
                 One(RecordBuilder(EMR_ENDPATH))});
  };
  CheckProbes({
      {"intersect", [&] { return clipped(One(Box(EMR_INTERSECTCLIPRECT, 20, 20, 60, 60))); },
       {{40, 40, clRed}, {10, 40, clWhite}, {70, 70, clWhite}}},
      {"two intersections", [&] { return clipped(Join({One(Box(EMR_INTERSECTCLIPRECT, 20, 20, 60, 60)), One(Box(EMR_INTERSECTCLIPRECT, 40, 40, 80, 80))})); },
       {{50, 50, clRed}, {30, 30, clWhite}, {70, 70, clWhite}}},
      {"exclude", [&] { return clipped(One(Box(EMR_EXCLUDECLIPRECT, 20, 20, 60, 60))); }, {{40, 40, clWhite}, {10, 40, clRed}, {70, 70, clRed}}},
      {"region in device units", [&] { return clipped(One(ClipRegion(5, {Rect(0, 0, 10, 10), Rect(50, 50, 60, 60)}))); },
       {{5, 5, clRed}, {55, 55, clRed}, {30, 30, clWhite}}},
      {"an empty copy resets the clip", [&] { return clipped(Join({One(Box(EMR_INTERSECTCLIPRECT, 0, 0, 10, 10)), One(U32Record(EMR_EXTSELECTCLIPRGN, {0, 5}))})); },
       {{50, 50, clRed}}},
      {"offset moves the clip", [&] { return clipped(Join({One(Box(EMR_INTERSECTCLIPRECT, 0, 0, 10, 10)), One(I32Record(EMR_OFFSETCLIPRGN, {50, 0}))})); },
       {{55, 5, clRed}, {5, 5, clWhite}}},
      {"the clip rectangle is fixed where the transform put it when it was set",
       [&] {
         // The offset of 50 is in force while the clip is set, which puts it at device pixels 50
         // to 60. Going back to the identity before the fill must not move it.
         return clipped(Join({One(XForm(EMR_SETWORLDTRANSFORM, {1, 0, 0, 1, 50, 50})), One(Box(EMR_INTERSECTCLIPRECT, 0, 0, 10, 10)),
                              One(XForm(EMR_MODIFYWORLDTRANSFORM, {1, 0, 0, 1, 0, 0}, 1))}));
       },
       {{55, 55, clRed}, {5, 5, clWhite}}},
      {"clip path", [&] { return clipped(Join({path(), One(U32Record(EMR_SELECTCLIPPATH, {5}))})); }, {{20, 20, clRed}, {80, 80, clWhite}}},
      {"clip path subtracted", [&] { return clipped(Join({path(), One(U32Record(EMR_SELECTCLIPPATH, {4}))})); }, {{20, 20, clWhite}, {80, 80, clRed}}},
      {"xor of two rectangles leaves their overlap unpainted",
       [&] { return clipped(Join({One(ClipRegion(5, {Rect(10, 10, 60, 60)})), One(ClipRegion(3, {Rect(40, 40, 90, 90)}))})); },
       {{20, 20, clRed}, {80, 80, clRed}, {50, 50, clWhite}, {5, 5, clWhite}, {80, 20, clWhite}}},
      {"a union with a clip of two parts keeps both parts",
       [&] {
         // The triangle cut at x = 50, united with a separate square. The probe (60, 10) lies in
         // the triangle but right of the cut, and (40, 80) in neither part, so replacing the clip
         // by its bounding box would be noticed.
         return clipped(Join({path(), One(U32Record(EMR_SELECTCLIPPATH, {5})), One(Box(EMR_INTERSECTCLIPRECT, 0, 0, 50, 100)),
                              One(ClipRegion(2, {Rect(70, 70, 90, 90)}))}));
       },
       {{10, 10, clRed}, {80, 80, clRed}, {40, 80, clWhite}, {60, 10, clWhite}}},
      {"a difference by a region of two rectangles",
       [&] { return clipped(One(ClipRegion(4, {Rect(0, 0, 50, 50), Rect(50, 50, 100, 100)}))); },
       {{25, 25, clWhite}, {75, 75, clWhite}, {75, 25, clRed}, {25, 75, clRed}}},
      {"a dozen exclusions",
       [&] {
         Records holes;
         // Holes of 4 x 4 pixels along the diagonal, 8 apart: 0 to 4, 8 to 12, and so on up to 88
         // to 92. The probe (6, 6) lies between the first two, and (97, 97) beyond the last.
         for (int i = 0; i < 12; ++i) holes.push_back(Box(EMR_EXCLUDECLIPRECT, 8 * i, 8 * i, 8 * i + 4, 8 * i + 4));
         return clipped(holes);
       },
       {{1, 1, clWhite}, {89, 89, clWhite}, {6, 6, clRed}, {50, 10, clRed}, {97, 97, clRed}}},
  });
}

// A self-intersecting star of many points as an even-odd clip path: cairo cannot take such a
// clip, so the player must not hand it over, and still clips to it.
TEST(EmfPlayerTest, ComplexSelfIntersectingClipPathsClipWithoutCrashing) {
  // 1601 is 2 * 800 + 1 and shares no factor with 800, so steps of 800 visit every vertex once
  // before the star closes. Each step turns by almost 180 degrees, which sends every edge close to
  // the centre.
  constexpr int n = 1601;
  RecordBuilder star(EMR_POLYGON);
  star.Rect(Rect(0, 0, 0, 0)).U32(n);
  for (int i = 0; i < n; ++i) {
    // Every vertex jumps 800 steps round the circle: each edge crosses hundreds of others.
    const double a = 2 * 3.14159265358979 * ((i * 800) % n) / n;
    // Vertices on a circle of radius 45 about (50, 50), rounded to whole units.
    star.I32(static_cast<int>(std::lround(50 + 45 * std::cos(a)))).I32(static_cast<int>(std::lround(50 + 45 * std::sin(a))));
  }
  // Copy replaces the clip, and combines it with the existing one. No clip is set before, so both
  // have to show the star; they are tried because they are different ways of combining.
  for (std::uint32_t mode : {RGN_COPY, RGN_AND}) {
    SCOPED_TRACE(mode);
    TEmfPlayback playback;
    // After the fill, a pen 3 wide draws a line across the full width. It must end at the star as
    // well, so strokes are tested against the clip along with fills.
    const TBitmap picture =
        Render(Join({One(U32Record(EMR_SETPOLYFILLMODE, {ALTERNATE})), One(RecordBuilder(EMR_BEGINPATH)), One(star),
                     One(RecordBuilder(EMR_ENDPATH)), One(U32Record(EMR_SELECTCLIPPATH, {mode})), FillEverything(),
                     One(Pen(2, 0, 3, clBlack)), One(Select(2)), One(Points(EMR_POLYLINE, {{0, 50}, {100, 50}}))}),
               &playback);
    EXPECT_TRUE(playback.Sound()) << playback.Error;
    // Outside the star's circle nothing is drawn; inside, the parts an odd number of edges
    // enclose are.
    int red = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const TColor c = picture.Pixel(x, y);
        // Accepts impure reds, since many of the star's areas are narrower than a pixel and may be
        // covered in part.
        const bool reddish = (c & 0xFF) > 128 && ((c >> 8) & 0xFF) < 128;
        red += reddish;
        // Measured from the middle of the pixel. The limit of 47 leaves two pixels beyond the
        // star's radius of 45 for rounding and for soft edges.
        if (std::hypot(x + 0.5 - 50, y + 0.5 - 50) > 47) outside += c != clWhite;
      }
    // Guards against a clip that lets nothing through, with which the check of the outside would
    // pass as well.
    EXPECT_GT(red, 500);
    EXPECT_EQ(outside, 0);
  }
}

TEST(EmfPlayerTest, PathBracketsCollectGeometryUntilItIsFilledOrStroked) {
  auto bracket = [](Records inside, std::uint32_t use) {
    // The brush in slot 1 stays blue, and the red pen in slot 2 takes the place of the null pen,
    // so a fill and a stroke can be told apart by colour.
    Records v = Join({FilledRect(0, 0, 0, 0), One(Pen(2, 0, 0, clRed)), One(Select(2)), One(RecordBuilder(EMR_BEGINPATH)), inside,
                      One(RecordBuilder(EMR_ENDPATH))});
    // With 0 no record is added, and the closed path is left unused.
    if (use) v.push_back(RecordBuilder(use));
    return v;
  };
  auto triangle = [] {
    // The control points lie on the line x = 90, so the curve is a straight side. Closing the
    // figure adds the slanted edge from (90, 90) back to (10, 10). The three records have to join
    // into one figure, or the fill would have another shape.
    return Join({One(I32Record(EMR_MOVETOEX, {10, 10})), One(I32Record(EMR_LINETO, {90, 10})), One(Points(EMR_POLYBEZIERTO, {{90, 50}, {90, 50}, {90, 90}})),
                 One(RecordBuilder(EMR_CLOSEFIGURE))});
  };
  CheckProbes({
      {"fill", [&] { return bracket(triangle(), EMR_FILLPATH); }, {{80, 30, clBlue}, {30, 15, clBlue}, {20, 80, clWhite}}},
      {"stroke", [&] { return bracket(triangle(), EMR_STROKEPATH); }, {{50, 10, clRed}, {90, 50, clRed}, {80, 30, clWhite}}},
      {"stroke and fill", [&] { return bracket(triangle(), EMR_STROKEANDFILLPATH); }, {{50, 10, clRed}, {80, 30, clBlue}}},
      {"a bracket that is never used draws nothing", [&] { return bracket(Join({triangle(), One(Box(EMR_RECTANGLE, 0, 0, 50, 50))}), 0); },
       {{80, 30, clWhite}, {25, 25, clWhite}, {50, 10, clWhite}}},
      {"an aborted path is gone", [&] { return Join({bracket(triangle(), EMR_ABORTPATH), One(RecordBuilder(EMR_FILLPATH))}); }, {{80, 30, clWhite}}},
  });
}

TEST(EmfPlayerTest, BitmapRecordsCombineWithTheTarget) {
  // A 2 × 2 DIB: red, green on top; blue, white below.
  TBitmap cells(2, 2);
  cells.SetPixel(0, 0, clRed);
  cells.SetPixel(1, 0, clLime);
  cells.SetPixel(0, 1, clBlue);
  cells.SetPixel(1, 1, clWhite);
  const TDIBParts dib = EncodeDIB(cells);
  // Builds a blit of the 2 x 2 cells to any rectangle with any raster operation; a negative width
  // mirrors.
  auto stretchDIBits = [&](int x, int y, int w, int h, std::uint32_t rop) {
    RecordBuilder r(EMR_STRETCHDIBITS);
    // The fixed part of this record takes 80 bytes, and the offsets count from the start of the
    // record: the bitmap header and colours follow at once, the pixel bytes after them.
    const std::uint32_t offBmi = 80, offBits = offBmi + static_cast<std::uint32_t>(dib.Info.size());
    // Destination corner, source corner (0, 0) and source size 2 x 2. The destination size stands
    // at the end of the fixed part, behind the raster operation.
    r.Rect(Rect(0, 0, 0, 0)).I32(x).I32(y).I32(0).I32(0).I32(2).I32(2);
    r.U32(offBmi).U32(static_cast<std::uint32_t>(dib.Info.size())).U32(offBits).U32(static_cast<std::uint32_t>(dib.Bits.size()));
    r.U32(0).U32(rop).I32(w).I32(h);
    for (std::uint8_t b : dib.Info) r.U8(b);
    for (std::uint8_t b : dib.Bits) r.U8(b);
    return r;
  };
  auto bitBlt = [](std::uint32_t rop) {
    RecordBuilder r(EMR_BITBLT);
    // Covers the upper half alone, so the lower half shows what was there before the operation.
    r.Rect(Rect(0, 0, 0, 0)).I32(0).I32(0).I32(100).I32(50).U32(rop).I32(0).I32(0);
    for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) r.F32(f);
    // Background colour, colour usage, and the offset and size of both the bitmap header and the
    // bits: zeros mean that the record has no bitmap, as for operations that need no source.
    r.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    return r;
  };
  const TColor yellow = RGB(255, 255, 0);
  // The operations work on each channel by itself. Blue and yellow share no channel, so SRCAND
  // gives black, and white leaves the yellow as it is. SRCPAINT adds red to blue for fuchsia, and
  // SRCINVERT turns white into aqua under red and into black under white.
  CheckProbes({
      {"stretched 2 x 2 cells, rows top down", [&] { return One(stretchDIBits(0, 0, 100, 100, 0x00CC0020)); },
       {{25, 25, clRed}, {75, 25, clLime}, {25, 75, clBlue}, {75, 75, clWhite}}},
      {"mirrored by a negative width", [&] { return One(stretchDIBits(100, 0, -100, 100, 0x00CC0020)); },
       {{75, 25, clRed}, {25, 25, clLime}}},
      {"SRCAND over yellow", [&] { return Join({FilledRect(0, 0, 100, 100, yellow), One(stretchDIBits(0, 0, 100, 100, 0x008800C6))}); },
       {{25, 25, clRed}, {75, 25, clLime}, {25, 75, clBlack}, {75, 75, yellow}}},
      {"SRCPAINT over blue", [&] { return Join({FilledRect(0, 0, 100, 100, clBlue), One(stretchDIBits(0, 0, 100, 100, 0x00EE0086))}); },
       {{25, 25, clFuchsia}, {75, 25, clAqua}, {25, 75, clBlue}, {75, 75, clWhite}}},
      {"SRCINVERT over white", [&] { return One(stretchDIBits(0, 0, 100, 100, 0x00660046)); },
       {{25, 25, clAqua}, {75, 75, clBlack}}},
      {"BLACKNESS without a bitmap", [&] { return One(bitBlt(0x00000042)); }, {{50, 25, clBlack}, {50, 75, clWhite}}},
      {"WHITENESS without a bitmap", [&] { return Join({FilledRect(0, 0, 100, 100, clRed), One(bitBlt(0x00FF0062))}); },
       {{50, 25, clWhite}, {50, 75, clRed}}},
      {"PATCOPY paints the brush", [&] { return Join({FilledRect(0, 0, 0, 0, clLime), One(bitBlt(0x00F00021))}); },
       {{50, 25, clLime}, {50, 75, clWhite}}},
      {"DSTINVERT", [&] { return Join({FilledRect(0, 0, 100, 100, clRed), One(bitBlt(0x00550009))}); },
       {{50, 25, clAqua}, {50, 75, clRed}}},
      {"enlarged pixels stay square", [&] { return One(stretchDIBits(0, 0, 100, 100, 0x00CC0020)); },
       {{49, 25, clRed}, {50, 25, clLime}}},
  });
  // A mask operation whose edges fall inside pixels takes whole pixels only: no edge pixel mixes
  // a darkened sample into the operation, which would leave a frame around the picture.
  const TBitmap masked = Render(Join({FilledRect(-1, -1, 101, 101, yellow),
                                      One(XForm(EMR_SETWORLDTRANSFORM, {1.37f, 0, 0, 1.37f, 0.3f, 0.3f})),
                                      One(stretchDIBits(10, 10, 40, 40, 0x008800C6))}));
  // The four cells combined with yellow can give red, lime, black or yellow. Any other colour
  // means that a blended edge took part in the operation.
  int foreign = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const TColor c = masked.Pixel(x, y);
      foreign += c != yellow && c != clRed && c != clLime && c != clBlack;
    }
  EXPECT_EQ(foreign, 0);
  // The transform sends 10 to 10 * 1.37 + 0.3 = 14 and 50 to 68.8, so the cells meet near 41 and
  // this probe lies in the red one. It proves that the picture was drawn at all.
  EXPECT_EQ(masked.Pixel(30, 30), clRed);

  // HALFTONE blends neighbouring pixels where they meet.
  const TBitmap halftone = Render(Join({One(U32Record(EMR_SETSTRETCHBLTMODE, {4})), One(stretchDIBits(0, 0, 100, 100, 0x00CC0020))}));
  // The pixel just right of the border between the red and the lime cell. Without blending it
  // would be pure lime with no red, as the case of the enlarged pixels shows.
  const std::uint32_t middle = static_cast<std::uint32_t>(halftone.Pixel(50, 25));
  EXPECT_GT(GetRValue(middle), 60);
  EXPECT_GT(GetGValue(middle), 60);
}

// A BITMAPINFOHEADER for bits that hold a whole picture file (BI_JPEG 4, BI_PNG 5).
std::vector<std::uint8_t> PictureFileInfo(int width, int height, std::uint32_t compression, std::size_t size) {
  std::vector<std::uint8_t> header;
  // Writes the low bytes of the value, lowest first, as many as the field is wide.
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  put(40, 4);
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(-height), 4);  // top-down
  put(1, 2);                                    // planes
  put(0, 2);                                    // bits per pixel: the file says
  put(compression, 4);
  put(static_cast<std::uint32_t>(size), 4);
  // The fields so far fill 24 of the 40 bytes of the header.
  header.resize(40, 0);  // resolution and colour counts: none
  return header;
}

TEST(EmfPlayerTest, BitmapsHoldingJpegOrPngFilesDraw) {
  // Quadrants of 8 × 8 pixels: red, lime on top; blue, white below.
  TBitmap cells(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) cells.SetPixel(x, y, y < 8 ? (x < 8 ? clRed : clLime) : (x < 8 ? clBlue : clWhite));
  TJPEGImage jpeg;
  // JPEG loses colour; the highest quality keeps the middle of each quadrant within the 8 levels
  // that the comparison below allows.
  jpeg.SetCompressionQuality(100);
  jpeg.Compress(cells);
  std::vector<std::uint8_t> png;
  {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const auto c = static_cast<std::uint32_t>(cells.Pixel(x, y));
        // Rows are found by cairo's stride in bytes, which may be larger than the pixels need. A
        // pixel is a 32-bit word with red above green above blue, the reverse of TColor.
        reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface))[x] =
            (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      }
    // Cairo has to be told that the pixels were changed behind its back before it uses the surface
    // again.
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
          // The file arrives in pieces, over several calls, and each is appended to the vector
          // passed as the closure.
          auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
          out->insert(out->end(), data, data + length);
          return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
  }
  // The compression number belongs to the kind of file: 4 announces a JPEG, 5 a PNG. The same
  // record is built around each.
  for (const auto& [compression, file] : {std::pair{4u, jpeg.Data()}, std::pair{5u, png}}) {
    SCOPED_TRACE(compression == 4 ? "JPEG" : "PNG");
    const std::vector<std::uint8_t> info = PictureFileInfo(16, 16, compression, file.size());
    RecordBuilder r(EMR_STRETCHDIBITS);
    const std::uint32_t offBmi = 80, offBits = offBmi + static_cast<std::uint32_t>(info.size());
    r.Rect(Rect(0, 0, 0, 0)).I32(0).I32(0).I32(0).I32(0).I32(16).I32(16);
    r.U32(offBmi).U32(static_cast<std::uint32_t>(info.size())).U32(offBits).U32(static_cast<std::uint32_t>(file.size()));
    // Copies the 16 x 16 source to 100 x 100 pixels, so each quadrant covers 50 x 50 and the
    // probes stand in the middle of one.
    r.U32(0).U32(0x00CC0020).I32(100).I32(100);
    r.Bytes(info).Bytes(file);
    TEmfPlayback playback;
    const TBitmap picture = Render(One(std::move(r)), &playback);
    EXPECT_TRUE(playback.Sound()) << playback.Error;
    for (const Probe& p : {Probe{25, 25, clRed}, Probe{75, 25, clLime}, Probe{25, 75, clBlue}, Probe{75, 75, clWhite}}) {
      const auto got = static_cast<std::uint32_t>(picture.Pixel(p.x, p.y)), want = static_cast<std::uint32_t>(p.color);
      // Compared channel by channel with a margin for the JPEG; the PNG shares the loop.
      EXPECT_NEAR(GetRValue(got), GetRValue(want), 8) << p.x << ", " << p.y;
      EXPECT_NEAR(GetGValue(got), GetGValue(want), 8) << p.x << ", " << p.y;
      EXPECT_NEAR(GetBValue(got), GetBValue(want), 8) << p.x << ", " << p.y;
    }
  }
}

// Bitmaps whose data proves no size are charged against one budget per picture before they are
// decoded: a PNG header declaring a vast picture, and RLE pattern brushes that add up.
TEST(EmfPlayerTest, BitmapsBeyondThePictureBudgetAreSkippedBeforeDecoding) {
  // A PNG signature and IHDR chunk declaring 30000 x 30000 pixels, with no image data.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 8, 6, 0, 0, 0, 0, 0, 0, 0};
  // The signature and the chunk make 8 + 4 + 4 + 13 + 4 = 33 bytes. Filling up to 36 keeps the
  // record's length a multiple of four. 0x7530 in the chunk is 30000.
  png.resize(36, 0);
  const std::vector<std::uint8_t> info = PictureFileInfo(30000, 30000, BI_PNG, png.size());
  RecordBuilder blit(EMR_STRETCHDIBITS);
  const std::uint32_t offBmi = 80, offBits = offBmi + static_cast<std::uint32_t>(info.size());
  blit.Rect(Rect(0, 0, 0, 0)).I32(0).I32(0).I32(0).I32(0).I32(16).I32(16);
  blit.U32(offBmi).U32(static_cast<std::uint32_t>(info.size())).U32(offBits).U32(static_cast<std::uint32_t>(png.size()));
  blit.U32(0).U32(SRCCOPY).I32(100).I32(100);
  blit.Bytes(info).Bytes(png);
  TEmfPlayback playback;
  // The box after the bitmap would count as well if it were skipped, so a count of one shows that
  // the fault stayed with the bitmap's record.
  Render(Join({One(std::move(blit)), FilledRect(60, 60, 90, 90)}), &playback);
  EXPECT_EQ(playback.SkippedRecords, 1u);
  EXPECT_NE(playback.Error.find("PNG bitmap of 30000 x 30000 pixels"), std::string::npos) << playback.Error;

  // RLE8 pattern brushes of 1000 x 1000 pixels (1 MB each) whose data is an end marker: with a
  // budget of 1.5 MiB the first is made, the second is refused.
  auto rleBrush = [](std::uint32_t handle) {
    std::vector<std::uint8_t> dib;
    auto put = [&](std::uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) dib.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // The 40-byte header: size, width, height, planes, bits per pixel, compression and the size of
    // the data, then on the next line the resolution, two colours used, and after them the two
    // colours themselves. 40 + 2 * 4 = 48 is the size of the info block.
    put(40, 4), put(1000, 4), put(1000, 4), put(1, 2), put(8, 2), put(BI_RLE8, 4), put(2, 4);
    put(0, 4), put(0, 4), put(2, 4), put(0, 4), put(0x000000, 4), put(0xFFFFFF, 4);
    const std::uint32_t infoSize = 48;
    dib.push_back(0), dib.push_back(1), dib.push_back(0), dib.push_back(0);  // end of bitmap, padding
    RecordBuilder r(EMR_CREATEDIBPATTERNBRUSHPT);
    // The fixed part is 32 bytes long, so the info block starts at 32 and the pixel data at 32 +
    // 48 = 80, with a length of 4.
    r.U32(handle).U32(DIB_RGB_COLORS).U32(32).U32(infoSize).U32(32 + infoSize).U32(4);
    r.Bytes(dib);
    return r;
  };
  const std::int64_t saved = PictureMemoryBudget();
  // 1.5 MiB are 1572864 bytes. The first brush takes 1000000 of them and leaves 572864, too little
  // for the second, although each would fit by itself.
  SetPictureMemoryBudget(std::int64_t{3} << 19);
  TEmfPlayback brushes;
  Render(Join({One(rleBrush(1)), One(rleBrush(2))}), &brushes);
  // Put back before the results are checked, as the setting outlives this test.
  SetPictureMemoryBudget(saved);
  EXPECT_EQ(brushes.SkippedRecords, 1u);
  // 94 is the number of the record that creates a pattern brush: the message has to name the
  // record at fault.
  EXPECT_NE(brushes.Error.find("(type 94)"), std::string::npos) << brushes.Error;
  EXPECT_NE(brushes.Error.find("picture memory budget"), std::string::npos) << brushes.Error;
}

TEST(EmfPlayerTest, GradientsTransparentBlitsAndMonochromePatterns) {
  // A horizontal gradient from red to blue over the whole picture.
  RecordBuilder gradient(EMR_GRADIENTFILL);
  // Two vertices, one rectangle, and mode 0, in which the colour changes from left to right.
  gradient.Rect(Rect(0, 0, 0, 0)).U32(2).U32(1).U32(0);
  // A vertex is its position and then red, green, blue and alpha in 16 bits each. The upper byte
  // is the usual 8-bit value, so 0xFF00 is full strength.
  gradient.I32(0).I32(0).U16(0xFF00).U16(0).U16(0).U16(0);
  gradient.I32(100).I32(100).U16(0).U16(0).U16(0xFF00).U16(0);
  // The rectangle names its two corners by vertex number: the first and the second of the two
  // above.
  gradient.U32(0).U32(1);
  const TBitmap shaded = Render(One(std::move(gradient)));
  const auto left = static_cast<std::uint32_t>(shaded.Pixel(2, 50)), right = static_cast<std::uint32_t>(shaded.Pixel(97, 50));
  const auto middle = static_cast<std::uint32_t>(shaded.Pixel(50, 50));
  EXPECT_GT(GetRValue(left), 240);
  EXPECT_LT(GetBValue(left), 15);
  EXPECT_GT(GetBValue(right), 240);
  // Halfway across, red has dropped to about half of 255. The margin leaves room for different
  // ways of rounding.
  EXPECT_NEAR(GetRValue(middle), 127, 8);

  // A transparent blit leaves the target where the source has the transparent colour.
  TBitmap cells(2, 1);
  cells.SetPixel(0, 0, clRed);
  cells.SetPixel(1, 0, clLime);
  const TDIBParts dib = EncodeDIB(cells);
  RecordBuilder blit(EMR_TRANSPARENTBLT);
  // This record's fixed part is longer, 108 bytes: beyond the fields of a plain blit it has the
  // size of the source at its end.
  const std::uint32_t offBmi = 108, offBits = offBmi + static_cast<std::uint32_t>(dib.Info.size());
  // After the destination comes the colour to be left out, in the field where other blits hold the
  // raster operation.
  blit.Rect(Rect(0, 0, 0, 0)).I32(0).I32(0).I32(100).I32(100).U32(std::uint32_t(clLime)).I32(0).I32(0);
  for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) blit.F32(f);
  blit.U32(0).U32(0).U32(offBmi).U32(static_cast<std::uint32_t>(dib.Info.size())).U32(offBits)
      .U32(static_cast<std::uint32_t>(dib.Bits.size())).I32(2).I32(1);
  blit.Bytes(dib.Info).Bytes(dib.Bits);
  const TBitmap blitted = Render(Join({FilledRect(0, 0, 100, 100, clBlue), One(std::move(blit))}));
  EXPECT_EQ(blitted.Pixel(25, 50), clRed);
  // The lime half was not painted, so the blue laid down before the blit still shows.
  EXPECT_EQ(blitted.Pixel(75, 50), clBlue);

  // A monochrome pattern paints its 0 bits in the text colour and its 1 bits in the background.
  TBitmap stripes(8, 8, TPixelFormat::pf1bit);
  // Fixes which colour is which bit: black is index 0 and white index 1, so the left four columns
  // of the pattern are 0 bits.
  stripes.SetPalette({clBlack, clWhite});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) stripes.SetPixel(x, y, x < 4 ? clBlack : clWhite);
  const TDIBParts mono = EncodeDIB(stripes);
  RecordBuilder brush(EMR_CREATEMONOBRUSH);
  // Offset of the bitmap header behind the 32 bytes of fixed fields.
  const std::uint32_t monoBmi = 32, monoBits = monoBmi + static_cast<std::uint32_t>(mono.Info.size());
  brush.U32(1).U32(0).U32(monoBmi).U32(static_cast<std::uint32_t>(mono.Info.size())).U32(monoBits)
      .U32(static_cast<std::uint32_t>(mono.Bits.size()));
  brush.Bytes(mono.Info).Bytes(mono.Bits);
  const TBitmap patterned = Render(Join({One(std::move(brush)), One(Select(1)), One(Select(NullPen)),
                                         One(U32Record(EMR_SETTEXTCOLOR, {std::uint32_t(clRed)})),
                                         One(U32Record(EMR_SETBKCOLOR, {std::uint32_t(clLime)})),
                                         One(Box(EMR_RECTANGLE, 0, 0, 100, 100))}));
  // The black and white of the bitmap's own palette must not appear. The pattern repeats every 8
  // pixels, so (9, 9) shows the same cell as (1, 1).
  EXPECT_EQ(patterned.Pixel(1, 1), clRed);
  EXPECT_EQ(patterned.Pixel(5, 1), clLime);
  EXPECT_EQ(patterned.Pixel(9, 9), clRed);
}

TEST(EmfPlayerTest, AlphaBlendMixesWithConstantAlpha) {
  TBitmap black(1, 1);
  black.SetPixel(0, 0, clBlack);
  const TDIBParts dib = EncodeDIB(black);
  RecordBuilder r(EMR_ALPHABLEND);
  const std::uint32_t offBmi = 108, offBits = offBmi + static_cast<std::uint32_t>(dib.Info.size());
  // The field with the blend function: 0x80 in its third byte is a constant alpha of 128, and the
  // other bytes are 0, among them the format, so the source has no alpha of its own. Black over
  // white then leaves 255 * (255 - 128) / 255 = 127.
  r.Rect(Rect(0, 0, 0, 0)).I32(0).I32(0).I32(100).I32(100).U32(0x00800000).I32(0).I32(0);
  for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) r.F32(f);
  r.U32(0).U32(0).U32(offBmi).U32(static_cast<std::uint32_t>(dib.Info.size())).U32(offBits)
      .U32(static_cast<std::uint32_t>(dib.Bits.size())).I32(1).I32(1);
  for (std::uint8_t b : dib.Info) r.U8(b);
  for (std::uint8_t b : dib.Bits) r.U8(b);
  const TBitmap picture = Render(One(std::move(r)));
  const int grey = GetRValue(static_cast<std::uint32_t>(picture.Pixel(50, 50)));
  EXPECT_NEAR(grey, 127, 2);
}

// Counts the pixels darker than mid-grey in a rectangle.
int Ink(const TBitmap& picture, const TRect& area) {
  // The green channel stands for the brightness. Black, blue and red text all count as ink because
  // their green is 0, while white and lime do not. The area is cut to the picture, so a rectangle
  // may reach beyond it.
  int count = 0;
  for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, picture.Height()); ++y)
    for (int x = std::max(area.Left, 0); x < std::min(area.Right, picture.Width()); ++x)
      count += GetGValue(static_cast<std::uint32_t>(picture.Pixel(x, y))) < 128;
  return count;
}

// EMR_EXTCREATEFONTINDIRECTW of a font in table slot 1.
RecordBuilder FontRecord(std::int32_t height, std::int32_t escapement, const std::u16string& face = u"DejaVu Sans",
                         std::uint8_t underline = 0, std::uint8_t strikeOut = 0, std::uint8_t charset = 0,
                         std::optional<std::int32_t> orientation = std::nullopt) {
  // A negative height is the size of the letters without the space above them, and angles are in
  // tenths of a degree. The orientation follows the escapement unless a test gives its own. 400 is
  // the normal weight.
  RecordBuilder r(EMR_EXTCREATEFONTINDIRECTW);
  r.U32(1).I32(height).I32(0).I32(escapement).I32(orientation.value_or(escapement)).I32(400).U8(0).U8(underline).U8(strikeOut).U8(charset);
  r.U8(0).U8(0).U8(0).U8(0);
  // The name field is 32 characters long whatever the name, filled up with zeros. A name of 32
  // characters or more would leave no room for the closing zero.
  for (std::size_t i = 0; i < 32; ++i) r.U16(i < face.size() ? face[i] : 0);
  return r;
}
// EMR_EXTTEXTOUTW; without a rectangle (ETO_NO_RECT) the record leaves the rectangle field out.
RecordBuilder TextRecord(int x, int y, const std::u16string& s, std::vector<std::int32_t> dx = {}, bool noRect = false,
                         std::uint32_t options = 0, std::uint32_t graphicsMode = 1) {
  RecordBuilder r(EMR_EXTTEXTOUTW);
  // The string follows the fixed part of the record, which is 16 bytes shorter when the rectangle
  // is missing: 76 - 16 = 60. A player that assumes the longer form would read the wrong place.
  const std::uint32_t offString = noRect ? 60 : 76;
  // The advances start at the next multiple of four after the string: three characters are 6 bytes
  // and take 8. An offset of 0 says that the record has none.
  const std::uint32_t offDx = dx.empty() ? 0 : offString + static_cast<std::uint32_t>((s.size() * 2 + 3) / 4 * 4);
  r.Rect(Rect(0, 0, 0, 0)).U32(graphicsMode).F32(1).F32(1);
  r.I32(x).I32(y).U32(static_cast<std::uint32_t>(s.size())).U32(offString).U32(options | (noRect ? 0x100 : 0));
  if (!noRect) r.Rect(Rect(0, 0, 0, 0));
  r.U32(offDx);
  for (char16_t c : s) r.U16(c);
  // The padding that the offset of the advances counts on, needed after an odd number of two-byte
  // characters.
  if (s.size() % 2) r.U16(0);
  for (std::int32_t d : dx) r.I32(d);
  return r;
}
// The font selected, transparent background, the alignment set, then the text.
Records TextWith(RecordBuilder font, std::uint32_t align, RecordBuilder text) {
  // Slot 1 again, so a fill made before with the brush in that slot cannot be combined with this
  // without care. The transparent background keeps the box behind the text from being painted,
  // which would disturb the counting of ink.
  return Join({One(std::move(font)), One(Select(1)), One(U32Record(EMR_SETBKMODE, {1})),
               One(U32Record(EMR_SETTEXTALIGN, {align})), One(std::move(text))});
}

TEST(EmfPlayerTest, TextStandsAtItsReferencePointByAlignment) {
  const auto font = [](std::int32_t height, std::int32_t escapement) { return FontRecord(height, escapement); };
  const auto text = [](int x, int y, const std::u16string& s, std::vector<std::int32_t> dx = {}, bool noRect = false) {
    return TextRecord(x, y, s, std::move(dx), noRect);
  };
  auto draw = [&](std::uint32_t align, std::int32_t escapement, RecordBuilder t) {
    // Letters 30 pixels high, drawn about a reference point that the tests mostly put at the
    // corner where the four quadrants below meet.
    return Render(TextWith(font(-30, escapement), align, std::move(t)));
  };
  const TRect leftAbove = Rect(0, 0, 50, 50), rightAbove = Rect(50, 0, 100, 50);
  const TRect leftBelow = Rect(0, 50, 50, 100), rightBelow = Rect(50, 50, 100, 100);

  // Alignment 24 puts the left end of the baseline on the point. H does not reach below the
  // baseline, so its ink stays in the quadrant above and to the right.
  const TBitmap baselineLeft = draw(24, 0, text(50, 50, u"HH"));
  EXPECT_GT(Ink(baselineLeft, rightAbove), 50);
  EXPECT_EQ(Ink(baselineLeft, leftAbove) + Ink(baselineLeft, leftBelow) + Ink(baselineLeft, rightBelow), 0);

  // Alignment 2 ends the text at the point and hangs it from its top, which leaves the quadrant
  // below and to the left.
  const TBitmap topRight = draw(2, 0, text(50, 50, u"HH"));
  EXPECT_GT(Ink(topRight, leftBelow), 50);
  EXPECT_EQ(Ink(topRight, rightBelow) + Ink(topRight, leftAbove), 0);

  // 6 centres the text and 8 sets its bottom on the point, so the ink is shared by the two upper
  // quadrants.
  const TBitmap bottomCenter = draw(6 | 8, 0, text(50, 50, u"HH"));
  EXPECT_GT(Ink(bottomCenter, leftAbove), 20);
  EXPECT_GT(Ink(bottomCenter, rightAbove), 20);
  EXPECT_EQ(Ink(bottomCenter, leftBelow) + Ink(bottomCenter, rightBelow), 0);

  // Turned 90 degrees counter-clockwise, the text runs upwards from the reference point.
  const TBitmap turned = draw(24, 900, text(50, 90, u"HH"));
  // The letters lie on their side, left of the baseline x = 50, and go up from y = 90.
  EXPECT_GT(Ink(turned, Rect(20, 30, 50, 90)), 50);
  EXPECT_EQ(Ink(turned, Rect(50, 0, 100, 100)), 0);

  // Glyphs beyond what a font can be scaled to are not drawn; making them would fail inside cairo
  // and lose memory (the sanitizer build reports that).
  const TBitmap huge = Render(Join({One(font(-70000, 0)), One(Select(1)), One(text(50, 50, u"HH"))}));
  // The height of 70000 must end in an untouched picture, not in an error.
  EXPECT_EQ(Ink(huge, Rect(0, 0, 100, 100)), 0);

  // The record's advances place each character: the second H 60 units after the first.
  for (bool noRect : {false, true}) {
    SCOPED_TRACE(noRect ? "without rectangle" : "with rectangle");
    const TBitmap spaced = draw(24, 0, text(10, 50, u"HH", {60, 30}, noRect));
    // The letters start at 10 and at 10 + 60 = 70, and the strip between them stays empty. The
    // second advance, 30, has no letter after it to move.
    EXPECT_GT(Ink(spaced, Rect(10, 20, 35, 50)), 20);
    EXPECT_EQ(Ink(spaced, Rect(40, 20, 68, 50)), 0);
    EXPECT_GT(Ink(spaced, Rect(70, 20, 95, 50)), 20);
  }
}

// The mean x of the pixels that are dark in a and not in b: where the character that b leaves out
// is drawn.
double InkCentreX(const TBitmap& a, const TBitmap& b) {
  // A result of -1 says that no pixel differs in this way; a real mean cannot be negative.
  double sum = 0;
  int count = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (GetGValue(static_cast<std::uint32_t>(a.Pixel(x, y))) < 128 && GetGValue(static_cast<std::uint32_t>(b.Pixel(x, y))) >= 128) {
        sum += x;
        ++count;
      }
  return count ? sum / count : -1;
}

int DifferingPixels(const TBitmap& a, const TBitmap& b) {
  // Compares exactly and takes the size from the first picture, so both have to be equally large.
  int count = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) count += a.Pixel(x, y) != b.Pixel(x, y);
  return count;
}

TEST(EmfPlayerTest, TextIsShapedInVisualOrderWithFallbackFaces) {
  // Hebrew reads from the right: the first letter lies right of the last. Each letter is found
  // by leaving it out (an invisible right-to-left mark keeps its place and the run's direction).
  auto hebrew = [](std::u16string s) {
    // Four advances of 15 from x = 20 make cells that end at 80. Read from the right, the first
    // letter is in the cell from 65 to 80 and the last in the one from 20 to 35, which gives the
    // limits below.
    return Render(TextWith(FontRecord(-20, 0), 24, TextRecord(20, 50, s, {15, 15, 15, 15})));
  };
  const std::u16string letters = u"\u05D0\u05D1\u05D2\u05D3";
  std::u16string withoutFirst = letters, withoutLast = letters;
  withoutFirst[0] = u'\u200F';
  withoutLast[3] = u'\u200F';
  const TBitmap whole = hebrew(letters);
  const double first = InkCentreX(whole, hebrew(withoutFirst)), last = InkCentreX(whole, hebrew(withoutLast));
  // -1 would mean that leaving out the letter changed nothing, and the comparisons of position
  // would have no sense.
  ASSERT_GT(first, 0);
  ASSERT_GT(last, 0);
  EXPECT_GT(first, 65);
  EXPECT_LT(last, 35);

  // Chinese in a face without ideographs is drawn in an installed face that has them: two
  // different texts look different, and neither like characters no face has (boxes).
  auto chinese = [](std::u16string s) { return Render(TextWith(FontRecord(-20, 0, u"Arial"), 24, TextRecord(10, 50, s))); };
  const TBitmap hello = chinese(u"\u4F60\u597D"), world = chinese(u"\u4E16\u754C"), boxes = chinese(u"\uE000\uE001");
  // Requires ink first, since empty pictures could not show whether the right faces were used.
  EXPECT_GT(Ink(hello, Rect(0, 0, 100, 100)), 40);
  EXPECT_GT(DifferingPixels(hello, world), 40);
  EXPECT_GT(DifferingPixels(hello, boxes), 40);
  EXPECT_GT(DifferingPixels(world, boxes), 40);
}

TEST(EmfPlayerTest, DoubleByteCharactersTakeTheAdvancesOfBothTheirBytes) {
  // EMR_EXTTEXTOUTA in a Shift-JIS font: two characters of two bytes each, one advance per byte.
  auto ansiText = [](const std::string& bytes, std::vector<std::int32_t> dx) {
    RecordBuilder r(EMR_EXTTEXTOUTA);
    // Same fixed part as the wide record with a rectangle, but the string is measured in bytes.
    const std::uint32_t offString = 76, offDx = offString + static_cast<std::uint32_t>((bytes.size() + 3) / 4 * 4);
    r.Rect(Rect(0, 0, 0, 0)).U32(1).F32(1).F32(1);
    r.I32(10).I32(60).U32(static_cast<std::uint32_t>(bytes.size())).U32(offString).U32(0).Rect(Rect(0, 0, 0, 0)).U32(offDx);
    for (char c : bytes) r.U8(static_cast<std::uint8_t>(c));
    // Goes on from the end of the string to the next multiple of four: two bytes get two zeros,
    // four get none.
    for (std::size_t i = bytes.size(); i % 4; ++i) r.U8(0);
    for (std::int32_t d : dx) r.I32(d);
    return r;
  };
  auto draw = [&](const std::string& bytes, std::vector<std::int32_t> dx) {
    // Charset 128 is Shift-JIS and tells the player how to pair the bytes into characters.
    return Render(TextWith(FontRecord(-20, 0, u"MS Gothic", 0, 0, 128), 24, ansiText(bytes, std::move(dx))));
  };
  const TBitmap both = draw("\x93\xFA\x96\x7B", {20, 10, 20, 10});
  const TBitmap first = draw("\x93\xFA", {20, 10});
  // The second character starts 30 units after the first, where its bytes' advances put it.
  int left = 100;
  // Finds the leftmost pixel that is dark with both characters and not with the first alone. If
  // there is none, the value stays at 100 and fails the upper limit.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (GetGValue(static_cast<std::uint32_t>(both.Pixel(x, y))) < 128 && GetGValue(static_cast<std::uint32_t>(first.Pixel(x, y))) >= 128)
        left = std::min(left, x);
  // The text starts at 10 and the first character's two bytes advance it by 20 + 10, so the second
  // starts at 40. Taking one advance per character would put it at 30. The range allows for the
  // space that the glyph has on its left.
  EXPECT_GE(left, 38);
  EXPECT_LE(left, 44);
}

TEST(EmfPlayerTest, CodesOfTheSymbolFaceDrawTheCharactersTheyStandFor) {
  auto draw = [](const std::u16string& face, const std::u16string& text) {
    return Render(TextWith(FontRecord(-30, 0, face), 24, TextRecord(10, 50, text)));
  };
  // The code of chi, in the private-use page as Windows writes it, and as a plain byte.
  const TBitmap privateUse = draw(u"Symbol", u"\uF063"), plain = draw(u"Symbol", u"c");
  // 0xF063 is 0xF000 plus 0x63, the code of the letter c. Both ways of writing it must give the
  // pixels of the Greek letter itself, and the Latin c of another face shows that the letter was
  // not simply drawn as text.
  const TBitmap chi = draw(u"Symbol", u"\u03C7"), latin = draw(u"DejaVu Sans", u"c");
  EXPECT_GT(Ink(chi, Rect(0, 0, 100, 100)), 20);
  EXPECT_EQ(DifferingPixels(privateUse, chi), 0);
  EXPECT_EQ(DifferingPixels(plain, chi), 0);
  EXPECT_GT(DifferingPixels(chi, latin), 20);
}

TEST(EmfPlayerTest, GlyphIndicesDrawTheGlyphsOfTheSelectedFace) {
  TFont face;
  face.SetName(u"DejaVu Sans");
  face.SetHeight(-30);
  // Asks the platform's own shaping for the glyph numbers of the face, so the test does not depend
  // on the numbering of the installed font version.
  const TShapedText shaped = ShapeText(u"Hi", TScriptAnalysis{}, face);
  std::u16string indices;
  // A glyph number takes the place of a character in the record and therefore has to fit 16 bits.
  for (const TShapedGlyph& glyph : shaped.Glyphs) indices.push_back(static_cast<char16_t>(glyph.Id));
  // One glyph for each letter, as the two advances used below require.
  ASSERT_EQ(indices.size(), 2u);
  const TBitmap byCharacters = Render(TextWith(FontRecord(-30, 0), 24, TextRecord(10, 50, u"Hi", {25, 25})));
  // Same place, font and advances as the text given in characters, so a difference could come from
  // the choice of glyphs alone.
  const TBitmap byGlyphs = Render(TextWith(FontRecord(-30, 0), 24, TextRecord(10, 50, indices, {25, 25}, false, ETO_GLYPH_INDEX)));
  EXPECT_GT(Ink(byCharacters, Rect(0, 0, 100, 100)), 50);
  EXPECT_EQ(DifferingPixels(byCharacters, byGlyphs), 0);
  // Indices of a face that is not installed would name other glyphs of a stand-in face.
  const TBitmap standIn =
      Render(TextWith(FontRecord(-30, 0, u"No Such Face"), 24, TextRecord(10, 50, indices, {25, 25}, false, ETO_GLYPH_INDEX)));
  // Numbers mean something in their own face alone, so nothing is drawn where that face cannot be
  // identified.
  EXPECT_EQ(Ink(standIn, Rect(0, 0, 100, 100)), 0);
}

TEST(EmfPlayerTest, GlyphIndicesOfAStandInFaceDrawTheCharactersThatCanBeTold) {
  // Arial is drawn with a stand-in whose printable ASCII glyphs sit where Arial's do (space at 3).
  std::u16string ascii;
  // Turns a character into its glyph number: a space is 3, so H, code 72, is 72 - 32 + 3 = 43 and
  // i, code 105, is 76.
  for (const char16_t c : std::u16string(u"Hi")) ascii.push_back(static_cast<char16_t>(c - u' ' + 3));
  const TBitmap byCharacters = Render(TextWith(FontRecord(-30, 0, u"Arial"), 24, TextRecord(10, 50, u"Hi", {25, 25})));
  const TBitmap byGlyphs =
      Render(TextWith(FontRecord(-30, 0, u"Arial"), 24, TextRecord(10, 50, ascii, {25, 25}, false, ETO_GLYPH_INDEX)));
  EXPECT_GT(Ink(byCharacters, Rect(0, 0, 100, 100)), 50);
  EXPECT_EQ(DifferingPixels(byCharacters, byGlyphs), 0);
  // A glyph beyond that block cannot be told: it is left out with its advance.
  const std::u16string withUnknown{ascii[0], u'\x00C8', ascii[1]};
  // Glyph 200 lies beyond the tilde's 97, the last of the block. Its advance of 40 must vanish
  // too, or the i would stand at 75 and not at 35 as in the picture of the plain text.
  const TBitmap dropped = Render(
      TextWith(FontRecord(-30, 0, u"Arial"), 24, TextRecord(10, 50, withUnknown, {25, 40, 25}, false, ETO_GLYPH_INDEX)));
  EXPECT_EQ(DifferingPixels(byCharacters, dropped), 0);
}

namespace plus = metafile_test::plus;
using TPlusRecords = std::vector<plus::Record>;
// EMF+ colours have alpha in the top byte and then red, green and blue, so red and blue are the
// other way round than in TColor.
constexpr std::uint32_t kPlusRed = 0xFFFF0000, kPlusBlue = 0xFF0000FF;

// A picture whose EMF+ records come in one comment after the header, with GDI records after it.
TBitmap RenderPlus(const TPlusRecords& records, Records gdi = {}) {
  // The EMF+ header has to come before the other EMF+ records, so it is added here and the tests
  // pass the drawing alone.
  TPlusRecords all{plus::Header()};
  all.insert(all.end(), records.begin(), records.end());
  Records file;
  file.push_back(plus::Comment(all));
  for (RecordBuilder& r : gdi) file.push_back(std::move(r));
  return Render(std::move(file));
}

TEST(EmfPlayerTest, EmfPlusFiguresAreDrawnAndTheirGdiFallbackIsNot) {
  // A GDI box after the EMF+ records is the fallback of the EMF+ picture: it shows only after a
  // GetDC record, or after an EMF+ drawing record that drew nothing.
  Records fallbackBox = FilledRect(60, 60, 90, 90, clBlue);
  // The blue box lies apart from the red one, so each probe answers for one of the two drawings.
  const TBitmap dual = RenderPlus({plus::FillRects(kPlusRed, {{10, 10, 20, 20}})}, fallbackBox);
  EXPECT_EQ(dual.Pixel(20, 20), clRed);
  EXPECT_EQ(dual.Pixel(75, 75), clWhite);
  const TBitmap afterGetDC = RenderPlus({plus::FillRects(kPlusRed, {{10, 10, 20, 20}}), plus::GetDC()}, fallbackBox);
  EXPECT_EQ(afterGetDC.Pixel(75, 75), clBlue);
  const TBitmap afterUndrawn = RenderPlus({plus::DrawDriverString(0, kPlusRed, 0, u"\x0024", {{0, 0}})}, fallbackBox);
  // The string is given with options 0, as glyph numbers rather than characters, and no font
  // object was sent before. Nothing can be drawn from it, so the GDI records must step in.
  EXPECT_EQ(afterUndrawn.Pixel(75, 75), clBlue);
  // A GDI-only picture draws as before.
  EXPECT_EQ(Render(FilledRect(60, 60, 90, 90, clBlue)).Pixel(75, 75), clBlue);

  using OT = TEmfPlusObjectType;
  // In the half-transparent case the alpha is 0x80: green and blue of the white target fall to 255
  // - 128 = 127, or 0x7F, while red stays full.
  const std::vector<ProbeCase> cases = {
      {"polygon", [] { return One(plus::Comment({plus::Header(), plus::FillPolygon(kPlusBlue, {{10, 10}, {90, 10}, {10, 90}})})); },
       {{20, 20, clBlue}, {80, 80, clWhite}}},
      {"ellipse", [] { return One(plus::Comment({plus::Header(), plus::FillEllipse(kPlusRed, {20, 20, 60, 60})})); },
       {{50, 50, clRed}, {22, 22, clWhite}, {50, 22, clRed}}},
      {"path of a brush object",
       [] {
         // Objects are kept under a number, and drawing records refer to it: the fill names path 2
         // in its flags and brush 1 in its data. In the path's types 0 starts a figure, 1 is a
         // line, and 0x80 added to it closes the figure.
         return One(plus::Comment({plus::Header(), plus::Object(1, OT::otBrush, plus::SolidBrush(kPlusBlue)),
                                   plus::Object(2, OT::otPath, plus::Path({{0, 0}, {50, 0}, {50, 50}}, {0, 1, 0x81})),
                                   {EMFPLUS_FILLPATH, 2, std::move(plus::Bytes().U32(1))}}));
       },
       {{40, 10, clBlue}, {10, 40, clWhite}}},
      {"half-transparent colour over white",
       [] { return One(plus::Comment({plus::Header(), plus::FillRects(0x80FF0000, {{0, 0, 50, 50}})})); },
       {{25, 25, TColor(0x7F7FFF)}}},
      {"world and page transforms, saved and restored",
       [] {
         // The scale is recorded last but acts on the points first: 10 * 2 + 40 = 60. In the other
         // order the box would lie at 80 to 100.
         return One(plus::Comment({plus::Header(), plus::Save(1), plus::TranslateWorldTransform(40, 0),
                                   plus::ScaleWorldTransform(2, 2), plus::FillRects(kPlusRed, {{0, 0, 10, 10}}),
                                   plus::Restore(1), plus::SetPageTransform(EMFPLUS_UNIT_INCH, 0.5f),
                                   plus::FillRects(kPlusBlue, {{0, 1, 0.25f, 0.25f}})}));
       },
       // Red 40..60 × 0..20; blue at 48 pixels an inch (96 dpi × 0.5): 0..12 × 48..60.
       {{50, 10, clRed}, {62, 10, clWhite}, {5, 10, clWhite}, {5, 55, clBlue}, {15, 55, clWhite}}},
  };
  CheckProbes(cases);
}

TEST(EmfPlayerTest, EmfPlusPensDrawTheirWidthDashesAndCaps) {
  using OT = TEmfPlusObjectType;
  auto line = [](plus::Bytes pen) {
    // The pen is stored as object 1, and the line refers to it by that number.
    return RenderPlus({plus::Object(1, OT::otPen, pen), plus::DrawLines(1, {{10, 50}, {90, 50}})});
  };
  // Six world units wide about y = 50.
  const TBitmap wide = line(plus::Pen(6, kPlusRed));
  // Three pixels to each side of y = 50 are rows 47 to 52; the probes stay a row inside, and the
  // white one is well clear.
  EXPECT_EQ(wide.Pixel(50, 48), clRed);
  EXPECT_EQ(wide.Pixel(50, 52), clRed);
  EXPECT_EQ(wide.Pixel(50, 55), clWhite);
  // Flat ends: nothing before the first point.
  EXPECT_EQ(wide.Pixel(7, 50), clWhite);
  // A dashed line has gaps along it; a solid one has none.
  auto gaps = [](const TBitmap& b) {
    int white = 0;
    // Starts and stops two pixels inside the ends of the line, so that its ends are not taken for
    // gaps.
    for (int x = 12; x < 88; ++x) white += b.Pixel(x, 50) == clWhite;
    return white;
  };
  EXPECT_EQ(gaps(wide), 0);
  EXPECT_GT(gaps(line(plus::Pen(2, kPlusRed, EMFPLUS_UNIT_WORLD, 1))), 10);
  // An arrow at the end of the line reaches beyond the line's width.
  const plus::Bytes arrow = plus::ArrowCap(3, 3);
  // The two lines differ in the cap alone, so any extra ink near the end at x = 90 belongs to the
  // arrow.
  const TBitmap plain = line(plus::Pen(2, kPlusBlue));
  const TBitmap capped = line(plus::Pen(2, kPlusBlue, EMFPLUS_UNIT_WORLD, -1, nullptr, &arrow));
  EXPECT_GT(Ink(capped, Rect(80, 40, 100, 60)), Ink(plain, Rect(80, 40, 100, 60)));
}

TEST(EmfPlayerTest, EmfPlusClipsCombineWithTheClipAndAreSavedWithTheState) {
  using CM = TEmfPlusCombineMode;
  // Painted after the clip is set, this turns the clip into a picture; the probes then read its
  // shape.
  const plus::Record everything = plus::FillRects(kPlusRed, {{0, 0, 100, 100}});
  const std::vector<ProbeCase> cases = {
      {"intersect", [&] { return One(plus::Comment({plus::Header(), plus::SetClipRect(CM::cmIntersect, {10, 10, 30, 30}), everything})); },
       {{20, 20, clRed}, {50, 50, clWhite}}},
      {"union of two",
       [&] {
         // The first rectangle replaces the clip, which covers everything at the start. A union
         // with that would still cover everything and prove nothing.
         return One(plus::Comment({plus::Header(), plus::SetClipRect(CM::cmReplace, {0, 0, 20, 20}),
                                   plus::SetClipRect(CM::cmUnion, {60, 60, 20, 20}), everything}));
       },
       {{10, 10, clRed}, {70, 70, clRed}, {40, 40, clWhite}}},
      {"exclude", [&] { return One(plus::Comment({plus::Header(), plus::SetClipRect(CM::cmExclude, {10, 10, 30, 30}), everything})); },
       {{20, 20, clWhite}, {50, 50, clRed}}},
      {"complement: the new shape without the clip",
       [&] {
         // What is left is the upper half without the left half, the top right quarter. Exclude
         // would take the new shape away from the old one and leave the bottom left quarter.
         return One(plus::Comment({plus::Header(), plus::SetClipRect(CM::cmReplace, {0, 0, 50, 100}),
                                   plus::SetClipRect(CM::cmComplement, {0, 0, 100, 50}), everything}));
       },
       {{75, 25, clRed}, {25, 25, clWhite}, {75, 75, clWhite}}},
      {"restored with the state, then reset",
       [&] {
         // The same small clip is set twice and undone in two ways, first by the restore and then
         // by the reset. Each time a box outside it shows that it is gone.
         return One(plus::Comment({plus::Header(), plus::Save(7), plus::SetClipRect(CM::cmReplace, {0, 0, 10, 10}),
                                   plus::Restore(7), plus::FillRects(kPlusRed, {{20, 20, 10, 10}}),
                                   plus::SetClipRect(CM::cmReplace, {0, 0, 10, 10}), plus::ResetClip(),
                                   plus::FillRects(kPlusBlue, {{60, 60, 10, 10}})}));
       },
       {{25, 25, clRed}, {65, 65, clBlue}}},
      {"path clip under the world transform",
       [&] {
         // The path is moved by 50 when it becomes the clip and covers 50 to 70 in the picture.
         // Resetting the transform before the fill must leave it there.
         return One(plus::Comment({plus::Header(),
                                   plus::Object(3, TEmfPlusObjectType::otPath, plus::Path({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {0, 1, 1, 0x81})),
                                   plus::TranslateWorldTransform(50, 50), plus::SetClipPath(CM::cmReplace, 3),
                                   plus::ResetWorldTransform(), everything}));
       },
       {{60, 60, clRed}, {40, 40, clWhite}}},
  };
  CheckProbes(cases);
}

TEST(EmfPlayerTest, EmfPlusImagesAndTextAreDrawn) {
  using OT = TEmfPlusObjectType;
  // Two by two pixels stretched over 40 × 40; the transparent one leaves the white below.
  const plus::Record image = plus::Object(4, OT::otImage, plus::ArgbImage(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000}));
  // Two source pixels over 40 make cells of 20, which meet at 30, so the probes at 20 and 40 stand
  // in the middle of them.
  const TBitmap upright = RenderPlus({image, plus::DrawImage(4, {0, 0, 2, 2}, {10, 10, 40, 40})});
  EXPECT_EQ(upright.Pixel(20, 20), clRed);
  EXPECT_EQ(upright.Pixel(40, 20), clLime);
  EXPECT_EQ(upright.Pixel(20, 40), clBlue);
  EXPECT_EQ(upright.Pixel(40, 40), clWhite);
  // Into a parallelogram: mirrored left to right.
  const TBitmap mirrored = RenderPlus({image, plus::DrawImagePoints(4, {0, 0, 2, 2}, {{50, 10}, {10, 10}, {50, 50}})});
  // The three points receive the source's top left, top right and bottom left corners. The first
  // is at x = 50 and the second at x = 10, so left and right change places.
  EXPECT_EQ(mirrored.Pixel(20, 20), clLime);
  EXPECT_EQ(mirrored.Pixel(40, 20), clRed);

  const plus::Record font = plus::Object(0, OT::otFont, plus::Font(20, EMFPLUS_UNIT_PIXEL, u"Liberation Sans"));
  const TBitmap laidOut = RenderPlus({font, plus::DrawString(0, kPlusBlue, 0xFF, {10, 10, 80, 30}, u"Hello")});
  // The layout rectangle starts at (10, 10) and is 80 wide and 30 high. The text is blue, which
  // Ink counts as dark.
  EXPECT_GT(Ink(laidOut, Rect(10, 10, 90, 40)), 60);
  EXPECT_EQ(Ink(laidOut, Rect(0, 45, 100, 100)), 0);
  // Characters at positions of their own, on the baseline.
  const TBitmap placed =
      RenderPlus({font, plus::DrawDriverString(0, kPlusBlue, 1, u"HH", {{10, 80}, {60, 80}})});
  // Each letter has a position of its own, at x = 10 and x = 60 on the baseline y = 80. The empty
  // strip between them shows that they were not set side by side.
  EXPECT_GT(Ink(placed, Rect(8, 60, 30, 82)), 20);
  EXPECT_GT(Ink(placed, Rect(58, 60, 80, 82)), 20);
  EXPECT_EQ(Ink(placed, Rect(32, 0, 56, 100)), 0);
}

TEST(EmfPlayerTest, EscapementFollowsTheDirectionOfTheMappingsYAxis) {
  // Text at 270 degrees from a reference point near the bottom of the page, with TA_BASELINE.
  auto turned = [](Records mapping, int y) {
    // The mapping records come first so that the font and the reference point are already read
    // under them. 2700 is 270 degrees.
    return Render(Join({std::move(mapping), TextWith(FontRecord(-20, 2700), 24, TextRecord(50, y, u"HHH"))}));
  };
  // MM_TEXT: down the page, the glyphs right of the baseline.
  const TBitmap down = turned({}, 10);
  // Counter-clockwise by 270 degrees points down the page where y grows downwards.
  EXPECT_GT(Ink(down, Rect(50, 10, 75, 70)), 40);
  EXPECT_EQ(Ink(down, Rect(0, 0, 100, 8)) + Ink(down, Rect(0, 0, 48, 100)), 0);
  // y upwards: the same font runs up the page from (50, 90) and stays on it.
  const TBitmap up = turned(Join({One(U32Record(EMR_SETMAPMODE, {8})), One(I32Record(EMR_SETWINDOWEXTEX, {100, -100})),
                                  One(I32Record(EMR_SETVIEWPORTEXTEX, {100, 100})), One(I32Record(EMR_SETWINDOWORGEX, {0, 100}))}),
                            10);
  // The window extent is negative in y and its origin is 100, so y = 10 becomes (10 - 100) * 100 /
  // -100 = 90. With the axis turned over, the same angle leads upwards.
  EXPECT_GT(Ink(up, Rect(25, 30, 50, 90)), 40);
  EXPECT_EQ(Ink(up, Rect(0, 92, 100, 100)) + Ink(up, Rect(52, 0, 100, 100)), 0);

  // In the advanced graphics mode the glyphs turn by their orientation along a level baseline: a
  // vertical bar lies flat; in the compatible mode the orientation is that of the escapement.
  auto bar = [](std::uint32_t graphicsMode) {
    // The escapement is 0 and the orientation 90 degrees, so the two modes must give different
    // pictures of one and the same font.
    return Render(TextWith(FontRecord(-40, 0, u"DejaVu Sans", 0, 0, 0, 900), 24,
                           TextRecord(40, 50, u"|", {}, false, 0, graphicsMode)));
  };
  const TBitmap flat = bar(2), standing = bar(1);
  EXPECT_GT(Ink(flat, Rect(0, 0, 100, 100)), 20);
  // Lying flat, the bar keeps to the band from 40 to 60 around its baseline.
  EXPECT_EQ(Ink(flat, Rect(0, 0, 100, 40)) + Ink(flat, Rect(0, 60, 100, 100)), 0);
  // Standing upright, the tall bar reaches above that band.
  EXPECT_GT(Ink(standing, Rect(0, 0, 100, 40)), 10);
}

TEST(EmfPlayerTest, GlyphsKeepTheirProportionsWhereTheMappingStretchesX) {
  // x twice as wide as y: the font's height follows y, the glyphs keep their own width, and the
  // record's advances are stretched with x.
  const Records stretch = Join({One(U32Record(EMR_SETMAPMODE, {8})), One(I32Record(EMR_SETWINDOWEXTEX, {100, 100})),
                                One(I32Record(EMR_SETVIEWPORTEXTEX, {200, 100}))});
  // The stretched text starts at 5 * 2 = 10 and advances by 10 * 2 = 20, the values used here
  // directly. If the glyphs were widened too, the pictures would differ.
  const TBitmap upright = Render(TextWith(FontRecord(-30, 0), 24, TextRecord(10, 50, u"HH", {20, 20})));
  const TBitmap stretched = Render(Join({stretch, TextWith(FontRecord(-30, 0), 24, TextRecord(5, 50, u"HH", {10, 10}))}));
  EXPECT_EQ(DifferingPixels(upright, stretched), 0);
}

TEST(EmfPlayerTest, UnderlineAndStrikeOutLieWhereTheFaceSays) {
  auto text = [](std::uint8_t underline, std::uint8_t strikeOut) {
    // Advances of 45 leave a gap between the two letters in which column 47, looked at below,
    // meets no glyph.
    return Render(TextWith(FontRecord(-40, 0, u"DejaVu Sans", underline, strikeOut), 24, TextRecord(5, 60, u"HH", {45, 45})));
  };
  const TBitmap plain = text(0, 0);
  TFont face;
  face.SetName(u"DejaVu Sans");
  face.SetHeight(-40);
  // The metrics are those of the face at the height drawn, so positions and sizes are in the
  // picture's pixels.
  const TOutlineTextMetric metric = GetOutlineTextMetrics(face);
  struct Line {
    const char* Name;
    TBitmap Drawn;
    int Position, Size;
  };
  for (const Line& line : {Line{"underline", text(1, 0), metric.otmsUnderscorePosition, metric.otmsUnderscoreSize},
                           Line{"strike-out", text(0, 1), metric.otmsStrikeoutPosition, metric.otmsStrikeoutSize}}) {
    SCOPED_TRACE(line.Name);
    // The rows the line adds, between the two letters where no glyph has ink.
    int top = 100, bottom = -1;
    // A row belongs to the line if it is dark with the line and light without it.
    for (int y = 0; y < 100; ++y)
      if (GetGValue(static_cast<std::uint32_t>(line.Drawn.Pixel(47, y))) < 128 &&
          GetGValue(static_cast<std::uint32_t>(plain.Pixel(47, y))) >= 128) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    // If no row was found, the bottom is still -1 and the top 100, and the measurements below
    // would be meaningless.
    ASSERT_GE(bottom, top);
    // Positions are heights above the baseline, here y = 60, so a negative one lies below it.
    // Adding 1 before halving gives the middle of the rows, as the bottom row is counted in.
    EXPECT_NEAR((top + bottom + 1) / 2.0, 60 - line.Position, 1.0);
    // However thin the face wants it, the line must be at least one pixel thick.
    EXPECT_NEAR(bottom + 1 - top, std::max(line.Size, 1), 1.0);
  }
}

TEST(EmfPlayerTest, FaultyRecordsAreSkippedAndReported) {
  // A polyline claiming more points than its record holds, then a sound rectangle.
  RecordBuilder lying(EMR_POLYLINE);
  // Claims a million points where two follow. Reading as many as claimed would run far beyond the
  // record.
  lying.Rect(Rect(0, 0, 0, 0)).U32(1000000).I32(0).I32(0).I32(50).I32(50);
  TEmfPlayback playback;
  const TBitmap picture = Render(Join({One(std::move(lying)), FilledRect(60, 60, 90, 90)}), &playback);
  EXPECT_FALSE(playback.Sound());
  // The box after it was played, so one faulty record costs no more than itself.
  EXPECT_EQ(playback.SkippedRecords, 1u);
  // The message names the record by its number, 4 for a polyline.
  EXPECT_NE(playback.Error.find("type 4"), std::string::npos) << playback.Error;
  EXPECT_EQ(picture.Pixel(75, 75), clBlue);
  EXPECT_EQ(picture.Pixel(25, 25), clWhite);
}

TEST(EmfPlayerTest, RefusesAbsurdRasterSizes) {
  const TMetafile metafile = Picture(FilledRect(0, 0, 50, 50));
  // A width of zero, a negative height, one very long side with few pixels in total, and two
  // shorter sides that make 400 million pixels. The last two show that both the length of a side
  // and the area matter.
  for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {40000, 10}, {20000, 20000}})
    EXPECT_THROW(RenderMetafileToBitmap(metafile.EmfData(), w, h), EInvalidGraphicOperation) << w << " x " << h;
}

TEST(EmfPlayerTest, BitmapsDrawMetafilesThroughThePlayer) {
  const TMetafile metafile = Picture(FilledRect(0, 0, 50, 50));
  TBitmap target(100, 100);
  target.Fill(clWhite);
  // The destination has the size of the frame, so units and pixels agree as in Render, but the
  // drawing goes through the bitmap's own method.
  target.StretchDraw(Rect(0, 0, 100, 100), metafile);
  EXPECT_EQ(target.Pixel(25, 25), clBlue);
  EXPECT_EQ(target.Pixel(75, 75), clWhite);

  // The AND copy keeps the target's colour where the drawing is white.
  TBitmap yellow(100, 100);
  yellow.Fill(RGB(255, 255, 0));
  yellow.StretchDraw(Rect(0, 0, 100, 100), metafile, TCopyMode::cmSrcAnd);
  // Blue and yellow have no channel in common, so the AND leaves black. White has them all and
  // gives the yellow back.
  EXPECT_EQ(yellow.Pixel(25, 25), clBlack);
  EXPECT_EQ(yellow.Pixel(75, 75), RGB(255, 255, 0));
}

}  // namespace

}  // namespace seitenwerk
