// The engine's metafile translation: placement in the band and the re-recording for back ends
// without their own input resolution.

#include <gtest/gtest.h>

#include "platform/base/Screen.h"
#include "platform/pictures/Metafile.h"
#include "tests/metafile/ProcessorHarness.h"

namespace seitenwerk {

using namespace metafile_test;

namespace {

// A 100 × 100 pixel picture filled by one rectangle.
TMetafile Square() {
  // Record coordinates are pixels, but the frame handed to Finish is in hundredths of a
  // millimetre, so the same 100 pixels are converted there. Left unconverted, the frame would be
  // far smaller than the drawing.
  TEmfWriter w;
  w.Box(EMR_RECTANGLE, Rect(0, 0, 100, 100));
  TMetafile m;
  m.LoadFromEmfData(w.Finish(Rect(0, 0, PixelsToHundredthsOfMillimetre(100), PixelsToHundredthsOfMillimetre(100))));
  return m;
}

// Goes by item order and skips other item kinds; null when no rectangle is found, so callers must
// check before they read the points.
const TkvShapeItem* FirstRectangle(const TList<TkvDocumentItem>& items) {
  for (auto* item : items)
    if (auto* shape = dynamic_cast<TkvShapeItem*>(item); shape && shape->ShapeType() == TkvShapeType::stRectangle)
      return shape;
  return nullptr;
}

class InputResEngine : public TestEngine {
public:
  InputResEngine(int inputRes, bool canTakeInputRes) : TestEngine(inputRes) {
    Page().SetPaperSize(TkvPaperSize::Custom);
    Page().SetWidth(400);
    Page().SetHeight(400);
    // The capability is added to the set the engine already has, not put in its place.
    if (canTakeInputRes) SetCapabilities(Capabilities() + TkvCapabilities{TkvCapabilityKind::ckInputRes});
  }
  using TkvCustomDocumentEngine::SetCapabilities;
};

}  // namespace

// The middle case scales 100 pixels by 96/192 to 50. In the last one the picture first fills the
// page's 200 native pixels, and the same halving brings it back to 100.
TEST(ProcessMetafile, InputResolutionWithoutTheBackEndsSupportStretchesOverThePage) {
  struct Case {
    const char* name;
    int inputRes;
    bool canTakeInputRes;
    double right;
  };
  // The page is 400 pixels at input resolution 192: 200 native pixels.
  const Case cases[] = {
      {"screen resolution: the picture as it is", 96, false, 100},
      {"a back end with its own input resolution scales the records", 192, true, 50},
      {"otherwise the picture is re-recorded over the page, then scaled", 192, false, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputResEngine engine(c.inputRes, c.canTakeInputRes);
    engine.BeginDoc();
    TkvMetafileProcessor::ProcessMetafile(engine, Square(), 0, 0);
    const TkvShapeItem* rect = FirstRectangle(engine.PageItems());
    ASSERT_NE(rect, nullptr);
    EXPECT_NEAR(rect->GetPoints().at(1).X, c.right, 1.0);
    EXPECT_NEAR(rect->GetPoints().at(1).Y, c.right, 1.0);
  }
}

TEST(ProcessMetafile, AnEmptyPictureAddsNothing) {
  TestEngine engine;
  engine.BeginDoc();
  TkvMetafileProcessor::ProcessMetafile(engine, TMetafile{}, 0, 0);
  // Not even the end item of an ordinary run may appear here.
  EXPECT_TRUE(engine.PageItems().empty());
}

}  // namespace seitenwerk
