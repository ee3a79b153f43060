/*
 * Checks the BMP decoder and encoder on files made in memory. A Fixture holds header fields and
 * pixel bytes, Bmp writes them out as a file, and the tests decode that file and compare palette
 * indices, colours or the error text that ErrorOf returns. Bmp does not check the fields against
 * each other, so a case can make one field lie while the rest stays valid. The picture memory
 * budget outlives a single test, so the test that changes it puts it back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/imaging/PictureBudget.h"

namespace seitenwerk {

namespace {

using Bytes = std::vector<std::uint8_t>;

// BMP fields are little-endian: 40 goes out as the bytes 28 00 00 00 in hexadecimal.
void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The defaults need 8 bytes of Bits: 4 pixels of 8 bits fill a row without padding, times 2 rows.
// Bits starts empty, so each test has to supply its own.
struct Fixture {
  std::int32_t Width = 4, Height = 2;
  std::uint16_t Bpp = 8;
  std::uint32_t Compression = 0, SizeImage = 0, ClrUsed = 0;
  std::vector<TColor> Palette = {clBlack, clRed, clLime, clBlue};
  Bytes Bits;
};

// A .bmp file with a BITMAPINFOHEADER, written field by field.
Bytes Bmp(const Fixture& f) {
  Bytes info;
  Put32(info, 40);
  // The cast keeps the two's complement bits, so a height of -2 is stored as FFFFFFFE and marks a
  // top-down picture.
  Put32(info, static_cast<std::uint32_t>(f.Width));
  Put32(info, static_cast<std::uint32_t>(f.Height));
  Put16(info, 1);
  Put16(info, f.Bpp);
  Put32(info, f.Compression);
  Put32(info, f.SizeImage);
  // Horizontal and vertical resolution in pixels per metre, about 72 dpi.
  Put32(info, 2835);
  Put32(info, 2835);
  // A ClrUsed of 0 means the real palette size. Another value is written as it stands while the
  // palette keeps its own length, which is how the lying palette count is made.
  Put32(info, f.ClrUsed != 0 ? f.ClrUsed : static_cast<std::uint32_t>(f.Palette.size()));
  Put32(info, 0);
  // TColor has red in its low byte, the file's colour table has blue first: clRed, 0x0000FF,
  // becomes 0xFF0000 and is stored as 00 00 FF 00.
  for (TColor c : f.Palette) Put32(info, ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  Bytes file = {'B', 'M'};
  Put32(file, static_cast<std::uint32_t>(14 + info.size() + f.Bits.size()));
  Put32(file, 0);
  // Offset of the pixel bytes, at byte 10 of the file. With four colours it is 14 + 40 + 16 = 70.
  Put32(file, static_cast<std::uint32_t>(14 + info.size()));
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), f.Bits.begin(), f.Bits.end());
  return file;
}

// Lists the indices from the top row down, although the files here store the bottom row first. At
// 4 bits the left pixel of a pair sits in the high half of the byte; other formats are read as one
// byte per pixel.
std::vector<int> Indices(const TBitmap& b) {
  std::vector<int> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const std::uint8_t* row = b.ScanLine(y);
      out.push_back(b.PixelFormat() == TPixelFormat::pf4bit ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF : row[x]);
    }
  return out;
}

// The text for success matches none of the expected messages, so a file that decodes by mistake
// fails its case. Exceptions of other types pass through and fail the test.
std::string ErrorOf(const Bytes& file) {
  try {
    DecodeBMP(file);
  } catch (const EInvalidGraphic& e) {
    return e.what();
  }
  return "(decoded)";
}

TBitmap Sample(TPixelFormat format) {
  TBitmap b(5, 3);
  const std::vector<TColor> colours = {clRed, clLime, clBlue, clWhite, clBlack, clYellow, clTeal};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) b.SetPixel(x, y, colours[static_cast<std::size_t>(x + y) % colours.size()]);
  // Converted after drawing, so the colours lost to a small palette are already gone from the
  // bitmap that the loaded one is compared with.
  b.SetPixelFormat(format);
  return b;
}

TEST(BmpCodecTest, SavedBitmapsLoadBackUnchangedInEveryFormat) {
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
                              TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    SCOPED_TRACE(static_cast<int>(format));
    const TBitmap original = Sample(format);
    TMemoryStream stream;
    original.SaveToStream(stream);
    // Loading starts at the stream's position, which saving has left behind the last byte.
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.PixelFormat(), format);
    EXPECT_EQ(loaded.Palette(), original.Palette());
    ASSERT_EQ(loaded.Width(), 5);
    ASSERT_EQ(loaded.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(loaded.Pixel(x, y), original.Pixel(x, y)) << x << "," << y;
  }
}

TEST(BmpCodecTest, DibsWithSeparateOrPackedBitsDecodeLikeTheFile) {
  const TBitmap original = Sample(TPixelFormat::pf4bit);
  const TDIBParts parts = EncodeDIB(original);
  Bytes packed = parts.Info;
  packed.insert(packed.end(), parts.Bits.begin(), parts.Bits.end());
  for (const TBitmap& b : {DecodeDIB(parts.Info, parts.Bits), DecodePackedDIB(packed)}) {
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf4bit);
    EXPECT_EQ(b.Pixel(0, 0), clRed);
    // x + y is 6 here, the last of Sample's seven colours; 4 bits have room for them all.
    EXPECT_EQ(b.Pixel(4, 2), clTeal);
  }
  // The bits span is checked on its own: one byte short of the rows is refused.
  EXPECT_THROW(DecodeDIB(parts.Info, std::span(parts.Bits).first(parts.Bits.size() - 1)), EInvalidGraphic);
  // So is a colour table that runs past the info block.
  EXPECT_THROW(DecodeDIB(std::span(parts.Info).first(parts.Info.size() - 4), parts.Bits), EInvalidGraphic);
}

TEST(BmpCodecTest, RunLengthEncodingDecodesRunsAbsoluteRunsAndDeltas) {
  Fixture rle8;
  rle8.Width = 5;
  rle8.Height = 3;
  rle8.Compression = 1;
  // Bottom row: run of 2 × colour 1, absolute run 3, 2, 1 (padded); end of line; delta (1, 1)
  // leaves row 1 and the start of row 2 unset; run of 2 × colour 3; end of bitmap.
  rle8.Bits = {2, 1, 0, 3, 3, 2, 1, 0, 0, 0, 0, 2, 1, 1, 2, 3, 0, 1};
  const TBitmap b8 = DecodeBMP(Bmp(rle8));
  // The delta moves from the start of row 1 to column 1 of row 2, so the run of colour 3 lands in
  // columns 1 and 2 of the top row, listed first.
  EXPECT_EQ(Indices(b8), (std::vector<int>{0, 3, 3, 0, 0, /**/ 0, 0, 0, 0, 0, /**/ 1, 1, 3, 2, 1}));

  Fixture rle4 = rle8;
  rle4.Bpp = 4;
  rle4.Compression = 2;
  // Run of 5 alternating 1, 2; end of line; absolute run of 3 nibbles 3, 1, 2 (padded); end of bitmap.
  rle4.Bits = {5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1};
  const TBitmap b4 = DecodeBMP(Bmp(rle4));
  EXPECT_EQ(Indices(b4), (std::vector<int>{0, 0, 0, 0, 0, /**/ 3, 1, 2, 0, 0, /**/ 1, 2, 1, 2, 1}));
}

