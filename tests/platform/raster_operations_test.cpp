/*
 * Checks Rop3() on single bytes, then ApplyRop3() on whole bitmaps filled by Noise(). The first
 * test holds eleven operation codes to plain bit formulas. The second runs all 256 codes with
 * Rop3() as the measure, so it builds on the first and adds placement, clipping and channel order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/RasterOperations.h"

using namespace seitenwerk;

namespace {

TBitmap Noise(int width, int height, std::uint32_t seed) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < 3 * width; ++i) {
      // Unsigned overflow wraps by definition, so a seed gives the same bytes everywhere; the top
      // byte is taken because the low bits of such a generator repeat quickly.
      seed = seed * 1664525u + 1013904223u;
      bitmap.ScanLine(y)[i] = static_cast<std::uint8_t>(seed >> 24);
    }
  return bitmap;
}

}  // namespace

TEST(RasterOperations, TheNamedOperationsMixBytesAsGdiDefinesThem) {
  // Across their eight bit positions these bytes hold each combination of pattern, source and
  // target bit once, so the result equals the code itself: 0xCC & 0xAA is 0x88.
  const std::uint8_t p = 0xF0, s = 0xCC, d = 0xAA;
  struct Case {
    std::uint8_t rop, expected;
  } cases[] = {
      {0xCC, s},      {0x88, s & d},  {0xEE, s | d},   {0x66, s ^ d},
      {0x44, static_cast<std::uint8_t>(s & ~d)},       {0x33, static_cast<std::uint8_t>(~s)},
      {0xF0, p},      {0x5A, p ^ d},  {0x00, 0x00},    {0xFF, 0xFF},
      {0xE2, static_cast<std::uint8_t>((s & p) | (~s & d))},
  };
  for (const Case& c : cases) EXPECT_EQ(Rop3(c.rop, p, s, d), c.expected) << "rop " << int(c.rop);
}

TEST(RasterOperations, EveryOperationAppliesPerSampleAtAnOffsetAndClipped) {
  const TBitmap source = Noise(7, 5, 1);
  const TBitmap start = Noise(9, 6, 2);
  const TColor pattern = RGB(0x12, 0x9A, 0xF3);
  const std::uint8_t p[3] = {0xF3, 0x9A, 0x12};  // blue, green, red as stored
  for (int rop = 0; rop < 256; ++rop)
    for (const auto [x, y] : {std::pair{0, 0}, std::pair{4, 3}, std::pair{-2, -1}}) {
      TBitmap target = start;
      // At 4,3 the 7 x 5 source runs over the right and bottom edges and covers columns 4 to 8 and
      // rows 3 to 5; at -2,-1 it covers columns 0 to 4 and rows 0 to 3.
      ApplyRop3(target, x, y, source, static_cast<std::uint8_t>(rop), pattern);
      for (int row = 0; row < start.Height(); ++row)
        for (int col = 0; col < start.Width(); ++col)
          for (int c = 0; c < 3; ++c) {
            const std::uint8_t before = start.ScanLine(row)[3 * col + c];
            const bool covered = col >= x && col < x + source.Width() && row >= y && row < y + source.Height();
            const std::uint8_t expected =
                covered ? Rop3(static_cast<std::uint8_t>(rop), p[c], source.ScanLine(row - y)[3 * (col - x) + c], before)
                        : before;
            ASSERT_EQ(target.ScanLine(row)[3 * col + c], expected)
                << "rop " << rop << " at " << x << "," << y << ", pixel " << col << "," << row << " channel " << c;
          }
    }
}
