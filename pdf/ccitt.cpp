// The two fax encoders over monochrome rasters.

#include "pdf/ccitt.h"

#include <cstdlib>

#include "pdf/ccitt_bits.h"

namespace seitenwerk {

using ccitt::PutRun;
using ccitt::TBitWriter;

namespace {

// One row as colours (true = black) with helpers that find changing elements. Position Width
// stands for the imaginary element after the row's end.
class TRowView {
public:
  TRowView(const std::uint8_t* pixels, int width) : FPixels(pixels), FWidth(width) {}

  bool Black(int x) const { return FPixels != nullptr && FPixels[x] == 0; }
  // The first position after `from` whose colour differs from `colour`, or Width.
  int NextOther(int from, bool colour) const {
    int x = from + 1;
    while (x < FWidth && Black(x) == colour) ++x;
    return x;
  }
  // The first changing element after `from` whose colour is the opposite of `colour`: a
  // position of the other colour whose left neighbour (white before the row) has `colour`.
  int NextChangeTo(int from, bool colour) const {
    for (int x = from + 1; x < FWidth; ++x) {
      const bool left = x == 0 ? false : Black(x - 1);
      if (Black(x) != colour && left == colour) return x;
    }
    return FWidth;
  }

private:
  const std::uint8_t* FPixels;  // null for the all-white row before the first
  int FWidth;
};

const std::uint8_t* RowPixels(const TMonoRaster& raster, int y) {
  return raster.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.Width);
}

void EncodeRow2D(TBitWriter& out, const TRowView& coding, const TRowView& reference, int width) {
  int a0 = -1;
  bool colour = false;  // the colour at a0; white on the imaginary element before the row
  while (a0 < width) {
    const int a1 = coding.NextOther(a0, colour);
    const int b1 = reference.NextChangeTo(a0, colour);
    const int b2 = b1 < width ? reference.NextOther(b1, !colour) : width;
    if (b2 < a1) {
      out.Put(0b0001, 4);  // pass
      a0 = b2;
    } else if (std::abs(a1 - b1) <= 3) {
      static constexpr struct { std::uint32_t Bits; int Length; } kVertical[7] = {
        {0b0000010, 7}, {0b000010, 6}, {0b010, 3}, {0b1, 1}, {0b011, 3}, {0b000011, 6}, {0b0000011, 7}};
      const auto& code = kVertical[a1 - b1 + 3];
      out.Put(code.Bits, code.Length);
      a0 = a1;
      colour = !colour;
    } else {
      const int a2 = a1 < width ? coding.NextOther(a1, !colour) : width;
      out.Put(0b001, 3);  // horizontal
      PutRun(out, a1 - (a0 < 0 ? 0 : a0), colour);
      PutRun(out, a2 - a1, !colour);
      a0 = a2;
    }
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeCCITTGroup3(const TMonoRaster& raster) {
  TBitWriter out;
  for (int y = 0; y < raster.Height; ++y) {
    const TRowView row(RowPixels(raster, y), raster.Width);
    bool black = false;
    int x = 0;
    do {
      const int end = row.NextOther(x - 1, black);
      PutRun(out, end - x, black);
      x = end;
      black = !black;
    } while (x < raster.Width);
  }
  return out.Finish();
}

std::vector<std::uint8_t> EncodeCCITTGroup4(const TMonoRaster& raster) {
  TBitWriter out;
  TRowView reference(nullptr, raster.Width);
  for (int y = 0; y < raster.Height; ++y) {
    const TRowView coding(RowPixels(raster, y), raster.Width);
    EncodeRow2D(out, coding, reference, raster.Width);
    reference = coding;
  }
  // End of facsimile block: two end-of-line codes.
  out.Put(0b000000000001, 12);
  out.Put(0b000000000001, 12);
  return out.Finish();
}

}  // namespace seitenwerk