// An RLE header may declare any size over data that is only an end-of-bitmap marker: the size is
// checked against the picture memory budget before anything is allocated.
TEST(BmpCodecTest, RunLengthBitmapsBeyondTheMemoryBudgetAreRefusedBeforeDecoding) {
  Fixture huge;
  // 381 MiB: above the budget of 256 MiB but below the 512 MiB that the "memory limit" case
  // further down runs into with 30000 x 30000, so here it is the budget that refuses.
  huge.Width = 20000;
  huge.Height = 20000;  // 400 MB at 8 bits per pixel, from a few bytes
  huge.Compression = 1;
  huge.Bits = {0, 1};
  try {
    (void)DecodeBMP(Bmp(huge));
    ADD_FAILURE() << "decoded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("RLE bitmap of 20000 x 20000 pixels"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("picture memory budget of 256 MiB"), std::string::npos) << e.what();
  }
  // The budget is a setting: 2000 x 1000 pixels (2 MB) fit four MiB and not one.
  const std::int64_t saved = PictureMemoryBudget();
  Fixture wide = huge;
  wide.Width = 2000;
  wide.Height = 1000;
  SetPictureMemoryBudget(std::int64_t{1} << 20);
  EXPECT_THROW((void)DecodeBMP(Bmp(wide)), EInvalidGraphic);
  SetPictureMemoryBudget(std::int64_t{4} << 20);
  EXPECT_EQ(DecodeBMP(Bmp(wide)).Width(), 2000);
  // The setting outlasts this test; later ones expect the former value.
  SetPictureMemoryBudget(saved);
  EXPECT_THROW(SetPictureMemoryBudget(0), EInvalidGraphicOperation);
}

