/*
 * Draws path brackets, clip items and malformed items through a graphics engine and compares the
 * page content it writes with exact PDF operator text. Small helpers build one item each and hand
 * it to the engine; the tests chain them as a metafile would: begin path, shapes, end path, then
 * an operation that paints, clips or drops the path. Item order matters, because the open path,
 * the clip state and the current pen and brush carry over from one item to the next. The clip
 * tests also weigh q against Q, so that no saved state outlives its page.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/pdf/graphics_page.h"

namespace seitenwerk {

namespace {

using graphics_test::Drawn;
using graphics_test::GraphicsEngine;
using graphics_test::GraphicsStateDepth;
using graphics_test::PageContents;
using graphics_test::WriteDocument;

// A solid black pen one pixel wide. A pixel is 0.75 points, hence 0.7500 w. The PDF y axis points
// up, so on a page of 100 pixels (75 points) pixel y lands at 75 - 0.75 * y: y = 40 gives 45.
const std::string kBlackPen = "[]0 d 0.7500 w 0.0000 0.0000 0.0000 RG ";
// The triangle (0, 0), (40, 0), (0, 40) on a 100 × 100 pixel page.
const std::string kTriangle = "0.0000 75.0000 m 30.0000 75.0000 l 0.0000 45.0000 l ";

// Sets only the style. Width and colour keep the TPen defaults, which are the ones kBlackPen
// spells out.
TPen Pen(TPenStyle style = TPenStyle::psSolid) {
  TPen pen;
  pen.SetStyle(style);
  return pen;
}

// Red by default, so that a painted path cannot be confused with the white (1 1 1 rg) that the
// engine's untouched brush writes.
TBrush Brush(TBrushStyle style = TBrushStyle::bsSolid, TColor color = clRed) {
  TBrush brush;
  brush.SetStyle(style);
  brush.SetColor(color);
  return brush;
}

// A null pen or brush leaves the item with its own default. BadItems relies on that: poFillPath
// without a brush ends the path with n instead of painting it.
void PathOp(GraphicsEngine& e, TkvPathOperation op, const TPen* pen = nullptr, const TBrush* brush = nullptr,
            std::uint32_t mode = 0, bool alternate = false) {
  auto item = std::make_unique<TkvPathItem>();
  item->SetPathOperation(op);
  if (pen) item->SetPen(*pen);
  if (brush) item->SetBrush(*brush);
  item->SetMode(mode);
  item->SetFillAlternate(alternate);
  e.Add(std::move(item));
}

// Inside a bracket only the outline counts, although the polygon is filled: three points, no
// colour, and no line back to the start.
void Triangle(GraphicsEngine& e) { e.Polygon({{0, 0}, {40, 0}, {0, 40}}, true); }

// BeginPath, the triangle, optionally CloseFigure, EndPath, then the given operation.
std::function<void(GraphicsEngine&)> PathThen(TkvPathOperation op, TPen pen, TBrush brush, bool close = false,
                                              std::uint32_t mode = 0, bool alternate = false) {
  // Captures by value, so the returned function owns its pen and brush and can run after PathThen
  // has returned.
  return [=](GraphicsEngine& e) {
    PathOp(e, TkvPathOperation::poBeginPath);
    Triangle(e);
    // Sent while the bracket is still open; it adds the h that the closed stroke case expects
    // before S.
    if (close) PathOp(e, TkvPathOperation::poCloseFigure);
    PathOp(e, TkvPathOperation::poEndPath);
    PathOp(e, op, &pen, &brush, mode, alternate);
  };
}

// A single rectangle is the clip itself. With more than one, the first is only the bounds of the
// region and the others are written as the clip path.
void Clip(GraphicsEngine& e, std::uint32_t mode, std::vector<TkvIntRect> rects) {
  auto item = std::make_unique<TkvClipItem>();
  item->SetMode(mode);
  // The count and the list are separate and can disagree. Here both come from rects; BadItems sets
  // them apart on purpose.
  item->SetRects(static_cast<int>(rects.size()));
  item->FClipRects = rects;
  e.Add(std::move(item));
}

// Closes the latest clip state only; with none open it writes nothing.
void Restore(GraphicsEngine& e) {
  auto item = std::make_unique<TkvClipItem>();
  item->SetRestore(true);
  e.Add(std::move(item));
}

// Also ends a clip state that the run has left open, so later shapes are drawn unclipped.
void EndOfMetafile(GraphicsEngine& e) {
  auto item = std::make_unique<TkvEOFItem>();
  item->SetStatus(true);
  e.Add(std::move(item));
}

// Each text is the whole drawn content, including the two line breaks of the page end. Pen
// operators appear whenever the pen is visible, even for a pure fill. A painted fill closes the
// figure with h, while S and B leave it as drawn, and a star marks the alternate rule.
TEST(PathBracket, PaintingOperationsWriteThePathWithTheirOperators) {
  using Op = TkvPathOperation;
  const TPen clearPen = Pen(TPenStyle::psClear);
  const TBrush clearBrush = Brush(TBrushStyle::bsClear);
  const std::string red = "1.0000 0.0000 0.0000 rg";
  const struct {
    const char* Name;
    std::function<void(GraphicsEngine&)> Draw;
    std::string Text;
  } cases[] = {
      {"fill", PathThen(Op::poFillPath, clearPen, Brush()), "\r\n" + red + "\r\n" + kTriangle + "h f\r\n\r\n\r\n"},
      {"fill alternate with pen", PathThen(Op::poFillPath, Pen(), Brush(), false, 0, true),
       "\r\n" + kBlackPen + red + " \r\n" + kTriangle + "h f*\r\n\r\n\r\n"},
      {"fill with clear brush", PathThen(Op::poFillPath, Pen(), clearBrush),
       "\r\n" + kBlackPen + "\r\n" + kTriangle + "n\r\n\r\n\r\n"},
      {"fill with a hatch", PathThen(Op::poFillPath, clearPen, Brush(TBrushStyle::bsVertical)),
       "\r\n/CSP cs 1.0000 0.0000 0.0000 /PV scn\r\n" + kTriangle + "h f\r\n\r\n\r\n"},
      {"stroke", PathThen(Op::poStrokePath, Pen(), clearBrush), "\r\n" + kBlackPen + "\r\n" + kTriangle + "S\r\n\r\n\r\n"},
      {"stroke a closed figure", PathThen(Op::poStrokePath, Pen(), clearBrush, true),
       "\r\n" + kBlackPen + "\r\n" + kTriangle + "h S\r\n\r\n\r\n"},
      {"stroke and fill", PathThen(Op::poStrokeAndFillPath, Pen(), Brush()),
       "\r\n" + kBlackPen + red + " \r\n" + kTriangle + "B\r\n\r\n\r\n"},
      {"stroke and fill alternate", PathThen(Op::poStrokeAndFillPath, Pen(), Brush(), false, 0, true),
       "\r\n" + kBlackPen + red + " \r\n" + kTriangle + "B*\r\n\r\n\r\n"},
      {"stroke and fill without pen", PathThen(Op::poStrokeAndFillPath, clearPen, Brush()),
       "\r\n" + red + "\r\n" + kTriangle + "F\r\n\r\n\r\n"},
      {"stroke and fill without brush", PathThen(Op::poStrokeAndFillPath, Pen(), clearBrush),
       "\r\n" + kBlackPen + "\r\n" + kTriangle + "S\r\n\r\n\r\n"},
      {"abort", PathThen(Op::poAbortPath, Pen(), Brush()), " n \r\n\r\n\r\n"},
      {"fill after a painted shape",
       [&](GraphicsEngine& e) {
         // The engine's pen affects only the small square, which sits in its own q ... Q. The path
         // operation after it brings its own pen and brush.
         e.Pen().SetStyle(TPenStyle::psClear);
         e.Rectangle(0, 0, 4, 4, true);
         PathThen(Op::poFillPath, clearPen, Brush())(e);
       },
       "\r\nq\r\n1.0000 1.0000 1.0000 rg 0.0000 72.0000 3.0000 3.0000 re f \r\nQ\r\n" + red + "\r\n" + kTriangle +
           "h f\r\n\r\n\r\n"},
      {"copy clip", PathThen(Op::poSelectClipPath, Pen(), Brush(), false, 5),
       "\r\n q \r\n" + kTriangle + " W* n \r\n Q \r\n\r\n"},
      {"intersect clip", PathThen(Op::poSelectClipPath, Pen(), Brush(), false, 1),
       "\r\n q \r\n" + kTriangle + " W* n \r\n Q \r\n\r\n"},
      {"union clip has no operator", PathThen(Op::poSelectClipPath, Pen(), Brush(), false, 2),
       "\r\n" + kTriangle + " n \r\n\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Drawn(c.Draw), c.Text) << c.Name;
}

TEST(PathBracket, ShapesInsideExtendThePathAndOthersPaintAtOnce) {
  // Shapes that join the path write nothing until poStrokePath, so the content order differs from
  // the call order: round rectangle, last line, then the whole path.
  const std::string drawn = Drawn([](GraphicsEngine& e) {
    PathOp(e, TkvPathOperation::poBeginPath);
    e.Line(0, 0, 40, 0);
    e.Line(40, 0, 40, 40);  // continues the figure: only its end point
    PathOp(e, TkvPathOperation::poCloseFigure);
    e.Rectangle(0, 0, 4, 4, false);
    // The box is 30 × 15 points with its centre at (15, 67.5). Control points lie 0.5523 of a
    // radius from the axis points: 15 + 0.5523 * 15 = 23.2843.
    e.Ellipse(0, 0, 40, 20, false);
    e.PolyBezier({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {9, 9}});  // the fifth point starts no segment
    e.RoundRect(0, 0, 8, 8, 4, 4, false);                     // painted now, not part of the path
    PathOp(e, TkvPathOperation::poEndPath);
    e.Line(0, 0, 4, 0);  // after the bracket: painted at once
    const TPen pen = Pen();
    PathOp(e, TkvPathOperation::poStrokePath, &pen);
  });
  // The corner ellipse is 4 pixels or 3 points wide, so its radius is 1.5 and the outline starts
  // at x = 1.5. The q in front shows that the shape got its own saved state.
  const std::size_t roundRect = drawn.find("\r\nq\r\n" + kBlackPen + "1.5000 75.0000 m ");
  ASSERT_NE(roundRect, std::string::npos) << drawn;
  const std::size_t line = drawn.find("\r\nq " + kBlackPen + "0.0000 75.0000 m 3.0000 75.0000 l S\r\nQ");
  ASSERT_NE(line, std::string::npos) << drawn;
  // The round rectangle was added inside the bracket, yet it comes before the line drawn after the
  // bracket: it did not wait for the path operation.
  EXPECT_LT(roundRect, line);
  // Takes everything after the Q that closes the line; the 3 skips the line break and that Q.
  const std::string path = drawn.substr(drawn.find("\r\nQ", line + 5) + 3);
  EXPECT_EQ(path,
            "\r\n" + kBlackPen + "\r\n" + "0.0000 75.0000 m 30.0000 75.0000 l 30.0000 45.0000 l h 0.0000 72.0000 3.0000 3.0000 re "
            // the ellipse starts at its bottom centre and runs counter-clockwise on the page
            "15.0000 60.0000 m 23.2843 60.0000 30.0000 63.3579 30.0000 67.5000 c 30.0000 71.6421 23.2843 75.0000 "
            "15.0000 75.0000 c 6.7157 75.0000 0.0000 71.6421 0.0000 67.5000 c 0.0000 63.3579 6.7157 60.0000 15.0000 "
            "60.0000 c 3.0000 75.0000 3.0000 72.0000 0.0000 72.0000 c S\r\n\r\n\r\n");
}

TEST(PathBracket, PolyDrawFiguresExtendOnlyAnOpenPath) {
  auto polyDraw = [](GraphicsEngine& e, std::vector<std::uint8_t> types, TkvPoints points) {
    auto item = std::make_unique<TkvPolyDrawItem>();
    item->FNoPoints = static_cast<int>(points.size());
    // Called once the count is known. Both lists are assigned after it, so the item ends up
    // holding exactly the given entries.
    item->SetPoints();
    item->FOperations = types;
    item->FPoints = points;
    e.Add(std::move(item));
  };
  const std::string drawn = Drawn([&](GraphicsEngine& e) {
    polyDraw(e, {6, 2}, {{0, 0}, {4, 0}});  // no bracket: ignored
    PathOp(e, TkvPathOperation::poBeginPath);
    // move, line, Bézier closed on its last point, move, line with close, an unknown type and a
    // curve that lacks its last point
    polyDraw(e, {6, 2, 4, 4, 5, 6, 3, 9, 4, 4},
             {{0, 0}, {4, 0}, {8, 0}, {8, 4}, {4, 4}, {0, 8}, {4, 8}, {1, 1}, {2, 2}, {3, 3}});
    PathOp(e, TkvPathOperation::poEndPath);
    const TPen pen = Pen();
    PathOp(e, TkvPathOperation::poStrokePath, &pen);
  });
  // Traced: (8, 0), (8, 4), (4, 4) become the curve 6 75, 6 72, 3 72, and (0, 8), (4, 8) become
  // the second figure at y = 69. The unknown type and the two leftover curve points add nothing,
  // and neither does the call before the bracket.
  EXPECT_EQ(drawn, "\r\n" + kBlackPen + "\r\n" +
                       "0.0000 75.0000 m \r\n3.0000 75.0000 l \r\n6.0000 75.0000 6.0000 72.0000 3.0000 72.0000 c "
                       "0.0000 69.0000 m \r\n3.0000 69.0000 l \r\nS\r\n\r\n\r\n");
}

TEST(Clipping, ClipItemsByModeAndState) {
  // Left, top, right, bottom in pixels. b and c lie within a, which serves as their bounds: c
  // covers x 15 to 30 and y 60 to 75 in points.
  const TkvIntRect a{0, 0, 40, 40}, b{0, 0, 20, 40}, c{20, 0, 40, 20};
  // A clip rectangle is written as five points, with the last line back to the start, and not as
  // an re operator.
  const std::string rectA = "0.0000 75.0000 m \r\n30.0000 75.0000 l \r\n30.0000 45.0000 l \r\n0.0000 45.0000 l \r\n"
                            "0.0000 75.0000 l \r\n";
  const std::string rectsBC =
      "0.0000 75.0000 m \r\n15.0000 75.0000 l \r\n15.0000 45.0000 l \r\n0.0000 45.0000 l \r\n0.0000 75.0000 l \r\n"
      "15.0000 75.0000 m \r\n30.0000 75.0000 l \r\n30.0000 60.0000 l \r\n15.0000 60.0000 l \r\n15.0000 75.0000 l \r\n";
  const struct {
    const char* Name;
    std::function<void(GraphicsEngine&)> Draw;
    std::string Text;
  } cases[] = {
      {"intersect one rectangle", [&](GraphicsEngine& e) { Clip(e, 1, {a}); }, " q " + rectA + " W* n \r\n Q \r\n\r\n"},
      {"region: bounds and two rectangles", [&](GraphicsEngine& e) { Clip(e, 1, {a, b, c}); },
       " q " + rectsBC + " W* n \r\n Q \r\n\r\n"},
      {"copy saves the state only", [&](GraphicsEngine& e) { Clip(e, 5, {a}); }, " q \r\n Q \r\n\r\n"},
      {"other modes write nothing", [&](GraphicsEngine& e) { Clip(e, 3, {a}); }, "\r\n\r\n"},
      {"restore", [&](GraphicsEngine& e) {
         Clip(e, 1, {a});
         Restore(e);
         Restore(e);  // nothing left to restore
       },
       " q " + rectA + " W* n \r\n Q \r\n\r\n\r\n"},
      {"end of metafile", [&](GraphicsEngine& e) {
         // Mode 5 opens a state without a clip path, so the expected text is just a q and its Q.
         Clip(e, 5, {a});
         EndOfMetafile(e);
       },
       " q \r\n Q \r\n\r\n"},
      {"nested region, one restore", [&](GraphicsEngine& e) {
         Clip(e, 1, {a});
         Clip(e, 1, {a});  // one rectangle inside a clip state: nothing
         // A region does nest, unlike the single rectangle before it: a second q follows. The one
         // Restore closes that state, and the outer Q comes with the page end.
         Clip(e, 1, {a, b, c});
         Restore(e);
       },
       " q " + rectA + " W* n \r\n q " + rectsBC + " W* n \r\n Q \r\n\r\nQ\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Drawn(c.Draw), c.Text) << c.Name;
    // Whatever the clips left open, q and Q balance within the page's content.
    const std::string page = PageContents(WriteDocument(c.Draw)).at(0);
    EXPECT_EQ(GraphicsStateDepth(page), 0) << c.Name;
  }
}

TEST(Clipping, ShapesInAClipStateKeepTheirSettingsForLaterShapes) {
  const std::string drawn = Drawn([](GraphicsEngine& e) {
    // Within an open clip state shapes are not wrapped in q ... Q, so the operators of one shape
    // stay in force for the next.
    Clip(e, 5, {{0, 0, 10, 10}});
    e.Pen().SetStyle(TPenStyle::psDash);
    e.Line(0, 0, 40, 0);
    e.Pen().SetStyle(TPenStyle::psInsideFrame);
    e.Line(0, 4, 40, 4);  // no dash operator of its own: still dashed
    e.Brush().SetColor(clRed);
    e.Rectangle(0, 0, 4, 4, true);
  });
  EXPECT_EQ(drawn, " q \r\n"
                   "\r\n[16 8]0 d 0.7500 w 0.0000 0.0000 0.0000 RG 0.0000 75.0000 m 30.0000 75.0000 l S\r\n"
                   "\r\n0.7500 w 0.0000 0.0000 0.0000 RG 0.0000 72.0000 m 30.0000 72.0000 l S\r\n"
                   "\r\n1.0000 0.0000 0.0000 rg 0.0000 72.0000 3.0000 3.0000 re f 0.7500 w 0.0000 0.0000 0.0000 RG "
                   "0.0000 72.0000 3.0000 3.0000 re s\r\n"
                   " Q \r\n\r\n");
}

TEST(Clipping, ClipPathsNestAndEveryOpenStateIsClosedAtThePageEnd) {
  const std::string file = WriteDocument([](GraphicsEngine& e) {
    const TPen pen = Pen();
    // Each pass clips inside the state of the one before. The first and the copying mode 5 use W*,
    // while mode 1 inside an open state uses W. Three q are then open, and the page end has to
    // write three Q.
    for (std::uint32_t mode : {1u, 1u, 5u}) {
      PathOp(e, TkvPathOperation::poBeginPath);
      Triangle(e);
      PathOp(e, TkvPathOperation::poEndPath);
      PathOp(e, TkvPathOperation::poSelectClipPath, &pen, nullptr, mode);
    }
    e.NewPage();  // a new page starts without clip or path
    e.Rectangle(0, 0, 4, 4, false);
  });
  const auto pages = PageContents(file);
  // Fatal, because both pages are indexed below.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find(kTriangle + " W* n \r\n\r\n q \r\n" + kTriangle + " W n \r\n\r\n q \r\n" + kTriangle +
                          " W* n \r\n Q \r\nQ\r\nQ\r\n"),
            std::string::npos)
      << pages[0];
  // The second page has no clip, so its depth is the measure for the first.
  EXPECT_EQ(GraphicsStateDepth(pages[0]), GraphicsStateDepth(pages[1]));
  EXPECT_NE(pages[1].find("\r\nq\r\n" + kBlackPen), std::string::npos) << pages[1];
}

TEST(BadItems, InconsistentCountsReadNothingBeyondTheirPoints) {
  const std::string drawn = Drawn([](GraphicsEngine& e) {
    auto polyPolygon = std::make_unique<TkvPolyPolygonItem>();
    // The first entry is the total, the others are points per polygon. Only three points exist:
    // the first polygon takes two, the second gets the remaining one of its seven, and the
    // negative count adds nothing.
    polyPolygon->FNoPoints = {9, 2, 7, -3};  // claims more points than it holds
    polyPolygon->FPoints = {{0, 0}, {40, 0}, {40, 40}};
    e.Add(std::move(polyPolygon));
    e.Add(std::make_unique<TkvPolyPolygonItem>());  // no counts at all
    e.Add(std::make_unique<TkvPolyShapeItem>());    // no shapes
    auto clip = std::make_unique<TkvClipItem>();
    clip->SetMode(1);
    clip->SetRects(4);
    // Just one zero rectangle is left, so it is treated as a single clip rectangle and not as the
    // bounds of a region: five equal points at the page's top left corner.
    clip->FClipRects.resize(1);  // fewer rectangles than NoRects says
    e.Add(std::move(clip));
    PathOp(e, TkvPathOperation::poBeginPath);
    auto polyDraw = std::make_unique<TkvPolyDrawItem>();
    // Claims five points but holds two. The move is written; the curve needs three points and is
    // dropped.
    polyDraw->FNoPoints = 5;
    polyDraw->FOperations = {6, 4};
    polyDraw->FPoints = {{0, 0}, {1, 1}};
    e.Add(std::move(polyDraw));
    const TPen pen = Pen();
    PathOp(e, TkvPathOperation::poFillPath, &pen);  // no brush: the path is ended unpainted
    PathOp(e, TkvPathOperation::poStrokePath, &pen);  // no path left: nothing
  });
  // The second polygon starts at the last point there is.
  const std::string points = "0.0000 75.0000 m \r\n30.0000 75.0000 l \r\n30.0000 45.0000 m \r\n";
  EXPECT_EQ(drawn,
            "\r\nq\r\n\r\n1.0000 1.0000 1.0000 rg\r\n" + points + "\r\n\r\nf\r\n" + kBlackPen + points + "\r\n s\r\nQ"
            " q 0.0000 75.0000 m \r\n0.0000 75.0000 l \r\n0.0000 75.0000 l \r\n0.0000 75.0000 l \r\n0.0000 75.0000 l "
            "\r\n W* n \r\n"
            "\r\n[]0 d 0.7500 w 0.0000 0.0000 0.0000 RG \r\n0.0000 75.0000 m \r\nn\r\n"
            " Q \r\n\r\n");
}

}  // namespace

}  // namespace seitenwerk
