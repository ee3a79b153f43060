/*
 * Draws text into header, footer, watermark, stamp and content bands, then compares what was
 * rendered with positions worked out from the fixed metrics. A band is filled between its Begin
 * and End calls and kept apart from the page content, so it can be defined after content was drawn
 * and still appear on that page. The expectations read the recorded texts after EndDoc, when the
 * last page has been rendered too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/TextLayoutFixture.h"

namespace seitenwerk {

namespace {

using engine_test::RecordingEngine;
using testing::ElementsAre;
using testing::ElementsAreArray;

class BandTest : public engine_test::TextLayoutTest {};

TEST_F(BandTest, BandsAreFilledOnceAndRenderedAroundEveryPageInTheirOrder) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.BeginDoc();
  engine.BeginStamp();
  engine.TextOut(0, 0, u"stamp");
  engine.EndStamp();
  engine.BeginFooter();
  engine.TextOut(0, 0, u"footer");
  engine.EndFooter();
  engine.TextOut(0, 0, u"content <%Pg#%>");
  engine.BeginWaterMark();
  engine.TextOut(0, 0, u"watermark");
  engine.EndWaterMark();
  engine.BeginHeader();
  engine.TextOut(0, 0, u"header");
  engine.EndHeader();
  engine.NewPage();
  engine.EndDoc();
  EXPECT_THAT(PagesAndTexts(engine),
              ElementsAre("1:header", "1:watermark", "1:content 1", "1:footer", "1:stamp", "2:header", "2:watermark",
                          "2:footer", "2:stamp"));
  // Each band's items sit in its own rectangle: header from the top margin, footer above the
  // bottom margin, watermark and stamp over the whole area inside the margins.
  std::vector<double> ys;
  // Covers page 1, whose five texts come first. The footer's 270 is the page height 300 less the
  // bottom margin 10 and the footer height 20.
  for (std::size_t i = 0; i < 5; ++i) ys.push_back(engine.texts[i].y);
  EXPECT_THAT(ys, ElementsAre(10, 10, 30, 270, 10));
}

TEST_F(BandTest, FooterPageNumbersAndClearingTheFooterInBothRenderTimings) {
  const struct {
    bool eachPage;
    bool clearAfterPage1;
    std::vector<std::string> texts;
  } cases[] = {
      {false, false, {"1:p1", "1:1 of 3", "2:p2", "2:2 of 3", "3:p3", "3:3 of 3"}},
      {true, false, {"1:p1", "1:1 of 1", "2:p2", "2:2 of 2", "3:p3", "3:3 of 3"}},
      // Page 1 is rendered before the footer is cleared only when pages are rendered one by one.
      {true, true, {"1:p1", "1:1 of 1", "2:p2", "3:p3"}},
      {false, true, {"1:p1", "2:p2", "3:p3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "each page " << c.eachPage << ", cleared " << c.clearAfterPage1);
    RecordingEngine engine;
    UseTextPage(engine);
    engine.Preferences().SetProcessAfterEachPage(c.eachPage);
    engine.BeginDoc();
    engine.BeginFooter();
    // The placeholders are resolved at rendering, not here. Rendered at EndDoc, page 2 reads "2 of
    // 3"; rendered as soon as page 3 begins, it reads "2 of 2".
    engine.TextOut(0, 0, u"<%Pg#%> of <%PgCnt%>");
    engine.EndFooter();
    for (int page = 1; page <= 3; ++page) {
      if (page > 1) engine.NewPage();
      if (page == 2 && c.clearAfterPage1) engine.ClearFooter();
      engine.TextOut(0, 0, u"p<%Pg#%>");
    }
    engine.EndDoc();
    EXPECT_THAT(PagesAndTexts(engine), ElementsAreArray(c.texts));
  }
}

TEST_F(BandTest, EachBandKeepsItsOwnRunningPosition) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.BeginDoc();
  engine.BeginPara();
  engine.TextOut(u"body 1");
  engine.EndPara();
  engine.BeginWaterMark();
  engine.BeginPara();
  engine.TextOut(u"mark");
  engine.EndPara();
  engine.EndWaterMark();
  engine.BeginPara();
  engine.TextOut(u"body 2");
  engine.EndPara();
  engine.EndDoc();
  std::vector<std::string> placed;
  // The watermark's paragraph must not move the body: "body 2" follows "body 1" at 30 + 20 = 50.
  // "mark" comes first because the watermark is rendered before the content.
  for (const auto& t : engine.texts) placed.push_back(t.text + "@" + std::to_string(static_cast<int>(t.y)));
  EXPECT_THAT(placed, ElementsAre("mark@10", "body 1@30", "body 2@50"));
}

}  // namespace

}  // namespace seitenwerk
