#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/TextLayoutFixture.h"

namespace seitenwerk {

namespace {

using engine_test::CallsStartingWith;
using engine_test::RecordingEngine;
using testing::ElementsAre;

class TextOperationsTest : public engine_test::TextLayoutTest {
protected:
  // Pages count from 1 here but from 0 in GetPages. Items of other kinds are skipped, so the
  // indexes count text items only.
  static std::vector<TkvTextItem*> TextItems(RecordingEngine& engine, int page = 1) {
    std::vector<TkvTextItem*> items;
    for (TkvDocumentItem* item : engine.GetPages(page - 1)->DocumentItems())
      if (auto* text = dynamic_cast<TkvTextItem*>(item)) items.push_back(text);
    return items;
  }
  // Reads only the first line of the item, so the item must have at least one.
  static std::string Text(const TkvTextItem* item) { return WideToUtf8(item->Lines().Strings(0)); }
};

TEST_F(TextOperationsTest, TextOutNeedsADocumentTheCapabilityTheItemKindAndAnAnchorInTheBand) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.TextOut(0, 0, u"before the document");
  // The text sent before this call is dropped, not kept for later: the count of one at the end
  // would otherwise be two.
  engine.BeginDoc();
  engine.Font().SetName(u"Courier New");
  engine.SetTextAlignment(TkvHAlignment::haCenter);
  engine.TextOut(5, 7, u"Hallo");
  engine.TextOut(-20, 0, u"left of the band");
  // The band is 380 wide and 240 high. Its right and bottom edges already lie outside, so an
  // anchor at exactly 380 or 240 yields no item.
  engine.TextOut(380, 0, u"on the band's right edge");
  engine.TextOut(0, 240, u"on the band's bottom edge");
  engine.SetItemsToRender({TkvItemsToRenderKind::irShape});
  engine.TextOut(0, 0, u"text not rendered");
  // Text is let through again so that only the missing capability can stop the next call.
  engine.SetItemsToRender({TkvItemsToRenderKind::irText});
  engine.UseCapabilities({TkvCapabilityKind::ckImage});
  engine.TextOut(0, 0, u"no text capability");
  const auto items = TextItems(engine);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(Text(items[0]), "Hallo");
  // The band's origin is added to the given position: 5 + 10 and 7 + 30. Centring does not shift
  // the stored X.
  EXPECT_DOUBLE_EQ(items[0]->X(), 15);
  EXPECT_DOUBLE_EQ(items[0]->Y(), 37);
  EXPECT_EQ(items[0]->Font().Name(), u"Courier New");
  EXPECT_EQ(items[0]->Alignment(), TkvHAlignment::haCenter);
  EXPECT_FALSE(items[0]->IsClipRect());
}

// The angle is reduced like the C++ remainder, which keeps the sign: -400 leaves -40, not 320, and
// 720 leaves 0.
TEST_F(TextOperationsTest, RotationIsStoredBelowAFullTurnWithItsSign) {
  const struct {
    int angle;
    int stored;
  } cases[] = {{450, 90}, {-30, -30}, {720, 0}, {-400, -40}, {359, 359}};
  RecordingEngine engine;
  UseTextPage(engine);
  engine.BeginDoc();
  for (const auto& c : cases) {
    engine.SetTextRotation(c.angle);
    engine.TextOut(0, 0, u"x");
    EXPECT_EQ(TextItems(engine).back()->RotationAngle(), c.stored) << c.angle;
  }
  // The last angle set was 359, so a rotation carried over into the next document would show up
  // there.
  engine.EndDoc();
  // A new document starts unrotated.
  engine.BeginDoc();
  engine.TextOut(0, 0, u"x");
  EXPECT_EQ(TextItems(engine).back()->RotationAngle(), 0);
}

TEST_F(TextOperationsTest, PlaceholdersAreReplacedWhenThePageIsRendered) {
  const struct {
    bool eachPage;
    bool calculate;
    const char* page2;
  } cases[] = {
      {false, true, "2:page 2 of 3, Bericht"},
      {true, true, "2:page 2 of 2, Bericht"},  // page 3 does not exist yet when page 2 is rendered
      {false, false, "2:page <%Pg#%> of <%pgcnt%>, <%Title%>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page2);
    RecordingEngine engine;
    UseTextPage(engine);
    engine.Preferences().SetProcessAfterEachPage(c.eachPage);
    engine.Preferences().SetCalculateVariables(c.calculate);
    engine.DocInfo().SetTitle(u"Bericht");
    // BeginDoc opens page 1 and the two NewPage calls add pages 2 and 3. Rendered at the end, page
    // 2 sees a count of 3; rendered page by page, it is done while only 2 exist. Only page 2 has
    // text, hence the single expected entry.
    engine.BeginDoc();
    engine.NewPage();
    // Matched without regard to case.
    engine.TextOut(0, 0, u"page <%Pg#%> of <%pgcnt%>, <%Title%>");
    // The item keeps the placeholders for the rendering.
    EXPECT_EQ(Text(TextItems(engine, 2).front()), "page <%Pg#%> of <%pgcnt%>, <%Title%>");
    engine.NewPage();
    engine.EndDoc();
    EXPECT_THAT(PagesAndTexts(engine), ElementsAre(c.page2));
  }
}

TEST_F(TextOperationsTest, HtmlTextOutEmitsOneItemPerRunAndRestoresTheFont) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.BeginDoc();
  // Returns the runs of one call as "text/styles@x". Items of earlier calls stay on the page, so
  // the count taken before the call marks where the new ones begin.
  const auto runs = [&](const WideString& html) {
    const std::size_t before = TextItems(engine).size();
    engine.HTMLTextOut(0, 0, html);
    std::vector<std::string> result;
    const auto items = TextItems(engine);
    for (std::size_t i = before; i < items.size(); ++i) {
      const TFontStyles style = items[i]->Font().Style();
      std::string styles = style.Contains(TFontStyle::fsBold) ? "B" : "";
      if (style.Contains(TFontStyle::fsItalic)) styles += "I";
      if (style.Contains(TFontStyle::fsUnderline)) styles += "U";
      if (style.Contains(TFontStyle::fsStrikeOut)) styles += "S";
      result.push_back(Text(items[i]) + "/" + styles + "@" + std::to_string(static_cast<int>(items[i]->X())));
      EXPECT_DOUBLE_EQ(items[i]->Y(), 30) << "every run on one line";
    }
    return result;
  };
  // Each run moves the next one on by its width; the tags are matched without regard to case.
  EXPECT_THAT(runs(u"a<B>b</b>c"), ElementsAre("a/@10", "b/B@20", "c/@30"));
  // An empty run (before, between and after tags) is an item too and moves on by 1.
  EXPECT_THAT(runs(u"<u><S>x</s></U>"), ElementsAre("/@10", "/U@11", "x/US@12", "/U@22", "/@23"));
  // A slash keeps the character after it: "//" gives "/", "/<" gives "<" and "/>" gives ">", while
  // a bare ">" is dropped. The unknown tag ends the run without changing the style. The first run
  // has 8 characters, so the next starts at 10 + 80 = 90.
  EXPECT_THAT(runs(u"x//y/<B/>a>b<font>c"), ElementsAre("x/y<B>ab/@10", "c/@90"));
  // A style left open is the engine font's during the call only.
  EXPECT_THAT(runs(u"<B><I>x"), ElementsAre("/@10", "/B@11", "x/BI@12"));
  EXPECT_FALSE(engine.Font().Style().Contains(TFontStyle::fsBold));
  EXPECT_FALSE(engine.Font().Style().Contains(TFontStyle::fsItalic));
  // A style closed by a tag stays off even if the font had it before.
  engine.Font().SetStyle({TFontStyle::fsUnderline});
  EXPECT_THAT(runs(u"a</U>b"), ElementsAre("a/U@10", "b/@20"));
  EXPECT_FALSE(engine.Font().Style().Contains(TFontStyle::fsUnderline));
}

TEST_F(TextOperationsTest, HtmlTextOutTakesThePositionInTheUnitAndKeepsTheUnit) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.SetMeasurementUnit(TkvUnitType::muInches);
  engine.BeginDoc();
  engine.HTMLTextOut(1, 0.5, u"x");
  const auto items = TextItems(engine);
  ASSERT_EQ(items.size(), 1u);
  // One inch is 96 pixels and half an inch 48; the band's origin is added after the conversion.
  EXPECT_DOUBLE_EQ(items[0]->X(), 96 + 10);
  EXPECT_DOUBLE_EQ(items[0]->Y(), 48 + 30);
  EXPECT_EQ(engine.MeasurementUnit(), TkvUnitType::muInches);
}

