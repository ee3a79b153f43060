#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/TextLayoutFixture.h"

namespace seitenwerk {

namespace {

using engine_test::CallsStartingWith;
using engine_test::RecordingEngine;
using testing::ElementsAre;
using testing::ElementsAreArray;

class TextBoxTest : public engine_test::TextLayoutTest {
protected:
  static std::vector<std::string> Lines(const TWideStringList& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(WideToUtf8(list.Strings(i)));
    return lines;
  }
  static std::vector<std::string> Placed(const RecordingEngine& engine) {
    std::vector<std::string> placed;
    for (const auto& t : engine.texts)
      placed.push_back(std::to_string(std::lround(t.x)) + "," + std::to_string(std::lround(t.y)) + ":" + t.text);
    return placed;
  }
};

TEST_F(TextBoxTest, WrapTextBreaksAfterBlanksAndLineEndsAndSplitsLongWords) {
  const struct {
    const char16_t* text;
    double firstWidth;
    double width;
    std::vector<std::string> lines;
  } cases[] = {
      {u"aa bb cc", 50, 50, {"aa ", "bb cc"}},
      {u"abcdefgh", 30, 30, {"abc", "def", "gh"}},
      // A line narrower than one character keeps only the text before the word.
      {u"ab cd", 30, 5, {"ab "}},
      {u"ab\r\ncd", 100, 100, {"ab\r\n", "cd"}},
      {u"a\n\nb\n", 100, 100, {"a\r\n", "\r\n", "b\r\n"}},
      // A blank right after a break is part of the next word.
      {u"a  b", 30, 30, {"a ", " b"}},
      {u"", 100, 100, {}},
      {u"never wrapped", 100, 0, {}},
  };
  RecordingEngine engine;
  for (const auto& c : cases) {
    TWideStringList lines;
    EXPECT_EQ(engine.WrapText(c.text, lines, engine.Font(), false, c.firstWidth, c.width), std::lround(c.width));
    EXPECT_THAT(Lines(lines), ElementsAreArray(c.lines)) << WideToUtf8(c.text);
  }
}

TEST_F(TextBoxTest, WrapTextContinuesTheLastLineAndSingleLineReplacesThem) {
  RecordingEngine engine;
  TWideStringList lines;
  lines.Add(u"xx ");
  // One line so far: it is the first line, 60 wide, with 30 left.
  EXPECT_EQ(engine.WrapText(u"yy zz", lines, engine.Font(), false, 60, 49.6), 50);
  EXPECT_THAT(Lines(lines), ElementsAre("xx yy ", "zz"));
  engine.Pen().SetWidth(3);
  EXPECT_EQ(engine.WrapText(u"abc", lines, engine.Font(), true, 10, 10), 40 + 2 * 3);
  EXPECT_THAT(Lines(lines), ElementsAre("abc"));
  // The UTF-8 list takes the same lines.
  TStringList utf8;
  engine.WrapTextList(u"grüß dich", utf8, engine.Font(), false, 50, 50);
  EXPECT_EQ(utf8.Count(), 2);
  EXPECT_EQ(utf8.Strings(0), "grüß ");
  EXPECT_EQ(utf8.Strings(1), "dich");
}

TEST_F(TextBoxTest, TextBoxIsClippedToTheBandAndWrappedInsideItsMargins) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.Frame().SetInternalMargin({5, 5, 5, 5});
  engine.BeginDoc();
  engine.TextBox({0, 0, 100, 80}, u"aaa bbb ccc ddd <%Pg#%>", TkvHAlignment::haLeft, TkvVAlignment::vaTop);
  engine.TextBox({300, 200, 500, 400}, u"x", TkvHAlignment::haLeft, TkvVAlignment::vaTop);
  engine.TextBox({-20, 0, 10, 10}, u"outside", TkvHAlignment::haLeft, TkvVAlignment::vaTop);
  std::vector<TkvTextBoxItem*> boxes;
  for (TkvDocumentItem* item : engine.GetPages(0)->DocumentItems())
    if (auto* box = dynamic_cast<TkvTextBoxItem*>(item)) boxes.push_back(box);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_DOUBLE_EQ(boxes[0]->X(), 10);
  EXPECT_DOUBLE_EQ(boxes[0]->Y(), 30);
  EXPECT_DOUBLE_EQ(boxes[0]->BoxWidth(), 100);
  EXPECT_DOUBLE_EQ(boxes[0]->Boxheight(), 80);
  EXPECT_THAT(Lines(boxes[0]->Lines()), ElementsAre("aaa bbb ", "ccc ddd ", "<%Pg#%>"));
  EXPECT_DOUBLE_EQ(boxes[1]->BoxWidth(), 390 - 310);
  EXPECT_DOUBLE_EQ(boxes[1]->Boxheight(), 270 - 230);
  engine.EndDoc();
  // Frame sides, the background without outline, then as many lines as the margins leave room
  // for (70 / 20 rounds to 4, more than there are), the page variable replaced.
  EXPECT_THAT(CallsStartingWith(engine.calls, "RenderLine"),
              ElementsAre("RenderLine 1 10 30 10 110", "RenderLine 1 10 30 110 30", "RenderLine 1 110 30 110 110",
                          "RenderLine 1 10 110 110 110", "RenderLine 1 310 230 310 270", "RenderLine 1 310 230 390 230",
                          "RenderLine 1 390 230 390 270", "RenderLine 1 310 270 390 270"));
  EXPECT_EQ(CallsStartingWith(engine.calls, "RenderRectangle filled").front(), "RenderRectangle filled 5 10 30 110 110");
  EXPECT_THAT(Placed(engine), ElementsAre("15,35:aaa bbb ", "15,55:ccc ddd ", "15,75:1", "315,235:x"));
}

TEST_F(TextBoxTest, LinesAreAlignedInTheBoxAndOnlyThoseThatFitAreRendered) {
  // "aa bb cc dd" in a box 100 wide: "aa bb cc " (90) and "dd" (20).
  const struct {
    TkvHAlignment h;
    TkvVAlignment v;
    double height;
    std::vector<std::string> placed;
  } cases[] = {
      {TkvHAlignment::haLeft, TkvVAlignment::vaTop, 80, {"10,30:aa bb cc ", "10,50:dd"}},
      {TkvHAlignment::haRight, TkvVAlignment::vaTop, 80, {"20,30:aa bb cc ", "90,50:dd"}},
      {TkvHAlignment::haCenter, TkvVAlignment::vaCenter, 80, {"15,50:aa bb cc ", "50,70:dd"}},
      {TkvHAlignment::haLeft, TkvVAlignment::vaBottom, 80, {"10,70:aa bb cc ", "10,90:dd"}},
      // Justified to the width but for the last line.
      {TkvHAlignment::haJustify, TkvVAlignment::vaTop, 80, {"10,30:aa bb  cc ", "10,50:dd"}},
      // 25 / 20 rounds to one line.
      {TkvHAlignment::haLeft, TkvVAlignment::vaTop, 25, {"10,30:aa bb cc "}},
      // The last line of the box is not the last line of the text, and stays as it is.
      {TkvHAlignment::haJustify, TkvVAlignment::vaTop, 25, {"10,30:aa bb cc "}},
  };
  for (const auto& c : cases) {
    RecordingEngine engine;
    UseTextPage(engine);
    engine.BeginDoc();
    engine.TextBox({0, 0, 100, c.height}, u"aa bb cc dd", c.h, c.v);
    engine.EndDoc();
    EXPECT_THAT(Placed(engine), ElementsAreArray(c.placed)) << static_cast<int>(c.h) << " " << static_cast<int>(c.v);
  }
}

}  // namespace

}  // namespace seitenwerk
