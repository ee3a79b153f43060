// Bit-block transfers become image items placed at their destinations, combined by their raster
// operations and joined from bands; transfers without a bitmap paint with the brush.

#include <gtest/gtest.h>

#include <array>

#include "metafile/BitmapFile.h"
#include "platform/imaging/Bitmap.h"
#include "tests/metafile/ProcessorHarness.h"
#include "tests/metafile/Records.h"

namespace seitenwerk {

using namespace metafile_test;
using namespace metafile_test::rec;

namespace {


// A bitmap whose pixel (x, y) has the colour colourAt(x, y).
template <typename F>
TBitmap Painted(int w, int h, F colourAt, TPixelFormat format = TPixelFormat::pf24bit) {
  TBitmap b(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, colourAt(x, y));
  return b;
}

std::array<double, 4> Placement(const TkvImageItem& item) { return {item.X(), item.Y(), item.Width(), item.Height()}; }

// Follows the item's index to its resource in the engine and throws when there is none or it holds
// no TBitmap, so a failed lookup ends the test. The reference points into the engine of h, so h
// must outlive it.
const TBitmap& ResourceBitmap(ProcessorHarness& h, const TkvImageItem& item) {
  const TkvImageResource* resource = h.Engine().GetImageResource(item.IndexNo());
  if (!resource || !dynamic_cast<const TBitmap*>(resource->Graphic.get())) throw std::runtime_error("no bitmap");
  return *dynamic_cast<const TBitmap*>(resource->Graphic.get());
}

}  // namespace

TEST(MetafileBitmaps, MaskAndPictureAtOnePlaceCombineIntoOneImage) {
  // A mask, black in its left half, drawn with SRCAND; then a red picture on black in the same
  // place with SRCPAINT: red on the left, white on the right.
  const TDIBParts mask = EncodeDIB(Painted(8, 4, [](int x, int) { return x < 4 ? clBlack : clWhite; }));
  // Traced on a white page: on the left white AND black gives black, and black OR red gives red;
  // on the right white AND white stays white, and white OR black stays white.
  const TDIBParts picture = EncodeDIB(Painted(8, 4, [](int x, int) { return x < 4 ? clRed : clBlack; }));
  const TSize src{8, 4};
  ProcessorHarness h;
  // The bounds are inclusive, 10 to 17 for 8 columns and 10 to 13 for 4 rows, while the
  // destination is given as position and size. Both records name the same destination.
  h.Play({BitBlt(Rect(10, 10, 17, 13), {10, 10, 8, 4}, SRCAND, &mask, &src),
          BitBlt(Rect(10, 10, 17, 13), {10, 10, 8, 4}, SRCPAINT, &picture, &src)});
  ASSERT_EQ(h.Items().size(), 1u);
  EXPECT_EQ(h.Engine().ImageResourceCount(), 1);
  const auto& item = h.Item<TkvImageItem>(0);
  EXPECT_EQ(Placement(item), (std::array<double, 4>{10, 10, 8, 4}));
  const TBitmap& combined = ResourceBitmap(h, item);
  EXPECT_EQ(combined.Pixel(1, 1), clRed);
  EXPECT_EQ(combined.Pixel(6, 2), clWhite);

  // Picture inverted in, masked, inverted again, at a mapped place whose size is not whole
  // pixels: one image, the picture where the mask is black and white elsewhere.
  ProcessorHarness mapped;
  // Three window units make one viewport unit, so the 8 × 4 destination becomes about 2.67 × 1.33.
  // On the left white XOR red is aqua, AND black is black, XOR red is red; on the right XOR black,
  // AND white and XOR black leave white as it was.
  mapped.Play({SetMapMode(MM_ANISOTROPIC), SetWindowExt(3, 3), SetViewportExt(1, 1),
               BitBlt(Rect(10, 10, 17, 13), {10, 10, 8, 4}, SRCINVERT, &picture, &src),
               BitBlt(Rect(10, 10, 17, 13), {10, 10, 8, 4}, SRCAND, &mask, &src),
               BitBlt(Rect(10, 10, 17, 13), {10, 10, 8, 4}, SRCINVERT, &picture, &src)});
  ASSERT_EQ(mapped.Items().size(), 1u);
  const TBitmap& masked = ResourceBitmap(mapped, mapped.Item<TkvImageItem>(0));
  EXPECT_EQ(masked.Pixel(1, 1), clRed);
  EXPECT_EQ(masked.Pixel(6, 2), clWhite);

  // The same two at different places stay two images.
  ProcessorHarness apart;
  apart.Play({BitBlt(Rect(10, 10, 17, 13), {10, 10, 8, 4}, SRCAND, &mask, &src),
              BitBlt(Rect(30, 10, 37, 13), {30, 10, 8, 4}, SRCPAINT, &picture, &src)});
  EXPECT_EQ(apart.Items().size(), 2u);
  EXPECT_EQ(apart.Engine().ImageResourceCount(), 2);
}

TEST(MetafileBitmaps, TransfersPlaceTheirSourceRectangleAtTheDestination) {
  // Left half red, right half blue; rows top to bottom: green above yellow in the lower half.
  const TBitmap quarters = Painted(4, 4, [](int x, int y) { return y < 2 ? (x < 2 ? clRed : clBlue) : (x < 2 ? clLime : clYellow); });
  // The four blocks of 2 × 2 pixels are red and blue above, lime and yellow below, so the colours
  // of the two upper corners tell which rows and columns of the source were taken.
  const TDIBParts dib = EncodeDIB(quarters);
  const TSize whole{4, 4};
  struct Case {
    const char* name;
    TEmfRecordBuilder record;
    std::array<double, 4> rect;  // X, Y, Width, Height
    TColor topLeft, topRight;
  };
  // In the mirrored case x = 8 with width -8 covers 0 to 8, so the item starts at 0 and blue comes
  // first. In the lower half, source rows 0 and 1 from the bottom are y = 3 and y = 2, lime and
  // yellow. In the last case rows 2 and 3 from the bottom are y = 1 and y = 0, where columns 2 and
  // 3 are blue.
  const Case cases[] = {
      {"bitblt at its own size", BitBlt(Rect(5, 6, 8, 9), {5, 6, 4, 4}, SRCCOPY, &dib), {5, 6, 4, 4}, clRed, clBlue},
      {"stretchblt doubled", BitBlt(Rect(0, 0, 7, 7), {0, 0, 8, 8}, SRCCOPY, &dib, &whole), {0, 0, 8, 8}, clRed, clBlue},
      {"a negative destination width mirrors", BitBlt(Rect(0, 0, 7, 3), {8, 0, -8, 4}, SRCCOPY, &dib, &whole),
       {0, 0, 8, 4}, clBlue, clRed},
      {"stretchdibits, lower half of a bottom-up bitmap (source rows count from the bottom)",
       StretchDIBits(Rect(0, 0, 3, 1), {0, 0, 4, 2}, Rect(0, 0, 4, 2), SRCCOPY, &dib), {0, 0, 4, 2}, clLime, clYellow},
      {"stretchdibits, upper right quarter", StretchDIBits(Rect(0, 0, 9, 9), {0, 0, 10, 10}, Rect(2, 2, 4, 4), SRCCOPY, &dib),
       {0, 0, 10, 10}, clBlue, clBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    h.Play({TEmfRecordBuilder(c.record)});
    ASSERT_EQ(h.Items().size(), 1u);
    const auto& item = h.Item<TkvImageItem>(0);
    EXPECT_EQ(Placement(item), c.rect);
    EXPECT_TRUE(item.Settings().Stretch());
    const TBitmap& b = ResourceBitmap(h, item);
    EXPECT_EQ(b.Pixel(0, 0), c.topLeft);
    EXPECT_EQ(b.Pixel(b.Width() - 1, 0), c.topRight);
  }
}

TEST(MetafileBitmaps, BandsAreJoinedTopToBottomIntoOneImage) {
  const TColor colours[] = {clRed, clLime, clBlue};
  const int rows[] = {10, 10, 5};
  std::vector<TDIBParts> bands;
  for (int i = 0; i < 3; ++i) bands.push_back(EncodeDIB(Painted(6, rows[i], [&](int, int) { return colours[i]; })));
  ProcessorHarness h;
  h.NewProcessor(100, 200);
  // All three records name the same destination and the full size of 6 × 25; the first scan and
  // the scan count tell the bands apart: 0 + 10, 10 + 10 and 20 + 5 rows, each starting where the
  // one before ended.
  h.Play({SetDIBitsToDevice(Rect(3, 4, 8, 13), {3, 4}, {6, 25}, 0, 10, &bands[0]),
          SetDIBitsToDevice(Rect(3, 14, 8, 23), {3, 4}, {6, 25}, 10, 10, &bands[1]),
          SetDIBitsToDevice(Rect(3, 24, 8, 28), {3, 4}, {6, 25}, 20, 5, &bands[2])});
  ASSERT_EQ(h.Items().size(), 1u);
  const auto& item = h.Item<TkvImageItem>(0);
  EXPECT_EQ(Placement(item), (std::array<double, 4>{103, 204, 6, 25}));
  const TBitmap& b = ResourceBitmap(h, item);
  ASSERT_EQ(b.Height(), 25);
  EXPECT_EQ(b.Pixel(2, 0), clRed);
  EXPECT_EQ(b.Pixel(2, 12), clLime);
  EXPECT_EQ(b.Pixel(2, 24), clBlue);
}

TEST(MetafileBitmaps, ColourTablesTakeTheSizeTheHeaderCallsFor) {
  struct Case {
    std::uint16_t bitCount;
    std::uint32_t compression, clrUsed;
    std::uint64_t table;
  };
  // Entries are 4 bytes: 8 bits without a count mean 256 × 4 = 1024, 16 used colours 64, 4 bits 16
  // × 4 = 64 and 1 bit 2 × 4 = 8. At 24 bits there is a table only when a count is given, 2 × 4 =
  // 8. Compression 3 puts three 4-byte colour masks there, 12 bytes.
  const Case cases[] = {{8, 0, 0, 1024}, {8, 0, 16, 64}, {24, 0, 0, 0}, {24, 0, 2, 8}, {16, 3, 0, 12},
                        {32, 3, 0, 12},  {4, 2, 0, 64},  {1, 0, 0, 8},  {32, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bitCount << " bits, compression " << c.compression << ", " << c.clrUsed << " used");
    std::array<std::uint8_t, 40> header{};
    header[0] = 40;
    // Just the low byte of each little-endian field is written; that is enough because the values
    // in the cases are below 256 and the header starts out zeroed.
    header[14] = static_cast<std::uint8_t>(c.bitCount);
    header[16] = static_cast<std::uint8_t>(c.compression);
    header[32] = static_cast<std::uint8_t>(c.clrUsed);
    EXPECT_EQ(ColourTableSize(header), c.table);
    // The file places the pixels right after that table, wherever the record kept them.
    const std::vector<std::uint8_t> table(c.table, 0x55), bits(16, 0xAA);
    const std::vector<std::uint8_t> file = BuildBitmapFile(header, table, bits);
    ASSERT_EQ(file.size(), 14 + 40 + c.table + 16);
    // Bytes 10 and 11 are the low half of the pixel offset. With a table of 1024 bytes it is 14 +
    // 40 + 1024 = 1078, more than one byte holds.
    EXPECT_EQ(file[10] | (file[11] << 8), static_cast<int>(14 + 40 + c.table));
    EXPECT_EQ(file[14 + 40 + c.table], 0xAA);
  }
}

TEST(MetafileBitmaps, AnIndexedBitmapShowsItsColourTable) {
  TBitmap indexed(2, 1, TPixelFormat::pf8bit);
  indexed.SetPalette({clRed, clBlue});
  // In an 8-bit bitmap a scan line holds palette indices. Index 1 comes first, so the result must
  // read blue, red, the reverse of the palette's order.
  indexed.ScanLine(0)[0] = 1;
  indexed.ScanLine(0)[1] = 0;
  const TDIBParts dib = EncodeDIB(indexed);
  ProcessorHarness h;
  h.Play({StretchDIBits(Rect(0, 0, 1, 0), {0, 0, 2, 1}, Rect(0, 0, 2, 1), SRCCOPY, &dib)});
  ASSERT_EQ(h.Items().size(), 1u);
  const TBitmap& b = ResourceBitmap(h, h.Item<TkvImageItem>(0));
  EXPECT_EQ(b.Pixel(0, 0), clBlue);
  EXPECT_EQ(b.Pixel(1, 0), clRed);
}

TEST(MetafileBitmaps, BrushFillsWithoutABitmap) {
  // PATCOPY with a solid brush: one rectangle without outline.
  ProcessorHarness solid;
  solid.Play({CreateBrush(1, 0, clRed), SelectObject(1), BitBlt(Rect(0, 0, 19, 19), {0, 0, 20, 20}, PATCOPY, nullptr)});
  ASSERT_EQ(solid.Items().size(), 1u);
  const auto& rect = solid.Item<TkvShapeItem>(0);
  EXPECT_EQ(rect.ShapeType(), TkvShapeType::stRectangle);
  // The corners come from the destination's position and size, 0 + 20, not from the inclusive
  // bounds, which end at 19.
  EXPECT_EQ(rect.GetPoints(), (TkvPoints{{0, 0}, {20, 20}}));
  EXPECT_EQ(rect.Pen().Style(), TPenStyle::psClear);
  EXPECT_EQ(rect.Brush()->Color(), clRed);

  // An operation outside the named ones (here: leave the destination) paints nothing.
  ProcessorHarness nop;
  nop.Play({BitBlt(Rect(0, 0, 19, 19), {0, 0, 20, 20}, 0x00AA0029, nullptr)});
  EXPECT_TRUE(nop.Items().empty());

  // WHITENESS paints white whatever the brush.
  ProcessorHarness white;
  white.Play({CreateBrush(1, 0, clRed), SelectObject(1), BitBlt(Rect(0, 0, 9, 9), {0, 0, 10, 10}, WHITENESS, nullptr)});
  ASSERT_EQ(white.Items().size(), 1u);
  EXPECT_EQ(white.Item<TkvShapeItem>(0).Brush()->Color(), clWhite);
}

TEST(MetafileBitmaps, APatternBrushIsTiledUnderAClip) {
  const TDIBParts pattern = EncodeDIB(Painted(8, 8, [](int x, int y) { return (x + y) % 2 ? clBlack : clWhite; }));
  auto patternBrush = [&] {
    TEmfRecordBuilder r(EMR_CREATEDIBPATTERNBRUSHPT);
    // The info starts at byte 32, after 8 bytes of record header and six 4-byte fields. The bits
    // follow directly behind it, so the two Bytes calls must keep their order to match these
    // offsets.
    r.U32(1).U32(0).U32(32).U32(static_cast<std::uint32_t>(pattern.Info.size()))
        .U32(static_cast<std::uint32_t>(32 + pattern.Info.size())).U32(static_cast<std::uint32_t>(pattern.Bits.size()));
    r.Bytes(pattern.Info).Bytes(pattern.Bits);
    return r;
  };
  ProcessorHarness h;
  h.NewProcessor(5, 5);
  h.Play({patternBrush(), SelectObject(1), BitBlt(Rect(0, 0, 19, 19), {0, 0, 20, 20}, PATCOPY, nullptr)});
  const auto items = h.Items();
  // Rectangle, clip, three rows of three tiles, restore.
  ASSERT_EQ(items.size(), 12u);
  EXPECT_NE(dynamic_cast<TkvShapeItem*>(items[0]), nullptr);
  const auto& clip = h.Item<TkvClipItem>(1);
  EXPECT_FALSE(clip.Restore());
  EXPECT_EQ(clip.GetRects(0), (TkvIntRect{5, 5, 25, 25}));
  const double expected[9][2] = {{5, 5}, {13, 5}, {21, 5}, {5, 13}, {13, 13}, {21, 13}, {5, 21}, {13, 21}, {21, 21}};
  for (int i = 0; i < 9; ++i) {
    const auto& tile = h.Item<TkvImageItem>(2 + i);
    EXPECT_EQ(tile.X(), expected[i][0]);
    EXPECT_EQ(tile.Y(), expected[i][1]);
    EXPECT_EQ(tile.Width(), 8);
    EXPECT_EQ(tile.IndexNo(), h.Item<TkvImageItem>(2).IndexNo()) << "one resource for every tile";
  }
  EXPECT_TRUE(h.Item<TkvClipItem>(11).Restore());

  // A large area is covered by at most 64 × 64 larger tiles of the repeated pattern.
  ProcessorHarness large;
  large.Play({patternBrush(), SelectObject(1), BitBlt(Rect(0, 0, 99999, 99999), {0, 0, 100000, 100000}, PATCOPY, nullptr)});
  // The 3 stands for the rectangle, the clip and its restore. With tiles of 8 pixels the area
  // would take 12500 of them on each axis.
  EXPECT_LE(large.Items().size(), 3u + 64 * 64);
  const auto& tile = large.Item<TkvImageItem>(2);
  EXPECT_GE(tile.Width() * 64, 100000);
  EXPECT_EQ(ResourceBitmap(large, tile).Pixel(9, 8), ResourceBitmap(large, tile).Pixel(1, 0)) << "the pattern repeats";
}

TEST(MetafileBitmaps, StretchTransfersWithoutABitmapLeaveARectangleOrALine) {
  const TSize none{0, 0};
  ProcessorHarness h;
  h.NewProcessor(1000, 2000);
  // Both transfers have an empty destination, so the shapes come from the bounds, moved by the
  // start offset: 10 + 1000 and 20 + 2000. Bounds of no height, 40 to 40, leave a line.
  h.Play({CreateBrush(1, 0, clBlue), SelectObject(1), Simple(EMR_SETBKCOLOR, clYellow),
          BitBlt(Rect(10, 20, 110, 30), {0, 0, 0, 0}, SRCCOPY, nullptr, &none),
          BitBlt(Rect(10, 40, 110, 40), {0, 0, 0, 0}, SRCCOPY, nullptr, &none)});
  ASSERT_EQ(h.Items().size(), 2u);
  const auto& rect = h.Item<TkvShapeItem>(0);
  EXPECT_EQ(rect.ShapeType(), TkvShapeType::stRectangle);
  EXPECT_EQ(rect.GetPoints(), (TkvPoints{{1010, 2020}, {1110, 2030}}));
  EXPECT_EQ(rect.Brush()->Color(), clBlue);
  EXPECT_EQ(rect.Pen().Color(), clYellow) << "outlined in the background colour";
  const auto& line = h.Item<TkvShapeItem>(1);
  EXPECT_EQ(line.ShapeType(), TkvShapeType::stLine);
  EXPECT_EQ(line.Pen().Color(), clBlue);
}

TEST(MetafileBitmaps, BadTransfersGiveASoundPageWithinTheirSize) {
  const TDIBParts good = EncodeDIB(Painted(2, 2, [](int, int) { return clRed; }));
  // A header that claims 30000 × 30000 pixels over four bytes of bits.
  TDIBParts lying = good;
  // The bytes 0x30, 0x75 are 0x7530 = 30000 in little-endian order; width starts at byte 4, height
  // at byte 8. The change is made to a copy, so good stays usable below.
  lying.Info[4] = 0x30, lying.Info[5] = 0x75;
  lying.Info[8] = 0x30, lying.Info[9] = 0x75;
  ProcessorHarness h;
  // The sound transfer comes last, so its item also shows that playing goes on after the two bad
  // ones. The band starts at scan 2 of 4 with nothing before it to join.
  h.Play({BitBlt(Rect(0, 0, 1, 1), {0, 0, 2, 2}, SRCCOPY, &lying),
          // A band whose first band never came.
          SetDIBitsToDevice(Rect(0, 0, 1, 1), {0, 0}, {2, 4}, 2, 2, &good),
          BitBlt(Rect(5, 5, 6, 6), {5, 5, 2, 2}, SRCCOPY, &good)});
  ASSERT_EQ(h.Items().size(), 1u) << "only the sound transfer";
  EXPECT_EQ(h.Item<TkvImageItem>(0).X(), 5);

  // 10^5 one-pixel rectangles: one item each.
  std::vector<TEmfRecordBuilder> many;
  // There are 300 pixels to a row: i = 299 lies at (299, 0) and i = 300 at (0, 1). Neighbours
  // touch, yet they must not be merged.
  for (int i = 0; i < 100000; ++i) many.push_back(BitBlt(Rect(i % 300, i / 300, i % 300, i / 300), {i % 300, i / 300, 1, 1}, PATCOPY, nullptr));
  ProcessorHarness crowd;
  crowd.Play(many);
  EXPECT_EQ(crowd.Items().size(), 100000u);
}

}  // namespace seitenwerk
