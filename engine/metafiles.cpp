// Playing metafiles onto the current page.

#include "engine/kvCstDocEng.h"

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

// Stretching needs the page canvas, which records nothing until the platform offers a metafile
// canvas (see OpenPageCanvas); until then the call only clears FNoSorting like the others.
void TkvCustomDocumentEngine::PlayMetafile(const TkvRect& /*DestRect*/, TMetafile& /*Metafile*/) {
  if (!FIsDocumentStarted) return;
  FNoSorting = false;
}
