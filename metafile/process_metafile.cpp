// The engine's metafile translation: one processor per metafile, placed in the current band.

#include <cmath>

#include "metafile/kvMetafileProcessor.h"
#include "platform/base/Screen.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/MetafileCanvas.h"

namespace seitenwerk {

void TkvMetafileProcessor::ProcessMetafile(TkvCustomDocumentEngine& engine, const TMetafile& metafile, double X,
                                           double Y) {
  if (metafile.Empty()) return;
  TkvMetafileProcessor processor(engine);
  processor.FCombineCharsToSentence = true;
  const double startX = X + engine.BandRect().Left, startY = Y + engine.BandRect().Top;
  // A back end that cannot take another input resolution gets the metafile re-recorded,
  // stretched over the page.
  const int screen = ScreenPixelsPerInch();
  if (!engine.Capabilities().Contains(TkvCapabilityKind::ckInputRes) &&
      (engine.InputXRes() != screen || engine.InputYRes() != screen)) {
    TMetafile stretched;
    const int width = static_cast<int>(std::nearbyint(engine.UnitToNativeX(engine.Page().Width())));
    const int height = static_cast<int>(std::nearbyint(engine.UnitToNativeY(engine.Page().Height())));
    stretched.SetWidth(width);
    stretched.SetHeight(height);
    {
      TMetafileCanvas canvas(stretched);
      canvas.StretchDraw(Rect(0, 0, width, height), metafile);
    }
    processor.Execute(stretched, startX, startY);
    return;
  }
  processor.Execute(metafile, startX, startY);
}

}  // namespace seitenwerk
