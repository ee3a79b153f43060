// Pictures drawn over what lies below: blends with constant and per-pixel opacity, transparent
// colours, combined images that keep the destination, and monochrome pattern brushes.

#include <gtest/gtest.h>

#include "platform/imaging/Bitmap.h"
#include "tests/metafile/ProcessorHarness.h"
#include "tests/metafile/Records.h"

namespace seitenwerk {

using namespace metafile_test;
using namespace metafile_test::rec;

namespace {

// Packs the four bytes of a blend function: the operation in the lowest, 0 for source-over, then
// flags, the constant, and the alpha format in the highest. AC_SRC_ALPHA is 1, so (255, true)
// gives 0x01FF0000.
std::uint32_t BlendFunction(std::uint8_t constant, bool perPixel) {
  return (std::uint32_t{constant} << 16) | (perPixel ? std::uint32_t{AC_SRC_ALPHA} << 24 : 0);
}

// A 32-bit bitmap of blue-green-red-opacity pixels, column by column from a list.
TBitmap Bgra(int height, const std::vector<std::array<std::uint8_t, 4>>& columns) {
  TBitmap b(static_cast<int>(columns.size()), height, TPixelFormat::pf32bit);
  // Every row gets the same bytes, written raw into the scan line, so premultiplied colours stay
  // as they were given.
  for (int y = 0; y < height; ++y)
    for (std::size_t x = 0; x < columns.size(); ++x) std::copy(columns[x].begin(), columns[x].end(), b.ScanLine(y) + 4 * x);
  return b;
}

// Throws unless the run left exactly one item and that item is an image, so its callers check the
// item count as well. The bitmap belongs to the engine of h, which must outlive the reference.
const TBitmap& OnlyImage(ProcessorHarness& h) {
  const auto items = h.Items();
  if (items.size() != 1) throw std::runtime_error("not one item");
  const auto* item = dynamic_cast<const TkvImageItem*>(items[0]);
  if (!item) throw std::runtime_error("not an image");
  return *dynamic_cast<const TBitmap*>(h.Engine().GetImageResource(item->IndexNo())->Graphic.get());
}

// Reads the fourth byte of a pixel, so the bitmap must have 32 bits a pixel. Where a test asserts
// afDefined first, a bitmap without opacities ends it before this read.
std::uint8_t Opacity(const TBitmap& b, int x, int y) { return b.ScanLine(y)[4 * x + 3]; }

}  // namespace

TEST(MetafileBlends, AlphaBlendsCarryTheirOpacities) {
  // Opaque red, then half-opaque blue premultiplied by its opacity.
  const TDIBParts premultiplied = EncodeDIB(Bgra(2, {{0, 0, 255, 255}, {128, 0, 0, 128}}));
  {
    ProcessorHarness h;
    // The second column's blue of 128 at opacity 128 comes back as 128 × 255 / 128 = 255, full
    // blue, with its opacity kept.
    h.Play({Blend(EMR_ALPHABLEND, {10, 10, 2, 2}, BlendFunction(255, true), premultiplied, {2, 2})});
    const TBitmap& b = OnlyImage(h);
    ASSERT_EQ(b.AlphaFormat(), TAlphaFormat::afDefined);
    EXPECT_EQ(b.Pixel(0, 0), clRed);
    EXPECT_EQ(Opacity(b, 0, 0), 255);
    EXPECT_EQ(b.Pixel(1, 1), clBlue) << "colours are no longer premultiplied";
    EXPECT_EQ(Opacity(b, 1, 1), 128);
  }
  {
    // The constant scales per-pixel opacities, and stands alone without them.
    ProcessorHarness h;
    // The opacities become 255 × 128 / 255 = 128 and 128 × 128 / 255, about 64.
    h.Play({Blend(EMR_ALPHABLEND, {10, 10, 2, 2}, BlendFunction(128, true), premultiplied, {2, 2})});
    EXPECT_EQ(Opacity(OnlyImage(h), 0, 0), 128);
    EXPECT_EQ(Opacity(OnlyImage(h), 1, 0), 64);
    ProcessorHarness constant;
    // Without the per-pixel flag the fourth byte of the source does not count: the opacity is the
    // constant 51, and blue stays at 128 because nothing is divided out.
    constant.Play({Blend(EMR_ALPHABLEND, {10, 10, 2, 2}, BlendFunction(51, false), premultiplied, {2, 2})});
    EXPECT_EQ(Opacity(OnlyImage(constant), 1, 0), 51);
    EXPECT_EQ(OnlyImage(constant).Pixel(1, 0), static_cast<TColor>(RGB(0, 0, 128))) << "taken as it stands";
  }
  {
    // A blend operation other than source-over draws nothing.
    ProcessorHarness h;
    // The added 1 changes the lowest byte, the operation, and leaves the constant and the alpha
    // format alone.
    h.Play({Blend(EMR_ALPHABLEND, {10, 10, 2, 2}, BlendFunction(255, true) | 1, premultiplied, {2, 2})});
    EXPECT_TRUE(h.Items().empty());
  }
}

TEST(MetafileBlends, BadBlendsDrawNothing) {
  TBitmap red(2, 2, TPixelFormat::pf24bit);
  red.Fill(clRed);
  const TDIBParts good = EncodeDIB(red);
  TDIBParts lying = good;
  lying.Info[4] = 0x30, lying.Info[5] = 0x75;  // 30000 pixels wide over the bits of two
  TEmfRecordBuilder beyond = Blend(EMR_ALPHABLEND, {0, 0, 2, 2}, BlendFunction(255, false), good, {2, 2});
  // 0x7FFFFFF0 is 15 below the largest signed 32-bit number, so adding the offset of the bits to
  // this size leaves that range; a bounds check must not be fooled by the wrapped sum.
  beyond.PatchU32(96, 0x7FFFFFF0);  // bits that run past the record
  TEmfRecordBuilder outside = Blend(EMR_TRANSPARENTBLT, {0, 0, 2, 2}, clLime, good, {2, 2});
  outside.PatchU32(44, 50);  // a source rectangle beside the bitmap
  ProcessorHarness h;
  h.Play({Blend(EMR_ALPHABLEND, {0, 0, 2, 2}, BlendFunction(255, false), lying, {2, 2}), beyond, outside,
          Blend(EMR_TRANSPARENTBLT, {5, 5, 2, 2}, clLime, good, {2, 2})});
  ASSERT_EQ(h.Items().size(), 1u) << "only the sound transfer";
  EXPECT_EQ(h.Item<TkvImageItem>(0).X(), 5);
}

TEST(MetafileBlends, TransparentBltClearsItsTransparentColour) {
  TBitmap source(3, 1, TPixelFormat::pf24bit);
  source.SetPixel(0, 0, clLime);
  source.SetPixel(1, 0, clRed);
  source.SetPixel(2, 0, clLime);
  ProcessorHarness h;
  // The item takes the destination's width of 6 while the bitmap keeps its 3 columns: column 1 is
  // still the red one, where an image stretched to 6 columns would have lime there.
  h.Play({Blend(EMR_TRANSPARENTBLT, {4, 4, 6, 2}, clLime, EncodeDIB(source), {3, 1})});
  const auto& item = h.Item<TkvImageItem>(0);
  EXPECT_EQ(item.Width(), 6);
  const TBitmap& b = OnlyImage(h);
  ASSERT_EQ(b.AlphaFormat(), TAlphaFormat::afDefined);
  EXPECT_EQ(Opacity(b, 0, 0), 0);
  EXPECT_EQ(Opacity(b, 1, 0), 255);
  EXPECT_EQ(b.Pixel(1, 0), clRed);
  EXPECT_EQ(Opacity(b, 2, 0), 0);
}

TEST(MetafileBlends, CombinedImagesAreClearWhereTheOperationsKeepTheDestination) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint32_t, TColor>> transfers;  // operation, source colour
    int opacity;                                               // -1: no opacities at all
    TColor colour;
  };
  // Red inverted into white gives aqua, and a second inversion brings white back with nothing
  // painted. Where the destination is kept, the pixel is expected to be white at opacity 0, so
  // both the opacity and the colour are given.
  const std::vector<Case> cases = {
      {"a copy covers", {{SRCCOPY, clRed}}, -1, clRed},
      {"and with white keeps", {{SRCAND, clWhite}}, 0, clWhite},
      {"and with black paints black", {{SRCAND, clBlack}, {SRCAND, clWhite}}, 255, clBlack},
      {"mask then picture: the picture", {{SRCAND, clBlack}, {SRCPAINT, clRed}}, 255, clRed},
      {"mask then picture: the destination", {{SRCAND, clWhite}, {SRCPAINT, clBlack}}, 0, clWhite},
      {"inverted in and out again keeps", {{SRCINVERT, clRed}, {SRCAND, clWhite}, {SRCINVERT, clRed}}, 0, clWhite},
      {"an inverting operation keeps its look on white", {{SRCINVERT, clRed}}, 255, clAqua},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TEmfRecordBuilder> records;
    // A second pixel that every operation but the copy leaves as it was, so that the image has
    // a clear part beside the pixel under test.
    for (const auto& [rop, colour] : c.transfers) {
      TBitmap pixels(2, 1, TPixelFormat::pf24bit);
      pixels.SetPixel(0, 0, colour);
      // White leaves the destination alone under AND, black does so under OR and XOR. A copy has
      // no such colour, so its second pixel is simply red and the whole image is covered.
      pixels.SetPixel(1, 0, rop == SRCAND ? clWhite : rop == SRCCOPY ? clRed : clBlack);
      const TDIBParts dib = EncodeDIB(pixels);
      const TSize src{2, 1};
      records.push_back(BitBlt(Rect(10, 10, 11, 10), {10, 10, 2, 1}, rop, &dib, &src));
    }
    ProcessorHarness h;
    h.Play(records);
    const TBitmap& b = OnlyImage(h);
    EXPECT_EQ(b.Pixel(0, 0), c.colour);
    // An image that covers its whole area carries no opacities, so the format is checked and no
    // fourth byte is read.
    if (c.opacity < 0) {
      EXPECT_EQ(b.AlphaFormat(), TAlphaFormat::afIgnored);
    } else {
      ASSERT_EQ(b.AlphaFormat(), TAlphaFormat::afDefined);
      EXPECT_EQ(Opacity(b, 0, 0), c.opacity);
    }
  }
}

