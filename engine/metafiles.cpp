// Playing metafiles onto the current page.

#include "engine/kvCstDocEng.h"

#include <cmath>

#include "platform/pictures/MetafileCanvas.h"

namespace seitenwerk {

void TkvCustomDocumentEngine::PlayMetafile(TMetafile& Metafile) {
  if (!FIsDocumentStarted) return;
  FNoSorting = false;
  ProcessMetafile(Metafile, 0, 0);
}

void TkvCustomDocumentEngine::PlayMetafile(double X, double Y, TMetafile& Metafile) {
  if (!FIsDocumentStarted) return;
  FNoSorting = false;
  ProcessMetafile(Metafile, UnitToNativeX(X), UnitToNativeY(Y));
}

// The metafile is stretched onto the page canvas; its records become items when the canvas is
// translated, with the band offset applied then.
void TkvCustomDocumentEngine::PlayMetafile(const TkvRect& DestRect, TMetafile& Metafile) {
  if (!FIsDocumentStarted) return;
  FNoSorting = false;
  if (!FCanvas) return;
  const auto native = [this](double v) { return static_cast<int>(std::nearbyint(v * FNativeConversionFactor)); };
  FCanvas->StretchDraw(Rect(native(DestRect.Left), native(DestRect.Top), native(DestRect.Right), native(DestRect.Bottom)),
                       Metafile);
}

}  // namespace seitenwerk
