// Text items in page content: the operators of each run, the spacing that makes a line as wide
// as the screen draws it, placement, rotation, effects, backgrounds, decorations, clipping and
// the metafile's own advances.
#include <cmath>
#include <regex>

#include "pdf/PdfFormatting.h"
#include "platform/text/FontSystem.h"
#include "tests/pdf/TextDocuments.h"

namespace seitenwerk {

namespace {

using namespace text_test;

// Numbers of the first match of a pattern's groups.
std::vector<double> Numbers(const std::string& text, const std::string& pattern) {
  std::smatch match;
  const std::regex re(pattern);
  if (!std::regex_search(text, match, re)) {
    ADD_FAILURE() << "no " << pattern << " in\n" << text;
    return {};
  }
  std::vector<double> numbers;
  for (std::size_t i = 1; i < match.size(); ++i) numbers.push_back(std::stod(match[i].str()));
  return numbers;
}

const std::string kNumber = "(-?[0-9]+\\.[0-9]+)";

// A simple font's widths (codes 32..255) and its bounding box top, read from the file.
struct SimpleFontMetrics {
  std::vector<double> Widths;
  double Top = 0;
  double Width(char16_t c) const { return Widths.at(c - 32); }
};
SimpleFontMetrics ReadSimpleFont(const std::string& file) {
  SimpleFontMetrics metrics;
  std::smatch match;
  if (!std::regex_search(file, match, std::regex("/Widths \\[([0-9 ]+)\\]"))) {
    ADD_FAILURE() << "no widths";
    return metrics;
  }
  std::istringstream widths(match[1].str());
  for (double w; widths >> w;) metrics.Widths.push_back(w);
  metrics.Top = Numbers(file, "/FontBBox\\[-?[0-9]+ -?[0-9]+ -?[0-9]+ (-?[0-9]+)\\]").at(0);
  return metrics;
}

std::string PageText(const std::function<void(GraphicsEngine&)>& fill, double width = 400, double height = 100) {
  return graphics_test::PageContents(WriteTextDocument(fill, width, height)->Bytes).at(0);
}

TEST(TextContentTest, HelloIsOneBlockAsWideAsTheScreenDrawsIt) {
  const TFont arial = Font("Arial", 12);
  const auto document = WriteTextDocument([&](GraphicsEngine& e) { e.Add(TextItem(10, 10, "Hello", arial)); }, 400, 100);
  const std::string page = graphics_test::PageContents(document->Bytes).at(0);
  const SimpleFontMetrics font = ReadSimpleFont(document->Bytes);
  ASSERT_EQ(font.Widths.size(), 224u);

  const std::regex block(
      "\r\n\r\n\r\n q BT\r\n0 Tr\r\n0\\.0000 0\\.0000 0\\.0000 rg\r\n/F0 12 Tf\r\n(-?[0-9.]+) (-?[0-9.]+) Td  0 Tw\r\n"
      "(-?[0-9.]+) Tc\r\n\\(Hello\\) Tj\r\nET Q \r\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(page, match, block)) << page;
  const double x = std::stod(match[1]), y = std::stod(match[2]), tc = std::stod(match[3]);
  EXPECT_DOUBLE_EQ(x, 7.5);
  // The baseline lies the face's ascent below the top of the text, 10 pixels from the page's top.
  EXPECT_NEAR(y, 75 - 7.5 - 12 * font.Top / 1000, 1e-4);
  // The widths and the character spacing add up to the screen's width of the line.
  double natural = 0;
  for (const char16_t c : std::u16string(u"Hello")) natural += font.Width(c) * 12 / 1000;
  const double screen = GetTextExtent(u"Hello", arial).cx * 0.75;
  EXPECT_NEAR(natural + 4 * tc, screen, 1e-3);
  EXPECT_GT(std::abs(tc), 0.0) << "Liberation Sans's hinted advances differ from its design widths";
}

TEST(TextContentTest, SimpleTextIsEscaped) {
  const std::string page = PageText([](GraphicsEngine& e) { e.Add(TextItem(0, 0, u"a(b)\\c d", Font("Arial", 10))); });
  EXPECT_NE(page.find("(a\\(b\\)\\\\c d) Tj"), std::string::npos) << page;
}

TEST(TextContentTest, EffectsSetTheRenderModeAndRise) {
  const struct {
    TkvTextRenderMode Mode;
    TkvTextRise Rise;
    std::string Operators;
  } cases[] = {
      {TkvTextRenderMode::trmFill, TkvTextRise::trNormal, "BT\r\n0 Tr\r\n"},
      {TkvTextRenderMode::trmStroke, TkvTextRise::trSuperscript, "BT\r\n1 Tr 6.0000 Ts\r\n"},
      {TkvTextRenderMode::trmFillStroke, TkvTextRise::trSubscript, "BT\r\n2 Tr -6.0000 Ts\r\n"},
  };
  for (const auto& c : cases) {
    const std::string page = PageText([&](GraphicsEngine& e) {
      auto& item = e.Add(TextItem(0, 0, "x", Font("Arial", 12)));
      item.TextEffects().SetTextRenderMode(c.Mode);
      item.TextEffects().SetTextRise(c.Rise);
    });
    EXPECT_NE(page.find(c.Operators), std::string::npos) << c.Operators << "\n" << page;
  }
}

TEST(TextContentTest, RotatedTextIsPlacedWithTmAndGetsNoLinks) {
  const auto document = WriteTextDocument([](GraphicsEngine& e) {
    e.Add(TextItem(40, 80, "see www.example.com", Font("Arial", 12))).SetRotationAngle(90);
  });
  const std::string page = graphics_test::PageContents(document->Bytes).at(0);
  const SimpleFontMetrics font = ReadSimpleFont(document->Bytes);
  // Turned by 90 degrees the baseline runs upwards, the ascent to the right of the top-left corner.
  const std::vector<double> tm = Numbers(page, kNumber + " " + kNumber + " " + kNumber + " " + kNumber + " " + kNumber +
                                                   " " + kNumber + " Tm \r\n 0 Tw\r\n");
  ASSERT_EQ(tm.size(), 6u);
  EXPECT_NEAR(tm[0], 0, 1e-9);
  EXPECT_NEAR(tm[1], 1, 1e-9);
  EXPECT_NEAR(tm[2], -1, 1e-9);
  EXPECT_NEAR(tm[3], 0, 1e-9);
  EXPECT_NEAR(tm[4], 30 + 12 * font.Top / 1000, 1e-4);
  EXPECT_NEAR(tm[5], 75 - 60, 1e-4);
  EXPECT_EQ(document->Bytes.find("/Annots"), std::string::npos);
  EXPECT_EQ(document->Bytes.find("/Subtype/Link"), std::string::npos);
}

// Right-aligned and right-to-left lines end at the item's X, as wide as the screen draws them.
TEST(TextContentTest, RightAlignedAndRightToLeftLinesEndAtX) {
  const TFont arial = Font("Arial", 12);
  const std::string right = PageText([&](GraphicsEngine& e) {
    e.Add(TextItem(300, 10, "Hello", arial)).SetAlignment(TkvHAlignment::haRight);
  });
  const double screen = GetTextExtent(u"Hello", arial).cx * 0.75;
  EXPECT_NEAR(Numbers(right, kNumber + " " + kNumber + " Td").at(0), 225 - screen, 1e-3);

  // A right-to-left paragraph shapes even Latin text; it too ends at X.
  const std::string rtl = PageText([&](GraphicsEngine& e) {
    e.Add(TextItem(300, 10, "Hello", arial)).SetBiDiMode(TBiDiMode::bdRightToLeft);
  });
  EXPECT_NE(rtl.find("> Tj"), std::string::npos) << rtl;
  EXPECT_NEAR(Numbers(rtl, kNumber + " " + kNumber + " Td").at(0), 225 - screen, 1e-3);
}

TEST(TextContentTest, BackgroundsFillTheTextBox) {
  const TFont arial = Font("Arial", 12);
  const TSize extent = GetTextExtent(u"Hi", arial);
  const double w = extent.cx * 0.75, h = extent.cy * 0.75;
  const std::string solid = PageText([&](GraphicsEngine& e) {
    auto& item = e.Add(TextItem(20, 10, "Hi", arial));
    item.Brush().SetStyle(TBrushStyle::bsSolid);
    item.Brush().SetColor(clRed);
  });
  const std::vector<double> box =
      Numbers(solid, "\r\n\r\nq\r\n1\\.0000 0\\.0000 0\\.0000 rg " + kNumber + " " + kNumber + " m " + kNumber + " " +
                         kNumber + " l " + kNumber + " " + kNumber + " l " + kNumber + " " + kNumber + " l f\r\nQ\r\n");
  const std::vector<double> expected = {15, 67.5 - h, 15 + w, 67.5 - h, 15 + w, 67.5, 15, 67.5};
  ASSERT_EQ(box.size(), expected.size()) << solid;
  for (std::size_t i = 0; i < box.size(); ++i) EXPECT_NEAR(box[i], expected[i], 1e-4) << i;
  // The background comes before the text, which it must not cover.
  EXPECT_LT(solid.find(" rg 15.0000"), solid.find("BT"));

  const std::string hatch = PageText([&](GraphicsEngine& e) {
    auto& item = e.Add(TextItem(20, 10, "Hi", arial));
    item.Brush().SetStyle(TBrushStyle::bsCross);
    item.Brush().SetColor(clBlue);
  });
  EXPECT_TRUE(std::regex_search(hatch, std::regex("q\r\n/CSP cs 0\\.0000 0\\.0000 1\\.0000 /P[A-Z]+ scn n 15\\.0000 ")))
      << hatch;
}

TEST(TextContentTest, UnderlineAndStrikeOutAreStrokedAcrossTheRun) {
  const TFont font = Font("Arial", 20, {TFontStyle::fsUnderline, TFontStyle::fsStrikeOut});
  const auto document = WriteTextDocument([&](GraphicsEngine& e) { e.Add(TextItem(0, 0, "Wide", font)); });
  const std::string page = graphics_test::PageContents(document->Bytes).at(0);
  const double baseline = 75 - 20 * ReadSimpleFont(document->Bytes).Top / 1000;
  const double width = GetTextExtent(u"Wide", font).cx * 0.75;
  const std::regex line("q\r\n0\\.0000 0\\.0000 0\\.0000 RG " + kNumber + " w " + kNumber + " " + kNumber + " m " +
                        kNumber + " " + kNumber + " l S\r\nQ");
  std::vector<std::vector<double>> lines;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), line); it != std::sregex_iterator(); ++it) {
    std::vector<double> n;
    for (std::size_t i = 1; i <= 5; ++i) n.push_back(std::stod((*it)[i].str()));
    lines.push_back(n);
  }
  ASSERT_EQ(lines.size(), 2u) << page;
  const TOutlineTextMetric metric = GetOutlineTextMetrics(font);
  const double pixelsToPoints = 0.75;
  const double underline = baseline + metric.otmsUnderscorePosition * pixelsToPoints;
  const double strikeOut = baseline + metric.otmsStrikeoutPosition * pixelsToPoints;
  const double expectedY[] = {underline, strikeOut};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_GT(lines[i][0], 0.5);
    EXPECT_NEAR(lines[i][1], 0, 1e-4);
    EXPECT_NEAR(lines[i][3], width, 1e-3) << "a decoration spans the run";
    EXPECT_NEAR(lines[i][2], lines[i][4], 1e-9);
    EXPECT_NEAR(lines[i][2], expectedY[i], 0.5) << i;
  }
}

