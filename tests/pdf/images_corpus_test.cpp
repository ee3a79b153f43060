/*
 * Runs a folder of sample pictures through the engine and compares the rendered pages with
 * reference PNGs. ConvertAndRender loads a picture, writes it as a one-page PDF and renders that
 * page, so loading, writing and placement are tested together. Well-formed files must match their
 * references, while questionable ones may also be refused when they are loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/Exceptions.h"
#include "platform/pictures/Picture.h"
#include "tests/pdf/image_documents.h"
#include "tests/support/Png.h"

namespace seitenwerk {

namespace {

using image_test::FirstDifference;
using image_test::ImagePdfEngine;
using image_test::WritePdf;
using testing_support::CorpusDir;
using testing_support::TempDir;

// Converts a picture file as the converter does (one page of its pixel size, the picture drawn
// at the top-left corner, each page written as soon as the next begins) and renders the page
// at the screen's resolution.
testing_support::RenderedPage ConvertAndRender(const TempDir& dir, const std::string& file) {
  TPicture picture;
  picture.LoadFromFile(file);
  const auto doc = WritePdf(
      dir, "corpus",
      [&](ImagePdfEngine& e) {
        e.Preferences().SetProcessAfterEachPage(true);
        e.Preferences().SetUseImagesAsResources(false);
        e.PicturePage(picture.Width(), picture.Height());
      },
      [&](ImagePdfEngine& e) { e.DrawImage(0, 0, *picture.Graphic()); });
  std::ostringstream size;
  // A pixel is 0.75 points, so 127 pixels give 95.25. The leading blank keeps a width of 600 from
  // matching inside 1600.
  size << " " << picture.Width() * 0.75 << " x " << picture.Height() * 0.75 << " pts";
  EXPECT_NE(testing_support::PdfInfo(doc.Path).find(size.str()), std::string::npos) << size.str();
  // This holds for a side of one pixel, 0.75 points; two pixels already give 1.5.
  const bool tiny = picture.Width() * 0.75 < 1 || picture.Height() * 0.75 < 1;
  return tiny ? image_test::RenderWithGhostscript(doc.Path) : testing_support::RenderWithMutool(doc.Path);
}

TEST(ImageCorpusTest, GoodBitmapsRenderToTheirReferencePixels) {
  TempDir dir;
  std::ifstream map(CorpusDir() / "bmp" / "reference" / "MAP.txt");
  std::string line;
  int compared = 0;
  while (std::getline(map, line)) {
    if (line.rfind("g/", 0) != 0) continue;
    std::istringstream fields(line);
    std::string picture, reference;
    fields >> picture >> reference;
    // Non-square pixels: its references are stretched, the page keeps the pixel grid.
    if (picture == "g/pal8nonsquare.bmp" || reference == "-") continue;
    SCOPED_TRACE(picture);
    const auto page = ConvertAndRender(dir, (CorpusDir() / "bmp" / picture).string());
    EXPECT_EQ(FirstDifference(testing_support::ReadPng((CorpusDir() / "bmp" / "reference" / reference).string()), page),
              "");
    ++compared;
  }
  // If MAP.txt cannot be opened, the loop body never runs. Without this check the test would pass
  // with nothing compared.
  EXPECT_GT(compared, 0) << "no good picture listed in MAP.txt";
}

TEST(ImageCorpusTest, JpegAndExtraBitmapsRenderToTheirReferences) {
  TempDir dir;
  for (const std::string folder : {"jpeg", "bmp-extra"})
    for (const auto& entry : std::filesystem::directory_iterator(CorpusDir() / folder)) {
      const std::string name = entry.path().filename().string();
      const std::string ext = entry.path().extension().string();
      // The reference PNGs lie in the same folders, so the extension test keeps them from being
      // converted themselves. The reference of "a.jpg" is "a.ref.png" beside it.
      if ((ext != ".jpg" && ext != ".bmp") || name.rfind("bad-", 0) == 0) continue;
      SCOPED_TRACE(name);
      const auto reference = testing_support::ReadPng(
          (entry.path().parent_path() / (entry.path().stem().string() + ".ref.png")).string());
      // The CMYK reference was made without a colour profile: only roughly the same.
      const int tolerance = name.find("cmyk") != std::string::npos ? 48 : 0;
      EXPECT_EQ(FirstDifference(reference, ConvertAndRender(dir, entry.path().string()), tolerance), "");
    }
}

TEST(ImageCorpusTest, QuestionableBitmapsConvertOrFailClearly) {
  TempDir dir;
  int converted = 0, refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusDir() / "bmp" / "q")) {
    SCOPED_TRACE(entry.path().filename().string());
    // Loaded here first to find out whether the file is accepted; ConvertAndRender loads it again.
    // A refusal has to be an EInvalidGraphic with a message, as another exception would fail the
    // test.
    TPicture picture;
    try {
      picture.LoadFromFile(entry.path().string());
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(e.Message().empty());
      ++refused;
      continue;
    }
    const auto page = ConvertAndRender(dir, entry.path().string());
    // No reference is used for these files, so the pixels are not compared, just the width.
    EXPECT_EQ(page.Width, picture.Width());
    ++converted;
  }
  EXPECT_GT(converted + refused, 0);
}

}  // namespace

}  // namespace seitenwerk
