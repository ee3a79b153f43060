// Soft masks of images: a picture whose pixels carry opacities gets a grey image object of them,
// which the picture's dictionary names under /SMask, so the page shows through where it is clear.

#include "pdf/PdfDictionary.h"
#include "pdf/PdfObjRef.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

namespace {

// The opacities of the picture brought to width × height (nearest pixel), one byte each, top
// row first; null when every pixel is opaque.
std::shared_ptr<TMemoryStream> OpacitySamples(const TBitmap& picture, int width, int height) {
  auto samples = std::make_shared<TMemoryStream>();
  samples->SetSize(static_cast<std::int64_t>(width) * height);
  std::uint8_t* out = samples->Memory();
  bool clear = false;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = picture.ScanLine(static_cast<int>(static_cast<std::int64_t>(y) * picture.Height() / height));
    for (int x = 0; x < width; ++x, ++out) {
      *out = row[4 * (static_cast<std::int64_t>(x) * picture.Width() / width) + 3];
      clear = clear || *out != 0xFF;
    }
  }
  return clear ? samples : nullptr;
}

}  // namespace

std::string TkvCustomPDFEngine::WriteSoftMask(const TGraphic& Picture, int Width, int Height) {
  const auto* bitmap = dynamic_cast<const TBitmap*>(&Picture);
  if (!bitmap || bitmap->AlphaFormat() != TAlphaFormat::afDefined || bitmap->Empty() || Width <= 0 || Height <= 0)
    return "";
  std::shared_ptr<TMemoryStream> samples = OpacitySamples(*bitmap, Width, Height);
  if (!samples) return "";
  const TPdfObjRef obj = GetNewObjNo();
  const std::string filter = GetImageFilter(TkvOutputImageFormat::ifBMP);
  WriteImageStreamObject(obj, std::move(samples), true, [=](const TPdfStreamLength& length) {
    TPdfDictionary dictionary("<< ");
    dictionary.Add("/Type", "/XObject")
        .Add("/Subtype", "/Image")
        .Add("/Width ", Width)
        .Add("/Height ", Height)
        .Add("/BitsPerComponent ", "8")
        .Add("/ColorSpace", "/DeviceGray")
        .Append(filter)
        .Add("/Length ", length.Value())
        .Append(">>");
    return std::move(dictionary).Text();
  });
  return "/SMask " + FormatObjRef(obj);
}

}  // namespace seitenwerk
