#pragma once
// The runs of one text line between analysis and output: merged neighbours that share a font,
// and the geometry of one run on the page.

#include <memory>

#include "fonts/kvGlyphInfo.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

struct TkvRunStore {
  WideString RunText;
  TFont Font;  // the item's font at its real size, named after the run's face
  std::unique_ptr<TkvGlyphInfoList> GlyphInfoList = std::make_unique<TkvGlyphInfoList>(true);
  TkvRunInfo RunInfo;
  TkvWordArray LogClust;
  int Angle = 0;
};

// PDF coordinates of a run: its start (the top-left of the text), the text origin on the
// baseline, and the corners of its text box, turned by the run's angle.
struct TkvRunGeometry {
  double X0 = 0, Y0 = 0;
  double OriginX = 0, OriginY = 0;
  double Ascent = 0;  // points from the top of the text to the baseline
  double TLx = 0, TLy = 0, TRx = 0, TRy = 0, BLx = 0, BLy = 0, BRx = 0, BRy = 0;
};

}  // namespace seitenwerk
