#pragma once
// Fax coding of monochrome rasters for image streams read through /CCITTFaxDecode.

#include <cstdint>
#include <vector>

namespace seitenwerk {

// Width × Height pixels, one byte each, rows top to bottom; 0 is black, any other value white.
struct TMonoRaster {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;

  bool IsBlack(int x, int y) const {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)] == 0;
  }
};

// One-dimensional Modified Huffman coding (/K 0): each row as alternating runs starting with
// white, without end-of-line codes and without byte alignment between rows.
std::vector<std::uint8_t> EncodeCCITTGroup3(const TMonoRaster& raster);
// Two-dimensional coding (/K -1) of each row against the previous one, the first against an
// all-white row, followed by the end-of-facsimile block.
std::vector<std::uint8_t> EncodeCCITTGroup4(const TMonoRaster& raster);

}  // namespace seitenwerk
