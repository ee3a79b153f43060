// The document frame: the file header when a document begins; catalog, page tree, resources,
// procedure set, document information, cross-reference table and trailer when it ends.

#include "pdf/PdfDate.h"
#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/base/Clock.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

namespace {

constexpr char16_t kProducer[] = u"Korvane Vellumark V3.0.4.366";

// True for empty text as well. Control characters count as blank along with the space, but a
// no-break space does not.
bool IsBlank(const WideString& text) {
  for (const char16_t ch : text)
    if (ch > u' ') return false;
  return true;
}

}  // namespace

// Sets up the output chain from the bottom: target stream, object writer, then the page object
// buffer on top of that writer. State left from an earlier document is cleared before any of it is
// built.
void TkvCustomPDFEngine::BeginDocumentOutput() {
  TkvCustomPlainSheetEngine::BeginDocumentOutput();
  ClearDocumentState();
  TStream* output = nullptr;
  if (Preferences().OutputToUserStream()) {
    output = UserStream();
    // Nothing to write to: the same failure as an output file that cannot be created.
    if (!output) throw EFileCreateError();
  } else {
    const std::string name = FileName() + "." + FileExtension();
    FOwnedOutputStream = CreateOutputFile(name);
    // Recorded only once CreateOutputFile has returned, so a file whose creation throws is not
    // listed.
    EngineFileNames().Add(name);
    output = FOwnedOutputStream.get();
  }
  FWriter = std::make_unique<TkvPDFObjectWriter>(*output);
  // Only an encrypted document has an encryptor: without one, deflated data goes to the file in
  // the blocks it was deflated in.
  TPdfStreamEncryptor encryptor;
  if (FEncryption.Enabled())
    encryptor = [this](TMemoryStream& data, TPdfObjRef obj) { EncryptStream(data, data.Size(), 0, obj); };
  FWriter->SetStreamEncoding(FCompression, std::move(encryptor));
  FPageObjects = std::make_unique<TkvPDFObjectBuffer>(*FWriter);
  // Taken once and kept: the encryption setup and both dates in the document information use this
  // same text.
  FCreationTime = FormatPdfDate(CurrentLocalTime());
  if (FEncryption.Enabled())
    FPDFEncrypt = std::make_unique<TkvPDFEncryption>(WideToAnsi(Utf8ToWide(FileName() + FileExtension())),
                                                     FCreationTime, FEncryption);
  FWriter->WriteHeader();
}

// Not a plain getter: with a table of contents it reserves the outline object's number in
// FOutlines. Call it once per document and before WriteOutlines.
std::string TkvCustomPDFEngine::GetCatalogEntries() {
  TPdfDictionary text;
  text.Add("/Type", "/Catalog").Add("/Pages ", kPageTreeObj);
  if (!FTOCItemList.empty()) {
    FOutlines = GetNewObjNo();
    text.Add("/Outlines ", FOutlines);
  }
  return std::move(text.Append(FViewerPreferences.CatalogEntries())).Text();
}

std::string TkvCustomPDFEngine::ImageResourceName(int imageIndex, int variant) {
  // Index and variant written one after the other; a variant of two or more digits is set off
  // so that, say, index 1 variant 10 and index 11 variant 0 keep distinct names.
  const std::string i = std::to_string(imageIndex);
  const std::string j = std::to_string(variant);
  // Index 12 variant 3 gives Img123, index 1 variant 10 gives Img1_10. At least two digits follow
  // Img, so no name here equals Img0, which the background image uses.
  return "Img" + i + (variant < 10 ? j : "_" + j);
}

// Stores the object under its index and variant, growing the table as needed; negative values are
// ignored. Index 2 variant 1 in an empty table makes three lists, the last with two slots. Slots
// skipped this way stay unassigned, and a second call for the same pair replaces the reference.
void TkvCustomPDFEngine::AddXObjectResource(int imageIndex, int variant, TPdfObjRef obj) {
  if (imageIndex < 0 || variant < 0) return;
  auto& variants = FXObjectResources;
  if (variants.size() <= static_cast<std::size_t>(imageIndex)) variants.resize(static_cast<std::size_t>(imageIndex) + 1);
  auto& list = variants[static_cast<std::size_t>(imageIndex)];
  if (list.size() <= static_cast<std::size_t>(variant)) list.resize(static_cast<std::size_t>(variant) + 1);
  list[static_cast<std::size_t>(variant)] = obj;
}

std::string TkvCustomPDFEngine::GetResourceEntries() const {
  TPdfDictionary text;
  if (!FPattern.empty()) {
    text.Add("/ColorSpace ", "<</CSP [/Pattern /DeviceRGB]>>").EndLine().Append("/Pattern <<");
    for (const auto& [name, obj] : FPattern) text.Add("/" + name + " ", obj);
    text.Append(">>").EndLine();
  }
  text.Append(GetFontResourceEntries());
  text.Add("/ProcSet ", kProcSetObj);
  // The table may hold nothing but unassigned slots, so its size does not tell whether there are
  // images. Without this test an empty /XObject dictionary could be written.
  bool anyImage = false;
  for (const auto& list : FXObjectResources)
    for (const TPdfObjRef obj : list) anyImage = anyImage || obj.Assigned();
  if (anyImage || FBGImageObj.Assigned()) {
    text.Append("/XObject <<");
    for (std::size_t i = 0; i < FXObjectResources.size(); ++i)
      for (std::size_t j = 0; j < FXObjectResources[i].size(); ++j)
        if (FXObjectResources[i][j].Assigned())
          text.Append("/")
              .Add(ImageResourceName(static_cast<int>(i), static_cast<int>(j)) + " ", FXObjectResources[i][j]);
    if (FBGImageObj.Assigned()) text.Add(" /Img0 ", FBGImageObj);
    text.Append(" >>");
  }
  return std::move(text.EndLine()).Text();
}

