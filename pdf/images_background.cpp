// The document's background picture: one image object, painted on every page through the tiling
// pattern "PI", placed by the background display type.

#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

namespace {

constexpr const char* kBackgroundPattern = "PI";

}  // namespace

int TkvCustomPDFEngine::WriteBackgroundImageObject(const TBitmap& Bitmap) {
  const TkvImageSettings& settings = ImageSettings();
  std::unique_ptr<TMemoryStream> data;
  std::string filter;
  if (settings.OutputImageFormat() == TkvOutputImageFormat::ifBMP) {
    const std::unique_ptr<TMemoryStream> samples = BitmapToRGB(Bitmap);
    data = std::make_unique<TMemoryStream>();
    CompressStream(*samples, *data, FCompression.Level(), FCompression.Enabled());
    filter = GetImageFilter(TkvOutputImageFormat::ifBMP);
  } else {
    data = EncodeJPEG(Bitmap, settings.JPEGQuality());
    filter = "/Filter/DCTDecode";
  }
  const int objNo = GetNewObjNo();
  WriteImageStreamObject("/Type/XObject/Subtype/Image/Name/Img0/Width " + std::to_string(Bitmap.Width()) +
                             "/Height " + std::to_string(Bitmap.Height()) +
                             "/BitsPerComponent 8/ColorSpace/DeviceRGB" + filter + "/Length " +
                             std::to_string(data->Size()) + "\r\n",
                         objNo, *data);
  return objNo;
}

std::string TkvCustomPDFEngine::GetBackgroundImageFill(double PageWidth, double PageHeight) {
  const TGraphic* picture = BackgroundImage();
  if (!picture || picture->Empty()) return "";
  const double pw = picture->Width();
  const double ph = picture->Height();
  if (FBGImageObj == -1) {
    TBitmap bitmap(picture->Width(), picture->Height());
    bitmap.Draw(0, 0, *picture);
    FBGImageObj = WriteBackgroundImageObject(bitmap);
  }
  // The picture's pixels count as points.
  using enum TkvBackgroundDisplayType;
  const TkvBackgroundDisplayType type = BackgroundImageDisplayType();
  double y = 0;
  if (type == dtTopLeft || type == dtTopCenter || type == dtTopRight) y = PageHeight - ph;
  if (type == dtCenterLeft || type == dtCenter || type == dtCenterRight) y = PageHeight / 2 - ph / 2;
  double x = 0;
  if (type == dtTopCenter || type == dtCenter || type == dtBottomCenter) x = PageWidth / 2 - pw / 2;
  if (type == dtTopRight || type == dtCenterRight || type == dtBottomRight) x = PageWidth - pw;
  const bool tile = type == dtTile;
  FBackgroundImageWidth = pw;
  FBackgroundImageHeight = ph;
  FBackgroundImageLeft = x;
  FBackgroundImageTop = y;
  return "/CSP cs /PI scn n " + FormatNumber(x) + " " + FormatNumber(y) + " " + FormatNumber(tile ? PageWidth : pw) +
         " " + FormatNumber(tile ? PageHeight : ph) + " re f";
}

void TkvCustomPDFEngine::RegisterBackgroundPattern() {
  const TGraphic* picture = BackgroundImage();
  if (picture && !picture->Empty() && FBGImageObj != -1) AddPatternResource(kBackgroundPattern, GetNewObjNo());
}

void TkvCustomPDFEngine::WriteBackgroundPattern() {
  for (const auto& [name, objNo] : FPattern) {
    if (name != kBackgroundPattern) continue;
    const std::string pw = FormatNumber(FBackgroundImageWidth);
    const std::string ph = FormatNumber(FBackgroundImageHeight);
    const std::string dictionary =
        "/Type/Pattern/PatternType 1/PaintType 1/Resources << /ProcSet [/PDF /ImageC] /XObject << /Img0 " +
        FormatObjRef(FBGImageObj) + " >> \r\n>>/TilingType 1/BBox [0 0 " + pw + " " + ph + "]/Matrix [1 0 0 1 " +
        FormatNumber(FBackgroundImageLeft) + " " + FormatNumber(FBackgroundImageTop) + "]/XStep " + pw +
        "/YStep " + ph;
    WritePatternObject(dictionary, "\r\nq\r\n" + pw + " 0 0 " + ph + " 0 0 cm\r\n/Img0 Do\r\nQ", objNo);
  }
}

}  // namespace seitenwerk
