// Page thumbnails: requested per page, given their object numbers when their page ends (an equal
// thumbnail of the same picture is shared) and written as image objects.

#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

void TkvCustomPDFEngine::AddThumbnailImage(const TGraphic& AGraphic, int PageNo) {
  if (!IsDocumentStarted()) return;
  AddThumbnailImage(RegisterImage(AGraphic, Preferences().UseImagesAsResources()), PageNo);
}

void TkvCustomPDFEngine::AddThumbnailImage(int Index, int PageNo) {
  // A picture that could not be registered has nothing to show.
  if (!IsDocumentStarted() || Index < 0) return;
  auto request = std::make_unique<TkvPDFThumbnailItem>();
  request->OutputImageFormat = ImageSettings().OutputImageFormat();
  request->ImagePixelFormat = ImageSettings().ImagePixelFormat();
  request->JPEGQuality = ImageSettings().JPEGQuality();
  request->IndexNo = Index;
  for (auto& [page, existing] : FThumbnailList)
    if (page == PageNo) {
      if (!Preferences().ProcessAfterEachPage()) existing = std::move(request);
      return;
    }
  FThumbnailList.emplace_back(PageNo, std::move(request));
}

void TkvCustomPDFEngine::SettleThumbnail() {
  const int page = CurrentPage();
  TkvPDFThumbnailItem* request = nullptr;
  for (auto& [p, r] : FThumbnailList)
    if (p == page) request = r.get();
  if (!request) return;
  const auto index = static_cast<std::size_t>(request->IndexNo);
  bool sameIndexBefore = false;
  for (const auto& [p, r] : FThumbnailList)
    if (p < page && r->IndexNo == request->IndexNo) sameIndexBefore = true;
  if (sameIndexBefore && index < FThumbnailReuseList.size())
    for (const auto& [obj, written] : FThumbnailReuseList[index])
      if (written->IsEqual(*request)) request->ObjNo = obj;  // the last equal one
  if (request->ObjNo.Assigned()) return;

  const TkvImageResource* resource = GetImageResource(request->IndexNo);
  const TGraphic* picture = resource ? resource->Graphic.get() : nullptr;
  if (!picture || picture->Empty()) return;
  request->ObjNo = GetNewObjNo();
  auto copy = std::make_unique<TkvPDFThumbnailItem>(*request);
  if (FThumbnailReuseList.size() <= index) FThumbnailReuseList.resize(index + 1);
  FThumbnailReuseList[index].emplace_back(request->ObjNo, std::move(copy));

  // The picture at its own size in the requested pixel format; fax formats have no thumbnail
  // form of their own and are written like bitmaps.
  TBitmap bitmap(picture->Width(), picture->Height());
  bitmap.Draw(0, 0, *picture);
  bitmap.SetPixelFormat(request->ImagePixelFormat);
  const bool jpeg = request->OutputImageFormat == TkvOutputImageFormat::ifJPEG;
  const TkvOutputImageFormat format = jpeg ? TkvOutputImageFormat::ifJPEG : TkvOutputImageFormat::ifBMP;
  std::unique_ptr<TMemoryStream> data = jpeg ? EncodeJPEG(bitmap, request->JPEGQuality) : BitmapToRGB(bitmap);
  const std::string filter = GetImageFilter(format);
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  WriteImageStreamObject(request->ObjNo, std::move(data), !jpeg, [=](const TPdfStreamLength& length) {
    TPdfDictionary dictionary;
    dictionary.Add("/Width ", width)
        .Add("/Height ", height)
        .Add("/ColorSpace ", "/DeviceRGB")
        .Add(" /BitsPerComponent ", "8")
        .Add(" /Length ", length.Value())
        .Append(filter)
        .EndLine();
    return std::move(dictionary).Text();
  });
}

std::string TkvCustomPDFEngine::GetThumbnailEntry() const {
  for (const auto& [page, request] : FThumbnailList)
    if (page == CurrentPage() && request->ObjNo.Assigned()) return "/Thumb " + FormatObjRef(request->ObjNo);
  return "";
}

}  // namespace seitenwerk
