#pragma once
// The PDF back end of the document engine: renders the engine's pages into a PDF 1.4 file in one
// forward pass. Each page is written when the engine finishes it (page object, content stream,
// its length object, the page's images); the document-level objects follow at the end.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/kvCstPlnEng.h"
#include "pdf/Compression.h"
#include "pdf/PdfObjectWriter.h"
#include "pdf/ViewerPreferences.h"
#include "platform/StringList.h"

// One rendered page: its object number and its size in points.
struct TkvPageInfo {
  int ObjNo = 0;
  double Width = 0;
  double Height = 0;
};

enum class TkvTTFontEmbedding { etfNone, etfFull, etfSubset };

class TkvPDFPreferences : public TkvPlainSheetPreferences {
public:
  using TkvPlainSheetPreferences::TkvPlainSheetPreferences;
  TkvTTFontEmbedding EmbedTrueTypeFonts() const { return FEmbedTrueTypeFonts; }
  void SetEmbedTrueTypeFonts(TkvTTFontEmbedding value) { FEmbedTrueTypeFonts = value; }
  bool ApplyEmfCharSpacing() const { return FApplyEmfCharSpacing; }
  void SetApplyEmfCharSpacing(bool value) { FApplyEmfCharSpacing = value; }
  // Copies the PDF settings too when the source has them.
  void Assign(const TkvPreferences& source) override;

private:
  TkvTTFontEmbedding FEmbedTrueTypeFonts = TkvTTFontEmbedding::etfNone;
  bool FApplyEmfCharSpacing = true;
};

class TkvCustomPDFEngine : public TkvCustomPlainSheetEngine {
public:
  TkvCustomPDFEngine();
  ~TkvCustomPDFEngine() override;

  // Published settings; the setters copy the given values.
  TStringList& FontEmbedExcludeList() { return FFontEmbedExcludeList; }
  void SetFontEmbedExcludeList(const TStringList& value);
  TkvCompression& Compression() { return FCompression; }
  void SetCompression(const TkvCompression& value) { FCompression.Assign(value); }
  TkvViewerPreferences& ViewerPreferences() { return FViewerPreferences; }
  void SetViewerPreferences(const TkvViewerPreferences& value) { FViewerPreferences.Assign(value); }
  TkvPDFPreferences& Preferences();
  void SetPreferences(const TkvPreferences& value) { TkvCustomPlainSheetEngine::SetPreferences(value); }

protected:
  // --- Engine hooks ---
  void BeginDocumentOutput() override;
  void BeginPageOutput() override;
  void EndPageOutput() override;
  void EndDocumentOutput() override;
  // Drops the output of a failed document before the engine deletes its files.
  void AbortDocumentOutput() override;
  bool IsImageFormatSupported(TkvOutputImageFormat Format, std::string& Message) override;
  std::unique_ptr<TkvPreferences> GetPreferencesClass() override;
  // Translates the metafile's records into items with the metafile processor.
  void ProcessMetafile(TMetafile& metafile, double X, double Y) override;

  // --- Document-level texts that the interactive additions extend ---
  virtual std::string GetCatalogEntries();
  virtual std::string GetPageEntries(int pageObjNo);
  // Writes the encryption dictionary when a security handler is set (none yet).
  virtual void WriteEncryptionDictionary();
  virtual std::string GetTrailerEntries();
  // Encrypt the bytes of one object with its key once a security handler exists; until then the
  // data stays as it is.
  virtual void EncryptStream(TMemoryStream& stream, std::int64_t dataSize, int genNo, int objNo);
  virtual std::string EncryptString(const std::string& text, int objNo, int genNo = 0);

  // --- Object writer (while a document is open) ---
  int GetNewObjNo() { return FWriter->GetNewObjNo(); }
  void WriteObject(const std::string& text, int objNo, bool closeObject) { FWriter->WriteObject(text, objNo, closeObject); }
  void AddXRefEntry(std::int64_t offset, int objNo) { FWriter->AddXRefEntry(offset, objNo); }
  // Writes an indirect object into the current page's image buffer; it reaches the file after
  // the page's content stream, with its offset recorded then.
  void WriteImageBufferObject(const std::string& text, int objNo, bool closeObject);
  // The hexadecimal text of a text string: UTF-16BE with byte order mark, encrypted for objNo.
  std::string EncodeTextString(const WideString& text, int objNo);

  // --- Coordinates: native units to PDF user space of page pageNo (y flipped) ---
  double ConvertX(double x) const;
  double ConvertY(int pageNo, double y) const;

  // --- Shared resources, listed once in the resource dictionary every page refers to ---
  // The name under which variant `variant` of image resource `imageIndex` is drawn ("Img00").
  static std::string ImageResourceName(int imageIndex, int variant);
  // Lists an image XObject in the resource dictionary (ascending by index, then variant).
  void AddXObjectResource(int imageIndex, int variant, int objNo);
  // Lists a pattern in the resource dictionary, in the order of registration.
  void AddPatternResource(const std::string& name, int objNo) { FPattern.emplace_back(name, objNo); }

  // --- The page being rendered: what the render operations write into ---
  TMemoryStream& PageContent() { return FContentStream; }
  void WriteContent(const std::string& text) { FContentStream.WriteString(text); }
  int CurrentPageObjNo() const;

  // Writer state of the open document (see the constructor and BeginDocumentOutput).
  std::unique_ptr<TStream> FOwnedOutputStream;  // the file; null when writing to the user's stream
  std::unique_ptr<TkvPDFObjectWriter> FWriter;  // exists while a document is open
  TMemoryStream FContentStream;                 // the current page's content
  TMemoryStream FImageStream;                   // the current page's image objects
  std::vector<std::pair<std::int64_t, int>> FImageXRefList;  // offset in FImageStream, object number
  std::vector<std::pair<std::string, int>> FPattern;         // pattern resource name, object number
  std::vector<std::vector<int>> FXObjectResources;           // per image index: object number per variant
  std::vector<std::unique_ptr<TkvPageInfo>> FPageList;       // index = page number - 1; null when skipped
  int FBGImageObj = -1;
  int FContentsObjNo = 0;
  int FLengthObjNo = 0;
  std::string FAnnots;  // " N 0 R" per annotation of the current page
  // True while a clip path is in force; the page's last "Q" closes it.
  bool FIsClipState = false;
  double FPixelToPointMultiplier;
  std::string FCreationTime;

private:
  void WritePageBackground();
  std::string GetResourceEntries() const;
  std::string GetProcSet() const;
  std::string GetDocInfoEntries();
  void FreeDocumentState();

  TStringList FFontEmbedExcludeList;
  TkvCompression FCompression;
  TkvViewerPreferences FViewerPreferences;
};