TEST(TextContentTest, ClipRectangleClipsTheText) {
  const std::string page = PageText([](GraphicsEngine& e) {
    auto& item = e.Add(TextItem(10, 10, "clipped", Font("Arial", 12)));
    item.SetIsClipRect(true);
    item.SetClipRect({8, 4, 40, 24});
  });
  EXPECT_NE(page.find("\r\n q 6.0000 57.0000 24.0000 15.0000 re W n\r\nBT\r\n"), std::string::npos) << page;
}

// Metafile text keeps the metafile's advances: each number of the TJ array is the font's advance
// minus the metafile's, in thousandths of the em.
TEST(TextContentTest, MetafileAdvancesBecomeTJAdjustments) {
  const TFont arial = Font("Arial", 12);
  const auto document = WriteTextDocument([&](GraphicsEngine& e) {
    auto& item = e.Add(TextItem(0, 0, "A(B", arial));
    item.SetIsFromMetafile(true);
    item.FCharSpaceArray = {20, 5, 12};
  });
  const std::string page = graphics_test::PageContents(document->Bytes).at(0);
  const SimpleFontMetrics font = ReadSimpleFont(document->Bytes);
  const std::vector<double> numbers = Numbers(page, "\\[\\(A\\)" + kNumber + "\\(\\\\\\(\\)" + kNumber + "\\(B\\)\\] TJ");
  ASSERT_EQ(numbers.size(), 2u);
  auto expected = [&](char16_t c, double advance) {
    return (PointsToPixels(font.Width(c)) * 12 / 1000 - advance) / 12 * 1000 * 0.75;
  };
  EXPECT_NEAR(numbers[0], expected(u'A', 20), 1e-4);
  EXPECT_NEAR(numbers[1], expected(u'(', 5), 1e-4);
  EXPECT_NE(page.find(" 0 Tw\r\n0.0000 Tc\r\n"), std::string::npos) << "metafile text has no extra spacing";

  // Shaped text: one number before each cluster but the first.
  const std::string shaped = PageText([&](GraphicsEngine& e) {
    auto& item = e.Add(TextItem(0, 0, u"\u05D0\u05D1\u05D2", arial));
    item.SetIsFromMetafile(true);
    item.FCharSpaceArray = {9, 9, 9};
  });
  EXPECT_TRUE(std::regex_search(shaped, std::regex("\\[<[0-9A-F]{4}>-?[0-9.]+<[0-9A-F]{4}>-?[0-9.]+<[0-9A-F]{4}>\\] TJ")))
      << shaped;
  // Without enough advances the run keeps the font's own.
  const std::string shortArray = PageText([&](GraphicsEngine& e) {
    auto& item = e.Add(TextItem(0, 0, "ABC", arial));
    item.SetIsFromMetafile(true);
    item.FCharSpaceArray = {9, 9};
  });
  EXPECT_NE(shortArray.find("(ABC) Tj"), std::string::npos) << shortArray;
}

