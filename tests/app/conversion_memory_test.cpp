/*
 * Checks that a conversion into one document doesn't pile up picture data in memory. RunConversion
 * drives an engine that counts the image resources still holding a graphic each time a page's
 * picture is written, and the count must stay at one for four pictures.
 */
#include <gtest/gtest.h>

#include "app/ConversionProgress.h"
#include "app/ConversionRun.h"
#include "app/ConverterEngine.h"
#include "pdf/kvPDFEng.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

// Counts, whenever a page's picture is written, how many pictures the engine still holds.
class TResourceCountingEngine : public TkvPDFEngine {
public:
  TResourceCountingEngine() { ApplyConverterSettings(*this); }
  std::vector<int> Held;

protected:
  void RenderImageItem(TkvImageItem& Item) override {
    int held = 0;
    for (int i = 0; i < ImageResourceCount(); ++i)
      if (GetImageResource(i)->Graphic) ++held;
    // Counted before the base class writes the picture, so the current one is included and 1 means
    // that no earlier picture is left.
    Held.push_back(held);
    TkvPDFEngine::RenderImageItem(Item);
  }
};

TEST(ConversionMemoryTest, EachPictureIsFreedWithItsPage) {
  testing_support::TempDir dir;
  std::vector<std::string> pictures;
  // The number in front keeps the two copies of sunset.bmp apart, as 0sunset.bmp and 3sunset.bmp.
  for (const char* name : {"sunset.bmp", "bands.bmp", "rings.jpg", "sunset.bmp"})
    pictures.push_back(app_fixtures::CopyExample(dir.Path(), name, std::to_string(pictures.size()) + name));
  TResourceCountingEngine engine;
  TSilentProgress progress;
  RunConversion(engine, {pictures, TOutputMode::omOneDocument, false, dir.File("album")}, progress);
  EXPECT_EQ(engine.Held, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_TRUE(testing_support::QpdfCheck(dir.File("album.pdf")));
  EXPECT_EQ(app_fixtures::ImageCount(dir.File("album.pdf")), 4);
}

}  // namespace

}  // namespace seitenwerk