TEST(MetafileBlends, MonochromePatternsPaintInTheTextAndBackgroundColours) {
  // Bit 0 in the left column, bit 1 elsewhere.
  TBitmap mono(2, 2, TPixelFormat::pf1bit);
  mono.SetPalette({clBlack, clWhite});
  mono.Fill(clWhite);
  mono.SetPixel(0, 0, clBlack);
  mono.SetPixel(0, 1, clBlack);
  const TDIBParts dib = EncodeDIB(mono);
  ProcessorHarness h;
  h.Draw([&](TEmfWriter& w) {
    // The brush is selected before the colours are set: its pattern is painted with the colours in
    // force at each rectangle, bit 0 in the text colour and bit 1 in the background colour.
    w.Value(EMR_SELECTOBJECT, w.CreateDibPatternBrush(EMR_CREATEMONOBRUSH, 0, dib.Info, dib.Bits));
    w.Value(EMR_SETTEXTCOLOR, clRed);
    w.Value(EMR_SETBKCOLOR, clBlue);
    w.Box(EMR_RECTANGLE, Rect(0, 0, 10, 10));
    w.Box(EMR_RECTANGLE, Rect(20, 0, 30, 10));
    w.Value(EMR_SETTEXTCOLOR, clGreen);
    w.Box(EMR_RECTANGLE, Rect(40, 0, 50, 10));
    w.Value(EMR_SELECTOBJECT, w.CreateDibPatternBrush(EMR_CREATEDIBPATTERNBRUSHPT, 0, dib.Info, dib.Bits));
    w.Box(EMR_RECTANGLE, Rect(60, 0, 70, 10));
  });
  const auto items = h.Items();
  ASSERT_EQ(items.size(), 4u);
  auto pattern = [&](std::size_t i) { return dynamic_cast<const TkvShapeItem&>(*items[i]).Brush()->Bitmap(); };
  EXPECT_EQ(pattern(0)->Pixel(0, 1), clRed);
  EXPECT_EQ(pattern(0)->Pixel(1, 1), clBlue);
  // Compares the two bitmap pointers, not the pixels, so painting an equal second pattern would
  // fail here.
  EXPECT_EQ(pattern(1), pattern(0)) << "equal colours share one painted pattern";
  EXPECT_EQ(pattern(2)->Pixel(0, 0), clGreen);
  EXPECT_EQ(pattern(2)->Pixel(1, 0), clBlue);
  EXPECT_EQ(pattern(3)->Pixel(0, 0), clBlack) << "a pattern brush from a DIB keeps its own colours";
  EXPECT_EQ(pattern(3)->Pixel(1, 0), clWhite);
}

}  // namespace seitenwerk
