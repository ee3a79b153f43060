// Image XObjects: every image item becomes raw RGB samples (deflated), JPEG or fax-coded data in
// the page's image buffer, written once per distinct variant and drawn by name.

#include <cstring>

#include "pdf/ImageSamples.h"
#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/JpegImage.h"

namespace seitenwerk {

namespace {

bool IsFax(TkvOutputImageFormat format) {
  return format == TkvOutputImageFormat::ifCCITT3 || format == TkvOutputImageFormat::ifCCITT4;
}

}  // namespace

std::string TkvCustomPDFEngine::GetImageFilter(TkvOutputImageFormat Format) const {
  switch (Format) {
    case TkvOutputImageFormat::ifBMP: return FCompression.Enabled() ? "/Filter/FlateDecode" : "";
    case TkvOutputImageFormat::ifJPEG: return "/Filter/DCTDecode";
    case TkvOutputImageFormat::ifCCITT3:
    case TkvOutputImageFormat::ifCCITT4: return "/Filter[/CCITTFaxDecode]";
    default: return "";
  }
}

std::unique_ptr<TMemoryStream> TkvCustomPDFEngine::BitmapToRGB(const TBitmap& Bitmap) {
  const auto rowBytes = static_cast<std::size_t>(Bitmap.Width()) * 3;
  auto stream = std::make_unique<TMemoryStream>();
  stream->SetSize(static_cast<std::int64_t>(rowBytes) * Bitmap.Height());
  std::uint8_t* out = stream->Memory();
  for (int y = 0; y < Bitmap.Height(); ++y, out += rowBytes) BitmapRowToRGB(Bitmap, y, out);
  return stream;
}

std::unique_ptr<TMemoryStream> TkvCustomPDFEngine::EncodeBitmapCCITT(const TBitmap& /*Bitmap*/,
                                                                    TkvOutputImageFormat /*Format*/) {
  return nullptr;
}

void TkvCustomPDFEngine::RenderImageItem(TkvImageItem& Item) {
  if (!ItemsToRender().Contains(TkvItemsToRenderKind::irImage)) return;
  const TkvImageResource* resource = GetImageResource(Item.IndexNo());
  const TGraphic* picture = resource ? resource->Graphic.get() : nullptr;
  if (!picture || picture->Empty()) return;
  const auto index = static_cast<std::size_t>(Item.IndexNo());
  if (FImageSettings.size() <= index) FImageSettings.resize(index + 1);
  auto& variants = FImageSettings[index];

  for (std::size_t j = 0; j < variants.size(); ++j)
    if (variants[j]->IsEqual(Item, picture->Width(), picture->Height())) {
      WriteContent(GetImagePlacement(ImageResourceName(Item.IndexNo(), static_cast<int>(j)), Item));
      return;
    }

  const TkvOutputImageFormat format = Item.Settings().OutputImageFormat();
  if (format == TkvOutputImageFormat::ifBMP) {
    RenderSampledImage(Item, *picture);
    return;
  }
  if (IsFax(format)) Item.Settings().SetImagePixelFormat(TPixelFormat::pf1bit);
  const std::unique_ptr<TBitmap> bitmap = PrepareImageBitmap(Item);
  // A bitmap without pixels makes no valid image object; it would not show anyway.
  if (!bitmap || bitmap->Empty()) return;
  std::unique_ptr<TMemoryStream> data;
  switch (format) {
    case TkvOutputImageFormat::ifJPEG: data = EncodeJPEG(*bitmap, Item.Settings().JPEGQuality()); break;
    case TkvOutputImageFormat::ifCCITT3:
    case TkvOutputImageFormat::ifCCITT4: data = EncodeBitmapCCITT(*bitmap, format); break;
    default: break;
  }
  if (!data) return;

  const TPdfObjRef obj = GetNewObjNo();
  const std::string name = AddImageVariant(Item, obj);
  const std::string filter = GetImageFilter(format);
  const int width = bitmap->Width();
  const int height = bitmap->Height();
  // Fax output is a stencil of its own and takes no soft mask.
  const std::string softMask = IsFax(format) ? std::string() : WriteSoftMask(*picture, width, height);
  WriteImageStreamObject(obj, std::move(data), false, [=](const TPdfStreamLength& length) {
    TPdfDictionary dictionary("<< ");
    dictionary.Add("/Type", "/XObject")
        .Add("/Subtype", "/Image")
        .Add("/Name/", name)
        .Add("/Width ", width)
        .Add("/Height ", height)
        .Add("/BitsPerComponent ", IsFax(format) ? "1" : "8")
        .Append(filter);
    if (IsFax(format))
      dictionary.Add("/ColorSpace", "/DeviceGray")
          .Append(" /DecodeParms [<</K " + std::string(format == TkvOutputImageFormat::ifCCITT3 ? "0" : "-1") +
                  " /Columns " + std::to_string(width) + " /Rows " + std::to_string(height) + " >>]");
    else
      dictionary.Add("/ColorSpace", "/DeviceRGB");
    dictionary.Append(softMask);
    return std::move(dictionary.Add("/Length ", length.Value()).Append(">>")).Text();
  });
  WriteContent(GetImagePlacement(name, Item));
}

std::string TkvCustomPDFEngine::AddImageVariant(const TkvImageItem& Item, TPdfObjRef obj) {
  auto& variants = FImageSettings[static_cast<std::size_t>(Item.IndexNo())];
  auto variant = std::make_unique<TkvPDFImageSettings>(Item.Settings());
  variant->ObjNo = obj;
  variant->DisplayWidth = Item.DisplayRect().Right - Item.DisplayRect().Left;
  variant->DisplayHeight = Item.DisplayRect().Bottom - Item.DisplayRect().Top;
  variant->ImageWidth = Item.Width();
  variant->ImageHeight = Item.Height();
  variants.push_back(std::move(variant));
  const int j = static_cast<int>(variants.size()) - 1;
  AddXObjectResource(Item.IndexNo(), j, obj);
  return ImageResourceName(Item.IndexNo(), j);
}

void TkvCustomPDFEngine::RenderSampledImage(TkvImageItem& Item, const TGraphic& Picture) {
  // Pictures that the prepared bitmap would only copy give their own rows; the others are
  // prepared band by band. Either way the rows go straight to the compressor.
  const TGraphic* own = PictureAsPrepared(Item);
  const auto* ownBitmap = dynamic_cast<const TBitmap*>(own);
  const auto* ownJpeg = dynamic_cast<const TJPEGImage*>(own);
  TkvImageSamples samples;
  if (ownBitmap) {
    samples = OwnSamples(*ownBitmap);
  } else if (ownJpeg) {
    samples = JpegSamples(*ownJpeg);
  } else {
    const TSize size = PreparedImageSize(Item);
    samples = RGBSamples(size.cx, size.cy);
  }
  // A bitmap without pixels makes no valid image object; it would not show anyway.
  if (samples.Width <= 0 || samples.Height <= 0) return;

  const TPdfObjRef obj = GetNewObjNo();
  const std::string name = AddImageVariant(Item, obj);
  std::string colourSpace = "/DeviceRGB";
  if (samples.Gray) colourSpace = "/DeviceGray";
  else if (!samples.Palette.empty())
    colourSpace = "[/Indexed/DeviceRGB " + std::to_string(samples.Palette.size() / 3 - 1) + " <" +
                  HexOfBytes(EncryptString(samples.Palette, obj)) + ">]";
  const std::string filter = GetImageFilter(TkvOutputImageFormat::ifBMP);
  const std::string softMask = WriteSoftMask(Picture, samples.Width, samples.Height);
  const TkvImageSamples layout = samples;
  TPdfStreamDictionary imageDictionary = [=](const TPdfStreamLength& length) {
    TPdfDictionary dictionary("<< ");
    dictionary.Add("/Type", "/XObject")
        .Add("/Subtype", "/Image")
        .Add("/Name/", name)
        .Add("/Width ", layout.Width)
        .Add("/Height ", layout.Height)
        .Add("/BitsPerComponent ", layout.BitsPerComponent)
        .Append(filter)
        .Add("/ColorSpace", colourSpace)
        .Append(softMask);
    return std::move(dictionary.Add("/Length ", length.Value()).Append(">>")).Text();
  };
  if (ownBitmap) {
    // The rows are made where they are deflated, from a copy that shares the pixels and keeps
    // them while the page is freed and the next picture loads.
    auto pixels = std::make_shared<const TBitmap>(*ownBitmap);
    FPageObjects->QueueStreamObject(
        obj, samples.Size(),
        [pixels, layout](std::size_t offset, std::uint8_t* out, std::size_t size) {
          OwnSampleRange(*pixels, layout, offset, out, size);
        },
        TPdfStreamOptions::Deflated(), std::move(imageDictionary));
    WriteContent(GetImagePlacement(name, Item));
    return;
  }
  const std::unique_ptr<TkvPieceStream> stream =
      FPageObjects->BeginStreamObject(obj, samples.Size(), TPdfStreamOptions::Deflated(), std::move(imageDictionary));
  std::vector<std::uint8_t> row(samples.RowBytes);
  if (ownJpeg) {
    ownJpeg->DecodeSampleRows([&](const std::uint8_t* decoded) { stream->Write(decoded, samples.RowBytes); });
  } else {
    // Bands of a few million pixels: small beside the pictures that need them, large enough that
    // a metafile is not played too often.
    constexpr std::int64_t kBandPixels = std::int64_t{1} << 22;
    PrepareImageBands(Item, kBandPixels, [&](const TBitmap& band, int) {
      for (int y = 0; y < band.Height(); ++y) {
        BitmapRowToRGB(band, y, row.data());
        stream->Write(row.data(), row.size());
      }
    });
  }
  stream->Close();
  WriteContent(GetImagePlacement(name, Item));
}

void TkvCustomPDFEngine::WriteImageStreamObject(TPdfObjRef obj, std::shared_ptr<TMemoryStream> samples, bool deflate,
                                                TPdfStreamDictionary dictionary) {
  FPageObjects->QueueStreamObject(obj, std::move(samples), TPdfStreamOptions::Make(deflate, TPdfLengthForm::lfDirect),
                                  std::move(dictionary));
}

void TkvCustomPDFEngine::RenderImageStreamItem(TkvImageStream& Item) {
  if (!ItemsToRender().Contains(TkvItemsToRenderKind::irImage)) return;
  // Every rendering writes an object of its own under variant 0 of the item's index.
  const auto index = static_cast<std::size_t>(Item.IndexNo());
  if (FImageSettings.size() <= index) FImageSettings.resize(index + 1);
  FImageSettings[index].clear();
  const TPdfObjRef obj = GetNewObjNo();
  const std::string name = AddImageVariant(Item, obj);

  auto data = std::make_shared<TMemoryStream>();
  data->CopyFrom(Item.Stream(), 0);
  // The colour space comes from the data; data that is no JPEG fails here and ends the document.
  TJPEGImage jpeg;
  data->SetPosition(0);
  jpeg.LoadFromStream(*data);
  std::string colourSpace = "/ColorSpace/DeviceRGB";
  if (jpeg.Grayscale()) colourSpace = "/ColorSpace/DeviceGray";
  // Four-component data is CMYK; Adobe's inverted samples are read back through /Decode.
  if (jpeg.CMYK()) colourSpace = jpeg.AdobeInverted() ? "/ColorSpace/DeviceCMYK/Decode [1 0 1 0 1 0 1 0]"
                                                      : "/ColorSpace/DeviceCMYK";
  const std::int64_t size = data->Size();
  const std::string filter = GetImageFilter(TkvOutputImageFormat::ifJPEG);
  const int width = Item.ImageWidth();
  const int height = Item.ImageHeight();
  WriteImageStreamObject(obj, std::move(data), false, [=](const TPdfStreamLength& length) {
    TPdfDictionary dictionary("<< ");
    dictionary.Add("/Type", "/XObject")
        .Add("/Subtype", "/Image")
        .Add("/Name/", name)
        .Add("/Width ", width)
        .Add("/Height ", height)
        .Add("/BitsPerComponent ", "8")
        .Append(colourSpace)
        .Append(filter)
        .Add("/Length ", length.Value())
        .Append(">>");
    return std::move(dictionary).Text();
  });
  if (size > 0) WriteContent(GetImagePlacement(name, Item));
}

void TkvCustomPDFEngine::ClearImageState() {
  FImageSettings.clear();
  FThumbnailList.clear();
  FThumbnailReuseList.clear();
  FBackgroundImageWidth = FBackgroundImageHeight = FBackgroundImageLeft = FBackgroundImageTop = 0;
}

}  // namespace seitenwerk