// Glyphs much wider than the metafile's advances are narrowed with Tz so that they do not run
// into each other, and glyphs a little narrower (advances hinted at a small size) are widened;
// every glyph still starts where the metafile puts it.
TEST(TextContentTest, MetafileTextIsScaledToItsAdvances) {
  const TFont arial = Font("Arial", 12);
  const auto document = WriteTextDocument([&](GraphicsEngine& e) { e.Add(TextItem(0, 0, "x", arial)); });
  const SimpleFontMetrics font = ReadSimpleFont(document->Bytes);
  auto natural = [&](char16_t c) { return PointsToPixels(font.Width(c)) * 12 / 1000; };
  struct Case {
    double fit;  // the advances of A and B over their glyphs' widths
    bool scaled;
  };
  for (const Case c : {Case{0.3, false}, Case{0.5, true}, Case{0.99, false}, Case{1.08, true}, Case{1.3, false}}) {
    SCOPED_TRACE(c.fit);
    // The last advance does not count: nothing follows it.
    const std::vector<double> advances = {natural(u'A') * c.fit, natural(u'B') * c.fit, 1};
    const std::string page = PageText([&](GraphicsEngine& e) {
      auto& item = e.Add(TextItem(0, 0, "ABC", arial));
      item.SetIsFromMetafile(true);
      item.FCharSpaceArray = advances;
    });
    const std::string tj = "\\[\\(A\\)" + kNumber + "\\(B\\)" + kNumber + "\\(C\\)\\] TJ";
    const std::vector<double> numbers = c.scaled ? Numbers(page, kNumber + " Tz " + tj) : Numbers(page, tj);
    ASSERT_EQ(numbers.size(), c.scaled ? 3u : 2u) << page;
    const double tz = c.scaled ? numbers[0] : 100;
    if (c.scaled) EXPECT_NEAR(tz, c.fit * 100, 1e-3);
    else EXPECT_EQ(page.find(" Tz "), std::string::npos) << page;
    // The displacement of a glyph, (w0 − A / 1000) × size × scale, is its advance in points.
    const std::size_t first = c.scaled ? 1 : 0;
    EXPECT_NEAR((font.Width(u'A') - numbers[first]) / 1000 * 12 * tz / 100, advances[0] * 0.75, 1e-3);
    EXPECT_NEAR((font.Width(u'B') - numbers[first + 1]) / 1000 * 12 * tz / 100, advances[1] * 0.75, 1e-3);
  }
}

