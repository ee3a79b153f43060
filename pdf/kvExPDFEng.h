#pragma once
// The PDF engine with the interactive additions: annotations, form fields, page event actions,
// document metadata and document JavaScript. Each addition writes objects and entries only when
// it holds something, so with none of them in use the file is the same as the base engine's.

#include "pdf/kvCstPDFEng.h"

class TkvExPDFEngine : public TkvCustomPDFEngine {
public:
  using TkvCustomPDFEngine::TkvCustomPDFEngine;

protected:
  // Fax coding (one- or two-dimensional) of the bitmap made monochrome.
  std::unique_ptr<TMemoryStream> EncodeBitmapCCITT(const TBitmap& Bitmap, TkvOutputImageFormat Format) override;
};
