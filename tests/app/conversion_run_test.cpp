/*
 * Runs RunConversion on real pictures in both output modes and checks what it calls, what it
 * writes and what it leaves after a failure. Two helpers listen in: a progress object that logs
 * its calls as strings, and an engine that logs whether a picture was drawn or played before
 * passing most calls on to the real one. The other tests use an engine from CreateConverterEngine
 * and judge the PDF files by name, page size and pixels. Pictures and output mostly go into
 * separate temporary folders, so a listing of the output folder shows only what the conversion
 * wrote.
 */
#include <gtest/gtest.h>

#include "app/ConversionProgress.h"
#include "app/ConversionRun.h"
#include "app/ConverterEngine.h"
#include "pdf/kvPDFEng.h"
#include "platform/imaging/Bitmap.h"
#include "platform/pictures/Metafile.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using app_fixtures::CopyExample;
using app_fixtures::FilesIn;
using app_fixtures::PageSizes;
using testing_support::TempDir;

// Keeps the calls in one list, so a test can compare their order as well as their number. The
// count given to Start is part of its entry, as in "start 2".
class TRecordingProgress : public TConversionProgress {
public:
  std::vector<std::string> Calls;
  void Start(int count) override { Calls.push_back("start " + std::to_string(count)); }
  void Step() override { Calls.push_back("step"); }
  void Finish() override { Calls.push_back("finish"); }
};

// Records which engine call each picture took.
class TRoutingEngine : public TkvPDFEngine {
public:
  TRoutingEngine() { ApplyConverterSettings(*this); }
  std::vector<std::string> Calls;
  // Expects the picture at the origin of the page. The kind of graphic is found from its type, not
  // from a file name, so the log shows what the conversion really handed over.
  void DrawImage(double X, double Y, const TGraphic& AGraphic) override {
    EXPECT_EQ(X, 0);
    EXPECT_EQ(Y, 0);
    // Metafiles as raster pictures are only recorded here; the drawing itself is checked with
    // the real engine elsewhere.
    if (dynamic_cast<const TMetafile*>(&AGraphic)) {
      Calls.push_back("DrawImage metafile");
      return;
    }
    Calls.push_back("DrawImage");
    TkvPDFEngine::DrawImage(X, Y, AGraphic);
  }
  void PlayMetafile(TMetafile& Metafile) override {
    Calls.push_back("PlayMetafile");
    TkvPDFEngine::PlayMetafile(Metafile);
  }
  using TkvPDFEngine::DrawImage;
  using TkvPDFEngine::PlayMetafile;
};

TEST(ConversionRunTest, MetafilesArePlayedUnlessTheyAreToBeRaster) {
  TempDir pictures, out;
  // Upper and lower case extensions are mixed, and the two kinds of picture alternate, so a choice
  // carried over from the previous picture would show up in the call order.
  const std::vector<std::string> list = {CopyExample(pictures.Path(), "sunset.bmp", "a.BMP"),
                                         CopyExample(pictures.Path(), "diagram.emf", "Drawing.EMF"),
                                         CopyExample(pictures.Path(), "rings.jpg", "b.jpg"),
                                         CopyExample(pictures.Path(), "diagram.emf", "c.emf")};
  TRoutingEngine engine;
  TSilentProgress progress;
  RunConversion(engine, {list, TOutputMode::omOneDocument, false, out.File("vector")}, progress);
  EXPECT_EQ(engine.Calls, (std::vector<std::string>{"DrawImage", "PlayMetafile", "DrawImage", "PlayMetafile"}));
  EXPECT_TRUE(testing_support::QpdfCheck(out.File("vector.pdf")));
  // The same engine serves both runs, so the log of the first must go before the second is
  // compared.
  engine.Calls.clear();
  // The true asks for metafiles as raster pictures. They must now arrive through DrawImage, and
  // PlayMetafile must not appear in the log at all.
  RunConversion(engine, {list, TOutputMode::omOnePerPicture, true, out.File("raster")}, progress);
  EXPECT_EQ(engine.Calls, (std::vector<std::string>{"DrawImage", "DrawImage metafile", "DrawImage",
                                                    "DrawImage metafile"}));
}