// The glyph ids of each shaped run on a page, in order.
std::vector<std::string> ShownGlyphs(const std::string& page) {
  std::vector<std::string> runs;
  const std::regex shown("<([0-9A-F]+)> Tj");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), shown); it != std::sregex_iterator(); ++it)
    runs.push_back((*it)[1].str());
  return runs;
}

// Arabic letters take their joined forms and Devanagari forms its conjunct: the glyphs differ
// from the letters written one by one, and the conjunct needs fewer glyphs than characters.
TEST(TextContentTest, ShapedRunsJoinAndFormConjuncts) {
  const WideString arabic = u"\u0645\u0631\u062D\u0628\u0627", conjunct = u"\u0938\u094D\u0924";
  const std::string page = PageText([&](GraphicsEngine& e) {
    e.Add(TextItem(0, 0, arabic, Font("Arial", 12)));
    for (const char16_t letter : arabic) e.Add(TextItem(0, 30, WideString(1, letter), Font("Arial", 12)));
    e.Add(TextItem(0, 60, conjunct, Font("Arial", 12)));
  }, 400, 100);
  const std::vector<std::string> runs = ShownGlyphs(page);
  ASSERT_EQ(runs.size(), 1 + arabic.size() + 1) << page;
  std::string isolated;
  for (std::size_t i = 0; i < arabic.size(); ++i) isolated = runs[1 + i] + isolated;  // visual order
  EXPECT_EQ(runs[0].size(), isolated.size());
  for (std::size_t g = 0; g < runs[0].size(); g += 4)
    EXPECT_NE(runs[0].substr(g, 4), isolated.substr(g, 4)) << "glyph " << g / 4 << " keeps its isolated form";
  EXPECT_LT(runs.back().size() / 4, conjunct.size());
}

// CJK text in a vertical ("@") face is written with a vertical composite font, turned by a
// further 90 degrees.
TEST(TextContentTest, VerticalFacesWriteCJKWithIdentityV) {
  const auto document = WriteTextDocument([](GraphicsEngine& e) {
    e.Add(TextItem(50, 10, u"\u4E2D\u6587", Font("@WenQuanYi Micro Hei", 12)));
    e.Add(TextItem(50, 40, u"\u4E2D\u6587", Font("WenQuanYi Micro Hei", 12)));
  });
  EXPECT_NE(document->Bytes.find("/Encoding/Identity-V"), std::string::npos);
  EXPECT_NE(document->Bytes.find("/Encoding/Identity-H"), std::string::npos);
  const std::string page = graphics_test::PageContents(document->Bytes).at(0);
  EXPECT_TRUE(std::regex_search(page, std::regex("0\\.0000 1\\.0000 -1\\.0000 0\\.0000 [0-9.]+ 67\\.5000 Tm ")))
      << page;
}

}  // namespace

}  // namespace seitenwerk
