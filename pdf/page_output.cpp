// The per-page sequence: the content stream's start and background when a page begins; the page
// object, content stream, its length and the page's images when it ends.

#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

void TkvCustomPDFEngine::BeginPageOutput() {
  TkvCustomPlainSheetEngine::BeginPageOutput();
  const int page = CurrentPage();
  ResetGraphicsState();
  FImageXRefList.clear();
  FImageStream.Clear();
  FContentStream.Clear();

  // Pixel input at another resolution than the screen's is scaled back here, so that items
  // keep their native coordinates.
  WriteContent("q " + FormatNumber(static_cast<double>(ScreenPixelsPerInch()) / InputXRes()) + " 0 0 " +
               FormatNumber(static_cast<double>(ScreenPixelsPerInch()) / InputYRes()) + " 0 0 cm\r\n");

  auto info = std::make_unique<TkvPageInfo>();
  info->ObjNo = GetNewObjNo();
  const TkvPageSettings& settings = CurrentPageItem()->Settings();
  info->Width = settings.NativeWidth() * FPixelToPointMultiplier;
  info->Height = settings.NativeHeight() * FPixelToPointMultiplier;
  if (FPageList.size() < static_cast<std::size_t>(page)) FPageList.resize(static_cast<std::size_t>(page));
  FPageList[static_cast<std::size_t>(page - 1)] = std::move(info);

  FContentsObjNo = GetNewObjNo();
  FAnnots.clear();
  FLengthObjNo = GetNewObjNo();
  WritePageBackground();
}

void TkvCustomPDFEngine::WritePageBackground() {
  const TkvPageInfo& page = *FPageList[static_cast<std::size_t>(CurrentPage() - 1)];
  std::string text = "\r\nq\r\n";
  if (BackgroundColor() != clNone)
    text += FormatColor(BackgroundColor()) + " rg n " + FormatNumber(0) + " " + FormatNumber(0) + " " +
            FormatNumber(page.Width) + " " + FormatNumber(page.Height) + " re f \r\n";
  text += GetBackgroundImageFill(page.Width, page.Height);
  text += "\r\nQ";
  WriteContent(text);
}

int TkvCustomPDFEngine::CurrentPageObjNo() const {
  const auto index = static_cast<std::size_t>(CurrentPage() - 1);
  return index < FPageList.size() && FPageList[index] ? FPageList[index]->ObjNo : 0;
}

std::string TkvCustomPDFEngine::GetPageEntries(int /*pageObjNo*/) {
  const TkvPageInfo& page = *FPageList[static_cast<std::size_t>(CurrentPage() - 1)];
  std::string text = "/Type/Page/Parent " + FormatObjRef(kPageTreeObjNo) + "/MediaBox [0 0 " +
                     FormatNumber(page.Width) + " " + FormatNumber(page.Height) + "]" + "/Resources " +
                     FormatObjRef(kResourcesObjNo) + "/Contents " + FormatObjRef(FContentsObjNo);
  const std::size_t first = FAnnots.find_first_not_of(' ');
  if (first != std::string::npos) text += "/Annots [" + FAnnots.substr(first) + "]";
  text += FViewerPreferences.PageTransitionEntries();
  text += GetThumbnailEntry();
  return text;
}

void TkvCustomPDFEngine::EndPageOutput() {
  SettleThumbnail();
  const int pageObjNo = CurrentPageObjNo();
  WriteObject(GetPageEntries(pageObjNo) + "\r\n", pageObjNo, true);

  std::string dictionary = "/Length " + FormatObjRef(FLengthObjNo);
  if (FCompression.Enabled()) dictionary += "/Filter /FlateDecode";
  WriteObject(dictionary + "\r\n", FContentsObjNo, false);

  WriteContent(CloseGraphicsState());
  FWriter->WriteText("stream\r\n");
  TMemoryStream data;
  const std::int64_t length = CompressStream(FContentStream, data, FCompression.Level(), FCompression.Enabled());
  EncryptStream(data, length, 0, FContentsObjNo);
  FWriter->Output().CopyFrom(data, 0);
  FWriter->WriteText("\r\nendstream\r\nendobj\r\n");
  WriteObject(std::to_string(length), FLengthObjNo, true);

  const std::int64_t imagesStart = FWriter->OutputSize();
  for (const auto& [offset, objNo] : FImageXRefList) AddXRefEntry(imagesStart + offset, objNo);
  if (FImageStream.Size() > 0) FWriter->Output().CopyFrom(FImageStream, 0);
  TkvCustomPlainSheetEngine::EndPageOutput();
}

void TkvCustomPDFEngine::WriteImageBufferObject(const std::string& text, int objNo, bool closeObject) {
  FImageXRefList.emplace_back(FImageStream.Size(), objNo);
  FImageStream.Seek(0, TSeekOrigin::soEnd);
  FImageStream.WriteString(FrameObject(text, objNo, closeObject));
}

double TkvCustomPDFEngine::ConvertX(double x) const {
  return x * FPixelToPointMultiplier * (static_cast<double>(InputXRes()) / ScreenPixelsPerInch());
}

double TkvCustomPDFEngine::ConvertY(int pageNo, double y) const {
  const double ry = static_cast<double>(InputYRes()) / ScreenPixelsPerInch();
  const double scaled = y * FPixelToPointMultiplier * ry;
  const auto index = static_cast<std::size_t>(pageNo - 1);
  if (pageNo >= 1 && index < FPageList.size() && FPageList[index] && FPageList[index]->Height != 0)
    return FPageList[index]->Height * ry - scaled;
  return scaled;
}

}  // namespace seitenwerk
