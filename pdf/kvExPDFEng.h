#pragma once
// The PDF engine with the interactive additions: annotations, form fields, page event actions,
// document metadata and document JavaScript. Each addition writes objects and entries only when
// it holds something, so with none of them in use the file is the same as the base engine's.

#include <memory>
#include <vector>

#include "pdf/XmpMetadata.h"
#include "pdf/kvCstPDFEng.h"

namespace seitenwerk {

// JavaScript run by a viewer on the document events; an empty text means no action.
class TkvDocEventJSAction {
public:
  const WideString& BeforeClose() const { return FBeforeClose; }
  void SetBeforeClose(const WideString& value) { FBeforeClose = value; }
  const WideString& BeforeSave() const { return FBeforeSave; }
  void SetBeforeSave(const WideString& value) { FBeforeSave = value; }
  const WideString& AfterSave() const { return FAfterSave; }
  void SetAfterSave(const WideString& value) { FAfterSave = value; }
  const WideString& BeforePrint() const { return FBeforePrint; }
  void SetBeforePrint(const WideString& value) { FBeforePrint = value; }
  const WideString& AfterPrint() const { return FAfterPrint; }
  void SetAfterPrint(const WideString& value) { FAfterPrint = value; }

  void Clear() { *this = TkvDocEventJSAction(); }
  bool IsEmpty() const {
    return FBeforeClose.empty() && FBeforeSave.empty() && FAfterSave.empty() && FBeforePrint.empty() &&
           FAfterPrint.empty();
  }

private:
  WideString FBeforeClose;
  WideString FBeforeSave;
  WideString FAfterSave;
  WideString FBeforePrint;
  WideString FAfterPrint;
};

class TkvExPDFEngine : public TkvCustomPDFEngine {
public:
  TkvExPDFEngine();

  // Adds a metadata entry to the open document, which then owns it; outside a document the
  // entry is dropped.
  void AddCustomDocInfo(std::unique_ptr<TkvPDFCustomDocInfo> ACustomDocInfo);
  // The document's JavaScript actions. They are cleared when a document starts, so they are
  // set while it is open.
  TkvDocEventJSAction& DocEventJSAction() { return *FDocEventJSAction; }
  // The engine uses (and owns) the given object from now on; null is ignored.
  void SetDocEventJSAction(std::unique_ptr<TkvDocEventJSAction> value);

protected:
  void BeginDocumentOutput() override;
  // The metadata stream and the actions dictionary, then the base engine's end of document.
  void EndDocumentOutput() override;
  void AbortDocumentOutput() override;
  std::string GetCatalogEntries() override;
  // Fax coding (one- or two-dimensional) of the bitmap made monochrome.
  std::unique_ptr<TMemoryStream> EncodeBitmapCCITT(const TBitmap& Bitmap, TkvOutputImageFormat Format) override;

private:
  // The XMP packet as object FCstDocInfo.
  void WriteMetadataStream();
  // The catalog's additional-actions dictionary as object FDocEventJS.
  void WriteDocEventActions();
  // A script as a PDF string encrypted for FDocEventJS, in hexadecimal.
  std::string EncodeScript(const WideString& script);
  void FreeDocumentLists();

  std::vector<std::unique_ptr<TkvPDFCustomDocInfo>> FCstDocInfoList;
  TPdfObjRef FCstDocInfo;  // the metadata stream; unassigned when the document has none
  std::unique_ptr<TkvDocEventJSAction> FDocEventJSAction;
  TPdfObjRef FDocEventJS;  // the additional-actions dictionary; unassigned when the document has none
};

}  // namespace seitenwerk
