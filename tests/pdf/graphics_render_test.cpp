/*
 * Draws one scene with many shape kinds, pens, fills and clips, renders the PDF with mutool and
 * probes single pixels for their colour. DrawScene relies on the engine keeping its pen and brush
 * between shapes, so the order of its calls decides the colours. The probes sit inside, on and
 * just outside the shapes, which reveals errors of scale, direction, flipped axes or clipping that
 * a comparison of operator text would not show.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/pdf/graphics_page.h"

namespace seitenwerk {

namespace {

using graphics_test::GraphicsEngine;
using testing_support::RenderedPage;

// Pixels are 0xRRGGBB. Any two of these colours differ by at least 128 in some channel, far more
// than Near tolerates.
constexpr unsigned kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF, kYellow = 0xFFFF00,
                   kGreen = 0x008000, kPurple = 0x800080, kAqua = 0x00FFFF;

// Compares channel by channel and lets each differ by up to 40, which leaves room for smoothed
// edges. The casts to int keep a negative difference from wrapping round.
bool Near(unsigned a, unsigned b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40) return false;
  return true;
}

void PolyPolygon(GraphicsEngine& e, double x, double y, bool alternate) {
  auto item = std::make_unique<TkvPolyPolygonItem>();
  item->SetNoPoly(2);
  item->SetNoPoints();
  // The total first, then the points of each polygon.
  item->FNoPoints = {8, 4, 4};
  item->SetPoints();
  // Both squares run the same way round: the winding rule fills the inner one, the alternate
  // rule leaves it empty.
  item->FPoints = {{x, y}, {x + 80, y}, {x + 80, y + 80}, {x, y + 80},
                   {x + 20, y + 20}, {x + 60, y + 20}, {x + 60, y + 60}, {x + 20, y + 60}};
  item->SetFillAlternate(alternate);
  TBrush brush;
  brush.SetColor(clPurple);
  item->SetBrush(brush);
  TPen pen;
  pen.SetStyle(TPenStyle::psClear);
  item->SetPen(pen);
  e.Add(std::move(item));
}

void PathOp(GraphicsEngine& e, TkvPathOperation op, std::uint32_t mode = 0) {
  auto item = std::make_unique<TkvPathItem>();
  item->SetPathOperation(op);
  item->SetMode(mode);
  e.Add(std::move(item));
}

// Every shape kind, pen style and fill on a 400 × 300 pixel page.
void DrawScene(GraphicsEngine& e) {
  // A stroke of 3 pixels covers x 8.5 to 11.5 on the left side, so the probe at x = 10 hits it and
  // the one at x = 4 does not.
  e.Pen().SetWidth(3);
  e.Brush().SetColor(clRed);
  e.Rectangle(10, 10, 60, 60, true);

  e.Pen().SetStyle(TPenStyle::psClear);
  e.Brush().SetColor(clBlue);
  e.Ellipse(80, 10, 180, 60, true);
  e.Brush().SetColor(clYellow);
  e.Pie(10, 80, 110, 180, 110, 130, 60, 80, true);  // from the right to the top: upper right quarter
  e.Brush().SetColor(clGreen);
  e.Chord(130, 80, 230, 180, 230, 130, 130, 130, true);  // from the right over the top: upper half
  PolyPolygon(e, 250, 80, true);
  PolyPolygon(e, 250, 170, false);
  // The brush colour is still the chord's green, because PolyPolygon brings its own brush.
  e.Brush().SetStyle(TBrushStyle::bsHorizontal);
  e.Rectangle(10, 220, 110, 290, true);
  e.Brush().SetStyle(TBrushStyle::bsSolid);
  e.Brush().SetColor(clRed);
  e.RoundRect(340, 240, 395, 295, 30, 30, true);

  // The pattern is 16 points on, 8 off, or 21.3 and 10.7 pixels. From x = 10 the first gap runs
  // from 31.3 to 42, around the probe at 37.
  e.Pen().SetStyle(TPenStyle::psDash);
  e.Line(10, 200, 200, 200);
  e.Pen().SetStyle(TPenStyle::psSolid);
  // At its middle the curve reaches y = (270 + 3 * 230 + 3 * 230 + 270) / 8 = 240, which is where
  // the probe looks.
  e.PolyBezier({{130, 270}, {150, 230}, {190, 230}, {210, 270}});
  e.Pen().SetWidth(4);
  e.Arc(250, 255, 330, 295, 330, 275, 250, 275);  // upper half

  // A clip rectangle, a fill larger than it, and a shape after the restore.
  auto clip = std::make_unique<TkvClipItem>();
  clip->SetMode(1);
  clip->SetRects(1);
  clip->FClipRects = {{340, 10, 390, 60}};
  e.Add(std::move(clip));
  e.Pen().SetStyle(TPenStyle::psClear);
  e.Brush().SetColor(clAqua);
  e.Rectangle(330, 0, 400, 70, true);
  auto restore = std::make_unique<TkvClipItem>();
  restore->SetRestore(true);
  e.Add(std::move(restore));
  e.Brush().SetColor(clRed);
  // Lies wholly outside the clip rectangle, so it shows only if the restore worked.
  e.Rectangle(330, 62, 338, 70, true);

  // A circular clip path, a square fill cut to it, and the end of the metafile run.
  PathOp(e, TkvPathOperation::poBeginPath);
  e.Ellipse(340, 100, 390, 150, false);
  PathOp(e, TkvPathOperation::poEndPath);
  PathOp(e, TkvPathOperation::poSelectClipPath, 5);
  e.Brush().SetColor(clBlue);
  e.Rectangle(340, 100, 390, 150, true);
  auto eof = std::make_unique<TkvEOFItem>();
  eof->SetStatus(true);
  e.Add(std::move(eof));
  // Outside the circular clip, so it appears only if the end item has closed the clip state.
  e.Rectangle(392, 100, 399, 150, true);
}

TEST(GraphicsRendering, SceneHasTheExpectedColoursInsideOnAndOutsideShapes) {
  testing_support::TempDir dir;
  const std::string path = dir.File("scene.pdf");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // mutool reads it.
  std::ofstream(path, std::ios::binary) << graphics_test::WriteDocument(DrawScene, 400, 300);
  // At 96 dpi one rendered pixel equals one engine pixel, so probes use the scene's coordinates.
  const RenderedPage page = testing_support::RenderWithMutool(path, 1, 96);
  ASSERT_EQ(page.Width, 400);
  ASSERT_EQ(page.Height, 300);
  const struct {
    int X, Y;
    unsigned Colour;
    const char* What;
  } probes[] = {
      {35, 35, kRed, "rectangle fill"},         {10, 35, kBlack, "rectangle stroke"},
      {4, 35, kWhite, "left of the rectangle"},  {66, 35, kWhite, "right of the rectangle: scale"},
      {130, 35, kBlue, "ellipse centre"},        {130, 13, kBlue, "inside the ellipse's top"},
      {83, 13, kWhite, "box corner outside the ellipse"},
      {85, 105, kYellow, "pie quarter"},         {35, 155, kWhite, "opposite of the pie"},
      {85, 155, kWhite, "below the pie: flipped y"}, {35, 105, kWhite, "left of the pie: direction"},
      {180, 100, kGreen, "chord half"},          {180, 160, kWhite, "other half of the chord"},
      {260, 120, kPurple, "alternate ring"},     {290, 120, kWhite, "alternate hole"},
      {290, 210, kPurple, "winding inner square"},
      {20, 200, kBlack, "first dash"},           {37, 200, kWhite, "first gap"},
      {50, 200, kBlack, "second dash"},          {60, 296, kWhite, "below the hatch"},
      {367, 267, kRed, "round rectangle"},       {342, 242, kWhite, "rounded corner"},
      {170, 240, kBlack, "top of the curve"},    {170, 256, kWhite, "under the curve"},
      {290, 255, kBlack, "top of the arc"},      {290, 294, kWhite, "no lower half of the arc"},
      {365, 35, kAqua, "inside the clip"},       {335, 35, kWhite, "clipped away"},
      {334, 66, kRed, "after the restore"},      {365, 125, kBlue, "inside the clip path"},
      {343, 103, kWhite, "corner cut by the clip path"}, {395, 125, kBlue, "after the end of the run"},
  };
  for (const auto& p : probes)
    EXPECT_TRUE(Near(page.Pixel(p.X, p.Y), p.Colour))
        << p.What << " at " << p.X << "," << p.Y << ": " << std::hex << page.Pixel(p.X, p.Y);

  // The hatch draws thin green lines with white between them, not a solid fill.
  int lines = 0, white = 0;
  // Lines repeat every 5 points or 6.7 pixels, so these 66 rows hold about ten of them.
  for (int y = 222; y < 288; ++y) {
    const unsigned c = page.Pixel(60, y);
    // Counts faint green too, since a line is thinner than a pixel.
    lines += ((c >> 8) & 0xFF) > ((c >> 16) & 0xFF) + 20;
    white += c == kWhite;
  }
  EXPECT_GE(lines, 8);
  EXPECT_GE(white, 30);
}

}  // namespace

}  // namespace seitenwerk
