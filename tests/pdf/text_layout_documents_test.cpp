// Tables, paragraphs, bands and rich text through the PDF engine, read back by pdftotext and
// pdffonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/kvPDFEng.h"
#include "platform/pictures/MetafileCanvas.h"
#include "tests/pdf/TextDocuments.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

// A document on pages of 400 × 300 pixels with margins of 10, filled between BeginDoc and EndDoc;
// returns its pages as pdftotext -layout gives them.
// A page with header and footer bands of 30 pixels when bands is set.
std::vector<std::string> WritePages(const testing_support::TempDir& dir, const std::function<void(TkvPDFEngine&)>& fill,
                                    std::string* fonts = nullptr, bool bands = false) {
  TkvPDFEngine engine;
  text_test::UsePixelPagesWithMargins(engine);
  if (bands) {
    engine.Page().SetHeaderHeight(30);
    engine.Page().SetFooterHeight(30);
  }
  engine.Font().SetName(u"Arial");
  engine.Font().SetSize(10);
  const std::string file = dir.File("document.pdf");
  engine.SetFileName(file);
  engine.BeginDoc();
  fill(engine);
  engine.EndDoc();
  // The tools below read the file from disk, so they run only after EndDoc. The check is an EXPECT
  // because ASSERT returns without a value, which a function returning the pages cannot do.
  EXPECT_TRUE(testing_support::QpdfCheck(file));
  if (fonts) *fonts = testing_support::PdfFonts(file);
  std::vector<std::string> pages;
  std::string text = testing_support::PdfToText(file);
  std::size_t start = 0;
  // pdftotext ends each page with a form feed, so an empty page still gives an entry and
  // pages.size() is the page count. Whatever follows the last feed is dropped.
  for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
    pages.push_back(text.substr(start, feed - start));
  return pages;
}

// The words occur in the page in this order.
::testing::AssertionResult InOrder(const std::string& page, const std::vector<std::string>& words) {
  // The search resumes behind the last match, so a word listed twice must occur twice. Words are
  // found as plain substrings, and an empty list succeeds.
  std::size_t at = 0;
  for (const std::string& word : words) {
    const std::size_t found = page.find(word, at);
    if (found == std::string::npos) return ::testing::AssertionFailure() << "\"" << word << "\" not in order in:\n" << page;
    at = found + word.size();
  }
  return ::testing::AssertionSuccess();
}

// Pads to three digits, 7 with "row" giving "row007", so that no number is found inside a longer
// one as "row1" would be in "row13". n must lie in 0 to 999: with four digits the unsigned pad
// length would wrap around.
std::string Numbered(const char* prefix, int n) {
  std::string digits = std::to_string(n);
  return prefix + std::string(3 - digits.size(), '0') + digits;
}

TEST(TextLayoutDocuments, ATableRunsOverThreePagesWithItsTitleOnTheFirst) {
  const testing_support::TempDir dir;
  const auto pages = WritePages(dir, [](TkvPDFEngine& engine) {
    TkvTableSettings settings;
    settings.SetColumnWidth(150);
    settings.SetRowHeight(40);
    settings.SetEnableTitle(true);
    settings.SetTitleHeight(40);
    engine.SetTableSettings(settings);
    auto* columns = engine.BeginTable(0, 0, 2);
    // Inside the lambda ASSERT leaves only the lambda; WritePages still ends the document and the
    // test goes on to its page count.
    ASSERT_NE(columns, nullptr);
    (*columns)[0]->SetTitle(u"Name");
    (*columns)[1]->SetTitle(u"Value");
    for (int row = 0; row < 16; ++row) {
      engine.NewRow();
      engine.TextOut(0, Utf8ToWide(Numbered("row", row)));
      engine.TextOut(1, Utf8ToWide(Numbered("val", row)));
    }
    engine.EndTable();
  });
  // The pages are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(pages.size(), 3u);
  // 280 pixels of content: the title and six rows, then seven rows, then three.
  const int firstRow[] = {0, 6, 13, 16};
  // Page p holds the rows from firstRow[p] up to but not including firstRow[p + 1]. Page 1 has 40
  // + 6 × 40 = 280 pixels, page 2 has 7 × 40 = 280, and rows 13 to 15 are left for page 3.
  for (int p = 0; p < 3; ++p) {
    std::vector<std::string> words;
    if (p == 0) words = {"Name", "Value"};
    for (int row = firstRow[p]; row < firstRow[p + 1]; ++row) {
      words.push_back(Numbered("row", row));
      words.push_back(Numbered("val", row));
    }
    EXPECT_TRUE(InOrder(pages[p], words)) << "page " << p + 1;
    if (p > 0) {
      EXPECT_EQ(pages[p].find("Name"), std::string::npos);
    }
    // The next page's first row must be absent here, which pins the break to the exact row.
    EXPECT_EQ(pages[p].find(Numbered("row", firstRow[p + 1])), std::string::npos);
  }
}

