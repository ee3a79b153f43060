// Metafiles drawn into a PDF stay vector content: the metafile processor turns their records
// into page items.

#include "metafile/kvMetafileProcessor.h"
#include "pdf/kvCstPDFEng.h"

namespace seitenwerk {

void TkvCustomPDFEngine::ProcessMetafile(TMetafile& metafile, double X, double Y) {
  TkvMetafileProcessor::ProcessMetafile(*this, metafile, X, Y);
}

}  // namespace seitenwerk
