/*
 * Draws on the canvas an engine offers for each page and inspects the metafile that canvas turned
 * into. Drawing has to fall between BeginDoc and EndDoc; the engine then passes each page's
 * metafile to ProcessMetafile, which CanvasEngine overrides to store size, record types and raw
 * bytes in played. The checks run after EndDoc and read only played, one entry per page in page
 * order.
 */
#include <gtest/gtest.h>

#include "platform/metafile/EmfReader.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/MetafileCanvas.h"
#include "tests/engine/RecordingEngine.h"

namespace seitenwerk {

namespace {

// Keeps what each page's canvas recorded when the engine translates it.
class CanvasEngine : public engine_test::RecordingEngine {
public:
  struct Played {
    int width, height;
    std::vector<std::uint32_t> types;
    std::vector<std::uint8_t> emf;
  };
  std::vector<Played> played;

protected:
  void ProcessMetafile(TMetafile& metafile, double, double) override {
    // The bytes are copied into the entry, so they can be enumerated again after the metafile
    // itself is gone.
    Played p{metafile.Width(), metafile.Height(), {}, metafile.EmfData()};
    const TEmfEnumeration result =
        TEmfReader(metafile.EmfData()).Enumerate([&](const TEmfRecord& r) { p.types.push_back(r.Type()); });
    EXPECT_TRUE(result.Complete()) << result.Error;
    // Stored even when the enumeration was incomplete, because EXPECT_TRUE does not return; the
    // page count stays right and the failure shows separately.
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
  // Drawn before NewPage, so it must turn up in played[0] alone; the ellipse drawn after NewPage
  // belongs to played[1].
  engine.Canvas()->Rectangle(10, 10, 100, 50);
  engine.NewPage();
  ASSERT_NE(engine.Canvas(), nullptr);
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

namespace {

TEST(PageCanvasTest, PlayMetafileIntoARectangleDrawsOnThePageCanvas) {
  TMetafile picture;
  picture.SetWidth(50);
  picture.SetHeight(20);
  {
    // The canvas goes out of scope before picture is played, which finishes the recording.
    TMetafileCanvas canvas(picture);
    canvas.Rectangle(0, 0, 50, 20);
  }
  CanvasEngine engine;
  engine.PlayMetafile(TkvRect{0, 0, 1, 1}, picture);  // no document: nothing
  engine.SetMeasurementUnit(TkvUnitType::muInches);
  engine.BeginDoc();
  // Inches at 96 pixels each: the left edge 1 becomes 96, the top 0.5 becomes 48, and the size 1 x
  // 0.5 becomes 96 x 48.
  engine.PlayMetafile(TkvRect{1, 0.5, 2, 1}, picture);
  engine.EndDoc();
  // One translation, of the page canvas, which holds the stretched picture between a save and
  // a restore of the drawing state, mapped into 96 x 48 pixels from (96, 48).
  ASSERT_EQ(engine.played.size(), 1u);
  const auto& types = engine.played[0].types;
  const auto save = std::find(types.begin(), types.end(), EMR_SAVEDC);
  ASSERT_NE(save, types.end());
  EXPECT_NE(std::find(save, types.end(), EMR_RECTANGLE), types.end());
  EXPECT_NE(std::find(save, types.end(), EMR_RESTOREDC), types.end());
  TPoint origin;
  TSize window, viewport;
  TEmfReader(engine.played[0].emf).Enumerate([&](const TEmfRecord& r) {
    // Each of the three keeps the first value that is not zero, so a leading record that sets zero
    // is passed over and later ones change nothing.
    if (r.Type() == EMR_SETVIEWPORTORGEX && origin == TPoint{}) origin = TEmrPoint(r).Point();
    if (r.Type() == EMR_SETWINDOWEXTEX && window == TSize{}) window = TEmrExtent(r).Extent();
    if (r.Type() == EMR_SETVIEWPORTEXTEX && viewport == TSize{}) viewport = TEmrExtent(r).Extent();
  });
  EXPECT_EQ(origin, (TPoint{96, 48}));
  // Only the ratio of the extents fixes the scale, so the ratio is compared: 96 / 50 = 1.92 pixels
  // per picture unit across, 48 / 20 = 2.4 down.
  EXPECT_NEAR(double(viewport.cx) / window.cx, 96.0 / 50, 1e-6);
  EXPECT_NEAR(double(viewport.cy) / window.cy, 48.0 / 20, 1e-6);
}

}  // namespace

}  // namespace seitenwerk
