// Bitmaps read from a file stream row by row are the bitmaps decoded from the file's bytes in
// memory, and damaged files fail with the same message either way.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BmpCodec.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

// The decoded bitmap, or the message it failed with.
struct Outcome {
  std::string Error;
  TBitmap Bitmap;
};

template <typename Decode>
Outcome Try(Decode decode) {
  Outcome outcome;
  try {
    outcome.Bitmap = decode();
  } catch (const EInvalidGraphic& e) {
    outcome.Error = e.Message();
  }
  return outcome;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat() ||
      a.Palette() != b.Palette())
    return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

TEST(BmpStreamTest, RowsFromTheFileAreTheBitmapOfItsBytes) {
  int files = 0, failures = 0;
  for (const char* folder : {"bmp/g", "bmp/q", "bmp/b", "bmp-extra"})
    for (const auto& entry : std::filesystem::directory_iterator(testing_support::CorpusDir() / folder)) {
      if (entry.path().extension() != ".bmp") continue;
      SCOPED_TRACE(entry.path().string());
      const std::vector<std::uint8_t> bytes = ReadFileBytes(entry.path().string());
      const Outcome fromBytes = Try([&] { return DecodeBMP(bytes); });
      const Outcome fromFile = Try([&] {
        TFileStream file(entry.path().string(), TFileMode::fmOpenRead);
        return DecodeBMP(file);
      });
      EXPECT_EQ(fromFile.Error, fromBytes.Error);
      if (fromBytes.Error.empty()) {
        EXPECT_TRUE(SamePixels(fromFile.Bitmap, fromBytes.Bitmap));
      }
      ++files;
      failures += !fromBytes.Error.empty();
    }
  // Sound and damaged files both.
  EXPECT_GT(files - failures, 30);
  EXPECT_GT(failures, 10);
}

// Rows are read from the file ahead, in chunks that end inside rows; bottom-up and top-down files
// alike come back as the bitmap of their bytes.
TEST(BmpStreamTest, RowsReadAheadAcrossChunksAreTheBitmapOfItsBytes) {
  TBitmap bitmap(1001, 300, TPixelFormat::pf24bit);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) bitmap.SetPixel(x, y, RGB(x & 0xFF, (x * y) & 0xFF, y & 0xFF));
  const std::vector<std::uint8_t> bottomUp = EncodeBMP(bitmap);
  // The same rows in the other order, with a negative height.
  std::vector<std::uint8_t> topDown = bottomUp;
  const std::size_t offset = bottomUp[10] | (bottomUp[11] << 8), stride = bitmap.BytesPerScanLine();
  for (int y = 0; y < bitmap.Height(); ++y)
    std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(offset + (bitmap.Height() - 1 - y) * stride), stride,
                topDown.begin() + static_cast<std::ptrdiff_t>(offset + y * stride));
  const std::int32_t height = -bitmap.Height();
  for (int i = 0; i < 4; ++i) topDown[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));

  testing_support::TempDir dir;
  const std::vector<std::uint8_t>* files[] = {&bottomUp, &topDown};
  for (const std::vector<std::uint8_t>* file : files) {
    const std::string path = dir.File("rows.bmp");
    {
      TFileStream out(path, TFileMode::fmCreate);
      out.WriteBuffer(file->data(), file->size());
    }
    TFileStream in(path, TFileMode::fmOpenRead);
    const TBitmap decoded = DecodeBMP(in);
    EXPECT_TRUE(SamePixels(decoded, bitmap)) << (file == &topDown ? "top-down" : "bottom-up");
  }
}

// A stream that does not start at the file's start reads the bitmap from its position.
TEST(BmpStreamTest, TheBitmapStartsAtTheStreamsPosition) {
  TBitmap bitmap(5, 3, TPixelFormat::pf8bit);
  bitmap.SetPixel(4, 2, clRed);
  const std::vector<std::uint8_t> file = EncodeBMP(bitmap);
  TMemoryStream stream;
  stream.WriteString("prefix");
  stream.WriteBuffer(file.data(), file.size());
  stream.SetPosition(6);
  EXPECT_TRUE(SamePixels(DecodeBMP(stream), bitmap));
}

}  // namespace

}  // namespace seitenwerk