TEST(TextLayoutDocuments, AParagraphContinuesOnTheSecondPage) {
  const testing_support::TempDir dir;
  std::string text;
  std::vector<std::string> words;
  for (int i = 0; i < 300; ++i) {
    words.push_back(Numbered("w", i));
    text += words.back() + " ";
  }
  const auto pages = WritePages(dir, [&](TkvPDFEngine& engine) {
    engine.BeginPara();
    engine.TextOut(Utf8ToWide(text));
    engine.EndPara();
  });
  ASSERT_EQ(pages.size(), 2u);
  // Joining the pages lets the order check run across the break, so a word lost there is noticed
  // without fixing which word starts page 2; that depends on the font's widths.
  const std::string both = pages[0] + pages[1];
  EXPECT_TRUE(InOrder(both, words));
  EXPECT_NE(pages[0].find("w000"), std::string::npos);
  EXPECT_NE(pages[1].find("w299"), std::string::npos);
  EXPECT_EQ(pages[0].find("w299"), std::string::npos);
}

// A right-aligned paragraph line ends at the band's right edge (390), its text item aligned by
// the writer.
TEST(TextLayoutDocuments, RightAlignedParagraphLinesEndAtTheRightEdge) {
  const testing_support::TempDir dir;
  const auto pages = WritePages(dir, [](TkvPDFEngine& engine) {
    engine.TextFormatting().SetAlignment(TkvHAlignment::haRight);
    engine.BeginPara();
    engine.TextOut(u"Right edge");
    engine.EndPara();
  });
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(InOrder(pages[0], {"Right edge"}));
  // The name must be the one WritePages gives its file, which is still there because dir lives
  // until the test ends.
  const testing_support::RenderedPage page = testing_support::RenderWithMutool(dir.File("document.pdf"), 1);
  // Start values for an empty box: if no dark pixel is found, right stays -1 and the first check
  // below fails.
  int left = page.Width, right = -1;
  for (int y = 10; y < 40; ++y)
    for (int x = 0; x < page.Width; ++x)
      if ((page.Pixel(x, y) & 0xFF) < 0x80) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  // The last letter's ink may stop a few pixels short of the edge but must not pass it. The bound
  // on left shows that the whole short line has moved right, since a left-aligned one would start
  // near x = 10.
  EXPECT_GE(right, 384);
  EXPECT_LE(right, 390);
  EXPECT_GT(left, 300);
}

TEST(TextLayoutDocuments, HeaderAndFooterBandsShowOnEveryPageWithItsNumber) {
  const testing_support::TempDir dir;
  const auto fill = [](TkvPDFEngine& engine) {
    engine.BeginHeader();
    engine.TextOut(0, 5, u"Quarterly header");
    engine.EndHeader();
    engine.BeginFooter();
    engine.TextOut(0, 5, u"Page <%Pg#%> of <%PgCnt%>");
    engine.EndFooter();
    for (int page = 1; page <= 3; ++page) {
      // BeginDoc already opens page 1, so two NewPage calls give three pages.
      if (page > 1) engine.NewPage();
      engine.TextOut(0, 10, u"body " + Utf8ToWide(std::to_string(page)));
    }
  };
  const auto pages = WritePages(dir, fill, nullptr, true);
  ASSERT_EQ(pages.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    const std::string n = std::to_string(p + 1);
    // The bands are written once, before any body text, yet are expected on each page with that
    // page's own number. The total of 3 must stand even on page 1, which is filled before the
    // other pages exist.
    EXPECT_TRUE(InOrder(pages[p], {"Quarterly header", "body " + n, "Page " + n + " of 3"})) << "page " << n;
  }
}

