// The document's background picture: one image object, painted on every page through the tiling
// pattern "PI", placed by the background display type.

#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

namespace {

constexpr const char* kBackgroundPattern = "PI";

}  // namespace

// With samples set, raw RGB rows are queued for deflating; otherwise the data is already JPEG and
// is not compressed a second time. The filter entry has to match that choice. The fixed name Img0
// is the one the pattern contents draw.
TPdfObjRef TkvCustomPDFEngine::WritePatternImageObject(const TBitmap& Bitmap, bool samples) {
  const TkvImageSettings& settings = ImageSettings();
  std::unique_ptr<TMemoryStream> data = samples ? BitmapToRGB(Bitmap) : EncodeJPEG(Bitmap, settings.JPEGQuality());
  const std::string filter = samples ? GetImageFilter(TkvOutputImageFormat::ifBMP) : "/Filter/DCTDecode";
  const int width = Bitmap.Width();
  const int height = Bitmap.Height();
  const TPdfObjRef obj = GetNewObjNo();
  // The captures are copies because the stream is queued and its dictionary needs a length, so the
  // callback may run after this function has returned.
  WriteImageStreamObject(obj, std::move(data), samples, [=](const TPdfStreamLength& length) {
    TPdfDictionary dictionary;
    dictionary.Add("/Type", "/XObject")
        .Add("/Subtype", "/Image")
        .Add("/Name", "/Img0")
        .Add("/Width ", width)
        .Add("/Height ", height)
        .Add("/BitsPerComponent ", "8")
        .Add("/ColorSpace", "/DeviceRGB")
        .Append(filter)
        .Add("/Length ", length.Value())
        .EndLine();
    return std::move(dictionary).Text();
  });
  return obj;
}

// Returns the operators that paint the background on a page of the given size, or an empty string
// without a picture.
std::string TkvCustomPDFEngine::GetBackgroundImageFill(double PageWidth, double PageHeight) {
  const TGraphic* picture = BackgroundImage();
  if (!picture || picture->Empty()) return "";
  const double pw = picture->Width();
  const double ph = picture->Height();
  // The first call with a picture writes the image object; later pages find the number assigned
  // and share it.
  if (!FBGImageObj.Assigned()) {
    TBitmap bitmap(picture->Width(), picture->Height());
    bitmap.Draw(0, 0, *picture);
    FBGImageObj = WritePatternImageObject(bitmap, ImageSettings().OutputImageFormat() == TkvOutputImageFormat::ifBMP);
  }
  // The picture's pixels count as points.
  using enum TkvBackgroundDisplayType;
  const TkvBackgroundDisplayType type = BackgroundImageDisplayType();
  // PDF's y axis runs upwards, so 0 is the bottom edge. For a 600 by 800 page and a 200 by 100
  // picture, dtCenter gives x = 300 - 100 = 200 and y = 400 - 50 = 350, while dtTopRight gives 400
  // and 700.
  double y = 0;
  if (type == dtTopLeft || type == dtTopCenter || type == dtTopRight) y = PageHeight - ph;
  if (type == dtCenterLeft || type == dtCenter || type == dtCenterRight) y = PageHeight / 2 - ph / 2;
  double x = 0;
  if (type == dtTopCenter || type == dtCenter || type == dtBottomCenter) x = PageWidth / 2 - pw / 2;
  if (type == dtTopRight || type == dtCenterRight || type == dtBottomRight) x = PageWidth - pw;
  const bool tile = type == dtTile;
  // WriteBackgroundPattern reads the cell's size and origin from these fields, so it has to run
  // before ClearImageState zeroes them.
  FBackgroundImageWidth = pw;
  FBackgroundImageHeight = ph;
  FBackgroundImageLeft = x;
  FBackgroundImageTop = y;
  // Only dtTile fills the whole page and so repeats the cell; otherwise the rectangle is one cell
  // in size and the picture shows once.
  return "/CSP cs /PI scn n " + FormatNumber(x) + " " + FormatNumber(y) + " " + FormatNumber(tile ? PageWidth : pw) +
         " " + FormatNumber(tile ? PageHeight : ph) + " re f";
}

// Has to follow GetBackgroundImageFill, which assigns the image number; before that, nothing is
// registered.
void TkvCustomPDFEngine::RegisterBackgroundPattern() {
  const TGraphic* picture = BackgroundImage();
  if (picture && !picture->Empty() && FBGImageObj.Assigned()) AddPatternResource(kBackgroundPattern, GetNewObjNo());
}

void TkvCustomPDFEngine::WriteBackgroundPattern() {
  for (const auto& [name, obj] : FPattern) {
    if (name != kBackgroundPattern) continue;
    const std::string pw = FormatNumber(FBackgroundImageWidth);
    const std::string ph = FormatNumber(FBackgroundImageHeight);
    // The matrix moves the pattern's grid from the page origin to the picture's corner; without it
    // a centred rectangle would cut across several cells.
    const std::string dictionary =
        "/Type/Pattern/PatternType 1/PaintType 1/Resources << /ProcSet [/PDF /ImageC] /XObject << /Img0 " +
        FormatObjRef(FBGImageObj) + " >> \r\n>>/TilingType 1/BBox [0 0 " + pw + " " + ph + "]/Matrix [1 0 0 1 " +
        FormatNumber(FBackgroundImageLeft) + " " + FormatNumber(FBackgroundImageTop) + "]/XStep " + pw +
        "/YStep " + ph;
    const std::string content = TPdfOperators()
                                  .Append("\r\n")
                                  .OpLine("q")
                                  .Append(pw + " 0 0 " + ph + " 0 0 ")
                                  .OpLine("cm")
                                  .Name("Img0")
                                  .OpLine("Do")
                                  .Append("Q")
                                  .Text();
    WritePatternObject(dictionary, content, obj);
  }
}

}  // namespace seitenwerk
