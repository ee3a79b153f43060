// Playback state: mapping of logical points, world transforms, saved states, colours, EOF.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/metafile/ProcessorHarness.h"
#include "tests/metafile/Records.h"

namespace seitenwerk {

using namespace metafile_test;

namespace {

// The last three fields have defaults so that most rows can stop at the expected point; a row with
// a start offset has to spell out the resolution before it.
struct MappingCase {
  const char* name;
  std::vector<TEmfRecordBuilder> setup;
  int x, y;
  double expectedX, expectedY;
  int inputRes = 96;
  double startX = 0, startY = 0;
};

// Plays the setup, then a line to (x, y) from there; the line's end shows where the point went.
TkvPoint MappedEnd(const MappingCase& c, ProcessorHarness& h) {
  h.NewProcessor(c.startX, c.startY);
  std::vector<TEmfRecordBuilder> records = c.setup;
  records.push_back(rec::MoveTo(c.x, c.y));
  records.push_back(rec::LineTo(c.x, c.y));
  h.Play(records);
  // Set-up records may append items of their own, so the line is looked up as the last one. The
  // run's end item does not count among Items(), or this would find it instead.
  const auto& line = h.Item<TkvShapeItem>(h.Items().size() - 1);
  return line.GetPoints().at(1);
}

}  // namespace

// Extents count when the mode in force lets them: set before SetMapMode(8) they leave the factors
// at 1, and MM_TEXT throws away the factors and the window origin set earlier.
TEST(MetafileMapping, MapsLogicalPointsByModeExtentsOriginsAndTransform) {
  using namespace rec;
  // The mirrored viewport gives factors 500/1000 and -500/1000, so 200 becomes 100 and -100. With
  // origins, x is (200 - 100) * 0.5 + 10 = 60 and y is 200 * 0.5 + 20 = 120. Isotropic takes
  // 250/1000 for both axes but keeps their signs, hence 50 and -50. A window extent of 5 scaled by
  // 3/2 is cut to 7, and 14/7 doubles 10 to 20. The world transform runs first: 10 * 2 + 5 = 25.
  const std::vector<MappingCase> cases = {
      {"no mapping records", {}, 30, 40, 30, 40},
      {"start offset", {}, 30, 40, 130, 240, 96, 100, 200},
      {"input resolution twice the screen's", {}, 30, 40, 15, 20, 192},
      {"anisotropic, mirrored viewport", {SetMapMode(8), SetWindowExt(1000, 1000), SetViewportExt(500, -500)},
       200, 200, 100, -100},
      {"extents before the mode keep the old factors", {SetWindowExt(1000, 1000), SetViewportExt(500, -500), SetMapMode(8)},
       200, 200, 200, 200},
      {"origins: window scaled, viewport added unscaled",
       {SetMapMode(8), SetWindowExt(1000, 1000), SetViewportExt(500, 500), SetWindowOrg(100, 0), SetViewportOrg(10, 20)},
       200, 200, 60, 120},
      {"MM_TEXT resets an anisotropic set-up",
       {SetMapMode(8), SetWindowExt(1000, 1000), SetViewportExt(500, 500), SetWindowOrg(50, 50), SetMapMode(1)},
       200, 200, 200, 200},
      {"isotropic takes the smaller scale on both axes",
       {SetMapMode(7), SetWindowExt(1000, 1000), SetViewportExt(500, -250)}, 200, 200, 50, -50},
      {"MM_HIMETRIC: 2540 units are an inch, y grows upward", {SetMapMode(3)}, 2540, 1270, 96, -48},
      {"MM_TWIPS", {SetMapMode(6)}, 1440, 0, 96, 0},
      {"window extent scaled by 3/2: 5 becomes 7",
       {SetMapMode(8), SetWindowExt(5, 5), SetViewportExt(14, 14), ScaleWindowExt(3, 2, 3, 2)}, 10, 10, 20, 20},
      {"viewport extent scaled by 1/2",
       {SetMapMode(8), SetWindowExt(10, 10), SetViewportExt(20, 20), ScaleViewportExt(1, 2, 1, 2)}, 10, 10, 10, 10},
      {"zero denominators leave the extents",
       {SetMapMode(8), SetWindowExt(10, 10), SetViewportExt(20, 20), ScaleWindowExt(3, 0, 3, 0),
        ScaleViewportExt(3, 0, 3, 0)}, 10, 10, 20, 20},
      {"a zero window extent leaves the factors", {SetMapMode(8), SetWindowExt(0, 0), SetViewportExt(20, 20)},
       10, 10, 10, 10},
      {"world transform before the mapping", {SetWorldTransform({2, 0, 0, 2, 5, 0})}, 10, 10, 25, 20},
      {"a transform with an undefined element is ignored", {SetWorldTransform({NAN, 0, 0, 1, 0, 0})}, 10, 10, 10, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h(c.inputRes);
    const TkvPoint p = MappedEnd(c, h);
    EXPECT_DOUBLE_EQ(p.X, c.expectedX);
    EXPECT_DOUBLE_EQ(p.Y, c.expectedY);
  }
}

TEST(MetafileMapping, ReferenceDeviceOfAPrinterIsScaledToTheScreen) {
  // A 1200-dpi reference device (10205 pixels across 216 mm): 5000 device units are 400 pixels.
  ProcessorHarness h;
  // 5000 of 10205 pixels over 216 mm are 105.83 mm, and at 96 pixels to 25.4 mm that is 400; in y,
  // 3750 of 13181 over 279 mm gives 300. The tolerance takes up the device's rounded millimetres.
  h.SetReferenceDevice({10205, 13181}, {216, 279});
  h.Play({rec::MoveTo(0, 0), rec::LineTo(5000, 3750)});
  const TkvPoint p = h.Item<TkvShapeItem>(0).GetPoints().at(1);
  EXPECT_NEAR(p.X, 400.0, 0.5);
  EXPECT_NEAR(p.Y, 300.0, 0.5);
}

TEST(MetafileMapping, TheFramesCornerIsThePicturesOrigin) {
  // A frame one inch high above the device origin (y up in MM_HIMETRIC): the drawing inside it
  // starts at the top of the page.
  ProcessorHarness h;
  // The frame is in hundredths of a millimetre, so its top lies at -96 pixels. The box's top, 2540
  // units up, maps to -96 as well, and taking off the frame's corner leaves 0.
  h.SetFrame(Rect(0, -2540, 2540, 0));
  h.Draw([](TEmfWriter& w) {
    w.Value(EMR_SETMAPMODE, 3);
    w.Box(EMR_RECTANGLE, Rect(0, 2540, 2540, 0));
    w.Box(EMR_INTERSECTCLIPRECT, Rect(0, 2540, 1270, 1270));
  });
  const TkvPoints& p = h.Item<TkvShapeItem>(0).GetPoints();
  EXPECT_NEAR(p.at(0).X, 0, 0.5);
  EXPECT_NEAR(p.at(0).Y, 0, 0.5);
  EXPECT_NEAR(p.at(1).X, 96, 0.5);
  EXPECT_NEAR(p.at(1).Y, 96, 0.5);
  // The clip rectangle must move with the shapes: its lower edge at 1270 maps to -48, and the
  // frame's 96 pixels bring it to 48.
  EXPECT_NEAR(h.Processor().ClipRect().Bottom, 48, 0.5);

  // Without a device size the frame is taken at the screen's resolution, however far off it is.
  ProcessorHarness far;
  far.SetReferenceDevice({0, 0}, {0, 0});
  far.SetFrame(Rect(2000000000, 0, 2000002540, 2540));
  far.Play({rec::Box(EMR_RECTANGLE, 0, 0, 1, 1)});
  EXPECT_DOUBLE_EQ(far.Item<TkvShapeItem>(0).GetPoints().at(0).X, -2000000000 * (96 / 2540.0));
}

// The box is the same in all four rows; the header's bounds alone decide whether it is moved.
// Bounds include their last pixel, so -96 to -1 is 96 rows, the frame's size. In the third row 56
// of the 96 rows, 0 to 55, lie inside the frame, and in the fourth the bounds are ten times too
// large, so the box stays at -96.
TEST(MetafileMapping, ADrawingBesideAFrameOfItsSizeIsPlacedByItsBounds) {
  // A one-inch frame at the origin; the records drew a box of that size one inch above it.
  struct Case {
    TRect bounds;
    double top;  // where the box's top comes out
    const char* what;
  };
  const Case cases[] = {
      {Rect(0, -96, 95, -1), 0, "the drawing of the frame's size above it is the picture"},
      {Rect(0, -96, 97, -1), 0, "within a few percent it is fitted into the frame"},
      {Rect(0, -40, 95, 55), -96, "a drawing that mostly lies inside the frame leaves it"},
      {Rect(0, -960, 959, -1), -96, "bounds of another size than the frame leave it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessorHarness h;
    h.SetFrame(Rect(0, 0, 2540, 2540));
    h.Draw([&](TEmfWriter& w) {
      w.Box(EMR_RECTANGLE, Rect(0, -96, 96, 0));
      w.SetHeaderBounds(c.bounds);
    });
    const TkvPoints& p = h.Item<TkvShapeItem>(0).GetPoints();
    EXPECT_NEAR(p.at(0).Y, c.top, 0.5);
    EXPECT_NEAR(p.at(0).X, 0, 0.5);
  }
}

// From a scale of 2 and a translation of 10, left multiplication yields 2 * (x + 10) = 2x + 20 and
// right multiplication 2x + 10, so the fifth element tells the two orders apart.
TEST(MetafileMapping, ModifyWorldTransformCombinesInTheRecordOrder) {
  using rec::ModifyWorldTransform;
  struct Case {
    std::uint32_t mode;
    TXForm expected;
  };
  const Case cases[] = {
      {2, {2, 0, 0, 2, 20, 0}},  // left multiply: the translation is applied before the scale
      {3, {2, 0, 0, 2, 10, 0}},  // right multiply: after it
      {1, {1, 0, 0, 1, 0, 0}},   // identity
      {9, {1, 0, 0, 1, 10, 0}},  // any other mode sets the record's transform
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ProcessorHarness h;
    h.Play({rec::SetWorldTransform({2, 0, 0, 2, 0, 0}), ModifyWorldTransform({1, 0, 0, 1, 10, 0}, c.mode)});
    EXPECT_EQ(h.Processor().XForm(), c.expected);
  }
}

namespace {

// The colour serves as a label for the saved state it belongs to. Its high byte must stay 0, or
// the processor would turn it to black and the states could not be told apart.
TEmfRecordBuilder TextColor(std::uint32_t c) { return rec::Simple(EMR_SETTEXTCOLOR, c); }

std::size_t ClipRestoreItems(ProcessorHarness& h) {
  std::size_t n = 0;
  for (auto* item : h.Items())
    if (auto* clip = dynamic_cast<TkvClipItem*>(item); clip && clip->Restore() && clip->NoRects() == 0) ++n;
  return n;
}

}  // namespace

// Negative numbers count back from the newest state. Restoring one also removes it and those saved
// after it, so -2 takes two off the count, while a number that hits no state leaves colour and
// count as they were.
TEST(MetafileSavedStates, RestoreDCFindsStatesRelativeToTheLastSaved) {
  using namespace rec;
  struct Case {
    const char* name;
    std::vector<TEmfRecordBuilder> records;
    TColor expected;
    std::size_t savedLeft;
  };
  const std::vector<Case> cases = {
      {"-1 restores the second state", {TextColor(1), SaveDC(), TextColor(2), SaveDC(), TextColor(3), RestoreDC(-1)}, 2, 1},
      {"a further -1 restores the first",
       {TextColor(1), SaveDC(), TextColor(2), SaveDC(), TextColor(3), RestoreDC(-1), RestoreDC(-1)}, 1, 0},
      {"-2 restores the first and drops the second",
       {TextColor(1), SaveDC(), TextColor(2), SaveDC(), TextColor(3), RestoreDC(-2)}, 1, 0},
      {"after -2 a -1 finds nothing",
       {TextColor(1), SaveDC(), TextColor(2), SaveDC(), RestoreDC(-2), TextColor(4), RestoreDC(-1)}, 4, 0},
      {"a state saved after -2 is the one -1 restores",
       {TextColor(1), SaveDC(), SaveDC(), RestoreDC(-2), TextColor(5), SaveDC(), TextColor(6), RestoreDC(-1)}, 5, 0},
      {"0 restores nothing", {TextColor(1), SaveDC(), TextColor(2), RestoreDC(0)}, 2, 1},
      {"beyond the saved states restores nothing", {TextColor(1), SaveDC(), TextColor(2), RestoreDC(-3)}, 2, 1},
      {"an empty list restores nothing", {TextColor(7), RestoreDC(-1)}, 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    h.Play(c.records);
    EXPECT_EQ(h.Processor().TextColor(), c.expected);
    EXPECT_EQ(h.Processor().SavedStateCount(), c.savedLeft);
    std::size_t restores = 0;
    // Restores that find no state are counted too: the clip item is due even then.
    for (const auto& r : c.records) restores += r.Type() == EMR_RESTOREDC;
    EXPECT_EQ(ClipRestoreItems(h), restores) << "every RestoreDC ends the clipping";
  }
}

// A file that saves without end keeps no more than the deepest nesting; restores go on working.
TEST(MetafileSavedStates, SavesBeyondTheDeepestNestingAreIgnored) {
  using namespace rec;
  std::vector<TEmfRecordBuilder> records;
  records.push_back(TextColor(1));
  records.push_back(SaveDC());
  records.push_back(TextColor(2));
  // Together with the save above, this makes MaxSavedDeviceStates + 5 saves, five more than are
  // kept. Going back by the full depth then reaches the state with colour 1; had the oldest states
  // been pushed out instead, colour 2 would come back.
  for (std::size_t i = 1; i < MaxSavedDeviceStates + 5; ++i) records.push_back(SaveDC());
  records.push_back(RestoreDC(-static_cast<std::int32_t>(MaxSavedDeviceStates)));
  ProcessorHarness h;
  h.Play(records);
  // The first state is the oldest one kept.
  EXPECT_EQ(h.Processor().SavedStateCount(), 0u);
  EXPECT_EQ(h.Processor().TextColor(), 1);
}

TEST(MetafileSavedStates, RestoreBringsBackObjectsAndMappingButNotTheBackground) {
  using namespace rec;
  ProcessorHarness h;
  // What is changed after SaveDC differs visibly from what was saved: another pen, a doubling map
  // mode, another background and a clip rectangle. The line after the restore would end at (20,
  // 20) if the mapping had survived.
  h.Play({CreatePen(1, 0, 1, clRed), SelectObject(1), Simple(EMR_SETBKCOLOR, clBlue), SaveDC(),
          CreatePen(2, 1, 1, clGreen), SelectObject(2), SetMapMode(8), SetWindowExt(10, 10), SetViewportExt(20, 20),
          Simple(EMR_SETBKCOLOR, clYellow), Box(EMR_INTERSECTCLIPRECT, 1, 2, 3, 4), RestoreDC(-1), MoveTo(0, 0),
          LineTo(10, 10)});
  EXPECT_EQ(h.Processor().CurrentPen().Color(), clRed);
  EXPECT_EQ(h.Processor().CurrentPen().Style(), TPenStyle::psSolid);
  EXPECT_EQ(h.Processor().BKColor(), clYellow);
  EXPECT_EQ(h.Processor().ClipRect(), TkvRect{});
  const auto& line = h.Item<TkvShapeItem>(h.Items().size() - 1);
  EXPECT_EQ(line.GetPoints().at(1), (TkvPoint{10, 10}));
}

// A nonzero high byte marks a palette reference, which yields black whatever the lower bytes say.
// Plain values pass with their byte order unchanged.
TEST(MetafileState, ColoursThatAreNotPlainRgbBecomeBlack) {
  struct Case {
    std::uint32_t type, value;
    TColor expected;
  };
  const Case cases[] = {
      {EMR_SETTEXTCOLOR, 0x000000FF, 0x0000FF},
      {EMR_SETTEXTCOLOR, 0x02FF0000, 0},  // palette-relative
      {EMR_SETBKCOLOR, 0x01000005, 0},    // palette index
      {EMR_SETBKCOLOR, 0x00123456, 0x123456},
  };
  for (const auto& c : cases) {
    ProcessorHarness h;
    h.Play({rec::Simple(c.type, c.value)});
    const TColor got = c.type == EMR_SETTEXTCOLOR ? h.Processor().TextColor() : h.Processor().BKColor();
    EXPECT_EQ(got, c.expected) << std::hex << c.value;
  }
}

TEST(MetafileState, EofAppendsAnEndItemAndEndsTheClipRectangle) {
  ProcessorHarness h;
  // Feed leaves the run open, so the state can be looked at between records, whereas Play would
  // already have appended its end item.
  h.Feed({rec::Box(EMR_INTERSECTCLIPRECT, 1, 2, 3, 4)});
  EXPECT_TRUE(h.Processor().IsClipRect());
  EXPECT_TRUE(h.AllItems().empty()) << "a clip rectangle alone appends nothing";
  h.Feed({rec::Eof()});
  ASSERT_EQ(h.AllItems().size(), 1u);
  EXPECT_TRUE(h.Item<TkvEOFItem>(0).Status());
  EXPECT_FALSE(h.Processor().IsClipRect());
}

TEST(MetafileRun, EveryRunEndsWithOneEofItem) {
  auto eofItems = [](ProcessorHarness& h) {
    std::size_t n = 0;
    for (auto* item : h.AllItems()) n += dynamic_cast<TkvEOFItem*>(item) != nullptr;
    return n;
  };
  {
    SCOPED_TRACE("complete file");
    ProcessorHarness h;
    h.Play({rec::Box(EMR_ELLIPSE, 0, 0, 1, 1)});
    EXPECT_EQ(h.AllItems().size(), 2u);
    EXPECT_EQ(eofItems(h), 1u);
  }
  {
    SCOPED_TRACE("broken off before its EOF record: the sound records are kept");
    ProcessorHarness h;
    std::vector<std::uint8_t> file = h.File({rec::Box(EMR_ELLIPSE, 0, 0, 1, 1), rec::Box(EMR_RECTANGLE, 0, 0, 2, 2)});
    // The rectangle (after the header and the 24-byte ellipse) claims more bytes than the file has.
    const std::size_t headerSize = file[4] | (file[5] << 8);
    // Past the header and the 24 bytes of the ellipse, offset 4 is the low byte of the rectangle's
    // size field. 0xF0 turns its 24 bytes into 240, more than is left in the file.
    file[headerSize + 24 + 4] = 0xF0;
    h.PlayFile(file);
    // Ellipse and end item: the broken record is dropped, yet the run is still closed.
    ASSERT_EQ(h.AllItems().size(), 2u);
    EXPECT_NO_THROW(h.Item<TkvShapeItem>(0));
    EXPECT_NO_THROW(h.Item<TkvEOFItem>(1));
  }
}

TEST(MetafileRun, OutsideADocumentNothingIsAppended) {
  ProcessorHarness h;
  TkvMetafileProcessor processor(h.Engine());  // no document: no item list
  processor.Execute(h.File({rec::SetMapMode(1), rec::Simple(EMR_SETROP2, 11), rec::Box(EMR_RECTANGLE, 0, 0, 5, 5),
                            rec::MoveTo(0, 0), rec::LineTo(5, 5)}),
                    0, 0);
  // The state still moves on without a document: the current point shows that LineTo was played to
  // its end.
  EXPECT_EQ(processor.CurrentPathPoint(), (TPoint{5, 5}));
  EXPECT_FALSE(h.Engine().IsDocumentStarted());
}

TEST(MetafileRun, BytesWithoutAMetafileHeaderAreRefused) {
  ProcessorHarness h;
  h.NewProcessor();
  // 200 bytes are longer than a metafile header, so the content and not the length causes the
  // refusal.
  const std::vector<std::uint8_t> notEmf(200, 0x41);
  EXPECT_THROW(h.Processor().Execute(notEmf, 0, 0), EMetafileError);
  EXPECT_TRUE(h.AllItems().empty());
}

}  // namespace seitenwerk
