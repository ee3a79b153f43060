#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/TextLayoutFixture.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace engine_test {

namespace {

// Keeps the font of every rendered text next to the recording.
class FontRecordingEngine : public RecordingEngine {
public:
  std::vector<TFont> fonts;

protected:
  void RenderTextItem(TkvTextItem& item) override {
    RecordingEngine::RenderTextItem(item);
    for (int i = 0; i < item.Lines().Count(); ++i) fonts.push_back(item.Font());
  }
};

TMemoryStream StreamOf(const std::string& bytes) {
  TMemoryStream stream;
  stream.WriteString(bytes);
  return stream;
}

std::string Fixture() {
  std::ifstream file(testing_support::SourceDir() / "tests/fixtures/rich_text/letter.rtf", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A document of numbered one-line paragraphs "line 0" …
std::string NumberedLines(int count) {
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < count; ++i) rtf += "line " + std::to_string(i) + "\\par ";
  return rtf + "}";
}

// The word processor's file with the installed faces: each paragraph one line, in order, with
// its styles and colours; the title centred in the rectangle.
TEST(RichTextTest, RtfFileRendersItsWordsStylesAndLines) {
  FontRecordingEngine engine;
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.Page().SetPaperSize(TkvPaperSize::Custom);
  engine.Page().SetWidth(800);
  engine.Page().SetHeight(600);
  engine.BeginDoc();
  TMemoryStream stream = StreamOf(Fixture());
  stream.SetPosition(stream.Size());  // read from the start all the same
  engine.ExportRichText(stream, 40, 50, 740, 550, 0, -1, clWhite);
  engine.EndDoc();

  // Lines by their baseline: the pieces of one line share their bottom.
  std::map<double, std::string> lines;
  std::map<std::string, std::size_t> pieceOf;
  for (std::size_t i = 0; i < engine.texts.size(); ++i) {
    const auto& t = engine.texts[i];
    EXPECT_EQ(t.page, 1);
    const double bottom = t.y + MeasureText(Utf8ToWide(t.text), engine.fonts[i]).Height;
    lines[std::round(bottom)] += t.text;
    pieceOf[t.text] = i;
  }
  std::vector<std::string> ordered;
  for (const auto& [bottom, text] : lines) ordered.push_back(text);
  EXPECT_EQ(ordered, (std::vector<std::string>{"Quarterly Report",
                                               "Sales rose in every region; the red figures are final.",
                                               "Grüße aus Köln: 5 € each", "Привет"}));

  ASSERT_TRUE(pieceOf.contains("Quarterly Report"));
  const std::size_t title = pieceOf["Quarterly Report"];
  EXPECT_TRUE(engine.texts[title].style.Contains(TFontStyle::fsBold));
  const int titleWidth = MeasureText(u"Quarterly Report", engine.fonts[title]).Width;
  EXPECT_NEAR(engine.texts[title].x + titleWidth / 2.0, 390, 1.0);
  EXPECT_EQ(engine.fonts[title].Name(), u"Arial");

  ASSERT_TRUE(pieceOf.contains("every") && pieceOf.contains("red") && pieceOf.contains("final") &&
              pieceOf.contains("5 €"));
  EXPECT_TRUE(engine.texts[pieceOf["every"]].style.Contains(TFontStyle::fsItalic));
  EXPECT_EQ(engine.fonts[pieceOf["red"]].Color(), RGB(255, 0, 0));
  EXPECT_EQ(engine.fonts[pieceOf["final"]].Color(), RGB(0, 77, 187));
  EXPECT_TRUE(engine.texts[pieceOf["final"]].style.Contains(TFontStyle::fsBold));
  EXPECT_TRUE(engine.texts[pieceOf["5 €"]].style.Contains(TFontStyle::fsUnderline));
  // Left-aligned lines start at the rectangle's left edge; a piece further on starts where the
  // one before it ends.
  const auto& sales = engine.texts[pieceOf["Sales rose in "]];
  EXPECT_DOUBLE_EQ(sales.x, 40);
  EXPECT_DOUBLE_EQ(engine.texts[pieceOf["every"]].x,
                   40 + MeasureText(u"Sales rose in ", engine.fonts[pieceOf["Sales rose in "]]).Width);
}

class RichTextPagesTest : public TextLayoutTest {};

// 100 pixels hold five 20-pixel lines: twelve lines take three pages, each starting at the
// rectangle's top, each with the background first.
TEST_F(RichTextPagesTest, LongTextContinuesInTheRectangleOnNewPages) {
  for (const bool eachPage : {false, true}) {
    RecordingEngine engine;
    UseTextPage(engine);
    engine.Preferences().SetProcessAfterEachPage(eachPage);
    engine.BeginDoc();
    TMemoryStream stream = StreamOf(NumberedLines(12));
    engine.ExportRichText(stream, 20, 40, 220, 140, 0, -1, clYellow);
    engine.TextOut(20, 150, u"after");
    engine.EndDoc();

    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) expected.push_back(std::to_string(i / 5 + 1) + ":line " + std::to_string(i));
    expected.push_back("3:after");
    EXPECT_EQ(PagesAndTexts(engine), expected) << eachPage;
    for (std::size_t i = 0; i < 12; ++i) {
      EXPECT_DOUBLE_EQ(engine.texts[i].x, 20);
      EXPECT_DOUBLE_EQ(engine.texts[i].y, 40 + 20 * static_cast<double>(i % 5));
    }
    const auto fills = CallsStartingWith(engine.calls, "RenderRectangle filled");
    EXPECT_EQ(fills, std::vector<std::string>(3, "RenderRectangle filled 5 20 40 220 140"));
    EXPECT_EQ(CallsStartingWith(engine.calls, "BeginPageOutput").size(), 3u);
  }
}

TEST_F(RichTextPagesTest, CharacterRangeWhiteBackgroundAndNoDocument) {
  RecordingEngine engine;
  UseTextPage(engine);
  TMemoryStream stream = StreamOf(NumberedLines(12));
  engine.ExportRichText(stream, 20, 40, 220, 140, 0, -1, clYellow);  // no document: nothing
  engine.BeginDoc();
  // "line 3" starts at 21 ("line N" and its mark take 7 positions); the range ends inside line 4.
  engine.ExportRichText(stream, 20, 40, 220, 140, 21, 32, clWhite);
  engine.EndDoc();
  EXPECT_EQ(PagesAndTexts(engine), (std::vector<std::string>{"1:line 3", "1:line"}));
  EXPECT_TRUE(CallsStartingWith(engine.calls, "RenderRectangle").empty());
  EXPECT_EQ(CallsStartingWith(engine.calls, "BeginPageOutput").size(), 1u);
}

TEST_F(RichTextPagesTest, BrokenRichTextGivesABestEffortPageOrAClearError) {
  struct Case {
    std::string rtf;
    std::string firstText;
    int pages;
  };
  const Case cases[] = {
      // Unclosed groups, a huge size and a \u value beyond the 16-bit range.
      {"{\\rtf1 {\\b open {\\i groups \\fs99999999 big\\u99999999", "1:open ", 1},
      // Control bytes, a truncated \'hh and 300 bytes of one word: cut over 16 lines, 4 pages.
      {std::string("{\\rtf1 junk\0\xff\x01\\'zz\\\\", 20) + std::string(300, '\x85'), "1:junkÿzz\\", 4},
  };
  for (const Case& c : cases) {
    RecordingEngine engine;
    UseTextPage(engine);
    engine.BeginDoc();
    TMemoryStream stream = StreamOf(c.rtf);
    engine.ExportRichText(stream, 20, 40, 220, 140, 0, -1, clWhite);
    engine.EndDoc();
    const std::vector<std::string> texts = PagesAndTexts(engine);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().substr(0, c.firstText.size()), c.firstText);
    EXPECT_EQ(CallsStartingWith(engine.calls, "BeginPageOutput").size(), static_cast<std::size_t>(c.pages));
  }

  RecordingEngine engine;
  UseTextPage(engine);
  engine.BeginDoc();
  TMemoryStream plain = StreamOf("plain text");
  EXPECT_THROW(engine.ExportRichText(plain, 20, 40, 220, 140, 0, -1, clWhite), ERichTextError);
  EXPECT_THROW(engine.ExportRichText("/nonexistent/letter.rtf", 20, 40, 220, 140, 0, -1, clWhite), EFOpenError);
  engine.EndDoc();
  EXPECT_TRUE(engine.texts.empty());
}

}  // namespace

}  // namespace engine_test

}  // namespace seitenwerk