// Goes by the kinds of item chosen for rendering, not by what the pages contain. With text and
// images chosen the result is [/PDF /Text /ImageC].
std::string TkvCustomPDFEngine::GetProcSet() const {
  std::string text = "[/PDF";
  if (ItemsToRender().Contains(TkvItemsToRenderKind::irText)) text += " /Text";
  if (ItemsToRender().Contains(TkvItemsToRenderKind::irImage)) text += " /ImageC";
  return text + "]";
}

// The strings are encrypted for object kDocInfoObj, so the result must be written under that same
// number, or a reader would derive the wrong key.
std::string TkvCustomPDFEngine::GetDocInfoEntries() {
  const std::string date = HexOfBytes(EncryptString(FCreationTime, kDocInfoObj, 0));
  TPdfDictionary text;
  text.AddHexString("/CreationDate ", date).AddHexString("/ModDate ", date);
  text.AddHexString("/Producer ", EncodeTextString(kProducer, kDocInfoObj));
  const TkvDocInfo& info = DocInfo();
  const std::pair<const char*, const WideString*> entries[] = {
      {"/Author ", &info.Author()}, {"/Keywords ", &info.Keywords()}, {"/Creator ", &info.Creator()},
      {"/Title ", &info.Title()},   {"/Subject ", &info.Subject()},
  };
  for (const auto& [key, value] : entries)
    if (!IsBlank(*value)) text.AddHexString(key, EncodeTextString(*value, kDocInfoObj));
  return std::move(text.EndLine()).Text();
}

// The size is one more than the highest object number, because entry 0 of the cross-reference
// table counts too: last object 41 gives /Size 42. It must therefore be built after the last
// number has been handed out.
std::string TkvCustomPDFEngine::GetTrailerEntries() {
  TPdfDictionary text;
  text.Add("/Root ", kCatalogObj).Add("/Info ", kDocInfoObj).Add("/Size ", FWriter->LastObj().Number() + 1);
  if (FPDFEncrypt) {
    const std::string id = HexOfBytes(FPDFEncrypt->FileID());
    text.Add("/ID ", "[<" + id + "><" + id + ">]").Add("/Encrypt ", FEncryptionObjNo);
  }
  return std::move(text).Text();
}

// Writes the closing objects in an order that matters: the catalog text reserves the outline
// number before WriteOutlines runs, and the trailer comes last.
void TkvCustomPDFEngine::EndDocumentOutput() {
  TkvCustomPlainSheetEngine::EndDocumentOutput();
  WriteObject(GetCatalogEntries() + "\r\n", kCatalogObj, true);
  if (!FTOCItemList.empty()) WriteOutlines();

  std::string kids;
  int count = 0;
  for (const auto& page : FPageList) {
    // Empty slots are left out of both the list and the count, so /Count matches the references in
    // /Kids: three slots with one empty give a count of 2.
    if (!page) continue;
    if (count++ > 0) kids += " ";
    kids += FormatObjRef(page->ObjNo);
  }
  WriteObject(TPdfDictionary().Add("/Type", "/Pages").Add("/Count ", count).Add("/Kids ", "[" + kids + "]").EndLine().Text(),
              kPageTreeObj, true);
  RegisterBackgroundPattern();

  // The text reflects FPattern, FXObjectResources and FBGImageObj as they stand now, so whatever
  // pages refer to must be registered before this call.
  WriteObject(GetResourceEntries(), kResourcesObj, true);
  WriteObject(GetProcSet(), kProcSetObj, true);
  WritePatternObjects();
  WriteBackgroundPattern();
  WriteFontObjects();
  WriteEncryptionDictionary();
  WriteObject(GetDocInfoEntries(), kDocInfoObj, true);
  FWriter->WriteXRefAndTrailer(GetTrailerEntries());
  ClearDocumentState();
}

// Drops the document's state without writing catalog, cross-reference table or trailer.
void TkvCustomPDFEngine::AbortDocumentOutput() {
  TkvCustomPlainSheetEngine::AbortDocumentOutput();
  ClearDocumentState();
}

// Runs at the start, the end and on abort. Teardown reverses construction: the page buffer refers
// to the writer and the writer was given the stream, so the buffer goes first and the stream last.
void TkvCustomPDFEngine::ClearDocumentState() {
  FPageObjects.reset();
  FWriter.reset();
  ClearImageState();
  FXObjectResources.clear();
  FContent.clear();
  FPageList.clear();
  FPattern.clear();
  FBitmapPatterns.clear();
  FFontTable.clear();
  FBGImageObj = TPdfObjRef();
  FPDFEncrypt.reset();
  // Closes the file; the user's stream is never ours to free.
  FOwnedOutputStream.reset();
}

}  // namespace seitenwerk
