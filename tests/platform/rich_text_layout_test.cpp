#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/RichTextLayout.h"
#include "platform/text/TextMeasurement.h"

namespace seitenwerk {

namespace {

// Every character 10 pixels wide; a text 4 pixels higher than its font's em height.
class RichTextLayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetTextMeasurer([](const WideString& text, const TFont& font) {
      return TTextSize{static_cast<int>(text.size()) * 10, -font.Height() + 4};
    });
  }
  void TearDown() override { SetTextMeasurer(nullptr); }

  static TRichTextDocument Read(const std::string& rtf) {
    return ReadRichText(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
  }
  // Pieces as "x,y:text".
  static std::vector<std::string> Placed(const std::vector<TRichTextPiece>& pieces) {
    std::vector<std::string> result;
    for (const TRichTextPiece& p : pieces)
      result.push_back(std::to_string(static_cast<int>(p.X)) + "," + std::to_string(static_cast<int>(p.Y)) + ":" +
                       WideToUtf8(p.Text));
    return result;
  }
  static std::vector<std::string> LayOut(const std::string& rtf, double width, int start = 0, int end = -1) {
    const TRichTextDocument document = Read(rtf);
    const TRichTextLayout layout(document, width, start, end);
    std::vector<TRichTextPiece> pieces;
    EXPECT_EQ(layout.FormatRange(layout.Start(), 1e9, pieces), layout.End());
    return Placed(pieces);
  }
};

// The default font is 12 pt, 16 pixels: lines are 20 pixels high.
TEST_F(RichTextLayoutTest, LinesAreWrappedAtWordsAndAligned) {
  struct Case {
    const char* alignment;
    std::vector<std::string> placed;
  };
  const Case cases[] = {
      {"\\ql", {"0,0:aaa bbb", "0,20:ccc ddd"}},
      {"\\qc", {"15,0:aaa bbb", "15,20:ccc ddd"}},
      {"\\qr", {"30,0:aaa bbb", "30,20:ccc ddd"}},
      // Justified: the gap goes between the words; the last line stays as it is.
      {"\\qj", {"0,0:aaa", "70,0:bbb", "0,20:ccc ddd"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LayOut(std::string("{\\rtf1 ") + c.alignment + " aaa bbb ccc ddd}", 100), c.placed) << c.alignment;
}

TEST_F(RichTextLayoutTest, IndentsSpacingBreaksAndTabs) {
  // 1440 twips are 96 pixels: \li480 is 32, \fi240 16, \ri480 32, \sb300 20, \sa150 10.
  EXPECT_EQ(LayOut(R"({\rtf1 \li480\ri480\fi240\sb300\sa150 aaaa bbbb cccc\par\pard next})", 200),
            (std::vector<std::string>{"48,20:aaaa bbbb", "32,40:cccc", "0,70:next"}));
  // A word wider than the line is cut where it fills it.
  EXPECT_EQ(LayOut(R"({\rtf1 abcdefgh})", 35), (std::vector<std::string>{"0,0:abc", "0,20:def", "0,40:gh"}));
  // Tab stops every \deftab (48 pixels by default); \line breaks inside the paragraph, an empty
  // paragraph keeps its height.
  EXPECT_EQ(LayOut(R"({\rtf1 a\tab bcdefg\tab c\line d\par\par e})", 300),
            (std::vector<std::string>{"0,0:a", "48,0:bcdefg", "144,0:c", "0,20:d", "0,60:e"}));
  // Runs of different sizes share the line's bottom; each keeps its own font.
  const TRichTextDocument mixed = Read(R"({\rtf1 small {\fs48\b BIG} small})");
  std::vector<TRichTextPiece> pieces;
  TRichTextLayout(mixed, 500, 0, -1).FormatRange(0, 100, pieces);
  EXPECT_EQ(Placed(pieces), (std::vector<std::string>{"0,16:small ", "60,0:BIG", "90,16: small"}));
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_TRUE(pieces[1].Font.Style().Contains(TFontStyle::fsBold));
  EXPECT_EQ(pieces[1].Font.Height(), -32);
}

TEST_F(RichTextLayoutTest, RangesAreCutIntoPagesAtLineStarts) {
  // Five paragraphs "p0 " … "p4": positions 0, 3, 6, 9, 12 (each with its mark), length 14.
  const TRichTextDocument document = Read(R"({\rtf1 p0\par p1\par p2\par p3\par p4})");
  ASSERT_EQ(document.TextLength(), 14);
  const TRichTextLayout layout(document, 100, 0, -1);
  std::vector<TRichTextPiece> page;
  EXPECT_EQ(layout.FormatRange(0, 50, page), 6);
  EXPECT_EQ(Placed(page), (std::vector<std::string>{"0,0:p0", "0,20:p1"}));
  page.clear();
  EXPECT_EQ(layout.FormatRange(6, 50, page), 12);
  EXPECT_EQ(Placed(page), (std::vector<std::string>{"0,0:p2", "0,20:p3"}));
  page.clear();
  EXPECT_EQ(layout.FormatRange(12, 50, page), 14);
  EXPECT_EQ(Placed(page), (std::vector<std::string>{"0,0:p4"}));
  // A rectangle lower than one line still takes one, so that every page makes progress.
  page.clear();
  EXPECT_EQ(layout.FormatRange(0, 5, page), 3);
  EXPECT_EQ(Placed(page), (std::vector<std::string>{"0,0:p0"}));

  // A character range: from inside the second paragraph up to inside the fourth.
  EXPECT_EQ(LayOut(R"({\rtf1 p0\par p1\par p2\par p3\par p4})", 100, 4, 10),
            (std::vector<std::string>{"0,0:1", "0,20:p2", "0,40:p"}));
  const TRichTextLayout clamped(document, 100, -5, 99);
  EXPECT_EQ(clamped.Start(), 0);
  EXPECT_EQ(clamped.End(), 14);
}

}  // namespace

}  // namespace seitenwerk
