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
  FContent.clear();

  // Pixel input at another resolution than the screen's is scaled back here, so that items
  // keep their native coordinates.
  WriteContent(TPdfOperators()
                   .Op("q")
                   .Number(static_cast<double>(ScreenPixelsPerInch()) / InputXRes())
                   .Integer(0)
                   .Integer(0)
                   .Number(static_cast<double>(ScreenPixelsPerInch()) / InputYRes())
                   .Integer(0)
                   .Integer(0)
                   .OpLine("cm"));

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
  TPdfOperators text;
  text.Append("\r\n").OpLine("q");
  if (BackgroundColor() != clNone)
    text.Color(BackgroundColor())
        .Op("rg")
        .Op("n")
        .Number(0)
        .Number(0)
        .Number(page.Width)
        .Number(page.Height)
        .Op("re")
        .Op("f")
        .Append("\r\n");
  text.Append(GetBackgroundImageFill(page.Width, page.Height));
  text.Append("\r\nQ");
  WriteContent(text);
}

TPdfObjRef TkvCustomPDFEngine::CurrentPageObjNo() const {
  const auto index = static_cast<std::size_t>(CurrentPage() - 1);
  return index < FPageList.size() && FPageList[index] ? FPageList[index]->ObjNo : TPdfObjRef();
}

std::string TkvCustomPDFEngine::GetPageEntries(TPdfObjRef /*pageObj*/) {
  const TkvPageInfo& page = *FPageList[static_cast<std::size_t>(CurrentPage() - 1)];
  TPdfDictionary text;
  text.Add("/Type", "/Page")
      .Add("/Parent ", kPageTreeObj)
      .Append("/MediaBox [0 0 " + FormatNumber(page.Width) + " " + FormatNumber(page.Height) + "]")
      .Add("/Resources ", kResourcesObj)
      .Add("/Contents ", FContentsObjNo);
  const std::size_t first = FAnnots.find_first_not_of(' ');
  if (first != std::string::npos) text.AddArray("/Annots ", std::string_view(FAnnots).substr(first));
  text.Append(FViewerPreferences.PageTransitionEntries());
  text.Append(GetThumbnailEntry());
  return std::move(text).Text();
}

void TkvCustomPDFEngine::EndPageOutput() {
  SettleThumbnail();
  const TPdfObjRef pageObj = CurrentPageObjNo();
  WriteObject(GetPageEntries(pageObj) + "\r\n", pageObj, true);

  // The page's own "q … cm" is closed last, so that q and Q balance within the stream as PDF
  // requires.
  WriteContent(CloseGraphicsState() + "Q\r\n");
  const TPdfStreamOptions options = TPdfStreamOptions::Deflated(TPdfLengthForm::lfIndirect, FLengthObjNo);
  // Queued, so that the content deflates on the worker threads while the next page is made; the
  // writer puts it in its place. FContent keeps its capacity for the next page.
  auto content = std::make_shared<TMemoryStream>();
  content->WriteBuffer(FContent.data(), FContent.size());
  FWriter->QueueStreamObject(FContentsObjNo, std::move(content), options, [](const TPdfStreamLength& length) {
    TPdfDictionary dictionary;
    dictionary.Add("/Length ", length.Value());
    if (length.Flate) dictionary.Add("/Filter ", "/FlateDecode");
    return std::move(dictionary.EndLine()).Text();
  });
  FPageObjects->MoveToFile();
  TkvCustomPlainSheetEngine::EndPageOutput();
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
