// Paragraphs in page content: each line becomes a text item of its own.

#include "pdf/kvCstPDFEng.h"

namespace seitenwerk {

void TkvCustomPDFEngine::RenderParagraphItem(TkvParagraphItem& Item) { RenderParagraphLines(Item, true); }

}  // namespace seitenwerk