// Text drawn on the page canvas reaches the page as text, on the page it was drawn on.
TEST(TextLayoutDocuments, CanvasTextIsTextOfItsPage) {
  const testing_support::TempDir dir;
  const auto pages = WritePages(dir, [](TkvPDFEngine& engine) {
    for (int page = 1; page <= 2; ++page) {
      if (page > 1) engine.NewPage();
      // The canvas is fetched again and its font set again after each NewPage, so nothing here
      // relies on either lasting from page to page.
      ASSERT_NE(engine.Canvas(), nullptr);
      engine.Canvas()->Font().SetName(u"Arial");
      // A negative height gives the em size rather than the cell height, here 16 pixels.
      engine.Canvas()->Font().SetHeight(-16);
      engine.Canvas()->TextOut(30, 100, u"Leinwand Seite " + Utf8ToWide(std::to_string(page)) + u" grün");
    }
  });
  ASSERT_EQ(pages.size(), 2u);
  for (int page = 1; page <= 2; ++page)
    EXPECT_TRUE(InOrder(pages[page - 1], {"Leinwand Seite " + std::to_string(page) + " grün"}));
}

TEST(TextLayoutDocuments, RichTextShowsItsLinesAndFonts) {
  std::ifstream file(testing_support::SourceDir() / "tests/fixtures/rich_text/letter.rtf", std::ios::binary);
  const std::string rtf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const testing_support::TempDir dir;
  // WritePages fills this with pdffonts' listing. The names looked up in it end in a blank, so the
  // regular face is not matched by the "LiberationSans,Bold" row.
  std::string fonts;
  const auto pages = WritePages(
      dir,
      [&](TkvPDFEngine& engine) {
        TMemoryStream stream;
        stream.WriteString(rtf);
        engine.ExportRichText(stream, 10, 10, 390, 290, 0, -1, clWhite);
      },
      &fonts);
  ASSERT_EQ(pages.size(), 1u);
  // The sentence is split before "final." because the line wraps there; as one string it would not
  // be found across the line break.
  EXPECT_TRUE(InOrder(pages[0], {"Quarterly Report", "Sales rose in every region; the red figures are", "final.",
                                 "Grüße aus Köln: 5 € each", "Привет"}));
  // Regular, bold and italic Arial and the Times face: a font object each.
  for (const char* face : {"LiberationSans ", "LiberationSans,Bold ", "LiberationSans,Italic ", "LiberationSerif "})
    EXPECT_NE(fonts.find(face), std::string::npos) << face << "\n" << fonts;
}

TEST(TextLayoutDocuments, LongRichTextContinuesOnNewPages) {
  std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
  // \fs counts half-points, so \fs20 is 10 points, about 13 pixels. Forty such lines need over 500
  // pixels, more than the 280 between top and bottom of the rectangle.
  for (int i = 0; i < 40; ++i) rtf += Numbered("line", i) + "\\par ";
  rtf += "}";
  const testing_support::TempDir dir;
  const auto pages = WritePages(dir, [&](TkvPDFEngine& engine) {
    TMemoryStream stream;
    stream.WriteString(rtf);
    engine.ExportRichText(stream, 10, 10, 390, 290, 0, -1, clYellow);
  });
  // Only a lower bound, as the exact count depends on the line height. It also guards pages[0] and
  // pages.back() below.
  ASSERT_GE(pages.size(), 2u);
  std::vector<std::string> all;
  for (int i = 0; i < 40; ++i) all.push_back(Numbered("line", i));
  std::string joined;
  for (const std::string& page : pages) joined += page;
  EXPECT_TRUE(InOrder(joined, all));
  EXPECT_NE(pages[0].find("line000"), std::string::npos);
  // The last line must be on the last page, so no blank page may follow the text.
  EXPECT_NE(pages.back().find("line039"), std::string::npos);
}

}  // namespace

}  // namespace seitenwerk
