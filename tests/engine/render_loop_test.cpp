/*
 * Checks what the engine does with a document's items from BeginDoc to EndDoc: which render
 * operation each one reaches, in what order, and when tables and images are freed. RecordingEngine
 * logs its calls as text, and CallsStartingWith picks the render calls out of that log. Items are
 * added after BeginDoc, and the log is read after EndDoc, once the pages have been rendered. Other
 * tests cover the band geometry and the text sorting directly. The lifetime tests use subclasses
 * that count their live instances, and run with pages processed one by one or all at the end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Screen.h"
#include "tests/engine/RecordingEngine.h"

namespace seitenwerk {

namespace {

using engine_test::CallsStartingWith;
using engine_test::RecordingEngine;
using ::testing::ElementsAre;

// A4-independent page: 800 × 600 native with margins L 10, T 20, R 30, B 40, header 50, footer 60.
void UseTestPage(RecordingEngine& engine) {
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  TkvPageSettings& page = engine.Page();
  page.SetPaperSize(TkvPaperSize::Custom);
  page.SetWidth(800);
  page.SetHeight(600);
  page.SetLeftMargin(10);
  page.SetTopMargin(20);
  page.SetRightMargin(30);
  page.SetBottomMargin(40);
  page.SetHeaderHeight(50);
  page.SetFooterHeight(60);
}

// The margin rectangle is 10, 20 to 800 - 30 = 770, 600 - 40 = 560. The header takes 50 from its
// top, up to 70, and the footer 60 from its bottom, from 500; the content lies between them.
// Watermark and stamp get the whole margin rectangle, and for rpPage and rpMargin the band type
// does not matter.
TEST(BandRectTest, ReferencePointsAndBands) {
  struct Case {
    TkvReferencePoint point;
    TkvBandType band;
    TkvRect rect;
  } cases[] = {
      {TkvReferencePoint::rpPage, TkvBandType::btHeader, {0, 0, 800, 600}},
      {TkvReferencePoint::rpMargin, TkvBandType::btFooter, {10, 20, 770, 560}},
      {TkvReferencePoint::rpBand, TkvBandType::btContent, {10, 70, 770, 500}},
      {TkvReferencePoint::rpBand, TkvBandType::btHeader, {10, 20, 770, 70}},
      {TkvReferencePoint::rpBand, TkvBandType::btFooter, {10, 500, 770, 560}},
      {TkvReferencePoint::rpBand, TkvBandType::btWatermark, {10, 20, 770, 560}},
      {TkvReferencePoint::rpBand, TkvBandType::btStamp, {10, 20, 770, 560}},
  };
  RecordingEngine engine;
  UseTestPage(engine);
  engine.BeginDoc();
  EXPECT_EQ(engine.BandRect(), (TkvRect{10, 70, 770, 500}));  // rpBand, content: the default
  for (const Case& c : cases) {
    engine.SetBandType(c.band);
    engine.SetReferencePoint(c.point);
    EXPECT_EQ(engine.BandRect(), c.rect) << static_cast<int>(c.point) << " " << static_cast<int>(c.band);
  }
  engine.EndDoc();
}

TEST(BandRectTest, VerticalInputResolutionScalesTheBand) {
  RecordingEngine engine;
  UseTestPage(engine);
  // 48 / 96 gives the factor. Although only the vertical resolution is set, the horizontal edges
  // are scaled too: 10 becomes 5 and 770 becomes 385, just as 70 becomes 35 and 500 becomes 250.
  engine.SetInputYRes(48);  // k = 0.5
  engine.BeginDoc();
  EXPECT_EQ(engine.BandRect(), (TkvRect{5, 35, 385, 250}));
  engine.SetBandType(TkvBandType::btFooter);
  // Bottom = (Fh + Top) · k with Top already scaled.
  EXPECT_EQ(engine.BandRect(), (TkvRect{5, 250, 385, 155}));
  engine.EndDoc();
}

TEST(BandRectTest, IsInBandIncludesTopLeftAndExcludesBottomRight) {
  RecordingEngine engine;
  UseTestPage(engine);
  engine.BeginDoc();
  EXPECT_TRUE(engine.IsInBand(10, 70));
  EXPECT_TRUE(engine.IsInBand(769.9, 499.9));
  // Each point from here on is outside by one edge only, in turn right, bottom and left, so a
  // wrong comparison at one edge cannot hide behind another.
  EXPECT_FALSE(engine.IsInBand(770, 100));
  EXPECT_FALSE(engine.IsInBand(100, 500));
  EXPECT_FALSE(engine.IsInBand(9.9, 100));
  engine.EndDoc();
}

// Takes the type first, unlike the TkvShapeItem constructor, which wants the fill flag first;
// shapes are unfilled unless asked otherwise.
std::unique_ptr<TkvShapeItem> Shape(TkvShapeType type, TkvPoints points, bool fill = false) {
  auto item = std::make_unique<TkvShapeItem>(fill, type);
  item->SetPoints(points);
  return item;
}

TEST(RenderLoopTest, EachItemKindReachesItsRenderOperation) {
  RecordingEngine engine;
  engine.BeginDoc();
  auto text = std::make_unique<TkvTextItem>();
  text->SetX(1);
  text->SetY(2);
  engine.Add(std::move(text));
  auto box = std::make_unique<TkvTextBoxItem>();
  box->SetBoxWidth(10);
  box->SetBoxheight(5);
  // With the top side off, the frame of the 10 x 5 box gives three lines instead of four.
  box->Frame().SetIsTop(false);
  engine.Add(std::move(box));
  auto image = std::make_unique<TkvImageItem>();
  image->SetIndexNo(4);
  engine.Add(std::move(image));
  auto stream = std::make_unique<TkvImageStream>();
  stream->SetIndexNo(5);
  engine.Add(std::move(stream));
  engine.Add(std::make_unique<TkvTableItem>(2, &engine));
  engine.Add(std::make_unique<TkvParagraphItem>());
  engine.Add(std::make_unique<TkvClipItem>());
  engine.Add(std::make_unique<TkvPathItem>());
  engine.Add(std::make_unique<TkvPolyPolygonItem>());
  engine.Add(std::make_unique<TkvEOFItem>());
  engine.Add(std::make_unique<TkvPolyDrawItem>());
  // The plain base item matches none of the specific kinds and ends up in RenderOtherItem.
  engine.Add(std::make_unique<TkvDocumentItem>());
  engine.EndDoc();
  // ElementsAre wants exactly these calls in this order, so an item rendered twice, skipped or
  // moved ahead of another fails as well.
  EXPECT_THAT(CallsStartingWith(engine.calls, "Render"),
              ElementsAre("RenderTextItem 1 2",
                          // text box: frame sides left, right, bottom, then the background
                          "RenderLine 1 0 0 0 5", "RenderLine 1 10 0 10 5", "RenderLine 1 0 5 10 5",
                          "RenderRectangle filled 5 0 0 10 5", "RenderImageItem 4", "RenderImageStreamItem 5",
                          "RenderTableItem", "RenderParagraphItem", "RenderClipItem", "RenderPathItem",
                          "RenderPolyPolygonItem", "RenderEOFItem", "RenderPolyDrawItem", "RenderOtherItem"));
}

TEST(RenderLoopTest, ShapesCallTheirOperationWithTheirPoints) {
  RecordingEngine engine;
  engine.BeginDoc();
  // Every coordinate differs, so the log shows which points were used. Line, rectangle and ellipse
  // take the first two, the rounded rectangle also the third, and arc, pie and chord run from the
  // first coordinate 1 to the last, 8.
  const TkvPoints four{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  engine.Add(Shape(TkvShapeType::stLine, four));
  engine.Add(Shape(TkvShapeType::stRectangle, four, true));
  engine.Add(Shape(TkvShapeType::stRectangle, four));
  engine.Add(Shape(TkvShapeType::stRoundRect, four));
  engine.Add(Shape(TkvShapeType::stEllipse, four));
  engine.Add(Shape(TkvShapeType::stPolygon, four));
  engine.Add(Shape(TkvShapeType::stPolyLine, four));
  engine.Add(Shape(TkvShapeType::stArc, four));
  engine.Add(Shape(TkvShapeType::stPie, four));
  engine.Add(Shape(TkvShapeType::stChord, four));
  engine.Add(Shape(TkvShapeType::stPolyBezier, four));
  // Too few points for the kind, or none: nothing is drawn.
  engine.Add(Shape(TkvShapeType::stLine, {{1, 1}}));
  // An arc needs four points, two for the box and two for its ends, so three are not enough.
  engine.Add(Shape(TkvShapeType::stArc, {{1, 1}, {2, 2}, {3, 3}}));
  engine.Add(Shape(TkvShapeType::stPolygon, {}));
  engine.EndDoc();
  EXPECT_THAT(CallsStartingWith(engine.calls, "Render"),
              ElementsAre("RenderLine 1 1 2 3 4", "RenderRectangle filled 0 1 2 3 4", "RenderRectangle 0 1 2 3 4",
                          "RenderRoundRect 1 2 3 4 5 6", "RenderEllipse 1 2 3 4", "RenderPolygon closed 4",
                          "RenderPolygon open 4", "RenderArc 1 8", "RenderPie 1 8", "RenderChord 1 8",
                          "RenderPolyBezier 4"));
}

TEST(RenderLoopTest, PolyShapesRenderOnlyForPolygonsAndPolylines) {
  RecordingEngine engine;
  engine.BeginDoc();
  // The type of the contained shape decides: a polygon is rendered closed, a polyline open, and an
  // ellipse not at all.
  for (TkvShapeType type : {TkvShapeType::stPolygon, TkvShapeType::stPolyLine, TkvShapeType::stEllipse}) {
    auto poly = std::make_unique<TkvPolyShapeItem>();
    poly->Shapes().push_back(Shape(type, {{0, 0}, {1, 1}}));
    engine.Add(std::move(poly));
  }
  // Without any shape there is no type to go by, and nothing is rendered.
  engine.Add(std::make_unique<TkvPolyShapeItem>());
  engine.EndDoc();
  EXPECT_THAT(CallsStartingWith(engine.calls, "Render"),
              ElementsAre("RenderPolyShapeItem closed", "RenderPolyShapeItem open"));
}

TEST(RenderLoopTest, PageBorderDrawsTheChosenSidesAroundTheMargins) {
  RecordingEngine engine;
  UseTestPage(engine);
  // Only the chosen sides may appear. The left one stands at x = 10 from 20 to 560, the bottom one
  // at y = 560 from 10 to 770. The page has no items, so these are the only render calls.
  engine.PageBorder().SetDrawLeft(true);
  engine.PageBorder().SetDrawBottom(true);
  engine.PageBorder().SetWidth(3);
  engine.BeginDoc();
  engine.EndDoc();
  EXPECT_THAT(CallsStartingWith(engine.calls, "Render"),
              ElementsAre("RenderLine 3 10 20 10 560", "RenderLine 3 10 560 770 560"));
}

TEST(RenderLoopTest, TextSortingByLineThenLeftToRight) {
  RecordingEngine engine;
  TList<TkvDocumentItem> list;
  // Owns the items; list holds bare pointers to them and is only valid while this vector lives.
  std::vector<std::unique_ptr<TkvTextItem>> items;
  for (auto [x, y] : std::vector<std::pair<double, double>>{{50, 20}, {10, 20}, {5, 10}, {30, 20}, {0, 30}}) {
    items.push_back(std::make_unique<TkvTextItem>());
    items.back()->SetX(x);
    items.back()->SetY(y);
    list.push_back(items.back().get());
  }
  engine.SortTextItemList(list);
  std::vector<std::pair<double, double>> order;
  for (TkvDocumentItem* item : list) order.emplace_back(static_cast<TkvTextItem*>(item)->X(),
                                                       static_cast<TkvTextItem*>(item)->Y());
  EXPECT_EQ(order, (std::vector<std::pair<double, double>>{{5, 10}, {10, 20}, {30, 20}, {50, 20}, {0, 30}}));
  engine.FNoSorting = true;
  // Puts the sorted list out of order first, since otherwise a sort that still ran would leave no
  // trace.
  std::reverse(list.begin(), list.end());
  const TList<TkvDocumentItem> before = list;
  engine.SortTextItemList(list);
  EXPECT_EQ(list, before);
}

// Counts live table items, so that a table freed too early or never shows.
class CountedTable : public TkvTableItem {
public:
  // Shared by both rounds of the test below and not reset between them, so each round has to bring
  // it back to zero.
  static inline int alive = 0;
  explicit CountedTable(TkvCustomDocumentEngine* engine) : TkvTableItem(1, engine) { ++alive; }
  ~CountedTable() override { --alive; }
};

TEST(RenderLoopTest, TableItemsLiveUntilTheirLastPageAndAreFreedOnce) {
  // A table continues on a later page, stands twice in one page's list, or is still the open table.
  for (bool eachPage : {false, true}) {
    SCOPED_TRACE(eachPage ? "each page" : "at EndDoc");
    RecordingEngine engine;
    engine.Preferences().SetProcessAfterEachPage(eachPage);
    engine.BeginDoc();
    // The engine takes ownership and the returned pointer is only borrowed. It may be used as long
    // as a page still to be rendered lists the table.
    auto* spanning = engine.AddAndKeep(std::make_unique<CountedTable>(&engine));
    // The second entry for the same table on page 1: it must be rendered twice there but deleted
    // once.
    engine.GetPages(0)->DocumentItems().push_back(spanning);
    auto* open = static_cast<TkvTableItem*>(engine.AddAndKeep(std::make_unique<CountedTable>(&engine)));
    // Marks the table as the one still being filled, which must keep it alive although its page is
    // done.
    engine.FTableItem = open;
    if (!eachPage) {
      engine.NewPage();
      engine.GetPages(1)->DocumentItems().push_back(spanning);
    } else {
      engine.NewPage();  // renders and frees page 1: the open table must survive it
      // The survivor is the open table; the spanning one had its last page and is gone.
      EXPECT_EQ(CountedTable::alive, 1);
      engine.GetPages(1)->DocumentItems().push_back(open);
      // No longer open, so the table can go with page 2, its last page.
      engine.FTableItem = nullptr;
    }
    engine.EndDoc();
    EXPECT_EQ(CountedTable::alive, 0);
    // At EndDoc: the spanning table twice on page 1 and once on page 2, the open one once. Page by
    // page: three on page 1 and the open one again on page 2. Both give 4.
    EXPECT_EQ(CallsStartingWith(engine.calls, "RenderTableItem").size(), 4u);
  }
}

// A graphic that counts how many of its kind are alive.
class CountingGraphic : public TGraphic {
public:
  static inline int alive = 0;
  CountingGraphic() { ++alive; }
  // Copies have to be counted as well, because the destructor counts every instance down;
  // otherwise a Clone would pull the number below the truth.
  CountingGraphic(const CountingGraphic& other) : TGraphic(other) { ++alive; }
  ~CountingGraphic() override { --alive; }
  int Width() const override { return 4; }
  int Height() const override { return 2; }
  bool Empty() const override { return false; }
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) const override {}
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<CountingGraphic>(*this); }
};

TEST(ImageResourceTest, LifetimeFollowsUseImagesAsResources) {
  struct Case {
    bool asResources;
    bool eachPage;
    // False only where images are not resources and pages are processed one by one; otherwise the
    // graphic stays until EndDoc.
    bool keptAfterPage1;
  } cases[] = {{true, true, true}, {true, false, true}, {false, true, false}, {false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "resources " << c.asResources << ", each page " << c.eachPage);
    RecordingEngine engine;
    engine.Preferences().SetProcessAfterEachPage(c.eachPage);
    engine.Preferences().SetUseImagesAsResources(c.asResources);
    engine.BeginDoc();
    const int graphicIndex = engine.AddImageResource(std::make_unique<CountingGraphic>());
    auto stream = std::make_unique<TkvImageStream>();
    // Taken before the item is moved into the engine. Moving the unique_ptr leaves the item where
    // it is, so the address stays good until the item's page is freed.
    TMemoryStream* data = &stream->Stream();
    const int streamIndex = engine.AddStreamResource(*data);
    engine.Add(std::move(stream));
    // Graphics and streams share one list and are numbered in the order they were added.
    EXPECT_EQ(graphicIndex, 0);
    EXPECT_EQ(streamIndex, 1);
    EXPECT_EQ(engine.GetImageResource(streamIndex)->Stream, data);
    // Two entries make 2 the first index past the end; that and a negative index give null.
    EXPECT_EQ(engine.GetImageResource(2), nullptr);
    EXPECT_EQ(engine.GetImageResource(-1), nullptr);
    EXPECT_EQ(CountingGraphic::alive, 1);
    engine.NewPage();
    EXPECT_EQ(CountingGraphic::alive, c.keptAfterPage1 ? 1 : 0);
    // Once its page was freed, the stream's entry no longer points at it.
    EXPECT_EQ(engine.GetImageResource(streamIndex)->Stream, c.eachPage ? nullptr : data);
    // A freed resource leaves an empty entry behind instead of being removed, as items on later
    // pages refer to resources by index.
    EXPECT_EQ(engine.ImageResourceCount(), 2) << "indices stay valid";
    engine.EndDoc();
    EXPECT_EQ(CountingGraphic::alive, 0);
    EXPECT_EQ(engine.ImageResourceCount(), 0);
  }
}

}  // namespace

}  // namespace seitenwerk
