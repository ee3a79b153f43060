// The engine's metafile translation: one processor per metafile, placed in the current band.

#include "metafile/kvMetafileProcessor.h"
#include "platform/Metafile.h"

void TkvMetafileProcessor::ProcessMetafile(TkvCustomDocumentEngine& engine, const TMetafile& metafile, double X,
                                           double Y) {
  if (metafile.Empty()) return;
  TkvMetafileProcessor processor(engine);
  processor.FCombineCharsToSentence = true;
  processor.Execute(metafile, X + engine.FBandRect.Left, Y + engine.FBandRect.Top);
}
