// A metafile drawn band by band gives exactly the rows of the whole drawing: patterns, hatches,
// clip regions and pattern blits keep their places on every band.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/pictures/Metafile.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

// The drawing at dest on a white target of the given size: whole, or stitched from bands.
TBitmap Drawn(const TMetafile& metafile, int width, int height, const TRect& dest, TCopyMode mode, int bandRows) {
  TBitmap whole(width, height);
  whole.Fill(clWhite);
  if (bandRows == 0) {
    metafile.DrawInto(whole, dest, mode);
    return whole;
  }
  for (int top = 0; top < height; top += bandRows) {
    TBitmap band(width, std::min(bandRows, height - top));
    band.Fill(clWhite);
    metafile.DrawBandInto(band, top, height, dest, mode);
    for (int y = 0; y < band.Height(); ++y)
      std::copy_n(band.ScanLine(y), band.BytesPerScanLine(), whole.ScanLine(top + y));
  }
  return whole;
}

int FirstDifferentRow(const TBitmap& a, const TBitmap& b) {
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.BytesPerScanLine(), b.ScanLine(y))) return y;
  return -1;
}

TEST(MetafileBandsTest, BandsHoldTheRowsOfTheWholeDrawing) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(testing_support::CorpusDir() / "emf-uemf"))
    if (entry.path().extension() == ".emf") files.push_back(entry.path());
  std::vector<std::filesystem::path> realWorld;
  for (const auto& entry : std::filesystem::directory_iterator(testing_support::CorpusDir() / "emf"))
    if (entry.path().extension() == ".emf") realWorld.push_back(entry.path());
  std::sort(realWorld.begin(), realWorld.end());
  realWorld.resize(std::min<std::size_t>(realWorld.size(), 8));
  files.insert(files.end(), realWorld.begin(), realWorld.end());
  ASSERT_GT(files.size(), 10u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    TMetafile metafile;
    metafile.LoadFromFile(file.string());
    // About 300 pixels wide; an offset destination shows that bands follow it too.
    const double scale = std::min(1.0, 300.0 / std::max(metafile.Width(), 1));
    const int w = std::max(1, static_cast<int>(metafile.Width() * scale));
    const int h = std::max(1, static_cast<int>(metafile.Height() * scale));
    const TRect dest = Rect(3, 5, 3 + w, 5 + h);
    for (const TCopyMode mode : {TCopyMode::cmSrcCopy, TCopyMode::cmSrcAnd}) {
      const TBitmap whole = Drawn(metafile, w + 6, h + 9, dest, mode, 0);
      // Odd band heights, so that no pattern period lines up with them.
      for (const int rows : {37, 101})
        EXPECT_EQ(FirstDifferentRow(whole, Drawn(metafile, w + 6, h + 9, dest, mode, rows)), -1)
            << "bands of " << rows << " rows, mode " << static_cast<int>(mode);
    }
  }
}

}  // namespace

}  // namespace seitenwerk