TEST(BmpCodecTest, MalformedFilesRaiseClearErrors) {
  Fixture plain;
  plain.Bits.assign(8, 1);
  Fixture rle = plain;
  rle.Compression = 1;
  // Each case copies a valid fixture and changes what its name says. For example, a height of 3
  // needs 12 bytes where 8 exist, and index 4 is one past the four colours.
  const struct {
    const char* Name;
    Fixture F;
    std::string Expected;
  } cases[] = {
      {"zero width", [&] { Fixture f = plain; f.Width = 0; return f; }(), "width 0"},
      {"zero height", [&] { Fixture f = plain; f.Height = 0; return f; }(), "height 0"},
      {"rows missing", [&] { Fixture f = plain; f.Height = 3; return f; }(), "truncated"},
      {"index beyond the palette", [&] { Fixture f = plain; f.Bits[5] = 4; return f; }(), "colour 4"},
      {"lying image size", [&] { Fixture f = plain; f.SizeImage = 9; return f; }(), "claims 9 bytes"},
      {"lying palette count", [&] { Fixture f = plain; f.ClrUsed = 1000; return f; }(), "does not fit"},
      {"RLE run past the row", [&] { Fixture f = rle; f.Bits = {5, 1, 0, 1}; return f; }(), "overruns"},
      {"RLE absolute run past the row", [&] { Fixture f = rle; f.Bits = {0, 5, 1, 1, 1, 1, 1, 0}; return f; }(), "overruns"},
      {"RLE delta past the picture", [&] { Fixture f = rle; f.Bits = {0, 2, 0, 3, 0, 1}; return f; }(), "delta"},
      {"RLE rows past the last", [&] { Fixture f = rle; f.Bits = {0, 0, 0, 0, 1, 1}; return f; }(), "last row"},
      {"RLE without end", [&] { Fixture f = rle; f.Bits = {4, 1}; return f; }(), "end-of-bitmap"},
      {"RLE absolute run cut off", [&] { Fixture f = rle; f.Bits = {0, 4, 1}; return f; }(), "truncated"},
      {"RLE top-down", [&] { Fixture f = rle; f.Height = -2; f.Bits = {0, 1}; return f; }(), "top-down"},
      {"RLE with 24 bits", [&] { Fixture f = rle; f.Bpp = 24; return f; }(), "RLE8 needs 8"},
      {"memory limit", [&] { Fixture f = rle; f.Width = f.Height = 30000; f.Bits = {0, 1}; return f; }(), "512 MiB"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(ErrorOf(Bmp(c.F)).find(c.Expected), std::string::npos) << c.Name << ": " << ErrorOf(Bmp(c.F));
  }
  // Every prefix of a valid file fails cleanly (the sanitizers catch any read beyond it).
  const Bytes whole = Bmp(plain);
  ASSERT_EQ(ErrorOf(whole), "(decoded)");
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the message begins with the text.
    EXPECT_NE(ErrorOf(prefix).rfind("Invalid bitmap: ", 0), std::string::npos) << n;
  }
  Bytes badOffset = whole;
  // The low byte of the pixel offset: 70 becomes 255, beyond the end of the 78-byte file.
  badOffset[10] = 0xFF;
  EXPECT_NE(ErrorOf(badOffset).find("offset"), std::string::npos);
}

}  // namespace

}  // namespace seitenwerk
