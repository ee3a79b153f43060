// Pens' dash patterns, end caps and joins as the items of every kind of figure carry them.

#include <gtest/gtest.h>

#include "tests/metafile/ProcessorHarness.h"
#include "tests/metafile/Records.h"

namespace seitenwerk {

using namespace metafile_test;
using namespace metafile_test::rec;

namespace {

// Checks that the dash lengths, end caps and joins in pen records reach the pens that figure items
// carry. Drawing tests create a pen, select it and then play a figure; PenOf fetches the pen back
// from whichever kind of item resulted. The decoding of style bits is checked on the object table
// entry alone, with no selection or drawing. The order of records matters, because a figure takes
// the pen current at that moment, including one brought back by restoring a saved state.
constexpr std::uint32_t GEOMETRIC = 0x10000, FLAT = 0x200, SQUARE = 0x100, MITER = 0x2000, BEVEL = 0x1000;

TEmfRecordBuilder UserStylePen(std::uint32_t ih, std::uint32_t style, std::uint32_t width,
                               std::vector<std::uint32_t> entries) {
  TEmfRecordBuilder r(EMR_EXTCREATEPEN);
  // In order: the index, four zeros for the absent bitmap, style, width, a solid brush style,
  // colour and hatch.
  r.U32(ih).U32(0).U32(0).U32(0).U32(0).U32(style).U32(width).U32(0).U32(clBlue).U32(0);
  // The count is taken from the list and so is always true here; a record with a false count has
  // to be built by hand, as a later test does.
  r.U32(static_cast<std::uint32_t>(entries.size()));
  for (std::uint32_t e : entries) r.U32(e);
  return r;
}

// The pen of the figure item a record made: a shape, the first polyline of a poly-shape, a
// poly-polygon or a stroked path.
const TPen& PenOf(const TkvDocumentItem* item) {
  if (const auto* s = dynamic_cast<const TkvShapeItem*>(item)) return s->Pen();
  // One poly-shape holds several polylines; at(0) throws if it has none.
  if (const auto* ps = dynamic_cast<const TkvPolyShapeItem*>(item)) return ps->Shapes().at(0)->Pen();
  if (const auto* pp = dynamic_cast<const TkvPolyPolygonItem*>(item)) return pp->Pen();
  // Some path items, such as the start of a path, have no pen. The null check lets them fall
  // through to the exception.
  if (const auto* path = dynamic_cast<const TkvPathItem*>(item); path && path->Pen()) return *path->Pen();
  // A reference has to be returned, so there is no value for "no pen"; throwing makes the running
  // test fail.
  throw std::runtime_error("no pen on this item");
}

}  // namespace

TEST(MetafilePenGeometry, UserStyleDashesAreNativeLengthsOnEveryFigure) {
  // Logical lengths of a geometric pen scale like the drawing: twice here.
  const std::vector<TEmfRecordBuilder> figures = [] {
    std::vector<TEmfRecordBuilder> v;
    v.push_back(Poly(EMR_POLYLINE16, {{0, 0}, {40, 0}}, true));
    v.push_back(PolyPoly(EMR_POLYPOLYLINE, {2}, {{0, 0}, {40, 0}}, false));
    v.push_back(PolyPoly(EMR_POLYPOLYGON16, {3}, {{0, 0}, {40, 0}, {40, 40}}, true));
    v.push_back(Box(EMR_ELLIPSE, 0, 0, 40, 40));
    // No path is begun first; the stroke record yields an item with the current pen even so.
    v.push_back(NoParams(EMR_STROKEPATH).Rect(Rect(0, 0, 40, 40)));
    return v;
  }();
  for (const TEmfRecordBuilder& figure : figures) {
    // The record type tells the five figures apart in a failure message.
    SCOPED_TRACE(figure.Type());
    ProcessorHarness h;
    // With a scale of 2 the entries 6, 3, 1, 3 become 12, 6, 2, 6 and the width 3 becomes 6.
    h.Play({SetWorldTransform({2, 0, 0, 2, 0, 0}), UserStylePen(1, GEOMETRIC | FLAT | BEVEL | PS_USERSTYLE, 3, {6, 3, 1, 3}),
            SelectObject(1), figure});
    const TPen& pen = PenOf(h.Items().back());
    EXPECT_EQ(pen.Style(), TPenStyle::psUserStyle);
    EXPECT_EQ(pen.UserDashes(), (std::vector<double>{12, 6, 2, 6}));
    EXPECT_EQ(pen.EndCap(), TPenEndCap::pecFlat);
    EXPECT_EQ(pen.Join(), TPenJoin::pjBevel);
    EXPECT_EQ(pen.Width(), 6);
  }
}

TEST(MetafilePenGeometry, PenStyleBitsGiveDashesCapsAndJoins) {
  struct Case {
    const char* what;
    TEmfRecordBuilder record;
    TPenStyle style;
    // Filled for user-style and alternate pens; a named style such as psDash leaves it empty
    // because the style itself implies the pattern.
    std::vector<double> dashes;
    TPenEndCap cap;
    TPenJoin join;
  };
  using E = TPenEndCap;
  using J = TPenJoin;
  // What decides about dashes is their total length: {0, 0} would never advance along the line and
  // becomes solid, while {0, 8} adds up to 8 and is kept. Cap and join bits take effect for
  // geometric pens and for plain pens wider than 1; the FLAT bit on a plain pen of width 1 is
  // dropped and both stay at their defaults.
  const std::vector<Case> cases = {
      {"a cosmetic pen's entries are device pixels", UserStylePen(1, PS_USERSTYLE, 1, {4, 2}), TPenStyle::psUserStyle,
       {4, 2}, E::pecDefault, J::pjDefault},
      {"a pattern without length draws solid", UserStylePen(1, GEOMETRIC | PS_USERSTYLE, 1, {0, 0}), TPenStyle::psSolid,
       {}, E::pecRound, J::pjRound},
      {"no entries draw solid", UserStylePen(1, GEOMETRIC | SQUARE | PS_USERSTYLE, 1, {}), TPenStyle::psSolid, {},
       E::pecSquare, J::pjRound},
      {"zero-length dots stay for round caps", UserStylePen(1, GEOMETRIC | PS_USERSTYLE, 4, {0, 8}),
       TPenStyle::psUserStyle, {0, 8}, E::pecRound, J::pjRound},
      {"alternate is every other pixel", UserStylePen(1, PS_ALTERNATE, 1, {}), TPenStyle::psAlternate, {1, 1},
       E::pecDefault, J::pjDefault},
      {"a wide pen is round by default", CreatePen(1, PS_SOLID, 3, clRed), TPenStyle::psSolid, {}, E::pecRound,
       J::pjRound},
      {"a wide pen's bits shape it", CreatePen(1, PS_SOLID | FLAT | MITER, 3, clRed), TPenStyle::psSolid, {},
       E::pecFlat, J::pjMiter},
      {"a dash style with cap and join bits stays dashed", CreatePen(1, PS_DASH | SQUARE | BEVEL, 3, clRed),
       TPenStyle::psDash, {}, E::pecSquare, J::pjBevel},
      {"a thin pen draws pixels", CreatePen(1, PS_DOT | FLAT, 1, clRed), TPenStyle::psDot, {}, E::pecDefault,
       J::pjDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessorHarness h;
    h.Play({c.record});
    const TPen& pen = h.Processor().ObjectTable().at(0)->FPen;
    EXPECT_EQ(pen.Style(), c.style);
    EXPECT_EQ(pen.UserDashes(), c.dashes);
    EXPECT_EQ(pen.EndCap(), c.cap);
    EXPECT_EQ(pen.Join(), c.join);
  }
}

TEST(MetafilePenGeometry, StyleEntriesPastTheRecordLeaveThePenSolid) {
  // The count claims more entries than the record holds.
  TEmfRecordBuilder r(EMR_EXTCREATEPEN);
  // The last two values are a claimed count of 1000 and the single entry 5. The pattern is given
  // up as a whole, not cut to one dash, while the colour is still used.
  r.U32(1).U32(0).U32(0).U32(0).U32(0).U32(GEOMETRIC | PS_USERSTYLE).U32(2).U32(0).U32(clBlue).U32(0).U32(1000).U32(5);
  ProcessorHarness h;
  h.Play({std::move(r), SelectObject(1), Poly(EMR_POLYLINE16, {{0, 0}, {9, 0}}, true)});
  const TPen& pen = PenOf(h.Items().back());
  EXPECT_EQ(pen.Style(), TPenStyle::psSolid);
  EXPECT_TRUE(pen.UserDashes().empty());
  EXPECT_EQ(pen.Color(), clBlue);
}

TEST(MetafilePenGeometry, StockPensAndRestoredStatesDropTheGeometry) {
  ProcessorHarness h;
  // The state is saved with the dashed pen selected, so RestoreDC(-1), which returns to the latest
  // saved state, must bring back its dashes and cap along with it.
  h.Play({UserStylePen(1, GEOMETRIC | FLAT | PS_USERSTYLE, 2, {5, 5}), SelectObject(1), SaveDC(),
          SelectObject(Stock(BLACK_PEN)), Poly(EMR_POLYLINE16, {{0, 0}, {9, 0}}, true), RestoreDC(-1),
          Poly(EMR_POLYLINE16, {{0, 0}, {9, 0}}, true)});
  // Restoring a state also appends a clip item; the polylines are what counts.
  std::vector<const TkvDocumentItem*> items;
  for (const TkvDocumentItem* item : h.Items())
    if (dynamic_cast<const TkvShapeItem*>(item)) items.push_back(item);
  ASSERT_EQ(items.size(), 2u);
  // Equality with a default pen covers the dashes, cap and join too, so nothing of the earlier pen
  // may linger after the stock pen is selected.
  EXPECT_EQ(PenOf(items[0]), TPen{});
  EXPECT_EQ(PenOf(items[1]).UserDashes(), (std::vector<double>{5, 5}));
  EXPECT_EQ(PenOf(items[1]).EndCap(), TPenEndCap::pecFlat);
}

}  // namespace seitenwerk
