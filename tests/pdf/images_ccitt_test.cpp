/*
 * Tests the CCITT Group 3 and Group 4 encoders in two ways. Small rasters are compared with code
 * bits written out by hand, which pins down the exact output. Larger sample rasters are coded,
 * wrapped into a one-page PDF and decoded again by pdfimages and mutool, and the result must match
 * the source pixel by pixel. The rasters hold one byte per pixel, 0 for black and 255 for white,
 * stored row by row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "pdf/ccitt.h"
#include "tests/support/HandBuiltPdf.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using testing_support::TempDir;

TMonoRaster Raster(int width, int height, std::uint8_t fill = 255) {
  return TMonoRaster{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, fill)};
}

// The index is not checked: x and y must lie inside the raster.
void SetBlack(TMonoRaster& r, int x, int y) { r.Pixels[static_cast<std::size_t>(y) * r.Width + x] = 0; }

// Bit strings written as the standard prints codes, packed MSB first and padded with 0 bits.
std::vector<std::uint8_t> Bits(const std::string& bits) {
  // Rounds up to whole bytes: the six bits 000111 become the single byte 0x1C.
  std::vector<std::uint8_t> bytes((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') bytes[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  return bytes;
}

// Two end-of-line codes in a row close a Group 4 block. The Group 3 cases below expect no end
// code.
const std::string kEndOfBlock = "000000000001000000000001";

// A 1-D row starts with a white run, so a row that begins black needs a white run of 0 first. In
// 2-D the first row is coded against an imaginary white row. A vertical code reaches at most 3
// pixels, so the last case, with a1 and b1 7 pixels apart, has to use horizontal mode.
TEST(CcittCodingTest, ExactBitsOfSmallRasters) {
  TMonoRaster blackThenWhite = Raster(2, 1);
  SetBlack(blackThenWhite, 0, 0);
  TMonoRaster blackRow = Raster(2600, 1, 0);
  const struct {
    const char* Name;
    TMonoRaster Raster;
    bool Group4;
    std::string Expected;
  } cases[] = {
      {"white pixel, 1-D", Raster(1, 1), false, "000111"},
      {"row starting black, 1-D: white run 0 first", blackThenWhite, false, "00110101" "010" "000111"},
      {"white run over 2559: extended make-up 2560 + 40", Raster(2600, 1), false, "000000011111" "00101001"},
      {"black run over 2559: white 0, extended make-up 2560 + black 40", blackRow, false,
       "00110101" "000000011111" "000001101100"},
      {"white run of 5000: 2560, then make-up 2432 + 8", Raster(5000, 1), false,
       "000000011111" "000000011101" "10011"},
      {"white run of 1000: make-up 960 + 40", Raster(1000, 1), false, "011010100" "00101001"},
      {"all-white row, 2-D: one vertical code", Raster(8, 1), true, "1" + kEndOfBlock},
      {"two all-white rows, 2-D", Raster(8, 2), true, "11" + kEndOfBlock},
      // a1 = 1, b1 = 8 (none on the white reference): horizontal, white 1, black 7.
      {"row white then black, 2-D: horizontal", [] {
         TMonoRaster r = Raster(8, 1);
         for (int x = 1; x < 8; ++x) SetBlack(r, x, 0);
         return r;
       }(), true, "001" "000111" "00011" + kEndOfBlock},
  };
  for (const auto& c : cases) {
    const auto encoded = c.Group4 ? EncodeCCITTGroup4(c.Raster) : EncodeCCITTGroup3(c.Raster);
    // Whole vectors are compared, so the padding bits and the number of bytes count as well.
    EXPECT_EQ(encoded, Bits(c.Expected)) << c.Name;
  }
}

// A one-page PDF that draws the coded raster 1:1 at 72 pixels per inch.
std::string FaxPdf(const TMonoRaster& raster, bool group4, const std::vector<std::uint8_t>& data) {
  const std::string w = std::to_string(raster.Width), h = std::to_string(raster.Height);
  // Scales the unit square of the image to as many points as it has pixels. The media box has the
  // same size, so the picture fills the page.
  const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im Do Q";
  // The references count on the objects being numbered from 1 in this order: the image is 4 and
  // the contents 5. A /K of -1 announces pure 2-D coding, 0 pure 1-D coding.
  std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + w + " " + h +
          "]/Resources<</XObject<</Im 4 0 R>>>>/Contents 5 0 R>>",
      "<</Type/XObject/Subtype/Image/Width " + w + "/Height " + h +
          "/BitsPerComponent 1/ColorSpace/DeviceGray/Filter[/CCITTFaxDecode]/DecodeParms[<</K " +
          (group4 ? "-1" : "0") + " /Columns " + w + " /Rows " + h + ">>]/Length " +
          std::to_string(data.size()) + ">>\nstream\n" + std::string(data.begin(), data.end()) + "\nendstream",
      "<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content + "\nendstream",
  };
  return testing_support::HandBuiltPdf(objects);
}

// The samples poppler extracts, as a raster of 0 (black) and 255 (white).
TMonoRaster ExtractWithPdfimages(const std::string& pdfPath, const std::string& prefix) {
  const auto r = testing_support::RunProgram({"pdfimages", pdfPath, prefix});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  // pdfimages numbers its files from 000 and writes one-bit images as PBM.
  std::ifstream in(prefix + "-000.pbm", std::ios::binary);
  std::string magic;
  TMonoRaster raster;
  in >> magic >> raster.Width >> raster.Height;
  in.get();
  EXPECT_EQ(magic, "P4");
  // PBM rows fill whole bytes, so 37 pixels take 5. Within a byte the leftmost pixel is the
  // highest bit and 1 means black: x = 10 is bit 5 of byte 1.
  const int stride = (raster.Width + 7) / 8;
  std::vector<char> row(static_cast<std::size_t>(stride));
  for (int y = 0; y < raster.Height && in.read(row.data(), stride); ++y)
    for (int x = 0; x < raster.Width; ++x)
      raster.Pixels.push_back((row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255);
  return raster;
}

// Compares black against not black instead of the raw bytes, and reports the first difference in
// reading order.
std::string Mismatch(const TMonoRaster& expected, const TMonoRaster& actual) {
  if (expected.Width != actual.Width || expected.Height != actual.Height)
    return "size " + std::to_string(actual.Width) + "x" + std::to_string(actual.Height);
  for (int y = 0; y < expected.Height; ++y)
    for (int x = 0; x < expected.Width; ++x)
      if (expected.IsBlack(x, y) != actual.IsBlack(x, y))
        return "first difference at " + std::to_string(x) + "," + std::to_string(y);
  return "";
}

struct TNamedRaster {
  std::string Name;
  TMonoRaster Raster;
};

// Rasters that exercise every coding mode: noise (short runs, horizontal mode), slanted edges
// (vertical modes up to ±3 and beyond), shapes that end above the coding line (pass mode),
// black at the row's start and end, and rows long enough for every make-up code.
std::vector<TNamedRaster> SampleRasters() {
  std::vector<TNamedRaster> samples;
  // The fixed seed gives the same noise on every run. The generator's raw output is used because
  // the standard fixes it, unlike that of the distributions.
  std::mt19937 random(20261222);
  TMonoRaster noise = Raster(37, 23);
  for (auto& p : noise.Pixels) p = (random() % 3 == 0) ? 0 : 255;
  samples.push_back({"noise", noise});

  TMonoRaster slants = Raster(120, 40);
  for (int y = 0; y < 40; ++y)
    for (int k = 0; k < 4; ++k) {
      // Until the modulo wraps, bar k moves right by k + 1 pixels a row: bar 2 by 3, which a
      // vertical code still reaches, and bar 3 by 4, which is too far. The bars are 12 wide and
      // start 28 apart, so shifts of up to 4 either way keep them separate.
      const int shift = (k + 1) * y % 9 - 4;  // edges that move by -4 … +4 per row
      for (int x = 10 + k * 28 + shift; x < 22 + k * 28 + shift; ++x) SetBlack(slants, x, y);
    }
  samples.push_back({"slants", slants});

  TMonoRaster blocks = Raster(64, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 64; ++x)
      if (((x / 5) + (y / 3)) % 2 == 0 || x == 63 || (y % 7 == 0 && x < 2)) SetBlack(blocks, x, y);
  samples.push_back({"blocks", blocks});

  TMonoRaster wide = Raster(6000, 6);
  for (int x = 0; x < 6000; ++x) {
    SetBlack(wide, x, 1);                            // one black row over every make-up code
    if (x >= 64 && x < 2700) SetBlack(wide, x, 2);  // runs across the extended codes
    if (x % 1900 < 1850) SetBlack(wide, x, 4);
    // Columns 4208 to 5999 make a run of 1792, the shortest length with an extended make-up code.
    if (x >= 5999 - 1791) SetBlack(wide, x, 5);
  }
  samples.push_back({"wide", wide});

  // Every terminating and make-up code in both colours: rows of alternating runs, rows 1 and 3
  // starting black (after the white run of length 0) so that each colour gets every length.
  std::vector<std::vector<int>> rowRuns(4);
  rowRuns[3].push_back(0);
  // Runs alternate in colour from white. Row 0 therefore has its odd lengths white and its even
  // ones black, and row 1, which starts with 0, has them the other way round.
  for (int n = 0; n <= 64; ++n) {
    if (n > 0) rowRuns[0].push_back(n);
    if (n < 64) rowRuns[1].push_back(n);
  }
  // The largest make-up code is 64 * 40 = 2560, and k = 41 goes one step beyond it. Row 2 has odd
  // k in white, row 3 in black.
  for (int k = 1; k <= 41; ++k) {
    rowRuns[2].push_back(64 * k + k);
    rowRuns[3].push_back(64 * k + 41 - k);
  }
  // Wide enough for the longest row: row 2 adds up to 65 * 861 = 55965 pixels.
  TMonoRaster everyRun = Raster(56000, 4);
  for (int y = 0; y < 4; ++y) {
    int x = 0;
    bool black = false;
    // The colour flips after a run of 0 as well, which is what makes rows 1 and 3 start black.
    for (int run : rowRuns[y]) {
      for (int i = 0; i < run; ++i, ++x)
        if (black) SetBlack(everyRun, x, y);
      black = !black;
    }
  }
  samples.push_back({"every run length", everyRun});

  samples.push_back({"black", Raster(16, 4, 0)});
  samples.push_back({"single white pixel", Raster(1, 1)});
  samples.push_back({"single black pixel", Raster(1, 1, 0)});
  return samples;
}

TEST(CcittCodingTest, RealClientsDecodeTheSourcePixels) {
  TempDir dir;
  for (const auto& sample : SampleRasters())
    for (bool group4 : {false, true}) {
      SCOPED_TRACE(sample.Name + (group4 ? " G4" : " G3"));
      const auto data = group4 ? EncodeCCITTGroup4(sample.Raster) : EncodeCCITTGroup3(sample.Raster);
      const std::string path = dir.File("fax.pdf");
      // The temporary stream closes at the end of this statement, so the file is complete before
      // qpdf opens it.
      std::ofstream(path, std::ios::binary) << FaxPdf(sample.Raster, group4, data);
      ASSERT_TRUE(testing_support::QpdfCheck(path));

      EXPECT_EQ(Mismatch(sample.Raster, ExtractWithPdfimages(path, dir.File("img"))), "") << "pdfimages";

      // At 72 dpi the page has one pixel per coded sample. A grey pixel would count as white
      // below.
      const auto page = testing_support::RenderWithMutool(path, 1, 72);
      TMonoRaster rendered{page.Width, page.Height, {}};
      for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x) rendered.Pixels.push_back(page.Pixel(x, y) == 0 ? 0 : 255);
      EXPECT_EQ(Mismatch(sample.Raster, rendered), "") << "mutool draw";
    }
}

}  // namespace

}  // namespace seitenwerk
