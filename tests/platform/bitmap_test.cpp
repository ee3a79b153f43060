#include <gtest/gtest.h>

#include <utility>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

namespace {

const std::vector<TPixelFormat> kAllFormats = {TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
                                               TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                               TPixelFormat::pf32bit};

int MaxChannelDifference(TColor a, TColor b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst, std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)));
  return worst;
}

TEST(BitmapTest, EveryPixelFormatKeepsPureColoursAndApproximatesOthers) {
  const std::vector<TColor> pure = {clBlack, clWhite, clRed, clBlue, clLime};
  const TColor mid = RGB(0x12, 0x34, 0x56);
  // Worst channel error of the mid colour per format: the 1-bit palette maps it to black, the
  // 4-bit one to navy, the 8-bit colour cube to (0, 51, 102).
  const std::vector<std::pair<TPixelFormat, int>> cases = {
      {TPixelFormat::pf1bit, 0x56},  {TPixelFormat::pf4bit, 0x34}, {TPixelFormat::pf8bit, 0x12},
      {TPixelFormat::pf15bit, 4},    {TPixelFormat::pf16bit, 4},   {TPixelFormat::pf24bit, 0},
      {TPixelFormat::pf32bit, 0}};
  for (const auto& [format, error] : cases) {
    SCOPED_TRACE(static_cast<int>(format));
    TBitmap b(6, 3);
    for (std::size_t i = 0; i < pure.size(); ++i) b.SetPixel(static_cast<int>(i), 1, pure[i]);
    b.SetPixel(5, 2, mid);
    b.SetPixelFormat(format);
    EXPECT_EQ(b.PixelFormat(), format);
    for (std::size_t i = 0; i < pure.size(); ++i) {
      // The 1-bit palette has only black and white: red, blue and lime are darker than mid-grey.
      const TColor expected = format == TPixelFormat::pf1bit && i >= 2 ? clBlack : pure[i];
      EXPECT_EQ(b.Pixel(static_cast<int>(i), 1), expected) << i;
    }
    EXPECT_EQ(MaxChannelDifference(b.Pixel(5, 2), mid), error);
    // Back to 24 bits, the colours stay as they are now.
    const TColor before = b.Pixel(5, 2);
    b.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_EQ(b.Pixel(5, 2), before);
    EXPECT_EQ(b.Pixel(0, 0), clBlack);
  }
}

TEST(BitmapTest, ScanLinesAreTopDownPaddedDibRows) {
  TBitmap rgb(3, 2);
  EXPECT_EQ(rgb.BytesPerScanLine(), 12);
  rgb.SetPixel(1, 0, RGB(1, 2, 3));
  const std::uint8_t* top = rgb.ScanLine(0);
  EXPECT_EQ(top[3], 3);  // blue, green, red
  EXPECT_EQ(top[4], 2);
  EXPECT_EQ(top[5], 1);
  EXPECT_THROW(rgb.ScanLine(2), EInvalidGraphicOperation);

  TBitmap mono(9, 1, TPixelFormat::pf1bit);
  EXPECT_EQ(mono.BytesPerScanLine(), 4);
  mono.ScanLine(0)[0] = 0x80;  // the leftmost pixel is the most significant bit
  mono.ScanLine(0)[1] = 0x80;
  EXPECT_EQ(mono.Pixel(0, 0), clWhite);
  EXPECT_EQ(mono.Pixel(1, 0), clBlack);
  EXPECT_EQ(mono.Pixel(8, 0), clWhite);
  EXPECT_EQ(mono.Pixel(9, 0), clNone);
}

TEST(BitmapTest, ResizingKeepsTheOverlappingPixels) {
  for (TPixelFormat format : kAllFormats) {
    SCOPED_TRACE(static_cast<int>(format));
    TBitmap b(9, 3, format);
    b.Fill(clWhite);
    b.SetPixel(1, 1, clBlack);
    b.SetWidth(3);  // cuts pixels 3 … 8 away
    b.SetSize(9, 4);
    EXPECT_EQ(b.Pixel(0, 0), clWhite);
    EXPECT_EQ(b.Pixel(1, 1), clBlack);
    EXPECT_EQ(b.Pixel(2, 2), clWhite);
    // Pixels that come back after shrinking are new, not the old ones.
    EXPECT_EQ(b.Pixel(3, 0), clBlack);
    EXPECT_EQ(b.Pixel(8, 2), clBlack);
    EXPECT_EQ(b.Pixel(0, 3), clBlack);
  }
}

