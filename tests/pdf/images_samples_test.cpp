// Pictures written as their own samples: indexed and grey bitmaps keep their bits per pixel,
// every format comes back from a real renderer pixel for pixel, and the samples never depend on
// how the picture was held.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
