/*
 * Keeps a table of contents beside the running document: entries are accepted only while one is
 * started, and lead to a page position or a URL. The index returned for an entry is what later
 * entries pass as ParentNode.
 */
#include "engine/kvCstPlnEng.h"

namespace seitenwerk {

void TkvPlainSheetPreferences::Assign(const TkvPreferences& source) {
  TkvPreferences::Assign(source);
  // Preferences of another type leave the hyperlink setting unchanged.
  if (auto* plain = dynamic_cast<const TkvPlainSheetPreferences*>(&source)) FActiveHyperLinks = plain->FActiveHyperLinks;
}

TkvCustomPlainSheetEngine::TkvCustomPlainSheetEngine() { CreatePreferences(); }

std::unique_ptr<TkvPreferences> TkvCustomPlainSheetEngine::GetPreferencesClass() {
  return std::make_unique<TkvPlainSheetPreferences>();
}

void TkvCustomPlainSheetEngine::BeginDoc() {
  // A second BeginDoc during a document must not lose its entries.
  if (!IsDocumentStarted()) FTOCItemList.clear();
  TkvCustomDocumentEngine::BeginDoc();
}

void TkvCustomPlainSheetEngine::EndDoc() {
  if (!IsDocumentStarted()) return;
  // The base ending runs first, while the entries are still in the list.
  TkvCustomDocumentEngine::EndDoc();
  FTOCItemList.clear();
}

int TkvCustomPlainSheetEngine::AddTOCItem(const WideString& Title, int ParentNode, int PageNumber, double Top) {
  // A parent is -1 or an entry already added, so with three entries -1 to 2 pass. The page must
  // already exist.
  if (!IsDocumentStarted() || ParentNode < -1 || ParentNode >= static_cast<int>(FTOCItemList.size()) ||
      PageNumber < 1 || PageNumber > PageCount())
    return -1;
  auto item = std::make_unique<TkvTOCItem>();
  item->SetTitle(Title);
  item->SetParentNode(ParentNode);
  item->SetPageNumber(PageNumber);
  item->SetY(Top);
  FTOCItemList.push_back(std::move(item));
  return static_cast<int>(FTOCItemList.size()) - 1;
}

int TkvCustomPlainSheetEngine::AddTOCItem(const WideString& Title, int ParentNode, const std::string& URL) {
  if (!IsDocumentStarted() || ParentNode < -1 || ParentNode >= static_cast<int>(FTOCItemList.size())) return -1;
  auto item = std::make_unique<TkvTOCItem>();
  item->SetTitle(Title);
  item->SetParentNode(ParentNode);
  item->SetURL(URL);
  FTOCItemList.push_back(std::move(item));
  return static_cast<int>(FTOCItemList.size()) - 1;
}

}  // namespace seitenwerk
