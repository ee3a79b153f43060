#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/ConversionProgress.h"
#include "app/ConversionRun.h"
#include "app/ConverterEngine.h"
#include "pdf/kvPDFEng.h"
#include "platform/base/Unicode.h"
#include "platform/imaging/Bitmap.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/MetafileCanvas.h"
#include "platform/raster/EmfPlayer.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using testing_support::CorpusDir;
using testing_support::TempDir;

// Pixels of the rendered page that differ from the player's bitmap.
int DifferingPixels(const testing_support::RenderedPage& page, const TBitmap& expected) {
  int differing = 0;
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) {
      const std::uint32_t bgr = static_cast<std::uint32_t>(expected.Pixel(x, y));
      const unsigned rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
      differing += page.Pixel(x, y) != rgb;
    }
  return differing;
}

// A metafile converted as a raster picture becomes one image that covers its page and shows what
// the metafile player draws: MuPDF renders a 1:1 image exactly, so the page matches the player's
// bitmap pixel for pixel.
TEST(MetafileRasterTest, CorpusMetafilesBecomeImagesOfThePlayersDrawing) {
  const char* files[] = {"emf-written/07-text-fonts.inkscape.emf", "emf-written/14-lo-native-shapes.libreoffice.emf",
                         "wmf/02-fill-rules.inkscape.wmf"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string path = (CorpusDir() / file).string();
    TMetafile metafile;
    metafile.LoadFromFile(path);
    const auto expected = RenderMetafileToBitmap(metafile.EmfData(), metafile.Width(), metafile.Height());

    TempDir out;
    const auto engine = CreateConverterEngine();
    TSilentProgress progress;
    RunConversion(*engine, {{path}, TOutputMode::omOneDocument, true, out.File("raster")}, progress);
    const std::string pdf = out.File("raster.pdf");
    ASSERT_TRUE(testing_support::QpdfCheck(pdf));
    EXPECT_EQ(app_fixtures::ImageCount(pdf), 1);

    const auto page = testing_support::RenderWithMutool(pdf);
    ASSERT_EQ(page.Width, expected->Width());
    ASSERT_EQ(page.Height, expected->Height());
    EXPECT_EQ(DifferingPixels(page, *expected), 0);
    // The drawing is really there: a good part of the page is not white.
    int ink = 0;
    for (int y = 0; y < page.Height; ++y)
      for (int x = 0; x < page.Width; ++x) ink += page.Pixel(x, y) != 0xFFFFFF;
    EXPECT_GT(ink, page.Width * page.Height / 50);
  }
}

// A drawing taller than one band of the raster path: its page, drawn band by band, still matches
// the player's whole bitmap pixel for pixel, across the seam and everywhere else.
TEST(MetafileRasterTest, APageDrawnInBandsMatchesTheWholeDrawing) {
  constexpr int kWidth = 700, kHeight = 7000;  // 4.9 million pixels: more than one band
  TMetafile metafile;
  metafile.SetWidth(kWidth);
  metafile.SetHeight(kHeight);
  TBitmap photo(37, 29);
  for (int y = 0; y < photo.Height(); ++y)
    for (int x = 0; x < photo.Width(); ++x) photo.SetPixel(x, y, RGB(x * 7, y * 9, (x * y) & 0xFF));
  {
    TMetafileCanvas canvas(metafile);
    // Scaled pictures across the whole height, the seam between the bands included.
    for (int y = 0; y < kHeight; y += 1003) canvas.StretchDraw(Rect(13, y + 7, 13 + 311, y + 7 + 997), photo);
    for (int i = 0; i < 60; ++i) {
      const int y = i * 117;
      canvas.Pen().SetWidth(1 + i % 9);
      canvas.Pen().SetColor(static_cast<TColor>(RGB(i * 4, 40, 200 - i * 3)));
      canvas.Brush().SetStyle(i % 3 == 0 ? TBrushStyle::bsDiagCross : i % 3 == 1 ? TBrushStyle::bsHorizontal
                                                                                   : TBrushStyle::bsSolid);
      canvas.Brush().SetColor(static_cast<TColor>(RGB(250 - i * 4, i * 4, 90)));
      canvas.Ellipse(20 + i * 7, y, 400 + i * 3, y + 260);
      canvas.Rectangle(300, y + 50, 680, y + 190);
      canvas.MoveTo(0, y);
      canvas.LineTo(kWidth, y + 400);
      canvas.TextOut(40, y + 90, u"Band " + Utf8ToWide(std::to_string(i)));
    }
    canvas.Close();
  }
  TempDir out;
  const std::string path = out.File("tall.emf");
  metafile.SaveToFile(path);
  TMetafile loaded;
  loaded.LoadFromFile(path);
  const auto expected = RenderMetafileToBitmap(loaded.EmfData(), loaded.Width(), loaded.Height());

  const auto engine = CreateConverterEngine();
  TSilentProgress progress;
  RunConversion(*engine, {{path}, TOutputMode::omOneDocument, true, out.File("tall")}, progress);
  const std::string pdf = out.File("tall.pdf");
  ASSERT_TRUE(testing_support::QpdfCheck(pdf));
  const auto page = testing_support::RenderWithMutool(pdf);
  ASSERT_EQ(page.Width, expected->Width());
  ASSERT_EQ(page.Height, expected->Height());
  EXPECT_EQ(DifferingPixels(page, *expected), 0);
}

}  // namespace

}  // namespace seitenwerk
