#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/TextLayoutFixture.h"

namespace seitenwerk {

namespace {

using engine_test::RecordingEngine;
using testing::ElementsAre;
using testing::ElementsAreArray;

class ParagraphTest : public engine_test::TextLayoutTest {
protected:
  // Rendered lines as "page@x,y:text", line ends left out.
  static std::vector<std::string> Placed(const RecordingEngine& engine) {
    std::vector<std::string> placed;
    for (const auto& t : engine.texts) {
      std::string text = t.text;
      if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
      placed.push_back(std::to_string(t.page) + "@" + std::to_string(std::lround(t.x)) + "," +
                       std::to_string(std::lround(t.y)) + ":" + text);
    }
    return placed;
  }
  // "l1\nl2\n…": one line each.
  static WideString NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
      text += 'l';
      text += std::to_string(i);
      if (i < count) text += '\n';
    }
    return Utf8ToWide(text);
  }
};

TEST_F(ParagraphTest, ALongParagraphContinuesAtTheTopOfTheNextPageOnlyWithAutoPaginate) {
  for (bool paginate : {true, false}) {
    SCOPED_TRACE(paginate ? "AutoPaginate" : "no AutoPaginate");
    RecordingEngine engine;
    UseTextPage(engine);
    engine.SetAutoPaginate(paginate);
    engine.BeginDoc();
    engine.BeginPara();
    // 15 lines of 20 into a band 240 high: 12 stay, 3 move on; the continuation has 180 left.
    EXPECT_DOUBLE_EQ(engine.TextOut(NumberedLines(15)), 180);
    engine.EndPara();
    engine.BeginPara();
    engine.TextOut(u"next");
    engine.EndPara();
    engine.EndDoc();
    std::vector<std::string> expected;
    for (int i = 1; i <= 12; ++i) expected.push_back("1@10," + std::to_string(10 + 20 * i) + ":l" + std::to_string(i));
    if (paginate) {
      expected.insert(expected.end(), {"2@10,30:l13", "2@10,50:l14", "2@10,70:l15", "2@10,90:next"});
    } else {
      // The overflowing lines are not output; the band is full, so the next paragraph begins a page.
      expected.push_back("2@10,30:next");
    }
    EXPECT_THAT(Placed(engine), ElementsAreArray(expected));
  }
}

TEST_F(ParagraphTest, BeforeSpaceBelowTheBandStartsOnANewPageOffsetByTheOvershoot) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.BeginDoc();
  TkvTextFormatting formatting;
  formatting.SetBeforeSpace(250);  // 30 + 250 lies 10 below the band's bottom at 270
  engine.SetTextFormatting(formatting);
  engine.BeginPara();
  engine.TextOut(u"first");
  engine.EndPara();
  formatting.SetBeforeSpace(0);
  engine.SetTextFormatting(formatting);
  // The next paragraph follows below the first, not over it.
  engine.BeginPara();
  engine.TextOut(u"second");
  engine.EndPara();
  engine.EndDoc();
  EXPECT_EQ(engine.PageCount(), 0);  // reset by EndDoc
  EXPECT_THAT(Placed(engine), ElementsAre("2@10,40:first", "2@10,60:second"));
}

TEST_F(ParagraphTest, LinesAreIndentedAndAlignedByTheParagraphFormatting) {
  // Indents: first line 20, left 10, right 300: the lines are 70 wide, the first 50, and start at
  // x = 20 (the first at 40). Lines: "a b" (ended by the line break), "cc dd ", "ee".
  const struct {
    TkvHAlignment alignment;
    std::vector<std::string> placed;
  } cases[] = {
      {TkvHAlignment::haLeft, {"1@40,30:a b", "1@20,50:cc dd ", "1@20,70:ee"}},
      {TkvHAlignment::haRight, {"1@60,30:a b", "1@30,50:cc dd ", "1@70,70:ee"}},
      {TkvHAlignment::haCenter, {"1@50,30:a b", "1@25,50:cc dd ", "1@45,70:ee"}},
      // Widened to the line but for the paragraph's last line and a line ended by a line break.
      {TkvHAlignment::haJustify, {"1@40,30:a b", "1@20,50:cc  dd ", "1@20,70:ee"}},
  };
  for (const auto& c : cases) {
    RecordingEngine engine;
    UseTextPage(engine);
    engine.BeginDoc();
    TkvTextFormatting formatting;
    formatting.SetFirstLineIndent(20);
    formatting.SetLeftIndent(10);
    formatting.SetRightIndent(300);
    formatting.SetAlignment(c.alignment);
    engine.SetTextFormatting(formatting);
    engine.BeginPara();
    engine.TextOut(u"a b\ncc dd ee");
    engine.EndPara();
    engine.EndDoc();
    EXPECT_THAT(Placed(engine), ElementsAreArray(c.placed)) << static_cast<int>(c.alignment);
    for (const auto& t : engine.texts)
      EXPECT_EQ(t.alignment, c.alignment == TkvHAlignment::haLeft ? TkvHAlignment::haLeft : c.alignment);
  }
}

TEST_F(ParagraphTest, ASecondTextContinuesTheParagraphsLastLine) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.BeginDoc();
  engine.BeginPara();
  engine.TextOut(u"one ");
  engine.TextOut(u"two");
  engine.EndPara();
  engine.TextOut(u"no paragraph open");
  engine.EndDoc();
  EXPECT_THAT(Placed(engine), ElementsAre("1@10,30:one two"));
}

TEST_F(ParagraphTest, AParagraphOverflowingTheFooterIsCutThere) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.BeginDoc();
  engine.BeginFooter();
  engine.BeginPara();
  // The footer is 20 high: one line fits, the second has nowhere to go.
  EXPECT_DOUBLE_EQ(engine.TextOut(u"a\nb"), -1);
  engine.EndPara();
  engine.EndFooter();
  engine.EndDoc();
  EXPECT_EQ(engine.texts.size(), 1u);
  EXPECT_THAT(Placed(engine), ElementsAre("1@10,270:a"));
}

}  // namespace

}  // namespace seitenwerk
