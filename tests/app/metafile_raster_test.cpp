#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ConversionProgress.h"
#include "app/ConversionRun.h"
#include "app/ConverterEngine.h"
#include "pdf/kvPDFEng.h"
#include "platform/pictures/Metafile.h"
#include "platform/raster/EmfPlayer.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using testing_support::CorpusDir;
using testing_support::TempDir;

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
    int differing = 0;
    for (int y = 0; y < page.Height; ++y)
      for (int x = 0; x < page.Width; ++x) {
        const std::uint32_t bgr = static_cast<std::uint32_t>(expected->Pixel(x, y));
        const unsigned rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
        differing += page.Pixel(x, y) != rgb;
      }
    EXPECT_EQ(differing, 0);
    // The drawing is really there: a good part of the page is not white.
    int ink = 0;
    for (int y = 0; y < page.Height; ++y)
      for (int x = 0; x < page.Width; ++x) ink += page.Pixel(x, y) != 0xFFFFFF;
    EXPECT_GT(ink, page.Width * page.Height / 50);
  }
}

}  // namespace

}  // namespace seitenwerk