TEST(ConversionRunTest, MetafilesAreKnownByTheirExtensionInAnyCase) {
  // Only the last extension of the file name counts: "a.emf.jpg" is not a metafile, nor is "a.jpg"
  // in a folder called "p.emf". A name without a dot and the longer ".emff" do not match either.
  const std::pair<const char*, bool> cases[] = {
      {"/p/a.emf", true},       {"/p/Drawing.EMF", true}, {"x.Wmf", true},       {"/p/a.bmp", false},
      {"/p/a.emf.jpg", false},  {"/p/emf", false},        {"/p.emf/a.jpg", false}, {"/p/a.emff", false},
  };
  for (const auto& [name, metafile] : cases) EXPECT_EQ(IsMetafileName(name), metafile) << name;
  // The result is the chosen name, an underscore and the picture's file name without its folder.
  // The final .pdf is not part of it; the written file gets that later, as album.pdf_cat.bmp.pdf.
  EXPECT_EQ(PictureDocumentName("/out/album.pdf", "/pics/cat.bmp"), "/out/album.pdf_cat.bmp");
  EXPECT_EQ(PictureDocumentName("/out/album", "cat.jpg"), "/out/album_cat.jpg");
}

TEST(ConversionRunTest, BothModesWriteTheFilesOfTheNamingRule) {
  struct Case {
    TOutputMode Mode;
    std::string Chosen;
    std::set<std::string> Written;
  };
  // For one document, a .pdf ending in either case is not doubled, and "album.PDF" comes out as
  // album.pdf. With a file per picture, the chosen name is only a prefix, so its .pdf stays in the
  // middle. The two pictures share the stem "cat", and their extensions keep the files apart.
  const Case cases[] = {
      {TOutputMode::omOneDocument, "album.pdf", {"album.pdf"}},
      {TOutputMode::omOneDocument, "album", {"album.pdf"}},
      {TOutputMode::omOneDocument, "album.PDF", {"album.pdf"}},
      {TOutputMode::omOnePerPicture, "album.pdf", {"album.pdf_cat.bmp.pdf", "album.pdf_cat.jpg.pdf"}},
      {TOutputMode::omOnePerPicture, "album", {"album_cat.bmp.pdf", "album_cat.jpg.pdf"}},
  };
  TempDir pictures;
  const std::vector<std::string> list = {CopyExample(pictures.Path(), "sunset.bmp", "cat.bmp"),
                                         CopyExample(pictures.Path(), "rings.jpg", "cat.jpg")};
  // One engine for every run, as the window keeps one.
  const auto engine = CreateConverterEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Chosen);
    TempDir out;
    TRecordingProgress progress;
    RunConversion(*engine, {list, c.Mode, false, out.File(c.Chosen)}, progress);
    EXPECT_EQ(FilesIn(out.Path()), c.Written);
    // Progress counts pictures, not documents: two steps in both modes, with the finish after the
    // last.
    EXPECT_EQ(progress.Calls, (std::vector<std::string>{"start 2", "step", "step", "finish"}));
    const std::size_t pagesPerFile = c.Mode == TOutputMode::omOneDocument ? 2 : 1;
    for (const std::string& name : c.Written) {
      EXPECT_TRUE(testing_support::QpdfCheck(out.File(name)));
      EXPECT_EQ(PageSizes(out.File(name)).size(), pagesPerFile) << name;
    }
  }
}

TEST(ConversionRunTest, ThePictureListedTwiceInOnePerPictureModeReplacesItsOwnFile) {
  TempDir pictures, out;
  const std::string cat = CopyExample(pictures.Path(), "sunset.bmp", "cat.bmp");
  // The same file under another spelling of its path is still the same picture.
  const std::string sameCat = (pictures.Path() / "." / "cat.bmp").string();
  const auto engine = CreateConverterEngine();
  TRecordingProgress progress;
  // Three entries still make three steps, but they share one output name. The single page checked
  // below shows that the file was replaced, not added to.
  RunConversion(*engine, {{cat, cat, sameCat}, TOutputMode::omOnePerPicture, false, out.File("album")}, progress);
  EXPECT_EQ(progress.Calls, (std::vector<std::string>{"start 3", "step", "step", "step", "finish"}));
  EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>{"album_cat.bmp.pdf"});
  EXPECT_TRUE(testing_support::QpdfCheck(out.File("album_cat.bmp.pdf")));
  EXPECT_EQ(PageSizes(out.File("album_cat.bmp.pdf")).size(), 1u);
}

