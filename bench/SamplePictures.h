#pragma once
// The photo-like pictures of the raster benchmarks (smooth gradients with a little noise,
// different for every index) and their samples as a PDF image holds them.

#include <cstdint>
#include <vector>

#include "platform/imaging/Bitmap.h"

namespace seitenwerk::bench {

constexpr int kPictures = 50, kWidth = 800, kHeight = 600;

// spread stretches the gradients: 1 for the 800 × 600 set, more for larger pictures.
inline TBitmap Picture(int index, int width = kWidth, int height = kHeight, int spread = 1) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  std::uint32_t noise = 2463534242u + static_cast<std::uint32_t>(index);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const int n = static_cast<int>(noise & 7);
      row[3 * x + 0] = static_cast<std::uint8_t>((x / (4 * spread) + index * 5 + n) & 0xFF);
      row[3 * x + 1] = static_cast<std::uint8_t>((y / (3 * spread) + n) & 0xFF);
      row[3 * x + 2] = static_cast<std::uint8_t>(((x + y) / (6 * spread) + index * 3 + n) & 0xFF);
    }
  }
  return bitmap;
}

// R, G, B per pixel, rows top to bottom (the bitmap stores B, G, R).
inline std::vector<std::uint8_t> RgbSamples(const TBitmap& bitmap) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() * 3);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
  }
  return rgb;
}

}  // namespace seitenwerk::bench
