// Measuring text: pixel extents in a font, and the engine-unit extents callers see.

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

namespace {

WideString WithoutTrailingCRLF(const WideString& text) {
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0) return text.substr(0, text.size() - 2);
  return text;
}

}  // namespace

// Measured as the wide text itself rather than through the ANSI code page: characters the code
// page lacks would otherwise be measured as "?" and every layout of non-Western text would be off.
TTextSize TkvCustomDocumentEngine::GetTextSize(const WideString& Text, const TFont& Font) const {
  if (Text.empty()) {
    TTextSize blank = MeasureText(u" ", Font);
    blank.Width = 1;
    return blank;
  }
  return MeasureText(WithoutTrailingCRLF(Text), Font);
}

TTextSize TkvCustomDocumentEngine::GetWideTextSize(const WideString& Text, const TFont& Font) const {
  return MeasureText(Text, Font);
}

TTextSize TkvCustomDocumentEngine::GetAnsiTextSize(const std::string& Text, const TFont& Font) const {
  return MeasureText(WithoutTrailingCRLF(AnsiToWide(Text)), Font);
}

double TkvCustomDocumentEngine::TextWidth(const WideString& Text) {
  if (Text.empty()) return 0;
  return GetTextSize(Text, *FFont).Width / UnitToNativeX(1);
}

double TkvCustomDocumentEngine::TextHeight(const WideString& Text) {
  return GetTextSize(Text, *FFont).Height / UnitToNativeY(1);
}

}  // namespace seitenwerk
