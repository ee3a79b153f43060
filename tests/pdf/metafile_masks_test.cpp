// Metafile pictures drawn over what lies below: blends, transparent colours and combined images
// become image objects with soft masks, and the drawing below shows through them.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BmpCodec.h"
#include "tests/metafile/Records.h"
#include "tests/pdf/graphics_page.h"

namespace seitenwerk {

using graphics_test::WriteMetafilePage;

namespace {

// A blue page, then the transfers over its left 40 × 40 pixels.
std::string OverBlue(const std::function<void(TEmfWriter&)>& transfers, const std::string& path) {
  return WriteMetafilePage(
      [&](TEmfWriter& w) {
        w.Value(EMR_SELECTOBJECT, w.CreateBrush(BS_SOLID, clBlue, 0));
        w.Value(EMR_SELECTOBJECT, 0x80000000u | NULL_PEN);
        w.Box(EMR_RECTANGLE, Rect(0, 0, 101, 41));
        transfers(w);
      },
      path);
}

TBitmap Filled(int w, int h, TColor colour, TPixelFormat format = TPixelFormat::pf24bit) {
  TBitmap b(w, h, format);
  b.Fill(colour);
  return b;
}

bool Near(unsigned rgb, unsigned expected, int tolerance = 3) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

}  // namespace

TEST(MetafileMasksPdf, MaskAndPictureLeaveTheDrawingBelowVisible) {
  // Mask: black (keep the picture) in the left half; picture: red there, black elsewhere.
  TBitmap mask = Filled(40, 40, clWhite), picture = Filled(40, 40, clBlack);
  mask.FillRect(Rect(0, 0, 20, 40), clBlack);
  picture.FillRect(Rect(0, 0, 20, 40), clRed);
  const TDIBParts m = EncodeDIB(mask), p = EncodeDIB(picture);
  testing_support::TempDir dir;
  const std::string path = dir.File("combined.pdf");
  OverBlue(
      [&](TEmfWriter& w) {
        w.StretchDIBits(Rect(0, 0, 40, 40), Rect(0, 0, 40, 40), m.Info, m.Bits, SRCAND);
        w.StretchDIBits(Rect(0, 0, 40, 40), Rect(0, 0, 40, 40), p.Info, p.Bits, SRCPAINT);
      },
      path);
  const auto page = testing_support::RenderWithMutool(path, 1, 96);
  // Drawn through a mask, a colour may come out one step off.
  EXPECT_TRUE(Near(page.Pixel(10, 20), 0xFF0000)) << "the picture";
  EXPECT_EQ(page.Pixel(30, 20), 0x0000FFu) << "the drawing below, not a white box";
  EXPECT_EQ(page.Pixel(60, 20), 0x0000FFu);
}

TEST(MetafileMasksPdf, BlendsAndTransparentColoursShowTheDrawingBelow) {
  // Half-opaque red over blue; a red picture whose green pixels are its transparent colour.
  TBitmap keyed = Filled(20, 40, clLime);
  keyed.FillRect(Rect(0, 0, 10, 40), clRed);
  const TDIBParts red = EncodeDIB(Filled(20, 40, clRed)), key = EncodeDIB(keyed);
  testing_support::TempDir dir;
  const std::string path = dir.File("blend.pdf");
  OverBlue(
      [&](TEmfWriter& w) {
        w.Add(metafile_test::rec::Blend(EMR_ALPHABLEND, {0, 0, 20, 40}, 128u << 16, red, {20, 40}), Rect(0, 0, 19, 39));
        w.Add(metafile_test::rec::Blend(EMR_TRANSPARENTBLT, {20, 0, 20, 40}, clLime, key, {20, 40}), Rect(20, 0, 39, 39));
      },
      path);
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find("/SMask "), std::string::npos);
  const auto page = testing_support::RenderWithMutool(path, 1, 96);
  EXPECT_TRUE(Near(page.Pixel(10, 20), 0x80007F)) << std::hex << page.Pixel(10, 20);
  EXPECT_TRUE(Near(page.Pixel(25, 20), 0xFF0000));
  EXPECT_EQ(page.Pixel(35, 20), 0x0000FFu) << "the transparent colour is clear";
}

}  // namespace seitenwerk
