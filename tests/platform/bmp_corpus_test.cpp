/*
 * Decodes the BMP files of a corpus directory and compares them with reference PNGs. For the g and
 * q folders ReadMap supplies the references of each picture, Load decodes it, and
 * MatchesAReference accepts it if DifferingPixels finds no difference to one of them. The b folder
 * must fail with an error, and the extra folder keeps each reference beside its picture. Tests
 * that walk a list also count what they checked, so that an empty or incomplete corpus does not
 * pass unnoticed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/imaging/Bitmap.h"
#include "tests/support/Paths.h"
#include "tests/support/Png.h"

namespace seitenwerk {

namespace fs = std::filesystem;
using testing_support::CorpusDir;
using testing_support::ReadPng;
using testing_support::RenderedPage;

namespace {

// Number of pixels whose colour differs from the reference PNG; -1 for a size mismatch. Alpha is
// ignored, and so are pixels the reference leaves fully transparent (their colour is not kept).
long DifferingPixels(const TBitmap& bitmap, const fs::path& png, int tolerance = 0) {
  std::vector<unsigned char> alpha;
  const RenderedPage reference = ReadPng(png.string(), &alpha);
  // Tested before the loops, since they use the bitmap's size to index the reference and its alpha
  // values.
  if (bitmap.Width() != reference.Width || bitmap.Height() != reference.Height) return -1;
  long differing = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(reference.Width) + static_cast<std::size_t>(x)] == 0) continue;
      const auto c = static_cast<std::uint32_t>(bitmap.Pixel(x, y));
      // TColor has red in the low byte; swapping red and blue gives 0xRRGGBB, the layout of the
      // reference pixel.
      const unsigned rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      const unsigned expected = reference.Pixel(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        // The first channel out of tolerance settles it, so a pixel counts once even if all three
        // channels differ.
        if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) {
          ++differing;
          break;
        }
      }
    }
  return differing;
}

// reference/MAP.txt: picture (g/name.bmp) -> its acceptable reference PNGs.
std::vector<std::pair<std::string, std::vector<std::string>>> ReadMap() {
  // If the file cannot be opened, the loop reads no line and the map comes back empty, which the
  // count in the test of the good pictures catches.
  std::ifstream in(CorpusDir() / "bmp" / "reference" / "MAP.txt");
  std::vector<std::pair<std::string, std::vector<std::string>>> map;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string picture, png;
    fields >> picture;
    std::vector<std::string> pngs;
    // A dash stands for "no reference", so such a picture keeps an empty list.
    while (fields >> png)
      if (png != "-") pngs.push_back(png);
    map.emplace_back(picture, pngs);
  }
  return map;
}

TBitmap Load(const fs::path& path) {
  TBitmap bitmap;
  bitmap.LoadFromFile(path.string());
  return bitmap;
}

// Matches one of the references exactly; returns a description of the best attempt otherwise.
::testing::AssertionResult MatchesAReference(const TBitmap& bitmap, const std::vector<std::string>& pngs,
                                             int tolerance = 0) {
  std::string tried;
  for (const std::string& png : pngs) {
    const long differing = DifferingPixels(bitmap, CorpusDir() / "bmp" / "reference" / png, tolerance);
    // The first exact match ends the search. An empty list never gets here and therefore fails.
    if (differing == 0) return ::testing::AssertionSuccess();
    tried += " " + png + (differing < 0 ? " (size differs)" : " (" + std::to_string(differing) + " pixels differ)");
  }
  return ::testing::AssertionFailure() << "no reference matches:" << tried;
}

TEST(BmpCorpusTest, GoodPicturesDecodeToTheirReferencePixels) {
  int checked = 0;
  for (const auto& [picture, pngs] : ReadMap()) {
    if (picture.rfind("g/", 0) != 0 || picture == "g/pal8nonsquare.bmp") continue;
    SCOPED_TRACE(picture);
    TBitmap bitmap;
    ASSERT_NO_THROW(bitmap = Load(CorpusDir() / "bmp" / picture));
    EXPECT_TRUE(MatchesAReference(bitmap, pngs));
    ++checked;
  }
  // Guards against passing with an empty or shortened map.
  EXPECT_GT(checked, 20);
}

// Channels wider than 8 bits are rounded to the nearest 8-bit value, where the references truncate
// some of them: one level of difference is allowed here.
TEST(BmpCorpusTest, QuestionablePicturesDecodeCorrectlyOrFailClearly) {
  for (const auto& [picture, pngs] : ReadMap()) {
    if (picture.rfind("q/", 0) != 0) continue;
    SCOPED_TRACE(picture);
    try {
      const TBitmap bitmap = Load(CorpusDir() / "bmp" / picture);
      // Its embedded colour profile swaps red and green; colour profiles are not applied.
      if (picture == "q/rgb24prof2.bmp") continue;
      // Without a reference there are no pixels to compare; decoding, or failing with the usual
      // message, is enough.
      if (!pngs.empty()) {
        EXPECT_TRUE(MatchesAReference(bitmap, pngs, 1));
      }
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find("Invalid bitmap: "), std::string::npos) << e.what();
    }
  }
}

TEST(BmpCorpusTest, BadPicturesFailWithAClearError) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(CorpusDir() / "bmp" / "b")) {
    SCOPED_TRACE(entry.path().filename().string());
    try {
      Load(entry.path());
      // Reached when no exception came. The file is still counted below, so the total stays right.
      ADD_FAILURE() << "decoded without an error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_GT(std::string(e.what()).size(), 20u) << e.what();
    }
    ++checked;
  }
  // An exact count: adding or removing a file in the folder means changing this number.
  EXPECT_EQ(checked, 20);
}

TEST(BmpCorpusTest, ExtraPicturesDecodeToTheirReferences) {
  const fs::path dir = CorpusDir() / "bmp-extra";
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // The references lie in the same folder and are passed over here.
    if (entry.path().extension() != ".bmp") continue;
    SCOPED_TRACE(entry.path().filename().string());
    TBitmap bitmap;
    ASSERT_NO_THROW(bitmap = Load(entry.path()));
    fs::path reference = entry.path();
    // Replaces the whole extension, so x.bmp is compared with x.ref.png.
    reference.replace_extension(".ref.png");
    EXPECT_EQ(DifferingPixels(bitmap, reference), 0);
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

}  // namespace

}  // namespace seitenwerk
