// When an image item may reuse an image object written before, and when a thumbnail may.

#include "pdf/ImageVariants.h"

namespace seitenwerk {

bool TkvPDFImageSettings::IsEqual(const TkvImageItem& AObject, int AOriginalWidth, int AOriginalHeight) const {
  const TkvImageSettings& item = AObject.Settings();
  if (OutputImageFormat() != item.OutputImageFormat()) return false;
  if (OutputImageFormat() == TkvOutputImageFormat::ifJPEG && JPEGQuality() != item.JPEGQuality()) return false;
  if (ImagePixelFormat() != item.ImagePixelFormat() || SourceDPI() != item.SourceDPI() ||
      AutoSize() != item.AutoSize())
    return false;
  const double ow = AOriginalWidth, oh = AOriginalHeight;
  if (Stretch() != item.Stretch()) {
    // A stretched variant holds the picture at its natural size, an unstretched one at the
    // size of its item.
    if (!Stretch()) return ow == ImageWidth && oh == ImageHeight;
    return ow == AObject.Width() && oh == AObject.Height();
  }
  if (Stretch()) return true;
  if (Center() == item.Center()) return ImageWidth == AObject.Width() && ImageHeight == AObject.Height();
  return ImageWidth == AObject.Width() && AObject.Width() == ow && ImageHeight == AObject.Height() &&
         AObject.Height() == oh;
}

bool TkvPDFThumbnailItem::IsEqual(const TkvPDFThumbnailItem& AThumbnail) const {
  if (ImagePixelFormat != AThumbnail.ImagePixelFormat || OutputImageFormat != AThumbnail.OutputImageFormat)
    return false;
  return OutputImageFormat != TkvOutputImageFormat::ifJPEG || JPEGQuality == AThumbnail.JPEGQuality;
}

}  // namespace seitenwerk
