/*
 * Checks that JPEG data reaches the PDF unchanged and that data of another kind leaves no file
 * behind. The first test writes a page per sample and looks at it from two sides: the image object
 * and raw bytes in the file, and the page rendered by mutool against a reference PNG. The second
 * calls the engine step by step, since it examines the failure of EndDoc.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/Exceptions.h"
#include "platform/imaging/JpegImage.h"
#include "tests/pdf/image_documents.h"
#include "tests/support/Png.h"

namespace seitenwerk {

namespace {

using image_test::Document;
using image_test::FirstDifference;
using image_test::ImagePdfEngine;
using image_test::ObjectText;
using image_test::WritePdf;
using testing_support::CorpusDir;
using testing_support::TempDir;

std::string Jpeg(const std::string& name) { return (CorpusDir() / "jpeg" / name).string(); }

TEST(PassThroughJpegTest, TheDataGoesIntoTheFileUnchangedWithItsColourSpace) {
  TempDir dir;
  const struct {
    const char* File;
    const char* ColourSpace;
    int Tolerance;  // CMYK has no exact reference
  } cases[] = {
      {"baseline-420.jpg", "/ColorSpace/DeviceRGB", 0},
      {"gray.jpg", "/ColorSpace/DeviceGray", 0},
      {"cmyk-adobe-inverted.jpg", "/ColorSpace/DeviceCMYK/Decode [1 0 1 0 1 0 1 0]", 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Jpeg(c.File));
    const auto bytes = ReadFileBytes(Jpeg(c.File));
    const Document doc = WritePdf(
        dir, "jpeg", [&](ImagePdfEngine& e) { e.PicturePage(jpeg.Width(), jpeg.Height()); },
        [&](ImagePdfEngine& e) {
          e.DrawJPEGDirect(TkvRect{0, 0, double(jpeg.Width()), double(jpeg.Height())}, jpeg);
        });
    // The size is fixed text, so a sample added to the table must be 320 by 240; only the length
    // follows the file.
    EXPECT_EQ(ObjectText(doc.Bytes, 9), "<< /Type/XObject/Subtype/Image/Name/Img00/Width 320/Height 240"
                                        "/BitsPerComponent 8" + std::string(c.ColourSpace) +
                                            "/Filter/DCTDecode/Length " + std::to_string(bytes.size()) + ">>\r\n");
    EXPECT_NE(doc.Bytes.find(std::string(bytes.begin(), bytes.end())), std::string::npos);
    // Swaps the last four characters, so gray.jpg is compared with gray.ref.png; a sample name
    // needs a three-letter extension.
    const auto reference = testing_support::ReadPng(Jpeg(std::string(c.File).replace(std::string(c.File).size() - 4, 4, ".ref.png")));
    EXPECT_EQ(FirstDifference(reference, testing_support::RenderWithMutool(doc.Path), c.Tolerance), "");
  }
}

TEST(PassThroughJpegTest, DataThatIsNoJpegEndsTheDocumentWithoutAFile) {
  TempDir dir;
  ImagePdfEngine engine;
  engine.PicturePage(10, 10);
  engine.SetFileName(dir.File("broken"));
  engine.BeginDoc();
  TMemoryStream notJpeg;
  notJpeg.WriteString("BM this is a bitmap header, not a JPEG");
  // The draw call must return normally; the bad data is reported only by EndDoc.
  engine.DrawJPEGDirect(TkvRect{0, 0, 10, 10}, 10, 10, notJpeg);
  EXPECT_THROW(engine.EndDoc(), EInvalidGraphic);
  EXPECT_FALSE(std::filesystem::exists(dir.File("broken.pdf")));
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esError);
}

}  // namespace

}  // namespace seitenwerk
