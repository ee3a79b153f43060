/*
 * Records drawing calls into an EMF picture and checks the result from several sides: the list of
 * records, the header fields, the decoded pixels, the mapped coordinates and the rendered image. A
 * picture's bytes are complete once its canvas has closed, so the tests either give the canvas an
 * inner scope or call Close before reading EmfData. The later tests build a source with the raw
 * writer, or load one from the corpus, play it into a second canvas and examine that recording.
 * TMapper follows the mapping state record by record, because box coordinates mean nothing without
 * the records before them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/Exceptions.h"
#include "platform/base/Screen.h"
#include "platform/base/Streams.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/metafile/EmfReader.h"
#include "platform/metafile/EmfWriter.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/MetafileCanvas.h"
#include "platform/raster/EmfPlayer.h"
#include "tests/platform/EmfText.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

using testing_support::DescribeEmf;
using Lines = std::vector<std::string>;

// The records after the header, the way a test reads them.
Lines Recorded(const TMetafile& m) { return DescribeEmf(m.EmfData()); }

TEST(MetafileCanvasTest, DrawingCallsComeBackFromTheRecordedFile) {
  TMetafile picture;
  picture.SetWidth(200);
  picture.SetHeight(100);
  {
    // The inner scope ends the recording: destroying the canvas completes the data that the checks
    // below read.
    TMetafileCanvas canvas(picture);
    canvas.Pen().SetColor(clRed);
    canvas.Pen().SetWidth(2);
    // MoveTo is recorded at once, while the pen set before it waits for the first call that draws
    // with it. That is why MOVETO precedes PEN 1 in the expected list.
    canvas.MoveTo(1, 2);
    canvas.LineTo(30, 40);
    canvas.Brush().SetColor(clBlue);
    canvas.Rectangle(10, 10, 50, 40);
    canvas.RoundRect(0, 0, 20, 20, 5, 6);
    canvas.Brush().SetStyle(TBrushStyle::bsCross);
    canvas.Ellipse(60, 10, 90, 30);
    canvas.Arc(0, 0, 40, 40, 40, 20, 20, 0);
    canvas.Pie(0, 0, 40, 40, 40, 20, 20, 0);
    canvas.Pen().SetStyle(TPenStyle::psDash);
    canvas.Chord(0, 0, 40, 40, 40, 20, 20, 0);
    const TPoint triangle[] = {{0, 0}, {10, 0}, {5, 8}};
    canvas.Polygon(triangle);
    canvas.Polyline(triangle);
    const TPoint curve[] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}};
    canvas.PolyBezier(curve);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Pen().SetMode(TPenMode::pmXor);
    // 70000 does not fit a signed 16-bit coordinate, so this line must come back as the 32-bit
    // POLYLINE, where the earlier shapes use the compact 16-bit records.
    const TPoint far[] = {{0, 0}, {70000, 5}};
    canvas.Polyline(far);
    // The clear brush set above surfaces only here, since a polyline needs no brush. FillRect
    // draws no outline, so stock object 8, the null pen, is selected before its RECTANGLE.
    canvas.FillRect(Rect(5, 5, 15, 15));
    canvas.Font().SetName(u"Liberation Sans");
    canvas.Font().SetHeight(-16);
    canvas.Font().SetColor(clGreen);
    canvas.TextOut(3, 4, u"Hallo");
  }
  // Handles are reused, and a new object is created and selected before the old one is deleted.
  // Brush 3 replaces brush 2, so the dashed pen gets the freed 2; that frees 1 for the clear
  // brush, which in turn frees 3 for the font. Colours are printed as blue, green, red: clRed is
  // 0000FF.
  const Lines expected = {
      "MOVETO (1,2)",
      "PEN 1 style 0 width 2 0000FF", "SELECT 1", "ROP2 13",
      "LINETO (30,40)",
      "BRUSH 2 style 0 FF0000 hatch 0", "SELECT 2", "BKMODE 2", "BKCOLOR FF0000",
      "RECTANGLE 10 10 50 40",
      "ROUNDRECT 0 0 20 20 5 6",
      "BRUSH 3 style 2 FF0000 hatch 4", "SELECT 3", "DELETE 2", "BKMODE 1",
      "ELLIPSE 60 10 90 30",
      "ARC 0 0 40 40 (40,20) (20,0)",
      "PIE 0 0 40 40 (40,20) (20,0)",
      "PEN 2 style 1 width 2 0000FF", "SELECT 2", "DELETE 1",
      "CHORD 0 0 40 40 (40,20) (20,0)",
      "POLYGON16 (0,0) (10,0) (5,8)",
      "POLYLINE16 (0,0) (10,0) (5,8)",
      "POLYBEZIER16 (0,0) (10,20) (30,20) (40,0)",
      "ROP2 7",
      "POLYLINE (0,0) (70000,5)",
      "BRUSH 1 style 1 000000 hatch 0", "SELECT 1", "DELETE 3", "SELECT stock 8",
      "RECTANGLE 5 5 15 15",
      "FONT 3 Liberation Sans height -16 weight 400 italic 0 escapement 0 charset 1", "SELECT 3",
      "TEXTCOLOR 008000",
      "TEXTW (3,4) \"Hallo\" options 256",
      "EOF",
  };
  EXPECT_EQ(Recorded(picture), expected);

  EXPECT_EQ(picture.Width(), 200);
  EXPECT_EQ(picture.Height(), 100);
  const TEmfReader reader(picture.EmfData());
  const TEmfHeader& h = reader.Header();
  EXPECT_EQ(h.Bytes, picture.EmfData().size());
  // The header counts itself as a record, but the described list starts after it.
  EXPECT_EQ(h.Records, expected.size() + 1);
  EXPECT_EQ(h.Handles, 4);  // three objects at most, and the metafile itself
  // 200 px * 2540 / 96 is 5291.67 and 100 px gives 2645.83; rounded to 5292 and 2646, less one for
  // the inclusive edge, they make 5291 and 2645.
  EXPECT_EQ(h.Frame, Rect(0, 0, 5291, 2645));  // 200 x 100 px at 96 per inch, inclusive
  // The bounds join what was drawn and are not cut to the 200 x 100 picture: 70000 comes from the
  // long polyline, 40 from the lowest point of the line and the shapes.
  EXPECT_EQ(h.Bounds, Rect(0, 0, 70000, 40));
  EXPECT_EQ(h.Device, ReferenceScreenPixels);
  EXPECT_EQ(h.Millimeters, (TSize{508, 286}));
}

TEST(MetafileCanvasTest, ClosedCanvasRefusesDrawingAndAnEmptyRecordingIsAValidPicture) {
  TMetafile picture;
  // Neither side is a whole number of hundredths of a millimetre (31 px is 820.2, 17 px is 449.8),
  // so the size has to survive rounding when the picture is loaded again.
  picture.SetWidth(31);
  picture.SetHeight(17);
  TMetafileCanvas canvas(picture);
  canvas.Close();
  EXPECT_THROW(canvas.LineTo(1, 1), EInvalidGraphicOperation);
  EXPECT_THROW(canvas.Close(), EInvalidGraphicOperation);
  EXPECT_EQ(Recorded(picture), Lines{"EOF"});
  // The bounds are inclusive, so a right edge below the left one says that nothing was drawn;
  // Rect(0, 0, 0, 0) would claim one pixel.
  EXPECT_EQ(TEmfReader(picture.EmfData()).Header().Bounds, Rect(0, 0, -1, -1));
  // Saved and loaded again, the picture keeps its size.
  TMemoryStream saved;
  picture.SaveToStream(saved);
  // Saving leaves the position at the end of the stream, and loading reads from the current
  // position.
  saved.SetPosition(0);
  TMetafile loaded;
  loaded.LoadFromStream(saved);
  EXPECT_EQ(loaded.Width(), 31);
  EXPECT_EQ(loaded.Height(), 17);
}

TEST(MetafileCanvasTest, BitmapsAndPatternBrushesCarryTheirPixels) {
  TBitmap bitmap(3, 2);
  // The two coloured pixels sit in opposite corners of a white bitmap, so a flip along either
  // axis, a half turn or swapped red and blue channels changes at least one of the pixels checked
  // below.
  bitmap.Fill(clWhite);
  bitmap.SetPixel(0, 0, clRed);
  bitmap.SetPixel(2, 1, clBlue);
  TMetafile picture;
  picture.SetWidth(50);
  picture.SetHeight(50);
  {
    TMetafileCanvas canvas(picture);
    canvas.Draw(5, 6, bitmap);
    canvas.StretchDraw(Rect(10, 10, 40, 30), bitmap);
    canvas.Brush().SetBitmap(std::make_shared<TBitmap>(bitmap));
    canvas.Rectangle(0, 0, 8, 8);
  }
  const Lines lines = Recorded(picture);
  // Stops the test before the indexing below if records are missing: two bitmaps, the rectangle
  // and EOF are the least there can be.
  ASSERT_GE(lines.size(), 4u);
  // CC0020 is SRCCOPY, a plain copy. Draw is recorded as a stretch to the bitmap's own size, 3x2.
  EXPECT_EQ(lines[0], "STRETCHDIBITS (5,6) 3x2 from (0,0) 3x2 rop CC0020");
  EXPECT_EQ(lines[1], "STRETCHDIBITS (10,10) 30x20 from (0,0) 3x2 rop CC0020");

  const TEmfReader reader(picture.EmfData());
  int checked = 0;
  reader.Enumerate([&](const TEmfRecord& r) {
    TEmfDib dib;
    if (r.Type() == EMR_STRETCHDIBITS) dib = TEmrStretchDIBits(r).Dib();
    else if (r.Type() == EMR_CREATEDIBPATTERNBRUSHPT) dib = TEmrCreateDibBrush(r).Dib();
    else return;
    const TBitmap decoded = DecodeDIB(dib.Info.Span(), dib.Bits.Span());
    EXPECT_EQ(decoded.Pixel(0, 0), clRed);
    EXPECT_EQ(decoded.Pixel(2, 1), clBlue);
    EXPECT_EQ(decoded.Pixel(1, 0), clWhite);
    ++checked;
  });
  // Two drawn bitmaps and one pattern brush. Without this count a recording that held no bitmap at
  // all would pass, because the callback returns early for other records.
  EXPECT_EQ(checked, 3);
}

// Where a logical point of a played record lands, mapped the way the records' window and viewport
// state says (isotropic and anisotropic modes scale, the others do not).
struct TMapper {
  std::uint32_t mode = 0;
  TPoint wo, vo;
  TSize we{1, 1}, ve{1, 1};
  double mx = 1, my = 1;
  // The stack behind SAVEDC. Each entry is a whole copy of the mapper, its own stack included;
  // RESTOREDC replaces that inner stack with the shortened one.
  std::vector<TMapper> saved;
  void Apply(const TEmfRecord& r) {
    switch (r.Type()) {
      case EMR_SAVEDC: saved.push_back(*this); break;
      case EMR_RESTOREDC: {
        const std::int32_t n = TEmrRestoreDC(r).Relative();
        // Only a relative level that exists on the stack is followed; zero, positive or too deep
        // values leave the state as it is.
        if (n < 0 && static_cast<std::size_t>(-n) <= saved.size()) {
          // -1 means the newest entry. With two entries saved, -1 picks index 1 and leaves one
          // entry; -2 picks index 0 and leaves none.
          TMapper restored = saved[saved.size() + n];
          // The shortened stack is put into the copy first, since assigning to *this replaces the
          // very vector being read.
          restored.saved.assign(saved.begin(), saved.end() + n);
          *this = restored;
        }
        break;
      }
      case EMR_SETMAPMODE: mode = TEmrValue(r).Value(); break;
      case EMR_SETWINDOWORGEX: wo = TEmrPoint(r).Point(); break;
      case EMR_SETVIEWPORTORGEX: vo = TEmrPoint(r).Point(); break;
      case EMR_SETWINDOWEXTEX: we = TEmrExtent(r).Extent(); Update(); break;
      case EMR_SETVIEWPORTEXTEX: ve = TEmrExtent(r).Extent(); Update(); break;
      default: break;
    }
  }
  void Update() {
    // Modes 7 and 8 are MM_ISOTROPIC and MM_ANISOTROPIC. The scale is viewport over window, so 100
    // over 1000 gives 0.1. It is worked out when an extent arrives, so the mode record has to come
    // before the extents.
    if (mode == 7 || mode == 8) mx = double(ve.cx) / we.cx, my = double(ve.cy) / we.cy;
  }
  std::pair<double, double> Map(const TPoint& p) const {
    const bool scaled = mode == 7 || mode == 8;
    // The window origin is taken off before scaling and the viewport origin added after it; both
    // apply in unscaled modes too.
    return {(p.X - wo.X) * (scaled ? mx : 1) + vo.X, (p.Y - wo.Y) * (scaled ? my : 1) + vo.Y};
  }
};

TEST(MetafileCanvasTest, PlayedMetafileLandsInTheRectangleWithItsHandlesRenumbered) {
  // The source has its own logical units: 1000 x 500 units on a 100 x 50 px picture.
  TMetafile source;
  source.SetWidth(100);
  source.SetHeight(50);
  {
    TEmfWriter w;
    // The mode goes first, because extents have an effect only in the isotropic and anisotropic
    // modes.
    w.Value(EMR_SETMAPMODE, 8);
    w.Extent(EMR_SETWINDOWEXTEX, {1000, 500});
    w.Extent(EMR_SETVIEWPORTEXTEX, {100, 50});
    const std::uint32_t pen = w.CreatePen(0, 1, 0x0000FF);
    w.Value(EMR_SELECTOBJECT, pen);
    w.Empty(EMR_SAVEDC);
    w.Point(EMR_SETWINDOWORGEX, {100, 0});
    // With the origin at (100, 0) and a scale of 0.1, x runs from 0 to 40 and y from 10 to 40. The
    // destination is twice the source's size and starts at (10, 20), so the page shows 10..90 by
    // 40..100.
    w.Box(EMR_RECTANGLE, Rect(100, 100, 500, 400));  // lands at 0..40, 10..40 of the source
    w.RestoreDC(-1);
    w.Box(EMR_ELLIPSE, Rect(0, 0, 1000, 500));  // the whole source
    // Clip regions are not touched by the window mapping, so playing has to convert them itself:
    // doubled and moved by (10, 20), this one becomes 10 20 110 70.
    w.SelectClipRegion(5, std::vector<TRect>{Rect(0, 0, 50, 25)});  // device units
    w.Value(EMR_SELECTOBJECT, 7);  // never created: dropped
    w.DeleteObject(pen);
    source.LoadFromEmfData(w.Finish(Rect(0, 0, PixelsToHundredthsOfMillimetre(100) - 1,
                                         PixelsToHundredthsOfMillimetre(50) - 1)));
  }
  TMetafile page;
  page.SetWidth(400);
  page.SetHeight(300);
  {
    TMetafileCanvas canvas(page);
    canvas.Rectangle(0, 0, 5, 5);  // the canvas's own pen and brush take handles 1 and 2
    canvas.StretchDraw(Rect(10, 20, 210, 120), source);
    canvas.Rectangle(0, 0, 5, 5);
  }
  const TEmfReader reader(page.EmfData());
  TMapper mapper;
  std::vector<std::pair<double, double>> corners;
  Lines handles;
  reader.Enumerate([&](const TEmfRecord& r) {
    // Applied before the box is read, so that the mapper holds the state in force at this record.
    mapper.Apply(r);
    const std::string line = testing_support::DescribeEmfRecord(r);
    if (r.Type() == EMR_RECTANGLE || r.Type() == EMR_ELLIPSE) {
      corners.push_back(mapper.Map({TEmrRect(r).Box().Left, TEmrRect(r).Box().Top}));
      corners.push_back(mapper.Map({TEmrRect(r).Box().Right, TEmrRect(r).Box().Bottom}));
    }
    if (r.Type() == EMR_CREATEPEN || r.Type() == EMR_SELECTOBJECT || r.Type() == EMR_DELETEOBJECT ||
        r.Type() == EMR_SAVEDC || r.Type() == EMR_RESTOREDC || r.Type() == EMR_EXTSELECTCLIPRGN)
      handles.push_back(line);
  });
  const std::vector<std::pair<double, double>> expected = {
      {0, 0}, {5, 5},         // the canvas's own rectangle, before
      {10, 40}, {90, 100},    // the source's rectangle, under its own window origin
      {10, 20}, {210, 120},   // the source's ellipse covers the destination
      {0, 0}, {5, 5},         // the canvas's rectangle again, unmoved
  };
  ASSERT_EQ(corners.size(), expected.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
    EXPECT_NEAR(corners[i].first, expected[i].first, 1e-3) << i;
    EXPECT_NEAR(corners[i].second, expected[i].second, 1e-3) << i;
  }
  // The outer SAVEDC and RESTOREDC wrap the played picture, the inner pair is the source's own.
  // The source's pen, created first there, becomes 3 because 1 and 2 are taken, and no selection
  // of handle 7 appears. Afterwards the canvas selects its own two objects again without creating
  // them anew.
  const Lines expectedHandles = {
      "PEN 1 style 0 width 1 000000", "SELECT 1", "SELECT 2",
      "SAVEDC",
      "PEN 3 style 0 width 1 0000FF", "SELECT 3",
      "SAVEDC", "RESTOREDC -1",
      "CLIPRGN mode 5 [10 20 110 70]",
      "DELETE 3",
      "RESTOREDC -1",
      "SELECT 1", "SELECT 2",
  };
  EXPECT_EQ(handles, expectedHandles);
}

// A source whose own mapping is a fixed or an isotropic map mode lands, re-recorded into a
// rectangle of its own size, where the player draws the source itself.
TEST(MetafileCanvasTest, PlayedMetafileKeepsTheUnitsOfItsMapMode) {
  struct Case {
    const char* name;
    std::uint32_t mode;
    // Used by the isotropic case alone; MM_LOMETRIC has a fixed scale and gets no extent records.
    TSize window, viewport;
    TRect box;  // logical units
  };
  const Case cases[] = {
      // 0.1 mm with y upwards: 20 … 100 px across, 20 … 80 px down.
      {"lometric", MM_LOMETRIC, {}, {}, Rect(53, -53, 265, -212)},
      // Non-square extents: the smaller scale (1) holds on both axes.
      {"isotropic", MM_ISOTROPIC, {100, 100}, {200, 100}, Rect(10, 10, 60, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMetafile source;
    source.SetWidth(200);
    source.SetHeight(100);
    {
      TEmfWriter w;
      w.Value(EMR_SETMAPMODE, c.mode);
      if (c.mode == MM_ISOTROPIC) {
        w.Extent(EMR_SETWINDOWEXTEX, c.window);
        w.Extent(EMR_SETVIEWPORTEXTEX, c.viewport);
      }
      w.Value(EMR_SELECTOBJECT, w.CreateBrush(BS_SOLID, 0xFF0000, 0));
      // Without an outline the marked pixels are all brush colour, which makes them countable
      // below.
      w.Value(EMR_SELECTOBJECT, ENHMETA_STOCK_OBJECT | NULL_PEN);
      w.Box(EMR_RECTANGLE, c.box);
      source.LoadFromEmfData(w.Finish(Rect(0, 0, PixelsToHundredthsOfMillimetre(200) - 1,
                                           PixelsToHundredthsOfMillimetre(100) - 1)));
    }
    TMetafile page;
    page.SetWidth(200);
    page.SetHeight(100);
    {
      TMetafileCanvas canvas(page);
      canvas.StretchDraw(Rect(0, 0, 200, 100), source);
    }
    const auto direct = RenderMetafileToBitmap(source.EmfData(), 200, 100);
    const auto replayed = RenderMetafileToBitmap(page.EmfData(), 200, 100);
    int blue = 0, different = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        blue += direct->Pixel(x, y) == clBlue;
        different += direct->Pixel(x, y) != replayed->Pixel(x, y);
      }
    // Keeps two blank images from passing as equal. The boxes cover about 80 x 60 = 4800 and 50 x
    // 50 = 2500 pixels.
    EXPECT_GT(blue, 2000);
    // Only edge pixels may round differently.
    EXPECT_LT(different, 200) << "of " << blue << " filled pixels";
  }
}

TEST(MetafileCanvasTest, EveryCorpusMetafilePlaysIntoACanvasAsASoundRecording) {
  namespace fs = std::filesystem;
  for (const char* folder : {"emf", "emf-plus", "emf-uemf", "emf-written", "emf-bad"}) {
    for (const auto& entry : fs::directory_iterator(testing_support::CorpusDir() / folder)) {
      if (entry.path().extension() != ".emf") continue;
      SCOPED_TRACE(entry.path().string());
      TMetafile source;
      try {
        source.LoadFromFile(entry.path().string());
      } catch (const EMetafileError&) {
        // A file may fail to load only if it comes from the folder of bad ones.
        EXPECT_EQ(std::string(folder), "emf-bad");
        continue;
      }
      TMetafile page;
      page.SetWidth(300);
      page.SetHeight(200);
      bool refused = false;
      {
        TMetafileCanvas canvas(page);
        try {
          canvas.StretchDraw(Rect(0, 0, 300, 200), source);
        } catch (const EMetafileError&) {
          // Playing may stop halfway through a source. The canvas is still destroyed normally, and
          // the partial recording has to pass the checks below.
          refused = true;
        }
      }
      EXPECT_TRUE(!refused || std::string(folder) == "emf-bad");
      // The recording is sound whatever the source was, and uses only handles it created.
      std::vector<bool> live(TEmfReader(page.EmfData()).Header().Handles, false);
      const TEmfEnumeration result = TEmfReader(page.EmfData()).Enumerate([&](const TEmfRecord& r) {
        const std::uint32_t t = r.Type();
        if (t == EMR_CREATEPEN || t == EMR_CREATEBRUSHINDIRECT || t == EMR_EXTCREATEFONTINDIRECTW ||
            t == EMR_EXTCREATEPEN || t == EMR_CREATEDIBPATTERNBRUSHPT || t == EMR_CREATEMONOBRUSH ||
            t == EMR_CREATEPALETTE) {
          // The object's index is the first field after the record's type and size, four bytes
          // each.
          const std::uint32_t h = r.U32(8);
          // A failed ASSERT leaves only this callback, which is enough to avoid indexing past the
          // vector.
          ASSERT_LT(h, live.size());
          EXPECT_FALSE(live[h]);
          live[h] = true;
        } else if (t == EMR_SELECTOBJECT || t == EMR_DELETEOBJECT || t == EMR_SELECTPALETTE) {
          const std::uint32_t h = r.U32(8);
          // Stock objects carry this flag and are never created, so they have no slot in the
          // vector.
          if (h & ENHMETA_STOCK_OBJECT) return;
          ASSERT_LT(h, live.size());
          EXPECT_TRUE(live[h]) << "record " << r.Index() << " uses handle " << h;
          if (t == EMR_DELETEOBJECT) live[h] = false;
        }
      });
      EXPECT_TRUE(result.Complete()) << result.Error;
      // Each object created has to be deleted again before the recording ends.
      EXPECT_EQ(std::count(live.begin(), live.end(), true), 0);
    }
  }
}

}  // namespace

}  // namespace seitenwerk
