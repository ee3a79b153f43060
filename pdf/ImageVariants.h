#pragma once
// What the PDF writer remembers of the image objects it wrote, so that later items that would
// produce the same picture reuse an object: image variants and thumbnail requests.

#include "engine/kvCstDocEng.h"
#include "pdf/PdfObjRef.h"

namespace seitenwerk {

// The settings of one written image variant: a copy of the item's image settings with the
// object's number and the item's size at the time.
class TkvPDFImageSettings : public TkvImageSettings {
public:
  explicit TkvPDFImageSettings(const TkvImageSettings& source) { Assign(source); }

  TPdfObjRef ObjNo;
  double ImageWidth = 0;
  double ImageHeight = 0;
  // Recorded with the variant; nothing reads them.
  double DisplayWidth = 0;
  double DisplayHeight = 0;

  // Whether the item, whose picture is AOriginalWidth × AOriginalHeight pixels, would produce
  // the same image data as this variant.
  bool IsEqual(const TkvImageItem& AObject, int AOriginalWidth, int AOriginalHeight) const;
};

// A request for a page's thumbnail picture.
class TkvPDFThumbnailItem : public TkvDocumentItem {
public:
  TkvOutputImageFormat OutputImageFormat = TkvOutputImageFormat::ifBMP;
  TPixelFormat ImagePixelFormat = TPixelFormat::pf24bit;
  int JPEGQuality = 100;
  int IndexNo = -1;
  TPdfObjRef ObjNo;

  // Equal formats, and equal quality when both are JPEG.
  bool IsEqual(const TkvPDFThumbnailItem& AThumbnail) const;
};

}  // namespace seitenwerk
