#include <string>

#include "engine/kvCstDocEng.h"

namespace {

void ReplaceAll(WideString& text, const WideString& placeholder, const WideString& value) {
  for (std::size_t pos = text.find(placeholder); pos != WideString::npos;
       pos = text.find(placeholder, pos + value.size()))
    text.replace(pos, placeholder.size(), value);
}

WideString Decimal(int value) { return Utf8ToWide(std::to_string(value)); }

}  // namespace

// Page variables only; the text operations extend this with the document's own placeholders.
void TkvCustomDocumentEngine::ReplaceVariables(const WideString& Text, bool ReplacePageVars, WideString& Result) {
  Result = Text;
  if (!FPreferences->CalculateVariables() || Text.empty()) return;
  if (ReplacePageVars) ReplacePageVariables(Text, Result);
}

void TkvCustomDocumentEngine::ReplacePageVariables(const WideString& Text, WideString& Result) {
  Result = Text;
  ReplaceAll(Result, u"<%Pg#%>", Decimal(FCurrentPage));
  ReplaceAll(Result, u"<%PgCnt%>", Decimal(FPageCount));
}