TEST_F(TextOperationsTest, TextExtentsInTheMeasurementUnit) {
  RecordingEngine engine;
  // The engine starts in inches, so pixel extents are divided by 96. An empty text is 0 wide here,
  // unlike in the service's own answer below, but still one line high.
  EXPECT_EQ(engine.TextWidth(u""), 0);
  EXPECT_DOUBLE_EQ(engine.TextHeight(u""), 20.0 / 96);
  EXPECT_DOUBLE_EQ(engine.TextWidth(u"abc"), 30.0 / 96);
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  EXPECT_DOUBLE_EQ(engine.TextWidth(u"abc"), 30);
  // The service measures an empty text 1 wide, and leaves one trailing line end unmeasured.
  EXPECT_EQ(engine.GetTextSize(u"", engine.Font()).Width, 1);
  EXPECT_EQ(engine.GetTextSize(u"ab\r\n", engine.Font()).Width, 20);
  EXPECT_EQ(engine.GetAnsiTextSize("ab\r\n", engine.Font()).Width, 20);
}

// The flag selects the direction: true steps down from the anchor, false up. A character outside
// the 16-bit range is one step, not two. At 90 degrees the downward step (0, 20) becomes (20, 0),
// which puts "f" to the right of "e".
TEST_F(TextOperationsTest, TextOutVStepsOneTextHeightAlongTheRotatedVertical) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.BeginDoc();
  engine.TextOutV(0, 0, u"ab\U0001F600", true);
  engine.TextOutV(100, 100, u"cd", false);
  engine.SetTextRotation(90);
  engine.TextOutV(0, 0, u"ef", true);
  std::vector<std::string> placed;
  for (const TkvTextItem* item : TextItems(engine))
    placed.push_back(Text(item) + "@" + std::to_string(std::lround(item->X())) + "," +
                     std::to_string(std::lround(item->Y())));
  EXPECT_THAT(placed, ElementsAre("a@10,30", "b@10,50", "\U0001F600@10,70", "c@110,130", "d@110,110", "e@10,30",
                                  "f@30,30"));
}

TEST_F(TextOperationsTest, TextRectClipsInPageCoordinates) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.BeginDoc();
  engine.TextRect({0, 0, 100, 50}, 5, 5, u"clipped");
  const auto items = TextItems(engine);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0]->IsClipRect());
  // The clip rectangle stays as given, while the text position is moved by the band's origin.
  EXPECT_EQ(items[0]->ClipRect(), (TkvRect{0, 0, 100, 50}));
  EXPECT_DOUBLE_EQ(items[0]->X(), 15);
  engine.EndDoc();
  EXPECT_THAT(CallsStartingWith(engine.calls, "RenderTextItem"), ElementsAre("RenderTextItem 15 35"));
}

}  // namespace

}  // namespace seitenwerk
