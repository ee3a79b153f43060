#pragma once
// The plain-sheet engine: the document engine with a list of outline entries.

#include <memory>
#include <string>
#include <vector>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

class TkvPlainSheetPreferences : public TkvPreferences {
public:
  using TkvPreferences::TkvPreferences;
  bool ActiveHyperLinks() const { return FActiveHyperLinks; }
  void SetActiveHyperLinks(bool value) { FActiveHyperLinks = value; }
  // Copies the flag too when the source is plain-sheet preferences.
  void Assign(const TkvPreferences& source) override;

private:
  bool FActiveHyperLinks = true;
};

class TkvCustomPlainSheetEngine : public TkvCustomDocumentEngine {
public:
  TkvCustomPlainSheetEngine();

  void BeginDoc() override;
  void EndDoc() override;

  // An entry pointing at a page (Top in the measurement unit, stored as given); the index of the
  // new entry, or −1 outside a document, for an invalid parent or page number.
  virtual int AddTOCItem(const WideString& Title, int ParentNode, int PageNumber, double Top);
  // An entry pointing at a URL; the index of the new entry, or −1.
  virtual int AddTOCItem(const WideString& Title, int ParentNode, const std::string& URL);

  const std::vector<std::unique_ptr<TkvTOCItem>>& TOCItems() const { return FTOCItemList; }

protected:
  std::unique_ptr<TkvPreferences> GetPreferencesClass() override;

  std::vector<std::unique_ptr<TkvTOCItem>> FTOCItemList;
};

}  // namespace seitenwerk
