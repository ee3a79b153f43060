/*
 * Decodes JPEG files from the test corpus and compares the pixels with reference PNGs, then checks
 * the other ways through the image class against that decode. Loading reads the header and keeps
 * the original bytes; pixels are produced later, so bad data may fail at either step. Row-wise
 * decoding and the pixel check must agree with the whole decode, and compression is judged by
 * loading its output again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/imaging/JpegImage.h"
#include "tests/support/Paths.h"
#include "tests/support/Png.h"

namespace seitenwerk {

namespace fs = std::filesystem;
using testing_support::CorpusDir;

namespace {

fs::path Jpeg(const std::string& name) { return CorpusDir() / "jpeg" / name; }

// Writing leaves the stream at its end, so it is moved back to the start before loading. Load
// errors pass through to the caller, which the tests with bad data rely on.
TJPEGImage LoadBytes(const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  TJPEGImage image;
  image.LoadFromStream(stream);
  return image;
}

// Largest channel difference between the decoded picture and a reference PNG; -1 on a size mismatch.
int WorstDifference(const TBitmap& bitmap, const fs::path& png) {
  const auto reference = testing_support::ReadPng(png.string());
  if (reference.Width != bitmap.Width() || reference.Height != bitmap.Height()) return -1;
  int worst = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const auto c = static_cast<unsigned>(bitmap.Pixel(x, y));
      const unsigned r = reference.Pixel(x, y);
      // The two sources order their channels differently: the bitmap has red in the lowest byte,
      // the reference in bits 16 and up. Pure red is 0x0000FF in one and 0xFF0000 in the other, so
      // opposite shifts are paired.
      worst = std::max({worst, std::abs(int(c & 0xFF) - int(r >> 16)), std::abs(int((c >> 8) & 0xFF) - int((r >> 8) & 0xFF)),
                        std::abs(int((c >> 16) & 0xFF) - int(r & 0xFF))});
    }
  return worst;
}

TEST(JpegTest, CorpusPicturesDecodeToTheirReferences) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(CorpusDir() / "jpeg")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".jpg" || name.rfind("bad-", 0) == 0) continue;
    SCOPED_TRACE(name);
    TJPEGImage image;
    ASSERT_NO_THROW(image.LoadFromFile(entry.path().string()));
    // The extension is replaced as a whole, so gray.jpg is compared with gray.ref.png.
    fs::path reference = entry.path();
    reference.replace_extension(".ref.png");
    // The CMYK reference is a rough conversion made without a colour profile.
    const int tolerance = image.CMYK() ? 3 : 0;
    EXPECT_LE(WorstDifference(image.Bitmap(), reference), tolerance);
    // A size mismatch returns -1, which would slip through the upper limit alone.
    EXPECT_GE(WorstDifference(image.Bitmap(), reference), 0);
    EXPECT_EQ(image.Bitmap().PixelFormat(), TPixelFormat::pf24bit);
    ++checked;
  }
  // The fixed count keeps the test from passing on an empty folder, and has to change when a good
  // picture is added or removed.
  EXPECT_EQ(checked, 14);
}

TEST(JpegTest, HeadersGiveSizeAndColourSpaceWithoutDecoding) {
  TJPEGImage truncated;
  truncated.LoadFromFile(Jpeg("bad-truncated-midscan.jpg").string());
  // The size comes from the header, so it is right even though the scan data ends too early.
  EXPECT_EQ(truncated.Width(), 320);
  EXPECT_EQ(truncated.Height(), 240);
  try {
    // Asking for the bitmap is what starts decoding, and so the first place where the missing data
    // shows.
    truncated.Bitmap();
    FAIL() << "a truncated scan decoded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Invalid JPEG image: Premature end of JPEG file");
  }

  const struct {
    const char* File;
    bool Gray, Cmyk, Inverted;
  } spaces[] = {{"gray.jpg", true, false, false},
                {"baseline-420.jpg", false, false, false},
                {"rgb-no-ycc.jpg", false, false, false},
                {"cmyk-adobe-inverted.jpg", false, true, true}};
  for (const auto& s : spaces) {
    TJPEGImage image;
    image.LoadFromFile(Jpeg(s.File).string());
    EXPECT_EQ(image.Grayscale(), s.Gray) << s.File;
    EXPECT_EQ(image.CMYK(), s.Cmyk) << s.File;
    EXPECT_EQ(image.AdobeInverted(), s.Inverted) << s.File;
  }
}

TEST(JpegTest, SavingGivesBackTheOriginalBytes) {
  const std::vector<std::uint8_t> original = ReadFileBytes(Jpeg("exif-orientation-6.jpg").string());
  TJPEGImage image = LoadBytes(original);
  // Decoding and cloning come before saving on purpose: neither may lead to the picture being
  // compressed again, which would change the bytes.
  image.DIBNeeded();
  const std::unique_ptr<TGraphic> copy = image.Clone();
  TMemoryStream saved;
  copy->SaveToStream(saved);
  EXPECT_EQ(saved.Bytes(), original);
}

TEST(JpegTest, BadDataFailsWithAClearErrorAtLoadOrDecode) {
  EXPECT_THROW(LoadBytes({}), EInvalidGraphic);
  EXPECT_THROW(LoadBytes({'B', 'M', 0, 0, 0, 0}), EInvalidGraphic);
  try {
    TJPEGImage image;
    image.LoadFromFile(Jpeg("bad-sof-width-zero.jpg").string());
    FAIL() << "width 0 was accepted";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Invalid JPEG image: Empty JPEG image (DNL not supported)");
  }
  // Every cut of a small file fails cleanly, never ends the process.
  const std::vector<std::uint8_t> whole = ReadFileBytes(Jpeg("size-17x9.jpg").string());
  // The longest cut still lacks three bytes: for a file of 100 bytes n ends at 97. Leaving off
  // only the last two bytes, the length of an end marker, is not tried.
  for (std::size_t n = 0; n + 2 < whole.size(); ++n) {
    try {
      // Short cuts may already fail while loading and longer ones while decoding, so both steps
      // stand inside the same try.
      LoadBytes(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))).DIBNeeded();
      ADD_FAILURE() << "a cut at " << n << " decoded";
    } catch (const EInvalidGraphic& e) {
      // Searching backwards from position 0 can match only at the start, so this tests for the
      // prefix.
      EXPECT_EQ(std::string(e.what()).rfind("Invalid JPEG image: ", 0), 0u) << e.what();
    }
  }
}

// Rows decoded one by one are the decoded picture's rows (grey pictures one byte a pixel), and
// the check that keeps no pixels refuses what decoding refuses.
TEST(JpegTest, RowByRowDecodingAndTheCheckAgreeWithTheWholeDecode) {
  for (const char* name : {"baseline-420.jpg", "gray.jpg", "cmyk-adobe-inverted.jpg", "progressive-420.jpg",
                           "restart-every-row.jpg", "size-17x9.jpg"}) {
    SCOPED_TRACE(name);
    TJPEGImage image;
    image.LoadFromFile(Jpeg(name).string());
    // The copy is taken before anything is decoded, so the check has to work from the compressed
    // data alone.
    TJPEGImage checked = image;
    EXPECT_NO_THROW(checked.CheckPixels());
    const TBitmap& bitmap = image.Bitmap();
    int y = 0;
    image.DecodeSampleRows([&](const std::uint8_t* row) {
      // An ASSERT inside the lambda returns only from this call, not from the test, and the
      // decoder may go on to hand over the next row.
      ASSERT_LT(y, bitmap.Height());
      for (int x = 0; x < bitmap.Width(); ++x) {
        const auto rgb = static_cast<std::uint32_t>(bitmap.Pixel(x, y));
        if (image.Grayscale()) {
          ASSERT_EQ(row[x], GetRValue(rgb)) << x << ", " << y;
        } else {
          ASSERT_EQ(row[3 * x], GetRValue(rgb)) << x << ", " << y;
          ASSERT_EQ(row[3 * x + 1], GetGValue(rgb)) << x << ", " << y;
          ASSERT_EQ(row[3 * x + 2], GetBValue(rgb)) << x << ", " << y;
        }
      }
      ++y;
    });
    // The decoder must deliver every row; with too few, the comparisons inside the callback would
    // simply not run.
    EXPECT_EQ(y, bitmap.Height());
  }
  const std::vector<std::uint8_t> whole = ReadFileBytes(Jpeg("size-17x9.jpg").string());
  for (std::size_t n = whole.size() / 2; n + 2 < whole.size(); ++n) {
    TJPEGImage cut;
    try {
      cut = LoadBytes(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
    } catch (const EInvalidGraphic&) {
      continue;  // refused at its header already
    }
    EXPECT_THROW(cut.CheckPixels(), EInvalidGraphic) << "a cut at " << n;
    // The callback ignores its rows, since only the exception that ends the decoding matters.
    EXPECT_THROW(cut.DecodeSampleRows([](const std::uint8_t*) {}), EInvalidGraphic) << "a cut at " << n;
  }
  TJPEGImage truncated;
  EXPECT_THROW(
      {
        truncated.LoadFromFile(Jpeg("bad-truncated-midscan.jpg").string());
        truncated.CheckPixels();
      },
      EInvalidGraphic);
}

TEST(JpegTest, DrawsItsPixelsIntoBitmaps) {
  TJPEGImage image;
  image.LoadFromFile(Jpeg("size-17x9.jpg").string());
  TBitmap target(20, 10, TPixelFormat::pf32bit);
  target.Fill(clWhite);
  // Placed at 3, 1 the 17 x 9 picture covers columns 3 to 19 and rows 1 to 9, ending exactly in
  // the target's last corner. Target pixel 19, 9 is therefore picture pixel 16, 8, and 2, 0 stays
  // white.
  target.Draw(3, 1, image);
  EXPECT_EQ(target.Pixel(2, 0), clWhite);
  EXPECT_EQ(target.Pixel(3, 1), image.Bitmap().Pixel(0, 0));
  EXPECT_EQ(target.Pixel(19, 9), image.Bitmap().Pixel(16, 8));
}

TEST(JpegTest, CompressionHonoursTheQuality) {
  // The colour ramps stay within a byte: red reaches 63 x 4 = 252, green 47 x 5 = 235, and blue
  // falls from 255 to 129.
  TBitmap source(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) source.SetPixel(x, y, RGB(x * 4, y * 5, 255 - x * 2));
  // Both starting values are chosen so that the first quality passes; after that, each step must
  // give a larger file and a smaller error than the one before.
  std::size_t previousSize = 0;
  long previousError = 1L << 40;
  for (int quality : {1, 50, 100}) {
    SCOPED_TRACE(quality);
    TJPEGImage image;
    // The quality is set before compressing, because it governs how the data is made.
    image.SetCompressionQuality(quality);
    image.Compress(source);
    EXPECT_EQ(image.Width(), 64);
    EXPECT_EQ(image.Height(), 48);
    // The result is a JPEG that decodes again.
    const TJPEGImage reloaded = LoadBytes(image.Data());
    long error = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const auto a = static_cast<unsigned>(reloaded.Bitmap().Pixel(x, y)), b = static_cast<unsigned>(source.Pixel(x, y));
        // The shifts 0, 8 and 16 pick the three colour channels, and their differences are added
        // over the whole picture.
        for (int shift = 0; shift < 24; shift += 8) error += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
      }
    EXPECT_GT(image.Data().size(), previousSize);
    EXPECT_LT(error, previousError);
    previousSize = image.Data().size();
    previousError = error;
  }
  // 64 x 48 x 3 is 9216 samples, so the total must stay below 18432.
  EXPECT_LT(previousError, 64 * 48 * 3 * 2);  // quality 100: under two levels per sample on average
  // Other pixel formats are converted first.
  TJPEGImage image;
  source.SetPixelFormat(TPixelFormat::pf8bit);
  image.Compress(source);
  EXPECT_EQ(LoadBytes(image.Data()).Bitmap().Width(), 64);
  // Both neighbours of the range 1 to 100 are refused with an exception, not moved to the nearest
  // limit.
  EXPECT_THROW(image.SetCompressionQuality(0), EInvalidGraphicOperation);
  EXPECT_THROW(image.SetCompressionQuality(101), EInvalidGraphicOperation);
  EXPECT_THROW(image.Compress(TBitmap()), EInvalidGraphicOperation);
}

}  // namespace

}  // namespace seitenwerk
