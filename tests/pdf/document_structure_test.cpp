/*
 * Writes whole PDFs through the engine classes and checks their structure, and what becomes of the
 * file or stream when writing fails. Tests of file content go through the fixture's Write, which
 * configures an engine, applies the test's own set-up, runs the document and validates the file
 * before returning its text; Between then cuts out the part to compare. The fixture's fixed clock
 * makes repeated runs byte-identical. Expected object numbers rest on one layout: 1 to 5 belong to
 * the document, and each page without extra resources takes three more from 6 on.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include "pdf/kvCstPDFEng.h"
#include "pdf/kvPDFEng.h"
#include "platform/base/Clock.h"
#include "platform/base/Exceptions.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using testing_support::TempDir;

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the \r\n pairs, so positions in the string are file offsets. A file that
  // cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An engine as the converter sets it up: pixel units, an 800 × 600 page, no dialogs, no viewer.
template <typename Engine>
void Configure(Engine& engine) {
  engine.Preferences().SetShowSetupDialog(false);
  engine.Preferences().SetOpenAfterCreate(false);
  // The unit comes before the page size, so 800 × 600 are pixels. At 96 pixels to the inch that is
  // 600 × 450 points, the numbers found in the expected files.
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.Page().SetPaperSize(TkvPaperSize::Custom);
  engine.Page().SetWidth(800);
  engine.Page().SetHeight(600);
}

// Gives each test its own directory and a fixed clock. The creation and modification dates in the
// file come from that clock, so without it neither literal comparisons nor comparisons of two runs
// would hold. TearDown releases the clock again for tests outside the fixture.
class PdfDocumentTest : public ::testing::Test {
protected:
  void SetUp() override { SetFixedClock(TLocalTime{2026, 12, 22, 4, 15, 0, 60}); }
  void TearDown() override { SetFixedClock(std::nullopt); }

  // Writes a document of `pages` empty pages with the given set-up and returns the file.
  template <typename Engine = TkvPDFEngine, typename SetUp = std::nullptr_t>
  std::string Write(SetUp setUp = nullptr, int pages = 1) {
    Engine engine;
    Configure(engine);
    // The set-up runs after Configure and before BeginDoc, so it can override the page size and
    // other defaults. The default nullptr is not callable; if constexpr leaves the call out for
    // it.
    if constexpr (!std::is_same_v<SetUp, std::nullptr_t>) setUp(engine);
    engine.SetFileName(FDir.File("out.pdf"));
    engine.BeginDoc();
    // BeginDoc opens the first page, so the loop starts at 1 and adds pages - 1 more.
    for (int i = 1; i < pages; ++i) engine.NewPage();
    engine.EndDoc();
    const std::string path = FDir.File("out.pdf");
    // The engine still exists here, so EndDoc alone must have completed the file. The name is the
    // same for each call: a later Write replaces the file, and tests that run a tool on out.pdf
    // see the last one.
    EXPECT_TRUE(testing_support::QpdfCheck(path));
    std::string file = ReadFile(path);
    CheckCrossReferences(file);
    return file;
  }

  // Every cross-reference line is 20 bytes and every offset points at its "N 0 obj"; the
  // trailer's /Size and startxref agree with the table.
  static void CheckCrossReferences(const std::string& file) {
    // The "0 " after the line end keeps the search from stopping at "startxref", which also ends
    // in "xref" but is followed by the offset.
    const std::size_t xref = file.rfind("xref\r\n0 ");
    ASSERT_NE(xref, std::string::npos);
    const std::size_t countEnd = file.find("\r\n", xref + 6);
    // Takes the count behind "xref\r\n0 ", which is 8 characters long. For "xref\r\n0 9\r\n"
    // countEnd lies 9 after xref, so one character, "9", is read. The count includes object 0.
    const int size = std::stoi(file.substr(xref + 8, countEnd - xref - 8));
    std::size_t line = countEnd + 2;
    // Object 0 heads the list of free objects and has generation 65535. The 20 bytes are 10
    // digits, a blank, 5 digits, a blank, the letter and the line end.
    EXPECT_EQ(file.substr(line, 20), "0000000000 65535 f\r\n");
    for (int objNo = 1; objNo < size; ++objNo) {
      line += 20;
      const std::string entry = file.substr(line, 20);
      ASSERT_TRUE(std::regex_match(entry, std::regex("[0-9]{10} 00000 n\r\n"))) << entry;
      const std::string header = std::to_string(objNo) + " 0 obj\r\n";
      // The first 10 digits are the offset, counted from the start of the string, so a file passed
      // in must begin with its own first byte.
      EXPECT_EQ(file.substr(std::stoul(entry.substr(0, 10)), header.size()), header);
    }
    // line still points at the last entry, so the trailer must follow 20 bytes later without a
    // gap.
    EXPECT_EQ(file.substr(line + 20, 9), "trailer\r\n");
    EXPECT_NE(file.find("/Size " + std::to_string(size) + "\r\n>>\r\nstartxref\r\n" + std::to_string(xref) +
                        "\r\n%%EOF"),
              std::string::npos);
    EXPECT_EQ(file.substr(file.size() - 5), "%%EOF");
  }

  // Returns the text between the first from and the next to. A missing from gives a marker that
  // shows up in the failed comparison; a missing to gives the rest of the text.
  static std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t a = text.find(from);
    if (a == std::string::npos) return "<missing " + from + ">";
    const std::size_t b = text.find(to, a + from.size());
    return text.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
  }

  TempDir FDir;
};

// The content stream of an empty page, 108 bytes: an outer q and Q around the page with the scale
// for the input resolution, and an inner pair around the white background, which fills 600 × 450
// points.
const std::string kEmptyPageContent =
    "q 1.0000 0 0 1.0000 0 0 cm\r\n"
    "\r\nq\r\n1.0000 1.0000 1.0000 rg n 0.0000 0.0000 600.0000 450.0000 re f \r\n\r\nQ"
    "\r\n\r\nQ\r\n";

// Pins the complete layout, uncompressed so that the content is readable. The page's objects 6 to
// 8 are written first, the document's objects 1 to 5 after them, because the page tree and
// resources are known only at the end. The stream length stands in object 8, behind the stream it
// measures. The first offset is 17, the size of the two header lines. A changed byte anywhere
// before the table also shifts the offsets after it.
TEST_F(PdfDocumentTest, OnePageWithoutContentByteForByte) {
  const std::string file = Write([](TkvPDFEngine& e) { e.Compression().SetEnabled(false); });
  const std::string expected =
      "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n"
      "6 0 obj\r\n<<\r\n/Type/Page/Parent 2 0 R/MediaBox [0 0 600.0000 450.0000]/Resources 5 0 R/Contents 7 0 R"
      "/Dur 1/Trans <</Type/Trans/D 1/S/R >>\r\n>>\r\nendobj\r\n"
      "7 0 obj\r\n<<\r\n/Length 8 0 R\r\n>>\r\nstream\r\n" +
      kEmptyPageContent +
      "\r\nendstream\r\nendobj\r\n"
      "8 0 obj\r\n108\r\nendobj\r\n"
      "1 0 obj\r\n<<\r\n/Type/Catalog/Pages 2 0 R/PageMode/UseNone/PageLayout/OneColumn/ViewerPreferences << >>"
      "\r\n>>\r\nendobj\r\n"
      "2 0 obj\r\n<<\r\n/Type/Pages/Count 1/Kids [6 0 R]\r\n>>\r\nendobj\r\n"
      "5 0 obj\r\n<<\r\n/ProcSet 4 0 R\r\n>>\r\nendobj\r\n"
      "4 0 obj\r\n[/PDF /Text /ImageC]\r\nendobj\r\n"
      "3 0 obj\r\n<<\r\n"
      "/CreationDate <443A32303236313232323034313530302B303127303027>"
      "/ModDate <443A32303236313232323034313530302B303127303027>"
      "/Producer <FEFF004B006F007200760061006E0065002000560065006C006C0075006D00610072006B0020"
      "00560033002E0030002E0034002E003300360036>\r\n>>\r\nendobj\r\n"
      "xref\r\n0 9\r\n"
      "0000000000 65535 f\r\n"
      "0000000359 00000 n\r\n"
      "0000000473 00000 n\r\n"
      "0000000612 00000 n\r\n"
      "0000000573 00000 n\r\n"
      "0000000532 00000 n\r\n"
      "0000000017 00000 n\r\n"
      "0000000168 00000 n\r\n"
      "0000000337 00000 n\r\n"
      "trailer\r\n<<\r\n/Root 1 0 R/Info 3 0 R/Size 9\r\n>>\r\nstartxref\r\n886\r\n%%EOF";
  EXPECT_EQ(file, expected);

  // A second reader must see the same page size and producer as the literal comparison.
  const std::string info = testing_support::PdfInfo(FDir.File("out.pdf"));
  EXPECT_NE(info.find("Page size:       600 x 450 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Producer:        Korvane Vellumark V3.0.4.366"), std::string::npos) << info;
}

std::string Inflate(const std::string& data) {
  // The unpacked size is not known here, so the buffer is a fixed 64 KiB; longer content fails the
  // check with Z_BUF_ERROR.
  std::vector<Bytef> out(1 << 16);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())),
            Z_OK);
  return std::string(out.begin(), out.begin() + static_cast<long>(size));
}

TEST_F(PdfDocumentTest, CompressedContentAndItsLengthObject) {
  const std::string file = Write();  // compression is on by default
  EXPECT_NE(file.find("7 0 obj\r\n<<\r\n/Length 8 0 R/Filter /FlateDecode\r\n>>\r\nstream\r\n"), std::string::npos);
  const std::string data = Between(file, ">>\r\nstream\r\n", "\r\nendstream");
  // The casts matter where char is signed: 0x9C would compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(data[0]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(data[1]), 0x9C);  // zlib's default level
  EXPECT_EQ(Inflate(data), kEmptyPageContent);
  // The length object holds the compressed size, not the 108 bytes of the content. The line end
  // before "8 0 obj" keeps an object such as 18 from matching.
  EXPECT_EQ(Between(file, "\n8 0 obj\r\n", "\r\nendobj"), std::to_string(data.size()));
}

TEST_F(PdfDocumentTest, NoBackgroundColourLeavesAnEmptyBracket) {
  const std::string file = Write([](TkvPDFEngine& e) {
    e.Compression().SetEnabled(false);
    e.SetBackgroundColor(clNone);
  });
  // The fill line disappears but the q and Q around it stay. That line is 65 bytes long, so the
  // length drops from 108 to 43.
  EXPECT_EQ(Between(file, "stream\r\n", "\r\nendstream"), "q 1.0000 0 0 1.0000 0 0 cm\r\n\r\nq\r\n\r\nQ\r\n\r\nQ\r\n");
  EXPECT_EQ(Between(file, "\n8 0 obj\r\n", "\r\nendobj"), "43");
}

TEST_F(PdfDocumentTest, BackgroundColourAndInputResolution) {
  const std::string file = Write([](TkvPDFEngine& e) {
    e.Compression().SetEnabled(false);
    e.SetBackgroundColor(RGB(255, 128, 0));
    // The scale is the screen resolution divided by the input resolution: 96 / 192 = 0.5 across
    // and 96 / 48 = 2 down. The colour part 128 becomes 128 / 255 = 0.5020.
    e.SetInputXRes(192);
    e.SetInputYRes(48);
  });
  EXPECT_EQ(Between(file, "stream\r\n", "\r\nendstream"),
            "q 0.5000 0 0 2.0000 0 0 cm\r\n"
            "\r\nq\r\n1.0000 0.5020 0.0000 rg n 0.0000 0.0000 600.0000 450.0000 re f \r\n\r\nQ\r\n\r\nQ\r\n");
}

TEST_F(PdfDocumentTest, BackgroundCoversTheWholePage) {
  Write([](TkvPDFEngine& e) { e.SetBackgroundColor(RGB(204, 51, 255)); });
  const auto page = testing_support::RenderWithMutool(FDir.File("out.pdf"));
  ASSERT_EQ(page.Width, 800);
  ASSERT_EQ(page.Height, 600);
  // The four corner pixels and the middle. A pixel reads as red, green, blue in hexadecimal, so
  // 204, 51, 255 is CC33FF.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 300}})
    EXPECT_EQ(page.Pixel(x, y), 0xCC33FFu) << x << "," << y;
}

TEST_F(PdfDocumentTest, SkippedPagesAreNeitherKidsNorCounted) {
  // Object numbers go to rendered pages alone: with page 2 selected, that page becomes object 6.
  // Size is therefore 6 plus 3 for each rendered page, 15 for three and 9 for one, whether pages
  // are processed one by one or at the end.
  const struct {
    const char* Selection;
    bool EachPage;
    const char* PageTree;
    int Size;
  } cases[] = {
      {"", false, "/Type/Pages/Count 3/Kids [6 0 R 9 0 R 12 0 R]", 15},
      {"2", false, "/Type/Pages/Count 1/Kids [6 0 R]", 9},
      {"1,3", true, "/Type/Pages/Count 2/Kids [6 0 R 9 0 R]", 12},
      {"3", true, "/Type/Pages/Count 1/Kids [6 0 R]", 9},
  };
  for (const auto& c : cases) {
    const std::string file = Write(
        [&](TkvPDFEngine& e) {
          e.SetPagesToRender(c.Selection);
          e.Preferences().SetProcessAfterEachPage(c.EachPage);
        },
        3);
    EXPECT_EQ(Between(file, "\n2 0 obj\r\n<<\r\n", "\r\n>>"), c.PageTree) << c.Selection;
    EXPECT_NE(file.find("/Size " + std::to_string(c.Size) + "\r\n"), std::string::npos) << c.Selection;
    const std::string info = testing_support::PdfInfo(FDir.File("out.pdf"));
    // The expected count is read from the expected page tree, so the two cannot drift apart;
    // pdfinfo pads it with blanks, hence the pattern.
    const std::string count = Between(c.PageTree, "/Count ", "/");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +" + count + "\n"))) << info;
  }
}

// /PDF is present in each case, while text and images add their own entries. Shapes add none, as
// they are covered by /PDF.
TEST_F(PdfDocumentTest, ProcedureSetFollowsItemsToRender) {
  using K = TkvItemsToRenderKind;
  const struct {
    TkvItemsToRender Items;
    const char* ProcSet;
  } cases[] = {
      {{K::irText, K::irImage, K::irShape}, "[/PDF /Text /ImageC]"},
      {{K::irShape}, "[/PDF]"},
      {{K::irImage}, "[/PDF /ImageC]"},
      {{K::irText}, "[/PDF /Text]"},
  };
  for (const auto& c : cases) {
    const std::string file = Write([&](TkvPDFEngine& e) { e.SetItemsToRender(c.Items); });
    EXPECT_EQ(Between(file, "\n4 0 obj\r\n", "\r\nendobj"), c.ProcSet);
  }
}

TEST_F(PdfDocumentTest, DocumentInformationTexts) {
  const std::string producer = "/Producer <FEFF004B006F007200760061006E0065002000560065006C006C0075006D00610072006B0020"
                               "00560033002E0030002E0034002E003300360036>";
  const std::string date = "<443A32303236313232323034313530302B303127303027>";
  const std::string dates = "/CreationDate " + date + "/ModDate " + date;
  {
    const std::string file = Write([](TkvPDFEngine& e) {
      // Texts that are empty or hold nothing but blanks and tabs leave their key out, so the dates
      // and the producer are what remains.
      e.DocInfo().SetAuthor(u"   ");
      e.DocInfo().SetTitle(u"");
      e.DocInfo().SetSubject(u" \t ");
    });
    EXPECT_EQ(Between(file, "\n3 0 obj\r\n<<\r\n", "\r\n>>"), dates + producer);
  }
  {
    const std::string file = Write([](TkvPDFEngine& e) {
      // Set in another order than the file lists them: the output order is fixed. Texts are
      // written as UTF-16 with a leading FEFF, and the blank before "Ab" is kept although blank
      // texts are dropped.
      e.DocInfo().SetSubject(u"S");
      e.DocInfo().SetTitle(u"T\u00E4");
      e.DocInfo().SetCreator(u"C");
      e.DocInfo().SetKeywords(u"K");
      e.DocInfo().SetAuthor(u" Ab");
    });
    EXPECT_EQ(Between(file, "\n3 0 obj\r\n<<\r\n", "\r\n>>"),
              dates + producer +
                  "/Author <FEFF002000410062>/Keywords <FEFF004B>/Creator <FEFF0043>/Title <FEFF005400E4>"
                  "/Subject <FEFF0053>");
    const std::string info = testing_support::PdfInfo(FDir.File("out.pdf"));
    EXPECT_NE(info.find("Title:           T\xC3\xA4"), std::string::npos) << info;
    EXPECT_NE(info.find("CreationDate:"), std::string::npos) << info;
  }
}

// The page mode and its full-screen companion go to the catalog, the presentation settings to each
// page. The duration 3 appears twice there, as /Dur and as the transition's /D. Object 9 is the
// second page, three numbers after the first.
TEST_F(PdfDocumentTest, ViewerPreferencesReachCatalogAndPages) {
  const std::string file = Write([](TkvPDFEngine& e) {
    e.ViewerPreferences().SetPageMode(TkvPageMode::pmFullScreen);
    e.ViewerPreferences().SetNonFullScreenPageMode(TkvNonFullScreenPageMode::nfspmUseThumbs);
    e.ViewerPreferences().PresentationMode().SetDuration(3);
    e.ViewerPreferences().PresentationMode().SetTransitionEffect(TkvTransitionEffect::teDissolve);
  }, 2);
  EXPECT_EQ(Between(file, "\n1 0 obj\r\n<<\r\n", "\r\n>>\r\nendobj"),
            "/Type/Catalog/Pages 2 0 R/PageMode/FullScreen/PageLayout/OneColumn"
            "/ViewerPreferences <</NonFullScreenPageMode/UseThumbs >>");
  for (const char* page : {"\n6 0 obj\r\n", "\n9 0 obj\r\n"})
    EXPECT_NE(Between(file, page, "endobj").find("/Contents"), std::string::npos);
  std::size_t transitions = 0;
  // Stepping at by one after a match makes the next search start behind it; otherwise the same
  // match would be found without end.
  for (std::size_t at = 0; (at = file.find("/Dur 3/Trans <</Type/Trans/D 3/S/Dissolve >>", at)) != std::string::npos; ++at)
    ++transitions;
  EXPECT_EQ(transitions, 2u);
}

// Compares the three engine classes under equal settings; the fixed clock leaves the class as the
// sole difference.
TEST_F(PdfDocumentTest, EveryEngineClassWritesTheSameFile) {
  const std::string custom = Write<TkvCustomPDFEngine>();
  EXPECT_EQ(Write<TkvExPDFEngine>(), custom);
  EXPECT_EQ(Write<TkvPDFEngine>(), custom);
}

TEST_F(PdfDocumentTest, RenderingEachPageAtOnceGivesTheSameFile) {
  const std::string atTheEnd = Write(nullptr, 3);
  // Three pages, so that processing at a page change and processing at EndDoc both have work to
  // do.
  EXPECT_EQ(Write([](TkvPDFEngine& e) { e.Preferences().SetProcessAfterEachPage(true); }, 3), atTheEnd);
}

TEST_F(PdfDocumentTest, PageSizeInPointsAtTheScreenResolution) {
  const std::string file = Write([](TkvPDFEngine& e) {
    // These replace the size from Configure. 1000 × 0.75 = 750 and 333 × 0.75 = 249.75, so a
    // fraction of a point must survive into the media box.
    e.Page().SetWidth(1000);
    e.Page().SetHeight(333);
  });
  EXPECT_NE(file.find("/MediaBox [0 0 750.0000 249.7500]"), std::string::npos);
  const std::string info = testing_support::PdfInfo(FDir.File("out.pdf"));
  EXPECT_NE(info.find("Page size:       750 x 249.75 pts"), std::string::npos) << info;
}

// A stream that accepts a fixed number of bytes and then fails.
class TFailingStream : public TMemoryStream {
public:
  explicit TFailingStream(std::size_t capacity) : FCapacity(capacity) {}
  std::size_t Write(const void* buffer, std::size_t count) override {
    // A write that would pass the capacity stores nothing and returns 0, so the stream never holds
    // part of a refused block.
    if (static_cast<std::size_t>(Size()) + count > FCapacity) return 0;
    return TMemoryStream::Write(buffer, count);
  }

private:
  std::size_t FCapacity;
};

TEST_F(PdfDocumentTest, UserStreamGetsTheFileAndIsNeverFreed) {
  const std::string reference = Write();
  // Declared outside the engine's block, so the last check reads it after the engine is gone.
  TMemoryStream stream;
  {
    TkvPDFEngine engine;
    Configure(engine);
    engine.Preferences().SetOutputToUserStream(true);
    engine.SetUserStream(&stream);
    engine.SetFileName(FDir.File("unused.pdf"));
    engine.BeginDoc();
    engine.EndDoc();
    EXPECT_EQ(stream.AsString(), reference);
    EXPECT_FALSE(std::filesystem::exists(FDir.File("unused.pdf")));
    // The engine keeps no hold on the stream: a second document appends to it.
    engine.BeginDoc();
    engine.EndDoc();
  }
  // The second document equals the first although it starts further on in the stream: its offsets
  // count from its own first byte.
  EXPECT_EQ(stream.AsString(), reference + reference);
}

TEST_F(PdfDocumentTest, UserStreamSurvivesAFailedDocument) {
  // 300 bytes are enough for what BeginDoc writes but not for the document, so the error comes
  // from EndDoc, where the page is processed.
  TFailingStream stream(300);
  TkvPDFEngine engine;
  Configure(engine);
  engine.Preferences().SetOutputToUserStream(true);
  engine.SetUserStream(&stream);
  engine.BeginDoc();
  EXPECT_THROW(engine.EndDoc(), EWriteError);
  // A failed document leaves the error status but no open document, which is what allows the
  // BeginDoc below.
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esError);
  EXPECT_FALSE(engine.IsDocumentStarted());
  // Still ours and still usable; the engine can start again with a working stream.
  stream.WriteString("!");
  EXPECT_LE(stream.Size(), 300);
  TMemoryStream good;
  engine.SetUserStream(&good);
  engine.BeginDoc();
  engine.EndDoc();
  EXPECT_EQ(good.AsString().substr(0, 8), "%PDF-1.4");
}

TEST_F(PdfDocumentTest, StreamThatAlreadyHoldsDataStillGetsAValidFile) {
  TMemoryStream stream;
  stream.WriteString("leading bytes\n");
  TkvPDFEngine engine;
  Configure(engine);
  engine.Preferences().SetOutputToUserStream(true);
  engine.SetUserStream(&stream);
  engine.BeginDoc();
  engine.EndDoc();
  const std::string path = FDir.File("prefixed.pdf");
  stream.SaveToFile(path);
  EXPECT_TRUE(testing_support::QpdfCheck(path));
  // Cuts off the 14 leading bytes, because the offsets count from the PDF header and not from the
  // start of the stream. qpdf accepts the file with them still in front.
  CheckCrossReferences(stream.AsString().substr(14));
}

TEST_F(PdfDocumentTest, OutputThatCannotBeCreatedLeavesNothingBehind) {
  TkvPDFEngine engine;
  Configure(engine);
  engine.SetFileName(FDir.File("missing/folder/out.pdf"));
  // A try block rather than EXPECT_THROW, because the message is checked too.
  try {
    engine.BeginDoc();
    FAIL() << "no error raised";
  } catch (const EFileCreateError& e) {
    EXPECT_EQ(e.Message(), EFileCreateError::DefaultMessage);
  }
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esError);
  EXPECT_FALSE(engine.IsDocumentStarted());
  // Neither a file nor the missing folders may have been created on the way.
  EXPECT_TRUE(std::filesystem::is_empty(FDir.Path()));
  // The engine is usable again.
  engine.SetFileName(FDir.File("out.pdf"));
  engine.BeginDoc();
  engine.EndDoc();
  EXPECT_TRUE(testing_support::QpdfCheck(FDir.File("out.pdf")));
}

TEST_F(PdfDocumentTest, UserStreamOutputWithoutAStreamIsAnError) {
  TkvPDFEngine engine;
  Configure(engine);
  engine.Preferences().SetOutputToUserStream(true);
  // A missing stream is reported at BeginDoc with the same exception class as a file that cannot
  // be created.
  EXPECT_THROW(engine.BeginDoc(), EFileCreateError);
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esError);
  EXPECT_FALSE(engine.IsDocumentStarted());
}

TEST_F(PdfDocumentTest, NoPageSelectedGivesAnEmptyPageTree) {
  // The document has two pages, so page 7 does not exist. Objects 0 to 5 remain, which gives /Size
  // 6, and the file must still pass the checks in Write.
  const std::string file = Write([](TkvPDFEngine& e) { e.SetPagesToRender("7"); }, 2);
  EXPECT_EQ(Between(file, "\n2 0 obj\r\n<<\r\n", "\r\n>>"), "/Type/Pages/Count 0/Kids []");
  EXPECT_NE(file.find("/Size 6\r\n"), std::string::npos);
}

TEST(PdfEngine, AcceptsTheImageFormatsItCanWrite) {
  TkvPDFEngine engine;
  using F = TkvOutputImageFormat;
  for (const F format : {F::ifBMP, F::ifJPEG, F::ifCCITT3, F::ifCCITT4}) {
    engine.ImageSettings().SetOutputImageFormat(format);
    EXPECT_EQ(engine.ImageSettings().OutputImageFormat(), format);
  }
  // A refused format must leave the setting alone, so the last value accepted by the loop above,
  // ifCCITT4, is still there. Changing the order of that loop changes this expectation.
  for (const F format : {F::ifGIF, F::ifPNG, F::ifMetafile}) {
    EXPECT_THROW(engine.ImageSettings().SetOutputImageFormat(format), ExInvalidImageFormat);
    EXPECT_EQ(engine.ImageSettings().OutputImageFormat(), F::ifCCITT4);
  }
  EXPECT_EQ(engine.FileExtension(), "pdf");
  EXPECT_EQ(engine.FileDescription(), u"Adobe PDF Files");
  EXPECT_TRUE(engine.Capabilities() == TkvCapabilities({TkvCapabilityKind::ckText, TkvCapabilityKind::ckImage,
                                                         TkvCapabilityKind::ckShape, TkvCapabilityKind::ckImageStretch,
                                                         TkvCapabilityKind::ckImageFrame, TkvCapabilityKind::ckInputRes}));
  // The preferences are the PDF engine's own kind.
  engine.Preferences().SetEmbedTrueTypeFonts(TkvTTFontEmbedding::etfSubset);
  TkvPDFEngine other;
  other.SetPreferences(engine.Preferences());
  EXPECT_EQ(other.Preferences().EmbedTrueTypeFonts(), TkvTTFontEmbedding::etfSubset);
}

TEST_F(PdfDocumentTest, EngineDestroyedDuringADocumentLeavesNoFile) {
  {
    TkvPDFEngine engine;
    Configure(engine);
    engine.SetFileName(FDir.File("out.pdf"));
    engine.BeginDoc();
    engine.NewPage();
    // Proves that the file existed while the document was open; without this the check after the
    // block would also pass if no file had ever been made.
    ASSERT_TRUE(std::filesystem::exists(FDir.File("out.pdf")));
  }
  EXPECT_FALSE(std::filesystem::exists(FDir.File("out.pdf")));
}

// Fails while writing the second page, after the file was created and page 1 written.
class TFailingPageEngine : public TkvPDFEngine {
protected:
  std::string GetPageEntries(TPdfObjRef pageObj) override {
    // Called when a page is rendered, not when it is begun, so the moment of the failure depends
    // on SetProcessAfterEachPage.
    if (CurrentPage() == 2) throw EWriteError("disk full");
    return TkvPDFEngine::GetPageEntries(pageObj);
  }
};

TEST_F(PdfDocumentTest, FailureDuringTheDocumentDeletesThePartialFile) {
  // Without processing after each page both pages are rendered in EndDoc. With it, the first
  // NewPage renders page 1 and the second one fails on page 2. The partial file must be gone while
  // the engine still exists.
  for (const bool eachPage : {false, true}) {
    TFailingPageEngine engine;
    Configure(engine);
    engine.Preferences().SetProcessAfterEachPage(eachPage);
    engine.SetFileName(FDir.File("out.pdf"));
    engine.BeginDoc();
    engine.NewPage();
    if (eachPage)
      EXPECT_THROW(engine.NewPage(), EWriteError);  // page 2 is rendered when page 3 begins
    else
      EXPECT_THROW(engine.EndDoc(), EWriteError);
    EXPECT_FALSE(std::filesystem::exists(FDir.File("out.pdf"))) << eachPage;
    EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esError);
  }
}

// Registers resources the way the image and graphics operations do.
class TResourceEngine : public TkvPDFEngine {
public:
  using TkvPDFEngine::ImageResourceName;

protected:
  void EndPageOutput() override {
    // Numbers are handed out in order: page, content and length have 6 to 8, so the image gets 9
    // and the pattern below gets 10.
    const TPdfObjRef image = GetNewObjNo();
    PageObjects().WriteStreamObject(image, PdfBytes("\x7F"), TPdfStreamOptions::Stored(), [](const TPdfStreamLength& length) {
      return "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/Length " +
             length.Value() + "\r\n";
    });
    // One image under three names, registered from the highest number to the lowest, so the test
    // can see that the list does not follow this order.
    AddXObjectResource(11, 0, image);
    AddXObjectResource(1, 10, image);
    AddXObjectResource(0, 0, image);
    const TPdfObjRef pattern = GetNewObjNo();
    WriteStreamObject(pattern, {}, TPdfStreamOptions::Stored(), [](const TPdfStreamLength& length) {
      return "/PatternType 1/PaintType 1/TilingType 1/BBox [0 0 8 8]/XStep 8/YStep 8/Resources <<>>/Length " +
             length.Value() + "\r\n";
    });
    AddPatternResource("P1", pattern);
    // The base class ends the page after the resources are registered.
    TkvPDFEngine::EndPageOutput();
  }
};

TEST_F(PdfDocumentTest, RegisteredResourcesAndPageImages) {
  EXPECT_EQ(TResourceEngine::ImageResourceName(0, 0), "Img00");
  EXPECT_EQ(TResourceEngine::ImageResourceName(12, 3), "Img123");
  // Joined without a separator both pairs would read Img110, and one image would hide the other;
  // the first is therefore written Img1_10.
  EXPECT_NE(TResourceEngine::ImageResourceName(1, 10), TResourceEngine::ImageResourceName(11, 0));

  const std::string file = Write<TResourceEngine>();
  // Without registered resources this dictionary holds the procedure set alone; patterns bring the
  // colour space entry with them.
  EXPECT_EQ(Between(file, "\n5 0 obj\r\n<<\r\n", "\r\n>>\r\nendobj"),
            "/ColorSpace <</CSP [/Pattern /DeviceRGB]>>\r\n/Pattern <</P1 10 0 R>>\r\n"
            "/ProcSet 4 0 R/XObject <</Img00 9 0 R/Img1_10 9 0 R/Img110 9 0 R >>");
  // The page's image follows its length object; its offset is checked with every other one.
  EXPECT_LT(file.find("\n8 0 obj"), file.find("\n9 0 obj"));
  EXPECT_NE(file.find("\n9 0 obj\r\n<<\r\n/Type/XObject"), std::string::npos);
}

// Records converted coordinates while a page is being written, because the vertical conversion
// needs the height of a known page.
class TCoordinateEngine : public TkvPDFEngine {
public:
  using TkvPDFEngine::ConvertX;
  using TkvPDFEngine::ConvertY;
  std::vector<std::pair<double, double>> Seen;

protected:
  void EndPageOutput() override {
    Seen.emplace_back(ConvertX(80), ConvertY(CurrentPage(), 60));
    TkvPDFEngine::EndPageOutput();
  }
};

TEST_F(PdfDocumentTest, CoordinatesFlipIntoPointsOfTheRenderedPage) {
  TCoordinateEngine engine;
  Configure(engine);
  engine.SetFileName(FDir.File("out.pdf"));
  engine.SetPagesToRender("2");
  engine.BeginDoc();
  engine.NewPage();
  engine.EndDoc();
  // Page 1 is not selected, so the hook ran once, for page 2.
  ASSERT_EQ(engine.Seen.size(), 1u);
  EXPECT_DOUBLE_EQ(engine.Seen[0].first, 60);    // 80 px = 60 pt
  // 60 pixels are 45 points from the top; PDF counts from the bottom of the 450-point page.
  EXPECT_DOUBLE_EQ(engine.Seen[0].second, 405);  // 450 pt - 45 pt
  // Outside a document no page is known: no flip.
  EXPECT_DOUBLE_EQ(engine.ConvertY(1, 60), 45);
  // Input at twice the screen resolution: positions are scaled by the cm of the page.
  engine.SetInputXRes(192);
  engine.SetInputYRes(192);
  // 80 pixels give 120 here instead of 60; the page's scale of 96 / 192 = 0.5 brings that back to
  // 60 points.
  EXPECT_DOUBLE_EQ(engine.ConvertX(80), 120);
}

}  // namespace

}  // namespace seitenwerk
