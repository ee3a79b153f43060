#include <gtest/gtest.h>

#include "platform/EmfReader.h"
#include "platform/Metafile.h"
#include "platform/MetafileCanvas.h"
#include "tests/engine/RecordingEngine.h"

namespace {

// Keeps what each page's canvas recorded when the engine translates it.
class CanvasEngine : public engine_test::RecordingEngine {
public:
  struct Played {
    int width, height;
    std::vector<std::uint32_t> types;
  };
  std::vector<Played> played;

protected:
  void ProcessMetafile(TMetafile& metafile, double, double) override {
    Played p{metafile.Width(), metafile.Height(), {}};
    const TEmfEnumeration result =
        TEmfReader(metafile.EmfData()).Enumerate([&](const TEmfRecord& r) { p.types.push_back(r.Type()); });
    EXPECT_TRUE(result.Complete()) << result.Error;
    played.push_back(p);
  }
};

bool Holds(const CanvasEngine::Played& p, std::uint32_t type) {
  return std::find(p.types.begin(), p.types.end(), type) != p.types.end();
}

TEST(PageCanvasTest, EachPageHasACanvasWhoseDrawingReachesTheTranslation) {
  CanvasEngine engine;
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.Page().SetPaperSize(TkvPaperSize::Custom);
  engine.Page().SetWidth(320);
  engine.Page().SetHeight(240);
  EXPECT_EQ(engine.Canvas(), nullptr);
  engine.BeginDoc();
  ASSERT_NE(engine.Canvas(), nullptr);
  engine.Canvas()->Rectangle(10, 10, 100, 50);
  TMetafileCanvas* first = engine.Canvas();
  engine.NewPage();
  ASSERT_NE(engine.Canvas(), nullptr);
  EXPECT_NE(engine.Canvas(), first);
  engine.Canvas()->Ellipse(0, 0, 20, 20);
  engine.EndDoc();
  EXPECT_EQ(engine.Canvas(), nullptr);

  ASSERT_EQ(engine.played.size(), 2u);
  EXPECT_EQ(engine.played[0].width, 320);
  EXPECT_EQ(engine.played[0].height, 240);
  EXPECT_TRUE(Holds(engine.played[0], EMR_RECTANGLE));
  EXPECT_FALSE(Holds(engine.played[0], EMR_ELLIPSE));
  EXPECT_TRUE(Holds(engine.played[1], EMR_ELLIPSE));
  EXPECT_FALSE(Holds(engine.played[1], EMR_RECTANGLE));
}

}  // namespace