TEST(ConversionRunTest, OneDocumentHoldsOnePageOfEachPicturesSizeWithThePictureAtTheTopLeft) {
  TempDir out;
  const std::vector<std::string> list = {app_fixtures::Example("sunset.bmp").string(),
                                         app_fixtures::Example("rings.jpg").string(),
                                         app_fixtures::Example("bands.bmp").string(),
                                         app_fixtures::Example("sunset.bmp").string()};
  const auto engine = CreateConverterEngine();
  TSilentProgress progress;
  RunConversion(*engine, {list, TOutputMode::omOneDocument, false, out.File("pages")}, progress);
  const std::string pdf = out.File("pages.pdf");
  ASSERT_TRUE(testing_support::QpdfCheck(pdf));
  // W x H pixels give W·0.75 x H·0.75 points.
  EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"240 x 150", "360 x 240", "192 x 96", "240 x 150"}));
  // At 96 dpi the page is the picture: its sun, its sky at the top, its sea at the bottom.
  const auto page = testing_support::RenderWithMutool(pdf, 4);
  // 240 x 150 points at 96 dpi are 240·96/72 = 320 by 150·96/72 = 200 pixels, the size of the
  // bitmap. The test stops here on a mismatch, because the loop below reads the page at the
  // bitmap's coordinates.
  ASSERT_EQ(page.Width, 320);
  ASSERT_EQ(page.Height, 200);
  EXPECT_EQ(page.Pixel(160, 120), 0xFFE678u);
  EXPECT_EQ(page.Pixel(0, 0), 0xFAC85Au);
  EXPECT_EQ(page.Pixel(319, 199), 0x1E646Eu);
  // Every pixel, in fact.
  TBitmap source;
  // Pages are counted from 1 and the list from 0, so list[3] is the picture on page 4.
  source.LoadFromFile(list[3]);
  int differing = 0;
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) {
      const TColor c = source.Pixel(x, y);  // 0x00BBGGRR
      // Red sits in the lowest byte of a TColor, while the rendered page has it in the highest.
      // The top left pixel 0x005AC8FA thus becomes 0xFAC85A, the value expected above.
      const unsigned rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      // Counting gives one failure with a total instead of up to 64000 separate messages.
      if (page.Pixel(x, y) != rgb) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

TEST(ConversionRunTest, AFailureAbandonsTheDocumentBeingWrittenAndKeepsFinishedOnes) {
  TempDir pictures;
  // The broken picture stands in the middle, so there is one finished picture before it and one
  // after it that the run must not reach.
  const std::vector<std::string> list = {CopyExample(pictures.Path(), "sunset.bmp", "a.bmp"),
                                         app_fixtures::WriteJunk(pictures.Path(), "broken.bmp"),
                                         CopyExample(pictures.Path(), "rings.jpg", "c.jpg")};
  // Shared by both cases, so the second one starts on an engine that has already been through a
  // failure.
  const auto engine = CreateConverterEngine();
  struct Case {
    TOutputMode Mode;
    std::set<std::string> Left;
  };
  // A single document is still open when the junk is met, so nothing remains. With a file per
  // picture, the one for a.bmp is already complete and stays.
  for (const Case& c : {Case{TOutputMode::omOneDocument, {}},
                        Case{TOutputMode::omOnePerPicture, {"album_a.bmp.pdf"}}}) {
    TempDir out;
    TRecordingProgress progress;
    try {
      RunConversion(*engine, {list, c.Mode, false, out.File("album")}, progress);
      ADD_FAILURE() << "the junk picture was accepted";
    } catch (const Exception& e) {
      EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_EQ(FilesIn(out.Path()), c.Left);
    for (const std::string& name : c.Left) EXPECT_TRUE(testing_support::QpdfCheck(out.File(name)));
    // Only a.bmp counts as a step. The failing picture adds none, and Finish is not called when
    // the run ends in an exception.
    EXPECT_EQ(progress.Calls, (std::vector<std::string>{"start 3", "step"}));
    EXPECT_FALSE(engine->IsDocumentStarted());

    // The engine is ready for the next run.
    TSilentProgress silent;
    // Leaves out the junk picture and writes under another name into the same folder, so the files
    // kept from the failed run are not replaced.
    RunConversion(*engine, {{list[0], list[2]}, c.Mode, false, out.File("again")}, silent);
    // One document gives 0 + 1 = 1 file. A file per picture gives 1 + 2 = 3: the kept
    // album_a.bmp.pdf and two new ones.
    EXPECT_EQ(FilesIn(out.Path()).size(), c.Left.size() + (c.Mode == TOutputMode::omOneDocument ? 1 : 2));
  }
}

}  // namespace

}  // namespace seitenwerk
