#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "pdf/kvPDFEng.h"
#include "tests/pdf/TextDocuments.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using testing_support::RenderedPage;

// A table of two columns 100 wide and ten rows 40 high on pages of 400 × 300 pixels with
// margins of 10: seven rows fill page 1 down to its bottom margin, three continue on page 2.
// Yellow cells, red frame lines 3 pixels wide.
std::string WriteTableDocument(const testing_support::TempDir& dir) {
  TkvPDFEngine engine;
  text_test::UsePixelPagesWithMargins(engine);
  TkvTableSettings settings;
  settings.SetColumnWidth(100);
  settings.SetRowHeight(40);
  engine.SetTableSettings(settings);
  engine.Pen().SetColor(clRed);
  engine.Pen().SetWidth(3);
  engine.Brush().SetColor(clYellow);
  const std::string file = dir.File("table.pdf");
  engine.SetFileName(file);
  engine.BeginDoc();
  engine.BeginTable(0, 0, 2);
  for (int row = 0; row < 10; ++row) engine.NewRow();
  engine.EndTable();
  engine.EndDoc();
  return file;
}

bool IsRed(unsigned rgb) { return (rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) < 0x40 && (rgb & 0xFF) < 0x40; }

TEST(TableDocument, FrameLinesLieOnTheCellBordersOfBothPages) {
  const testing_support::TempDir dir;
  const std::string file = WriteTableDocument(dir);
  ASSERT_TRUE(testing_support::QpdfCheck(file));
  const RenderedPage first = testing_support::RenderWithMutool(file, 1);
  const RenderedPage second = testing_support::RenderWithMutool(file, 2);
  ASSERT_EQ(first.Width, 400);
  ASSERT_EQ(first.Height, 300);
  // Page 1: rows from y = 10 to 290, columns at x = 10, 110, 210.
  for (int x : {10, 110, 210}) EXPECT_TRUE(IsRed(first.Pixel(x, 30))) << "vertical border at x " << x;
  for (int y : {10, 50, 250, 290}) EXPECT_TRUE(IsRed(first.Pixel(60, y))) << "horizontal border at y " << y;
  EXPECT_EQ(first.Pixel(60, 30), 0xFFFF00u);
  EXPECT_EQ(first.Pixel(160, 270), 0xFFFF00u);
  EXPECT_EQ(first.Pixel(300, 30), 0xFFFFFFu);
  // Page 2: the last three rows from the top margin, and nothing below them.
  for (int y : {10, 50, 90, 130}) EXPECT_TRUE(IsRed(second.Pixel(60, y))) << "horizontal border at y " << y;
  EXPECT_EQ(second.Pixel(60, 110), 0xFFFF00u);
  EXPECT_EQ(second.Pixel(60, 200), 0xFFFFFFu);
  const std::string info = testing_support::PdfInfo(file);
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
}

}  // namespace

}  // namespace seitenwerk
