/*
 * Loads files by name into a TPicture and checks which graphic class it then holds, or which
 * message a refused file gives. The tests first write or copy their files into a temporary folder,
 * then pass them through ErrorOf(), which turns the outcome into text. One picture is reused for a
 * whole row of files, so a load must replace what an earlier one left, and a failed load must
 * leave it alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/Exceptions.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/JpegImage.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/Picture.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace fs = std::filesystem;
using testing_support::CorpusDir;
using testing_support::TempDir;

namespace {

// Only EInvalidGraphic becomes text; another exception leaves the function and fails the test.
std::string ErrorOf(TPicture& picture, const std::string& file) {
  try {
    picture.LoadFromFile(file);
  } catch (const EInvalidGraphic& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(PictureTest, TheExtensionChoosesTheGraphicClassInAnyCase) {
  TempDir dir;
  TBitmap bitmap(30, 20);
  bitmap.Fill(clRed);
  TJPEGImage jpeg;
  jpeg.Compress(bitmap);
  const fs::path emf = CorpusDir() / "emf" / "test-065.emf";
  // The names differ in their first letter as well as in case, so none overwrites another where
  // the file system ignores case.
  bitmap.SaveToFile(dir.File("a.bmp"));
  bitmap.SaveToFile(dir.File("B.BMP"));
  jpeg.SaveToFile(dir.File("c.jpg"));
  jpeg.SaveToFile(dir.File("d.JPEG"));
  const fs::path wmf = CorpusDir() / "wmf" / "01-lines-dashes.libreoffice.wmf";
  fs::copy_file(emf, dir.File("e.Emf"));
  fs::copy_file(wmf, dir.File("f.WMF"));
  TMetafile reference, wmfReference;
  reference.LoadFromFile(emf.string());
  wmfReference.LoadFromFile(wmf.string());

  TPicture picture;
  const struct {
    const char* File;
    bool Bitmap, Jpeg, Metafile;
    int Width, Height;
  } cases[] = {{"a.bmp", true, false, false, 30, 20},
               {"B.BMP", true, false, false, 30, 20},
               {"c.jpg", false, true, false, 30, 20},
               {"d.JPEG", false, true, false, 30, 20},
               {"e.Emf", false, false, true, reference.Width(), reference.Height()},
               {"f.WMF", false, false, true, wmfReference.Width(), wmfReference.Height()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    ASSERT_EQ(ErrorOf(picture, dir.File(c.File)), "(loaded)");
    // The three classes are compared one by one, so one left over from the file before is noticed
    // as well as a missing one.
    EXPECT_EQ(picture.Bitmap() != nullptr, c.Bitmap);
    EXPECT_EQ(picture.JPEGImage() != nullptr, c.Jpeg);
    EXPECT_EQ(picture.Metafile() != nullptr, c.Metafile);
    EXPECT_EQ(picture.Width(), c.Width);
    EXPECT_EQ(picture.Height(), c.Height);
  }
  // The expected sizes come from the same loader, so two zero widths would agree; this rules that
  // out.
  EXPECT_GT(reference.Width(), 0);
  EXPECT_GT(wmfReference.Width(), 0);
  // A copy is independent of the picture it came from.
  picture.LoadFromFile(dir.File("a.bmp"));
  const TPicture copy = picture;
  picture.Bitmap()->SetPixel(0, 0, clBlue);
  EXPECT_EQ(copy.Bitmap()->Pixel(0, 0), clRed);
}

TEST(PictureTest, UnknownExtensionsAndUndecodableContentFailClearly) {
  TempDir dir;
  TBitmap bitmap(4, 4);
  bitmap.SaveToFile(dir.File("good.bmp"));
  // The same bitmap goes out under three misleading names. The first two are refused for their
  // extension, while bitmap.jpg reaches the JPEG decoder, which meets the 0x42 0x4d that starts a
  // bitmap file.
  bitmap.SaveToFile(dir.File("picture.gif"));
  bitmap.SaveToFile(dir.File("noextension"));
  bitmap.SaveToFile(dir.File("bitmap.jpg"));
  fs::copy_file(CorpusDir() / "jpeg" / "bad-truncated-midscan.jpg", dir.File("cut.jpg"));

  TPicture picture;
  picture.LoadFromFile(dir.File("good.bmp"));
  const struct {
    std::string File, Expected;
  } cases[] = {
      {"picture.gif", dir.File("picture.gif") + ": unknown picture file extension (.gif)"},
      {"noextension", dir.File("noextension") + ": unknown picture file extension (none)"},
      {"bitmap.jpg", dir.File("bitmap.jpg") + ": Invalid JPEG image: Not a JPEG file: starts with 0x42 0x4d"},
      {"cut.jpg", dir.File("cut.jpg") + ": Invalid JPEG image: Premature end of JPEG file"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(picture, dir.File(c.File)), c.Expected);
  // The picture still holds the last one that loaded.
  ASSERT_NE(picture.Bitmap(), nullptr);
  EXPECT_EQ(picture.Width(), 4);
}

}  // namespace

}  // namespace seitenwerk
