// Pictures written as their own samples: indexed and grey bitmaps keep their bits per pixel,
// every format comes back from a real renderer pixel for pixel, and the samples never depend on
// how the picture was held.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pdf/ImageSamples.h"
#include "platform/imaging/Bitmap.h"
#include "platform/pictures/Picture.h"
#include "tests/pdf/image_documents.h"

namespace seitenwerk {

namespace {

using image_test::Document;
using image_test::FirstDifference;
using image_test::ImagePdfEngine;
using image_test::ObjectText;
using image_test::RasterOf;
using image_test::WritePdf;
using testing_support::TempDir;

std::vector<TColor> GreyRamp(int entries) {
  std::vector<TColor> ramp;
  for (int i = 0; i < entries; ++i) ramp.push_back(RGB(i * 255 / (entries - 1), i * 255 / (entries - 1), i * 255 / (entries - 1)));
  return ramp;
}

// An odd width, so that rows end inside a byte and BMP rows carry padding.
TBitmap Pattern(TPixelFormat format, std::vector<TColor> palette) {
  TBitmap bitmap(37, 23, format);
  if (!palette.empty()) bitmap.SetPalette(std::move(palette));
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      bitmap.SetPixel(x, y, RGB((x * 41 + y * 7) & 0xFF, (x * 3 + y * 29) & 0xFF, (x * y * 5) & 0xFF));
  return bitmap;
}

struct SampleCase {
  const char* Name;
  TPixelFormat Format;
  std::vector<TColor> Palette;
  const char* Dictionary;  // bits per component up to the colour space's name
};

TEST(ImageSamplesTest, BitmapsKeepTheirBitsAndComeBackExact) {
  const std::vector<SampleCase> cases = {
      {"1 bit black and white", TPixelFormat::pf1bit, {clBlack, clWhite}, "/BitsPerComponent 1/Filter/FlateDecode/ColorSpace/DeviceGray"},
      {"1 bit two colours", TPixelFormat::pf1bit, {RGB(200, 10, 10), RGB(0, 90, 250)}, "/BitsPerComponent 1/Filter/FlateDecode/ColorSpace[/Indexed/DeviceRGB 1 <C80A0A005AFA>]"},
      {"4 bits, short palette", TPixelFormat::pf4bit, {clRed, clLime, clBlue, clYellow, clWhite}, "/BitsPerComponent 4/Filter/FlateDecode/ColorSpace[/Indexed/DeviceRGB 15 <FF000000FF000000FFFFFF00FFFFFF"},
      {"8 bits grey", TPixelFormat::pf8bit, GreyRamp(256), "/BitsPerComponent 8/Filter/FlateDecode/ColorSpace/DeviceGray"},
      {"8 bits colour", TPixelFormat::pf8bit, {}, "/BitsPerComponent 8/Filter/FlateDecode/ColorSpace[/Indexed/DeviceRGB 255 <"},
      {"16 bits", TPixelFormat::pf16bit, {}, "/BitsPerComponent 8/Filter/FlateDecode/ColorSpace/DeviceRGB/"},
      {"24 bits", TPixelFormat::pf24bit, {}, "/BitsPerComponent 8/Filter/FlateDecode/ColorSpace/DeviceRGB/"},
      {"32 bits", TPixelFormat::pf32bit, {}, "/BitsPerComponent 8/Filter/FlateDecode/ColorSpace/DeviceRGB/"},
  };
  TempDir dir;
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Through a BMP file, as the converter reads it.
    Pattern(c.Format, c.Palette).SaveToFile(dir.File("picture.bmp"));
    TPicture picture;
    picture.LoadFromFile(dir.File("picture.bmp"));
    const TBitmap& bitmap = *picture.Bitmap();
    const Document doc = WritePdf(dir, "samples", [](ImagePdfEngine& e) { e.PicturePage(37, 23); },
                                  [&](ImagePdfEngine& e) { e.DrawImage(0, 0, bitmap); });
    EXPECT_THAT(ObjectText(doc.Bytes, 9), ::testing::HasSubstr(c.Dictionary));
    EXPECT_EQ(FirstDifference(RasterOf(bitmap), testing_support::RenderWithMutool(doc.Path)), "");
  }
}

// Deflate blocks cut the rows anywhere: a range of the samples is the same bytes as the rows
// one after the other, wherever it starts and ends.
TEST(ImageSamplesTest, RangesOfTheSamplesAreTheRowsOneAfterTheOther) {
  for (const TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf8bit, TPixelFormat::pf16bit,
                                    TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    SCOPED_TRACE(BitsPerPixel(format));
    const TBitmap bitmap = Pattern(format, {});
    const TkvImageSamples samples = OwnSamples(bitmap);
    std::vector<std::uint8_t> rows(samples.Size());
    for (int y = 0; y < bitmap.Height(); ++y) OwnSampleRow(bitmap, samples, y, rows.data() + y * samples.RowBytes);
    const std::size_t row = samples.RowBytes;
    // Whole, inside one row, across rows from the middle of one to the middle of another, the
    // last byte.
    const std::pair<std::size_t, std::size_t> ranges[] = {
        {0, rows.size()}, {1, row - 2}, {row - 1, 2}, {row / 2, 3 * row}, {2 * row, row}, {rows.size() - 1, 1}};
    for (const auto& [offset, size] : ranges) {
      std::vector<std::uint8_t> range(size);
      OwnSampleRange(bitmap, samples, offset, range.data(), size);
      EXPECT_TRUE(std::equal(range.begin(), range.end(), rows.begin() + static_cast<std::ptrdiff_t>(offset)))
          << offset << " + " << size;
    }
  }
}

// Pictures larger than a deflate block are made and deflated block by block on several threads,
// the blocks cutting rows in the middle; they still come back pixel for pixel, encrypted too.
TEST(ImageSamplesTest, PicturesOfManyBlocksComeBackExact) {
  struct BlockCase {
    TPixelFormat Format;
    TSize Size;
    bool Encrypted;
  };
  const BlockCase cases[] = {{TPixelFormat::pf24bit, {331, 301}, false},
                             {TPixelFormat::pf1bit, {2100, 1031}, false},
                             {TPixelFormat::pf24bit, {331, 301}, true}};
  TempDir dir;
  for (const auto& [format, size, encrypted] : cases) {
    SCOPED_TRACE(std::to_string(BitsPerPixel(format)) + (encrypted ? " bits, encrypted" : " bits"));
    TBitmap bitmap(size.cx, size.cy, format);
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        bitmap.SetPixel(x, y, (x * 7 + y * 13) % 5 < 2 ? clBlack : RGB((x * 41) & 0xFF, (y * 29) & 0xFF, (x * y) & 0xFF));
    const Document doc = WritePdf(
        dir, "blocks",
        [&](ImagePdfEngine& e) {
          e.PicturePage(size.cx, size.cy);
          e.Compression().SetThreads(3);
          TkvPDFEncryptionSettings encryption;
          encryption.SetEnabled(encrypted);
          encryption.SetLevel(TkvPDFEncryptionLevel::el128bit);
          encryption.SetOwnerPassword("geheim");
          e.SetEncryption(encryption);
        },
        [&](ImagePdfEngine& e) { e.DrawImage(0, 0, bitmap); });
    EXPECT_EQ(doc.Bytes.find("/Encrypt") != std::string::npos, encrypted);
    EXPECT_EQ(FirstDifference(RasterOf(bitmap), testing_support::RenderWithMutool(doc.Path)), "");
  }
}

// The palette is a string of the image object: an encrypted document encrypts it with the object.
TEST(ImageSamplesTest, AnEncryptedPaletteReadsBack) {
  TempDir dir;
  const TBitmap bitmap = Pattern(TPixelFormat::pf8bit, {});
  TkvPDFEncryptionSettings encryption;
  encryption.SetEnabled(true);
  encryption.SetLevel(TkvPDFEncryptionLevel::el128bit);
  encryption.SetOwnerPassword("geheim");
  const Document doc = WritePdf(
      dir, "encrypted",
      [&](ImagePdfEngine& e) {
        e.PicturePage(37, 23);
        e.SetEncryption(encryption);
      },
      [&](ImagePdfEngine& e) { e.DrawImage(0, 0, bitmap); });
  EXPECT_NE(doc.Bytes.find("/Encrypt"), std::string::npos);
  EXPECT_THAT(ObjectText(doc.Bytes, 9), ::testing::HasSubstr("/ColorSpace[/Indexed/DeviceRGB 255 <"));
  EXPECT_EQ(FirstDifference(RasterOf(bitmap), testing_support::RenderWithMutool(doc.Path)), "");
}

// A picture that is cropped, framed or reduced in colours is prepared first, band by band, and
// written as the prepared rows.
TEST(ImageSamplesTest, PreparedPicturesAreWrittenAsTheirPreparedRows) {
  TempDir dir;
  const TBitmap bitmap = Pattern(TPixelFormat::pf8bit, {});
  const Document doc = WritePdf(
      dir, "prepared",
      [](ImagePdfEngine& e) {
        e.PicturePage(37, 23);
        e.ImageSettings().SetImagePixelFormat(TPixelFormat::pf4bit);
      },
      [&](ImagePdfEngine& e) { e.DrawImage(0, 0, bitmap); });
  EXPECT_THAT(ObjectText(doc.Bytes, 9), ::testing::HasSubstr("/BitsPerComponent 8/Filter/FlateDecode/ColorSpace/DeviceRGB/"));
  TBitmap expected(37, 23, TPixelFormat::pf4bit);
  expected.Draw(0, 0, bitmap);
  EXPECT_EQ(FirstDifference(RasterOf(expected), testing_support::RenderWithMutool(doc.Path)), "");
}

}  // namespace

}  // namespace seitenwerk
