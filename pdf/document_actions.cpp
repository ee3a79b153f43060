// The document's JavaScript actions: the catalog's additional-actions dictionary.

#include <utility>

#include "pdf/PdfFormatting.h"
#include "pdf/kvExPDFEng.h"

namespace seitenwerk {

void TkvExPDFEngine::SetDocEventJSAction(std::unique_ptr<TkvDocEventJSAction> value) {
  if (value) FDocEventJSAction = std::move(value);
}

std::string TkvExPDFEngine::EncodeScript(const WideString& script) {
  // Plain ASCII goes as bytes; anything else as UTF-16, which keeps every character and cannot
  // be misread in the single-byte text encoding of PDF.
  for (const char16_t ch : script)
    if (ch > 0x7F) return EncodeTextString(script, FDocEventJS);
  return HexOfBytes(EncryptString(WideToAnsi(script), FDocEventJS, 0));
}

void TkvExPDFEngine::WriteDocEventActions() {
  const TkvDocEventJSAction& actions = *FDocEventJSAction;
  const std::pair<const char*, const WideString*> events[] = {
      {"/WP", &actions.BeforePrint()}, {"/DP", &actions.AfterPrint()},  {"/WS", &actions.BeforeSave()},
      {"/DS", &actions.AfterSave()},   {"/WC", &actions.BeforeClose()},
  };
  std::string text;
  for (const auto& [key, script] : events)
    if (!script->empty()) text += std::string(key) + " << /S /JavaScript/JS <" + EncodeScript(*script) + "> >>\r\n";
  WriteObject(text, FDocEventJS, true);
}

}  // namespace seitenwerk
