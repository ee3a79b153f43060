// The command line's own options beyond the window's choices.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/JpegImage.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using testing_support::TempDir;

struct Result {
  int Status;
  std::string Err;
};

Result RunSeitenwerk(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunCommandLine(args, out, err, false);
  return {status, err.str()};
}

TEST(CommandLineOptionsTest, KeepJpegWritesTheJpegDataThatDrawsLikeItsDecode) {
  TempDir out;
  const std::string jpeg = app_fixtures::Example("rings.jpg").string();
  ASSERT_EQ(RunSeitenwerk({"--keep-jpeg", jpeg, "-o", out.File("kept")}).Status, 0);
  const std::string pdf = out.File("kept.pdf");
  ASSERT_TRUE(testing_support::QpdfCheck(pdf));
  const auto list = testing_support::RunProgram({"pdfimages", "-list", pdf});
  EXPECT_NE(list.Output.find(" jpeg "), std::string::npos) << list.Output;

  TJPEGImage decoded;
  decoded.LoadFromFile(jpeg);
  TBitmap expected(decoded.Width(), decoded.Height(), TPixelFormat::pf24bit);
  decoded.DrawInto(expected, TRect{0, 0, decoded.Width(), decoded.Height()}, TCopyMode::cmSrcCopy);
  const auto page = testing_support::RenderWithMutool(pdf);
  ASSERT_EQ(page.Width, decoded.Width());
  ASSERT_EQ(page.Height, decoded.Height());
  int worst = 0;
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) {
      const unsigned got = page.Pixel(x, y);
      const TColor want = expected.Pixel(x, y);  // 0x00BBGGRR
      const int channels[3][2] = {{int(got >> 16 & 255), int(want & 255)},
                                  {int(got >> 8 & 255), int(want >> 8 & 255)},
                                  {int(got & 255), int(want >> 16 & 255)}};
      for (const auto& c : channels) worst = std::max(worst, std::abs(c[0] - c[1]));
    }
  EXPECT_LE(worst, 1);
}

TEST(CommandLineOptionsTest, KeepGoingLeavesOutTheBadPictureAndNamesIt) {
  TempDir pictures, out;
  const std::string good = app_fixtures::CopyExample(pictures.Path(), "sunset.bmp", "good.bmp");
  const std::string broken = app_fixtures::WriteJunk(pictures.Path(), "broken.bmp");
  const std::string missing = pictures.File("missing.jpg");
  const Result r = RunSeitenwerk({"--keep-going", good, broken, missing, good, "-o", out.File("album")});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("left out " + broken + ": "), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("left out " + missing + ": "), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("good.bmp"), std::string::npos) << r.Err;
  ASSERT_TRUE(testing_support::QpdfCheck(out.File("album.pdf")));
  EXPECT_EQ(app_fixtures::PageSizes(out.File("album.pdf")).size(), 2u);

  // One per picture: the good ones are written, the bad one is not.
  EXPECT_EQ(RunSeitenwerk({"--keep-going", "--one-per-picture", broken, good, "-o", out.File("each")}).Status, 1);
  EXPECT_TRUE(std::filesystem::exists(out.File("each_good.bmp.pdf")));
  EXPECT_FALSE(std::filesystem::exists(out.File("each_broken.bmp.pdf")));

  // Nothing convertible is a failure without a file.
  EXPECT_EQ(RunSeitenwerk({"--keep-going", broken, "-o", out.File("none")}).Status, 1);
  EXPECT_FALSE(std::filesystem::exists(out.File("none.pdf")));
}

TEST(CommandLineOptionsTest, DocumentInformationComesFromTheOptions) {
  TempDir out;
  const std::string pdf = out.File("info.pdf");
  ASSERT_EQ(RunSeitenwerk({app_fixtures::Example("rings.jpg").string(), "--title", "Grüße aus Köln", "--author", "Ann",
                 "--subject", "Ringe", "--keywords", "a, b", "-o", pdf})
                .Status,
            0);
  const std::string info = testing_support::PdfInfo(pdf);
  for (const char* line : {"Title:           Grüße aus Köln", "Author:          Ann", "Subject:         Ringe",
                           "Keywords:        a, b"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
  EXPECT_EQ(RunSeitenwerk({"x.bmp", "-o", pdf, "--title"}).Status, 2);
}

}  // namespace

}  // namespace seitenwerk
