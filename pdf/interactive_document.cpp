// The document-level hooks of the interactive engine: per-document lists, the objects written
// before the base engine ends the document, and their catalog entries.

#include "pdf/kvExPDFEng.h"

namespace seitenwerk {

TkvExPDFEngine::TkvExPDFEngine() : FDocEventJSAction(std::make_unique<TkvDocEventJSAction>()) {}

void TkvExPDFEngine::BeginDocumentOutput() {
  TkvCustomPDFEngine::BeginDocumentOutput();
  FreeDocumentLists();
  FDocEventJSAction->Clear();
}

void TkvExPDFEngine::EndDocumentOutput() {
  if (!FCstDocInfoList.empty()) {
    FCstDocInfo = GetNewObjNo();
    WriteMetadataStream();
  }
  if (!FDocEventJSAction->IsEmpty()) {
    FDocEventJS = GetNewObjNo();
    WriteDocEventActions();
  }
  TkvCustomPDFEngine::EndDocumentOutput();
  FreeDocumentLists();
}

void TkvExPDFEngine::AbortDocumentOutput() {
  TkvCustomPDFEngine::AbortDocumentOutput();
  FreeDocumentLists();
}

std::string TkvExPDFEngine::GetCatalogEntries() {
  std::string text = TkvCustomPDFEngine::GetCatalogEntries();
  // Only objects that were written are referred to.
  if (FCstDocInfo.Assigned()) text += " /Metadata " + FormatObjRef(FCstDocInfo);
  if (FDocEventJS.Assigned()) text += " /AA " + FormatObjRef(FDocEventJS);
  return text;
}

void TkvExPDFEngine::FreeDocumentLists() {
  FCstDocInfoList.clear();
  FCstDocInfo = TPdfObjRef();
  FDocEventJS = TPdfObjRef();
}

}  // namespace seitenwerk
