#include "fonts/kvGlyphInfo.h"

namespace seitenwerk {

// Not built yet: reports nothing.
void TkvStringAnalyzer::StringAnalyze(const WideString&, TBiDiMode, const TFont&, const TkvScriptRunCallback&,
                                      TkvMapFont& AMapFont) {
  FMapFont = &AMapFont;
}

}  // namespace seitenwerk
