#include "engine/kvCstDocEng.h"

// The page canvas records into FMetafile once the platform offers a metafile canvas; until then
// no page has a canvas and nothing is drawn on one.
void TkvCustomDocumentEngine::OpenPageCanvas(int /*width*/, int /*height*/) {}

void TkvCustomDocumentEngine::ClosePageCanvas(bool translate) {
  if (!FCanvas) return;
  FCanvas.reset();
  if (translate && FMetafile) ProcessMetafile(*FMetafile, 0, 0);
}

// The metafile processor fills this in; without it a metafile adds no items.
void TkvCustomDocumentEngine::ProcessMetafile(TMetafile& /*metafile*/, double /*X*/, double /*Y*/) {}
