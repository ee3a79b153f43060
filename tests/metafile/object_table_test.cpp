// The object table: where entries go, what pens and brushes are made of the records, stock
// objects, selection and deletion.

#include <gtest/gtest.h>

#include "platform/imaging/BmpCodec.h"
#include "tests/metafile/ProcessorHarness.h"
#include "tests/metafile/Records.h"

namespace seitenwerk {

using namespace metafile_test;
using namespace metafile_test::rec;

namespace {

// Plays short sequences of hand-built records through a harness, then reads the processor's object
// table and its current pen, brush and palette. Create records fill the table, select records copy
// an entry's effect into the current state, and delete records empty a slot without moving its
// neighbours. Tests that look at the current state therefore need create before select, while
// those on pen widths and styles read the table entry directly. TableTypes reduces the table to
// its entry kinds in slot order; it dereferences each pointer, so an empty slot has to be a goNone
// entry and not null.
std::vector<TkvGDIOBJType> TableTypes(ProcessorHarness& h) {
  std::vector<TkvGDIOBJType> types;
  for (const auto& e : h.Processor().ObjectTable()) types.push_back(e->FGDIOBJType);
  return types;
}

}  // namespace

// Record indices count from 1 and table slots from 0, so the object with index n is expected in
// slot n - 1.
TEST(MetafileObjectTable, EntriesStayAtTheirObjectIndex) {
  using T = TkvGDIOBJType;
  {
    SCOPED_TRACE("a deleted slot is reused in place");
    ProcessorHarness h;
    // The deletion empties slot 0 while the brush stays in slot 1. The green pen with index 1 then
    // goes back into slot 0, so the table still has two entries; closing the gap would have moved
    // the brush away from index 2.
    h.Play({CreatePen(1, 0, 1, clRed), CreateBrush(2, 0, clBlue), DeleteObject(1), CreatePen(1, 0, 1, clGreen)});
    EXPECT_EQ(TableTypes(h), (std::vector<T>{T::goPen, T::goBrush}));
    EXPECT_EQ(h.Processor().ObjectTable()[0]->FPen.Color(), clGreen);
  }
  {
    SCOPED_TRACE("an index beyond the end is padded to, so it can be selected");
    ProcessorHarness h;
    // Index 5 means slot 4. The table holds two entries by then, so slots 2 and 3 are filled with
    // goNone before the pen is stored.
    h.Play({CreatePen(1, 0, 1, clRed), CreateBrush(2, 0, clBlue), CreatePen(5, 0, 1, clGreen), SelectObject(5)});
    EXPECT_EQ(TableTypes(h), (std::vector<T>{T::goPen, T::goBrush, T::goNone, T::goNone, T::goPen}));
    EXPECT_EQ(h.Processor().CurrentPen().Color(), clGreen);
  }
  {
    SCOPED_TRACE("index 0 and indices beyond the handle table make no entry");
    ProcessorHarness h;
    // Deleting or selecting an index that has no entry must not pad the table as a create does:
    // DeleteObject(7) and SelectObject(9) leave it empty.
    h.Play({CreatePen(0, 0, 1, clRed), CreateBrush(0x10000, 0, clBlue), DeleteObject(0), DeleteObject(7),
            SelectObject(9)});
    EXPECT_TRUE(TableTypes(h).empty());
    EXPECT_EQ(h.Processor().CurrentPen(), TPen{});
  }
  {
    SCOPED_TRACE("deleting the selected object leaves the current state");
    ProcessorHarness h;
    // The second SelectObject(1) meets the emptied slot and must change nothing, so the brush from
    // the first selection is still current. Style 2 with hatch 5 is what makes it bsDiagCross.
    h.Play({CreateBrush(1, 2, clRed, 5), SelectObject(1), DeleteObject(1), SelectObject(1)});
    // Deleting the last entry keeps its slot as goNone; the table does not shrink.
    EXPECT_EQ(TableTypes(h), (std::vector<T>{T::goNone}));
    EXPECT_EQ(h.Processor().CurrentBrush().Style(), TBrushStyle::bsDiagCross);
    EXPECT_EQ(h.Processor().CurrentBrush().Color(), clRed);
  }
}

// Widths are read from the table without selecting the pen, so the scaling must already have
// happened when the create record was played.
TEST(MetafileObjectTable, PenWidthsFollowTheMapping) {
  // A case holds a whole record sequence because the transform or mapping records have to come
  // before the pen they scale.
  struct Case {
    const char* name;
    std::vector<TEmfRecordBuilder> records;
    int expected;
  };
  // The scaled width is rounded and then held to at least 1: 5 * 0.5 = 2.5 gives 2, 3 * 0.1 = 0.3
  // gives 0 and so 1, and 3 * -2 counts as 6. The anisotropic case is 10 * 500 / 1000 = 5. The two
  // zero widths differ: a plain pen stays at 1 under a scale of 3, while an extended pen is raised
  // to 1 first and then scaled to 3.
  const std::vector<Case> cases = {
      {"width 0 is 1 whatever the transform", {SetWorldTransform({3, 0, 0, 3, 0, 0}), CreatePen(1, 0, 0, 0)}, 1},
      {"width scales with eM11", {SetWorldTransform({2, 0, 0, 1, 0, 0}), CreatePen(1, 0, 5, 0)}, 10},
      {"halves round to even", {SetWorldTransform({0.5, 0, 0, 1, 0, 0}), CreatePen(1, 0, 5, 0)}, 2},
      {"below 1 becomes 1", {SetWorldTransform({0.1, 0, 0, 1, 0, 0}), CreatePen(1, 0, 3, 0)}, 1},
      {"a mirroring transform keeps the width", {SetWorldTransform({-2, 0, 0, 1, 0, 0}), CreatePen(1, 0, 3, 0)}, 6},
      {"extended pen of width 0 is 1 before the transform",
       {SetWorldTransform({3, 0, 0, 3, 0, 0}), ExtCreatePen(1, 0, 0, 0)}, 3},
      {"anisotropic: window to viewport ratio",
       {SetMapMode(8), SetWindowExt(1000, 1000), SetViewportExt(500, 500), CreatePen(1, 0, 10, 0)}, 5},
      {"anisotropic, zero window extent", {SetMapMode(8), SetWindowExt(0, 0), CreatePen(1, 0, 10, 0)}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    h.Play(c.records);
    // Fatal on purpose: the next line indexes slot 0, which must exist.
    ASSERT_EQ(h.Processor().ObjectTable().size(), 1u);
    EXPECT_EQ(h.Processor().ObjectTable()[0]->FPen.Width(), c.expected);
  }
}

TEST(MetafileObjectTable, PenStylesColoursJoinsAndCaps) {
  // The style word packs several fields: the line style in the low bits, the cap in 0xF00, the
  // join in 0xF000 and the geometric flag in 0x10000. A round cap and a round join are both
  // encoded as 0, so they have no constant here.
  constexpr std::uint32_t GEOMETRIC = 0x10000, FLAT = 0x200, SQUARE = 0x100, MITER = 0x2000, BEVEL = 0x1000;
  using J = TkvPenJoinStyle;
  using C = TkvPenCapStyle;
  struct Case {
    TEmfRecordBuilder record;
    TPenStyle style;
    J join;
    C cap;
    TColor color;
  };
  // Cap and join bits count for extended pens with the geometric flag: FLAT | MITER without it
  // gives pcsNone and pjsNone, and GEOMETRIC alone gives round for both. Values outside the known
  // ones, 0x300 and 0x3000, also give none. Unknown line styles, 9 and 7 here, fall back to solid.
  // The red with 0x02 in its top byte is expected as clBlack.
  const std::vector<Case> cases = {
      {CreatePen(1, 1, 1, clRed), TPenStyle::psDash, J::pjsNone, C::pcsNone, clRed},
      {CreatePen(1, 4, 1, clRed), TPenStyle::psDashDotDot, J::pjsNone, C::pcsNone, clRed},
      {CreatePen(1, 5, 1, clRed), TPenStyle::psClear, J::pjsNone, C::pcsNone, clRed},
      {CreatePen(1, 6, 1, clRed), TPenStyle::psInsideFrame, J::pjsNone, C::pcsNone, clRed},
      {CreatePen(1, 9, 1, 0x02000000 | clRed), TPenStyle::psSolid, J::pjsNone, C::pcsNone, clBlack},
      {ExtCreatePen(1, GEOMETRIC | FLAT | MITER | 2, 1, clBlue), TPenStyle::psDot, J::pjsMiter, C::pcsFlat, clBlue},
      {ExtCreatePen(1, FLAT | MITER, 1, clBlue), TPenStyle::psSolid, J::pjsNone, C::pcsNone, clBlue},
      {ExtCreatePen(1, GEOMETRIC, 1, clBlue), TPenStyle::psSolid, J::pjsRound, C::pcsRound, clBlue},
      {ExtCreatePen(1, GEOMETRIC | SQUARE | BEVEL | 7, 1, clBlue), TPenStyle::psSolid, J::pjsBevel, C::pcsSquare,
       clBlue},
      {ExtCreatePen(1, GEOMETRIC | 0x300 | 0x3000, 1, clBlue), TPenStyle::psSolid, J::pjsNone, C::pcsNone, clBlue},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The cases have no names, so the index identifies a failing one.
    SCOPED_TRACE(i);
    ProcessorHarness h;
    h.Play({cases[i].record});
    // at() throws if the record made no entry, which fails the test instead of reading past the
    // end.
    const TkvGDIOBJ& e = *h.Processor().ObjectTable().at(0);
    EXPECT_EQ(e.FGDIOBJType, TkvGDIOBJType::goPen);
    EXPECT_EQ(e.FPen.Style(), cases[i].style);
    EXPECT_EQ(e.FPenJoinStyle, cases[i].join);
    EXPECT_EQ(e.FPenCapStyle, cases[i].cap);
    EXPECT_EQ(e.FPen.Color(), cases[i].color);
  }
}

TEST(MetafileObjectTable, BrushStylesAndColours) {
  using B = TBrushStyle;
  struct Case {
    std::uint32_t style, hatch, color;
    B expected;
  };
  // With style 2 the hatch value picks the pattern, 0 to 5; hatch 6 is unknown and gives a solid
  // brush, as style 3 does.
  const Case cases[] = {
      {0, 0, clRed, B::bsSolid},       {1, 0, clRed, B::bsClear},       {2, 0, clRed, B::bsHorizontal},
      {2, 1, clRed, B::bsVertical},    {2, 2, clRed, B::bsFDiagonal},   {2, 3, clRed, B::bsBDiagonal},
      {2, 4, clRed, B::bsCross},       {2, 5, clRed, B::bsDiagCross},   {2, 6, clRed, B::bsSolid},
      {3, 0, clRed, B::bsSolid},       {0, 0, 0x01000003, B::bsSolid},  // the colour is kept as given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << "/" << c.hatch);
    ProcessorHarness h;
    h.Play({CreateBrush(1, c.style, c.color, c.hatch), SelectObject(1)});
    EXPECT_EQ(h.Processor().CurrentBrush().Style(), c.expected);
    EXPECT_EQ(static_cast<std::uint32_t>(h.Processor().CurrentBrush().Color()), c.color);
    // None of these records carries a bitmap, so even style 3 must end up without one.
    EXPECT_EQ(h.Processor().CurrentBrush().Bitmap(), nullptr);
  }
}

// Both the pen and the brush are set to something unusual first, so a stock selection that touches
// the wrong one of the two shows up.
TEST(MetafileObjectTable, StockObjects) {
  struct Case {
    std::uint32_t n;
    TPen pen;
    TBrush brush;
  };
  // The width is left at its default. The comparison with the pen created at width 1 holds because
  // that is the default too.
  auto pen = [](TColor c, TPenStyle s) {
    TPen p;
    p.SetColor(c);
    p.SetStyle(s);
    return p;
  };
  auto brush = [](TColor c, TBrushStyle s) {
    TBrush b;
    b.SetColor(c);
    b.SetStyle(s);
    return b;
  };
  // Each case starts from a red dashed pen and a blue hatched brush.
  const TPen red = pen(clRed, TPenStyle::psDash);
  // bsCross is what style 2 with hatch 4 yields, so this equals the brush the record sequence
  // below creates.
  const TBrush blue = brush(clBlue, TBrushStyle::bsCross);
  // A default TBrush stands for the white brush and a default TPen for the black pen, which is why
  // stock 0 and 18 share one expectation and stock 7 and 19 the other. Stock 40 names no object
  // and must leave both as they were.
  const Case cases[] = {
      {Stock(0), red, TBrush{}},
      {0, red, TBrush{}},  // index 0 selects the white brush
      {Stock(1), red, brush(RGB(192, 192, 192), TBrushStyle::bsSolid)},
      {Stock(3), red, brush(RGB(128, 128, 128), TBrushStyle::bsSolid)},
      {Stock(4), red, brush(clBlack, TBrushStyle::bsSolid)},
      {Stock(5), red, brush(clWhite, TBrushStyle::bsClear)},
      {Stock(6), pen(clWhite, TPenStyle::psSolid), blue},
      {Stock(7), TPen{}, blue},
      {Stock(8), pen(clBlack, TPenStyle::psClear), blue},
      {Stock(17), red, blue},  // DEFAULT_GUI_FONT: nothing
      {Stock(18), red, TBrush{}},
      {Stock(19), TPen{}, blue},
      {Stock(40), red, blue},
  };
  for (const auto& c : cases) {
    // The mask drops the high bits that mark a stock index, leaving a small number. Stock(0) and
    // plain index 0 therefore both appear as 0 in a failure message.
    SCOPED_TRACE(c.n & 0xFF);
    ProcessorHarness h;
    h.Play({CreatePen(1, 1, 1, clRed), SelectObject(1), CreateBrush(2, 2, clBlue, 4), SelectObject(2),
            SelectObject(c.n)});
    EXPECT_EQ(h.Processor().CurrentPen(), c.pen);
    EXPECT_EQ(h.Processor().CurrentBrush(), c.brush);
  }
}

TEST(MetafileObjectTable, PalettesAreKeptAndSelected) {
  ProcessorHarness h;
  TEmfRecordBuilder create(EMR_CREATEPALETTE);
  // After the index come the version, the entry count and two entries of four bytes each: red,
  // green, blue and flags.
  create.U32(3).U16(0x300).U16(2).U8(10).U8(20).U8(30).U8(0).U8(1).U8(2).U8(3).U8(0);
  h.Play({CreatePen(1, 0, 1, 0), std::move(create), Simple(EMR_SELECTPALETTE, 3)});
  // The palette has index 3, so it sits in slot 2 although nothing was created for index 2.
  EXPECT_EQ(h.Processor().ObjectTable().at(2)->FGDIOBJType, TkvGDIOBJType::goPalette);
  const TkvLogPalette& p = h.Processor().CurrentPalette().FLogPalette;
  EXPECT_EQ(p.palVersion, 0x300);
  EXPECT_EQ(p.palNumEntries, 2);
  // The palette structure exposes the first entry's bytes: red 10 and blue 30 come from the first
  // four, not from the second entry.
  EXPECT_EQ(p.peRed, 10);
  EXPECT_EQ(p.peBlue, 30);
  // Stock 15 is the default palette, represented as a palette with no entries.
  h.Play({Simple(EMR_SELECTPALETTE, Stock(15))});
  EXPECT_EQ(h.Processor().CurrentPalette().FLogPalette.palNumEntries, 0);
}

namespace {

// EMR_CREATEDIBPATTERNBRUSHPT (or _MONOBRUSH) carrying the DIB of a bitmap.
TEmfRecordBuilder PatternBrush(std::uint32_t type, std::uint32_t ih, const TDIBParts& dib) {
  const auto cbBmi = static_cast<std::uint32_t>(dib.Info.size());
  const auto cbBits = static_cast<std::uint32_t>(dib.Bits.size());
  TEmfRecordBuilder r(type);
  // Offsets count from the start of the record: 8 bytes of type and size plus these six 32-bit
  // fields make 32, where the bitmap header begins. The pixel bits follow directly, at 32 + cbBmi.
  r.U32(ih).U32(0).U32(32).U32(cbBmi).U32(32 + cbBmi).U32(cbBits);
  r.Bytes(dib.Info).Bytes(dib.Bits);
  return r;
}

}  // namespace

TEST(MetafileObjectTable, PatternBrushesCarryTheirBitmap) {
  // Four different colours, so swapped rows, columns or colour channels would show.
  TBitmap pattern(2, 2);
  pattern.SetPixel(0, 0, clRed);
  pattern.SetPixel(1, 0, clLime);
  pattern.SetPixel(0, 1, clBlue);
  pattern.SetPixel(1, 1, clWhite);
  const TDIBParts dib = EncodeDIB(pattern);
  // The header stays valid and only the pixels are removed, so the record announces 0 bytes of
  // bits.
  TDIBParts noBits = dib;
  noBits.Bits.clear();
  TDIBParts garbage = dib;
  // The bit count sits at byte 14 of the info header, after 12 bytes of size, width and height and
  // 2 bytes of planes.
  garbage.Info[14] = 77;  // no such bit count

  ProcessorHarness h;
  // Objects 2 and 3 are selected after the good brush. As neither exists, those selections must
  // leave brush 1 current, which the checks below rely on.
  h.Play({PatternBrush(EMR_CREATEDIBPATTERNBRUSHPT, 1, dib), PatternBrush(EMR_CREATEDIBPATTERNBRUSHPT, 2, noBits),
          PatternBrush(EMR_CREATEMONOBRUSH, 3, garbage), SelectObject(1), SelectObject(2), SelectObject(3)});
  ASSERT_EQ(h.Processor().ObjectTable().size(), 1u) << "records without a usable bitmap make no entry";
  const auto& bitmap = h.Processor().CurrentBrush().Bitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 2);
  EXPECT_EQ(bitmap->Pixel(0, 0), clRed);
  EXPECT_EQ(bitmap->Pixel(1, 0), clLime);
  EXPECT_EQ(bitmap->Pixel(0, 1), clBlue);
}

}  // namespace seitenwerk
