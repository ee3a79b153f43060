#include "engine/kvCstDocEng.h"

// Until the platform offers a metafile canvas, no page has a canvas: the page metafile is sized
// for it, and nothing is drawn on it.
void TkvCustomDocumentEngine::OpenPageCanvas(int width, int height) {
  if (!FMetafile) return;
  FMetafile->SetWidth(width);
  FMetafile->SetHeight(height);
}

void TkvCustomDocumentEngine::ClosePageCanvas(bool translate) {
  if (!FCanvas) return;
  FCanvas.reset();
  if (translate && FMetafile) ProcessMetafile(*FMetafile, 0, 0);
}

// The metafile processor fills this in; without it a metafile adds no items.
void TkvCustomDocumentEngine::ProcessMetafile(TMetafile& /*metafile*/, double /*X*/, double /*Y*/) {}
