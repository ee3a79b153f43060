#pragma once
// PDF documents with pictures for the image tests: an engine on a pixel page that writes a file,
// the file's bytes, and comparisons of rendered pages with bitmaps and reference PNGs.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdf/kvPDFEng.h"
#include "platform/base/Streams.h"
#include "platform/imaging/Bitmap.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace image_test {

class ImagePdfEngine : public TkvPDFEngine {
public:
  ImagePdfEngine() {
    Preferences().SetShowSetupDialog(false);
    Preferences().SetOpenAfterCreate(false);
    SetMeasurementUnit(TkvUnitType::muPixels);
    SetReferencePoint(TkvReferencePoint::rpPage);
    Page().SetPaperSize(TkvPaperSize::Custom);
    ImageSettings().SetOutputImageFormat(TkvOutputImageFormat::ifBMP);
  }
  // The converter's settings for one picture page of the picture's pixel size.
  void PicturePage(int width, int height) {
    Page().SetWidth(width);
    Page().SetHeight(height);
  }
};

// A written document: its path in a scratch folder and its bytes.
struct Document {
  std::string Path;
  std::string Bytes;
};

// Writes a document with the engine's settings as setup leaves them, drawn by draw; the file
// must pass qpdf.
inline Document WritePdf(const testing_support::TempDir& dir, const std::string& name,
                         const std::function<void(ImagePdfEngine&)>& setup,
                         const std::function<void(ImagePdfEngine&)>& draw) {
  ImagePdfEngine engine;
  setup(engine);
  engine.SetFileName(dir.File(name));
  engine.BeginDoc();
  draw(engine);
  engine.EndDoc();
  Document doc{dir.File(name) + ".pdf", ""};
  const auto bytes = ReadFileBytes(doc.Path);
  doc.Bytes.assign(bytes.begin(), bytes.end());
  EXPECT_TRUE(testing_support::QpdfCheck(doc.Path));
  return doc;
}

// The text of each page's content stream (uncompressed files only), in page order.
std::vector<std::string> PageContents(const std::string& file);
// The dictionary of object objNo ("<< … >>" or the text up to "stream").
std::string ObjectText(const std::string& file, int objNo);
// How often text occurs in file.
int Count(const std::string& file, const std::string& text);

// The first pixel where the page differs from the expected raster, or "" when all are equal.
std::string FirstDifference(const testing_support::RenderedPage& expected, const testing_support::RenderedPage& actual,
                            int tolerance = 0);
testing_support::RenderedPage RasterOf(const TBitmap& bitmap);
// Page 1 rendered by Ghostscript at 96 dpi. MuPDF replaces a page box under 1 pt in either
// direction by a default box, Ghostscript keeps it.
testing_support::RenderedPage RenderWithGhostscript(const std::string& pdfPath);

// Each pixel's colour tells where it came from: red = x, green = y, blue = their mix.
TBitmap Gradient(int width, int height);

}  // namespace image_test

}  // namespace seitenwerk
