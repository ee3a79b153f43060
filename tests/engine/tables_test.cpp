/*
 * Checks table layout through what the engine renders: row and column positions, page breaks, cell
 * wrapping, image scaling and per-cell styling. Each test sets the table settings first, then
 * opens a document and a table, starts rows with NewRow and fills cells by column index. EndTable
 * closes the table, and the expectations compare the texts, images and calls recorded by the end
 * of the document.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/imaging/Bitmap.h"
#include "tests/engine/TextLayoutFixture.h"

namespace seitenwerk {

namespace {

using engine_test::CallsStartingWith;
using engine_test::RecordingEngine;
using testing::ElementsAre;
using testing::ElementsAreArray;

class TableTest : public engine_test::TextLayoutTest {
protected:
  // A title height of 0, the default, also switches the title row off.
  static TkvTableSettings Settings(double columnWidth, double rowHeight, double titleHeight = 0) {
    TkvTableSettings settings;
    settings.SetColumnWidth(columnWidth);
    settings.SetRowHeight(rowHeight);
    settings.SetEnableTitle(titleHeight > 0);
    settings.SetTitleHeight(titleHeight);
    return settings;
  }
  // Rendered lines as "page@x,y:text".
  static std::vector<std::string> Placed(const RecordingEngine& engine) {
    std::vector<std::string> placed;
    for (const auto& t : engine.texts)
      placed.push_back(std::to_string(t.page) + "@" + std::to_string(static_cast<int>(t.x)) + "," +
                       std::to_string(static_cast<int>(t.y)) + ":" + t.text);
    return placed;
  }
};

TEST_F(TableTest, RowsRunOnOverPagesWithTheTitleRowOnTheFirstPageOnly) {
  // Output must be the same whether pages are rendered as they fill or all together at EndDoc.
  for (bool eachPage : {false, true}) {
    SCOPED_TRACE(eachPage ? "each page" : "at EndDoc");
    RecordingEngine engine;
    UseTextPage(engine);
    engine.Preferences().SetProcessAfterEachPage(eachPage);
    engine.SetTableSettings(Settings(100, 50, 40));
    engine.BeginDoc();
    auto* columns = engine.BeginTable(0, 0, 2);
    ASSERT_NE(columns, nullptr);
    (*columns)[0]->SetTitle(u"Name");
    (*columns)[1]->SetTitle(u"Seite");
    for (int row = 0; row < 10; ++row) {
      engine.NewRow();
      engine.TextOut(0, u"r" + Utf8ToWide(std::to_string(row)));
      // The variable takes the number of the page the row lands on, so row 4, the first on page 2,
      // must show "2".
      engine.TextOut(1, u"<%Pg#%>");
    }
    engine.EndTable();
    EXPECT_EQ(engine.PageCount(), 3);
    engine.EndDoc();
    // Below the 40 high title: four rows of 50 reach the band's bottom at 270 on page 1; then
    // four rows from the top of the band, then the last two.
    std::vector<std::string> expected = {"1@10,30:Name", "1@110,30:Seite"};
    const int pageOf[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
    // Page 2 ends after the row at 180: that row reaches 230, and a fifth would reach 280, beyond
    // the band's bottom at 270.
    const int yOf[] = {70, 120, 170, 220, 30, 80, 130, 180, 30, 80};
    for (int row = 0; row < 10; ++row) {
      const std::string page = std::to_string(pageOf[row]), y = std::to_string(yOf[row]);
      expected.push_back(page + "@10," + y + ":r" + std::to_string(row));
      expected.push_back(page + "@110," + y + ":" + page);
    }
    EXPECT_THAT(Placed(engine), ElementsAreArray(expected));
    // The table is split into one item for each of its pages.
    EXPECT_EQ(CallsStartingWith(engine.calls, "RenderTableItem").size(), 3u);
  }
}

TEST_F(TableTest, ARowTallerThanTheContentHeightIsCutAndHasAPageOfItsOwn) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.SetTableSettings(Settings(100, 30));
  engine.BeginDoc();
  engine.BeginTable(0, 0, 1);
  // NewRow returns the height left below the row: of the band's 240, 210 remain.
  EXPECT_DOUBLE_EQ(engine.NewRow(30), 270 - 30 - 30);
  engine.TextOut(0, u"short");
  // The 500 are cut to the content height of 240 and taken from the 210 left on page 1. The
  // result, -30, is negative because the row does not fit there and moves to page 2.
  EXPECT_DOUBLE_EQ(engine.NewRow(500), 270 - 30 - 30 - 240);
  engine.TextOut(0, u"tall");
  // The cut row fills page 2 completely, so even a 30 high row has to go to page 3.
  engine.NewRow(30);
  engine.TextOut(0, u"after");
  engine.EndTable();
  engine.EndDoc();
  EXPECT_THAT(Placed(engine), ElementsAre("1@10,30:short", "2@10,30:tall", "3@10,30:after"));
  EXPECT_THAT(CallsStartingWith(engine.calls, "RenderRectangle filled"),
              ElementsAre("RenderRectangle filled 5 10 30 110 60", "RenderRectangle filled 5 10 30 110 270",
                          "RenderRectangle filled 5 10 30 110 60"));
}

TEST_F(TableTest, ATextCellWrapsOrWidensItsColumn) {
  for (bool autoAdjust : {false, true}) {
    RecordingEngine engine;
    UseTextPage(engine);
    TkvTableSettings settings = Settings(50, 20);
    settings.SetAutoAdjustColumnWidth(autoAdjust);
    engine.SetTableSettings(settings);
    engine.BeginDoc();
    auto* columns = engine.BeginTable(0, 0, 2);
    engine.NewRow();
    // Wrapped at 50, "a long" would need 60, so the text breaks after "a " and the row grows to
    // three lines.
    engine.TextOut(0, u"a long cell");
    // This cell shows where the second column starts: at 10 + 50 = 60 when the first one wraps, at
    // 10 + 122 = 132 when it widens.
    engine.TextOut(1, u"x");
    // The columns are 0 and 1; text for a column that does not exist is dropped and leaves the
    // others untouched.
    engine.TextOut(2, u"no such column");
    engine.EndTable();
    // One line, the column as wide as the text, a blank and twice the pen; or three lines.
    EXPECT_DOUBLE_EQ((*columns)[0]->Width(), autoAdjust ? 110 + 10 + 2 : 50);
    engine.EndDoc();
    if (autoAdjust)
      EXPECT_THAT(Placed(engine), ElementsAre("1@10,30:a long cell", "1@132,30:x"));
    else
      EXPECT_THAT(Placed(engine), ElementsAre("1@10,30:a ", "1@10,50:long ", "1@10,70:cell", "1@60,30:x"));
  }
}

TEST_F(TableTest, AnImageCellNarrowerThanTheImageIsScaledToTheColumn) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.SetTableSettings(Settings(50, 10));
  engine.BeginDoc();
  TBitmap bitmap;
  // The bitmap's own 4 × 4 pixels play no part in the layout; the size to scale from is the 100 ×
  // 40 given to DrawImage.
  bitmap.SetSize(4, 4);
  engine.BeginTable(0, 0, 1);
  engine.NewRow();
  engine.DrawImage(0, 100, 40, bitmap);
  engine.EndTable();
  engine.EndDoc();
  // 100 × 40 into a column 50 wide: 50 × 20, and the row grows to 20.
  ASSERT_EQ(engine.images.size(), 1u);
  EXPECT_EQ(engine.images[0].displayRect, (TkvRect{10, 30, 60, 50}));
  EXPECT_THAT(CallsStartingWith(engine.calls, "RenderRectangle filled"),
              ElementsAre("RenderRectangle filled 5 10 30 60 50"));
}

TEST_F(TableTest, CellDrawCanRestyleOneCellAndColumnsBeyondTheTableWidthAreNotDrawn) {
  RecordingEngine engine;
  UseTextPage(engine);
  engine.SetTableSettings(Settings(50, 20));
  std::vector<std::string> cells;
  engine.SetOnCellDraw([&](TkvCustomDocumentEngine&, int row, int column, TPen&, TBrush&, TFont&, TkvFrame& frame,
                           TkvHAlignment&) {
    cells.push_back(std::to_string(row) + "," + std::to_string(column));
    // The frame is passed by reference, so the change takes effect on the cell about to be drawn.
    // A line at x = 350 still appears once, as the right side of the first cell.
    if (column == 1) frame.SetIsLeft(false);
  });
  engine.BeginDoc();
  // At x = 300 the band leaves 80: the first two columns start inside, the third does not.
  engine.BeginTable(290, 0, 3);
  engine.NewRow();
  engine.EndTable();
  engine.EndDoc();
  // The second column starts at 350 and is drawn to 400 although the band ends at 390. The third
  // would start at 400, so the handler is not even called for it.
  EXPECT_THAT(cells, ElementsAre("0,0", "0,1"));
  EXPECT_THAT(CallsStartingWith(engine.calls, "RenderLine"),
              ElementsAre("RenderLine 1 300 30 300 50", "RenderLine 1 300 30 350 30", "RenderLine 1 350 30 350 50",
                          "RenderLine 1 300 50 350 50",
                          // the second cell without its left side
                          "RenderLine 1 350 30 400 30", "RenderLine 1 400 30 400 50", "RenderLine 1 350 50 400 50"));
}

TEST_F(TableTest, TableCallsNeedAnOpenTable) {
  RecordingEngine engine;
  UseTextPage(engine);
  // Without a document there is no table, and callers get null instead of columns.
  EXPECT_EQ(engine.BeginTable(0, 0, 2), nullptr);
  engine.BeginDoc();
  EXPECT_DOUBLE_EQ(engine.NewRow(10), -1);
  // A start left of the band is refused, so no table is open and the EndTable that follows has
  // nothing to close.
  EXPECT_EQ(engine.BeginTable(-50, 0, 2), nullptr);
  engine.EndTable();
  engine.BeginTable(0, 0, 2);
  // Cells belong to a row; before the first NewRow there is none, and the text is dropped.
  engine.TextOut(0, u"before the first row");
  engine.EndTable();
  engine.EndDoc();
  EXPECT_TRUE(engine.texts.empty());
}

}  // namespace

}  // namespace seitenwerk
