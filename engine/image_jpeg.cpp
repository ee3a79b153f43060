// JPEG encoding of prepared bitmaps for back ends.

#include <algorithm>

#include "engine/kvCstDocEng.h"
#include "platform/imaging/JpegImage.h"

namespace seitenwerk {

std::unique_ptr<TMemoryStream> TkvCustomDocumentEngine::EncodeJPEG(const TBitmap& Bitmap, int Quality) {
  TJPEGImage jpeg;
  jpeg.SetCompressionQuality(std::clamp(Quality, 1, 100));
  jpeg.Compress(Bitmap);
  auto stream = std::make_unique<TMemoryStream>();
  jpeg.SaveToStream(*stream);
  return stream;
}

}  // namespace seitenwerk
