#include "engine/kvCstDocEng.h"

#include "platform/pictures/MetafileCanvas.h"

namespace seitenwerk {

// The page canvas records onto the page metafile, sized to the page; closing it (destroying the
// canvas) leaves the drawing in the metafile.
void TkvCustomDocumentEngine::OpenPageCanvas(int width, int height) {
  if (!FMetafile) return;
  FMetafile->SetWidth(width);
  FMetafile->SetHeight(height);
  FCanvas = std::make_shared<TMetafileCanvas>(*FMetafile);
}

void TkvCustomDocumentEngine::ClosePageCanvas(bool translate) {
  if (!FCanvas) return;
  FCanvas.reset();
  if (translate && FMetafile) ProcessMetafile(*FMetafile, 0, 0);
}

// The metafile processor fills this in; without it a metafile adds no items.
void TkvCustomDocumentEngine::ProcessMetafile(TMetafile& /*metafile*/, double /*X*/, double /*Y*/) {}

}  // namespace seitenwerk