TEST(BitmapTest, RefusesBuffersAboveTheMemoryLimit) {
  try {
    TBitmap huge(70000, 70000, TPixelFormat::pf32bit);
    FAIL() << "allocated " << huge.Width();
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("70000 x 70000"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("512 MiB"), std::string::npos) << e.what();
  }
  TBitmap b(10, 10);
  EXPECT_THROW(b.SetSize(1 << 30, 2), EInvalidGraphic);
  EXPECT_EQ(b.Width(), 10);  // a refused resize leaves the bitmap as it was
  EXPECT_THROW(b.SetSize(-1, 5), EInvalidGraphic);
}

TEST(BitmapTest, DrawClipsAndHonoursTransparencyAndCopyMode) {
  TBitmap source(2, 2);
  source.SetPixel(0, 0, clRed);
  source.SetPixel(1, 0, clLime);
  source.SetPixel(0, 1, clBlue);
  source.SetPixel(1, 1, clWhite);

  TBitmap target(3, 3);
  target.Fill(clGray);
  target.Draw(-1, -1, source);  // only the bottom-right source pixel lands
  EXPECT_EQ(target.Pixel(0, 0), clWhite);
  EXPECT_EQ(target.Pixel(1, 0), clGray);
  target.Draw(2, 2, source);
  EXPECT_EQ(target.Pixel(2, 2), clRed);

  source.SetTransparent(true);
  source.SetTransparentColor(clLime);
  target.Fill(clGray);
  target.Draw(0, 0, source);
  EXPECT_EQ(target.Pixel(0, 0), clRed);
  EXPECT_EQ(target.Pixel(1, 0), clGray);  // the transparent colour leaves the target alone
  EXPECT_EQ(target.Pixel(1, 1), clWhite);

  source.SetTransparent(false);
  target.Fill(RGB(0xF0, 0x0F, 0xFF));
  target.Draw(0, 0, source, TCopyMode::cmSrcAnd);
  EXPECT_EQ(target.Pixel(0, 0), RGB(0xF0, 0, 0));
  EXPECT_EQ(target.Pixel(1, 1), RGB(0xF0, 0x0F, 0xFF));
}

TEST(BitmapTest, StretchDrawSamplesThePixelUnderEachCentre) {
  TBitmap row(4, 1);
  const std::vector<TColor> colours = {clRed, clLime, clBlue, clWhite};
  for (int x = 0; x < 4; ++x) row.SetPixel(x, 0, colours[static_cast<std::size_t>(x)]);
  TBitmap wide(8, 2, TPixelFormat::pf8bit);
  wide.StretchDraw(Rect(0, 0, 8, 2), row);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(wide.Pixel(x, 1), colours[static_cast<std::size_t>(x / 2)]) << x;
  TBitmap narrow(2, 1);
  narrow.StretchDraw(Rect(0, 0, 2, 1), row);
  EXPECT_EQ(narrow.Pixel(0, 0), clLime);
  EXPECT_EQ(narrow.Pixel(1, 0), clWhite);
}

TEST(BitmapTest, PalettesSurviveWideningAndAreChecked) {
  TBitmap b(2, 1, TPixelFormat::pf1bit);
  b.SetPalette({clRed, clBlue});
  b.SetPixel(1, 0, clBlue);
  b.SetPixelFormat(TPixelFormat::pf8bit);
  EXPECT_EQ(b.Palette(), (std::vector<TColor>{clRed, clBlue}));
  EXPECT_EQ(b.ScanLine(0)[1], 1);
  EXPECT_EQ(b.Pixel(0, 0), clRed);
  EXPECT_THROW(b.SetPalette(std::vector<TColor>(257, clWhite)), EInvalidGraphicOperation);
  TBitmap rgb(1, 1);
  EXPECT_THROW(rgb.SetPalette({clRed}), EInvalidGraphicOperation);
}

// Copies share their pixels until one is written to: each then keeps what it had, whichever
// writes, and reading never parts them.
TEST(BitmapTest, CopiesAreIndependentThoughTheyShareTheirPixels) {
  TBitmap original(4, 2);
  original.Fill(clRed);
  const TBitmap copy = original;
  EXPECT_EQ(copy.ScanLine(0), std::as_const(original).ScanLine(0));
  original.SetPixel(1, 1, clBlue);
  EXPECT_EQ(copy.Pixel(1, 1), clRed);
  EXPECT_EQ(original.Pixel(1, 1), clBlue);

  TBitmap second = copy;
  const std::unique_ptr<TGraphic> clone = copy.Clone();
  second.ScanLine(0)[0] = 0x12;
  EXPECT_EQ(copy.ScanLine(0)[0], 0);
  EXPECT_EQ(static_cast<const TBitmap&>(*clone).ScanLine(0)[0], 0);
  EXPECT_EQ(static_cast<const TBitmap&>(*clone).ScanLine(0), copy.ScanLine(0));
}

}  // namespace

}  // namespace seitenwerk
