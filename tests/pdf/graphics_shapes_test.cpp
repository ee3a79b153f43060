/*
 * Checks the exact PDF operators for each basic shape, for line styles, for polygons with several
 * figures and for hatch patterns, and finally that unusable numbers stay out of the content. A
 * drawing function goes either to Drawn, for the page's drawing text, or to WriteDocument, where
 * object numbers, pattern dictionaries and compressed streams can be examined. Most expectations
 * use a page of 75 × 75 points with y pointing up, so pixel (0, 0) is point (0, 75). A shape that
 * is filled and stroked often has its outline written twice, which is why several tests expect a
 * count of two.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>

#include "tests/pdf/graphics_page.h"

namespace seitenwerk {

namespace {

using graphics_test::Drawn;
using graphics_test::GraphicsEngine;
using graphics_test::PageContents;
using graphics_test::WriteDocument;

// Page end without an open clip state.
const std::string kPageEnd = "\r\n\r\n";
// What the engine's untouched pen writes: solid, one pixel (0.75 points) wide, black.
const std::string kBlackPen = "[]0 d 0.7500 w 0.0000 0.0000 0.0000 RG ";

// Counts matches that do not overlap. The part must not be empty, or the search would never move
// on.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Unpacks a zlib stream of up to 64 KiB. Larger output makes uncompress fail, which is reported by
// the expectation but does not stop the test.
std::string Inflate(const std::string& data) {
  std::string out(64 * 1024, '\0');
  // Capacity on the way in, real length on the way out; the string is cut to it below.
  uLongf size = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                       data.size()),
            Z_OK);
  out.resize(size);
  return out;
}

TEST(ShapeContent, RedRectangleWithBlackPen) {
  const std::string drawn = Drawn([](GraphicsEngine& e) {
    e.Brush().SetColor(clRed);
    e.Rectangle(0, 0, 10, 10, true);
  });
  // The re operator takes the lower left corner: 75 - 7.5 = 67.5. The same rectangle is written
  // for the fill and again for the stroke.
  const std::string r = "0.0000 67.5000 7.5000 7.5000 re";
  EXPECT_EQ(drawn, "\r\nq\r\n1.0000 0.0000 0.0000 rg " + r + " f " + kBlackPen + r + " s\r\nQ" + kPageEnd);
}

TEST(ShapeContent, CircleIsFourCurvesFromTheTopCentre) {
  // One curve per quarter, clockwise from the top. Control points lie 0.5523 of the radius away
  // from the axis points: 15 + 0.5523 * 15 = 23.2843.
  const std::string drawn = Drawn([](GraphicsEngine& e) { e.Ellipse(0, 0, 40, 40, false); });
  const std::string circle =
      "15.0000 75.0000 m 23.2843 75.0000 30.0000 68.2843 30.0000 60.0000 c 30.0000 51.7157 23.2843 45.0000 "
      "15.0000 45.0000 c 6.7157 45.0000 0.0000 51.7157 0.0000 60.0000 c 0.0000 68.2843 6.7157 75.0000 15.0000 "
      "75.0000 c ";
  EXPECT_EQ(drawn, "\r\nq\r\n" + kBlackPen + circle + " s\r\nQ" + kPageEnd);
}

TEST(ShapeContent, FilledShapesPutTheFillBeforeTheStroke) {
  // As a polygon it gets a line back to its first point, as a polyline it stays open. The fill
  // colour in the expected texts is white because no test case sets the brush.
  const TkvPoints triangle{{0, 0}, {40, 0}, {0, 40}};
  const struct {
    const char* Name;
    std::function<void(GraphicsEngine&)> Draw;
    std::string Text;
  } cases[] = {
      {"polygon", [&](GraphicsEngine& e) { e.Polygon(triangle, true); },
       "\r\nq\r\n1.0000 1.0000 1.0000 rg " + kBlackPen +
           "0.0000 75.0000 m 30.0000 75.0000 l 0.0000 45.0000 l 0.0000 75.0000 l B* \r\nQ"},
      {"polygon without pen",
       [&](GraphicsEngine& e) {
         // Without a pen the outline is only filled: f takes the place of B* and no pen operators
         // are written.
         e.Pen().SetStyle(TPenStyle::psClear);
         e.Polygon(triangle, true);
       },
       "\r\nq\r\n1.0000 1.0000 1.0000 rg 0.0000 75.0000 m 30.0000 75.0000 l 0.0000 45.0000 l 0.0000 75.0000 l  f "
       "\r\nQ"},
      {"polyline", [&](GraphicsEngine& e) { e.PolyLine(triangle); },
       "\r\nq\r\n" + kBlackPen + "0.0000 75.0000 m 30.0000 75.0000 l 0.0000 45.0000 l  S \r\nQ"},
      {"polybezier", [&](GraphicsEngine& e) { e.PolyBezier({{0, 0}, {40, 0}, {40, 40}, {0, 40}}); },
       "\r\nq\r\n" + kBlackPen + "0.0000 75.0000 m 30.0000 75.0000 30.0000 45.0000 0.0000 45.0000 c S\r\nQ"},
      {"line", [&](GraphicsEngine& e) { e.Line(0, 0, 40, 40); },
       "\r\nq " + kBlackPen + "0.0000 75.0000 m 30.0000 45.0000 l S\r\nQ"},
  };
  // Each case ends its own q with Q, so the plain page end follows.
  for (const auto& c : cases) EXPECT_EQ(Drawn(c.Draw), c.Text + kPageEnd) << c.Name;
}

TEST(ShapeContent, InvisibleShapesWriteNothing) {
  const struct {
    const char* Name;
    std::function<void(GraphicsEngine&)> Draw;
  } cases[] = {
      {"line with clear pen",
       [](GraphicsEngine& e) {
         e.Pen().SetStyle(TPenStyle::psClear);
         e.Line(0, 0, 10, 10);
       }},
      {"rectangle with clear pen and brush",
       [](GraphicsEngine& e) {
         // The fill flag of the shapes below is true, but a clear brush leaves nothing to fill, so
         // not even an empty q ... Q may appear.
         e.Pen().SetStyle(TPenStyle::psClear);
         e.Brush().SetStyle(TBrushStyle::bsClear);
         e.Rectangle(0, 0, 10, 10, true);
         e.Ellipse(0, 0, 10, 10, true);
         e.RoundRect(0, 0, 10, 10, 2, 2, true);
         e.Pie(0, 0, 10, 10, 10, 5, 0, 0, true);
       }},
      {"unfilled polygon with clear pen",
       [](GraphicsEngine& e) {
         // The brush is still solid here; it is the false flag that leaves the polygon without a
         // fill.
         e.Pen().SetStyle(TPenStyle::psClear);
         e.Polygon({{0, 0}, {10, 0}, {5, 5}}, false);
       }},
      {"arc and curve with zero pen width",
       [](GraphicsEngine& e) {
         // Width zero counts as invisible for these shapes, although the pen style is still solid.
         e.Pen().SetWidth(0);
         e.Arc(0, 0, 10, 10, 10, 5, 0, 0);
         e.PolyBezier({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
       }},
      {"curve without a segment", [](GraphicsEngine& e) { e.PolyBezier({{0, 0}, {1, 1}, {2, 2}}); }},
  };
  for (const auto& c : cases) EXPECT_EQ(Drawn(c.Draw), kPageEnd) << c.Name;
}

TEST(ShapeContent, ArcsRunCounterClockwiseInSegmentsOfNinetyDegrees) {
  // Box (0, 0)–(40, 40): centre (15, 60) and radius 15 in points.
  const std::string arc135 = Drawn([](GraphicsEngine& e) { e.Arc(0, 0, 40, 40, 40, 20, 0, 0); });
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(arc135.rfind("\r\nq\r\n" + kBlackPen + kBlackPen + "30.0000 60.0000 m ", 0), 0u) << arc135;
  EXPECT_EQ(Count(arc135, " c"), 2) << arc135;
  EXPECT_NE(arc135.find(" 4.3934 70.6066 c S\r\nQ"), std::string::npos) << arc135;  // ends at 135°

  // Equal start and end directions mean the full circle, not an empty arc: four curves back to
  // (30, 60).
  const std::string full = Drawn([](GraphicsEngine& e) { e.Arc(0, 0, 40, 40, 40, 20, 40, 20); });
  EXPECT_EQ(Count(full, " c"), 4) << full;
  EXPECT_NE(full.find(" 30.0000 60.0000 c S"), std::string::npos) << full;

  // A pie closes at the centre; a chord closes straight across.
  const std::string pie = Drawn([](GraphicsEngine& e) { e.Pie(0, 0, 40, 40, 40, 20, 20, 0, true); });
  // Twice, once for the fill and once for the stroke. The line to the centre (15, 60) is what sets
  // the pie apart from a chord.
  EXPECT_EQ(Count(pie, "30.0000 60.0000 m 30.0000 68.2843 23.2843 75.0000 15.0000 75.0000 c 15.0000 60.0000 l"), 2)
      << pie;
  EXPECT_NE(pie.find(" l f " + kBlackPen), std::string::npos) << pie;
  const std::string chord = Drawn([](GraphicsEngine& e) { e.Chord(0, 0, 40, 40, 40, 20, 20, 0, false); });
  // The closing side is not written as a line; the s operator closes the path before stroking it.
  EXPECT_EQ(chord, "\r\nq\r\n" + kBlackPen + kBlackPen +
                       "30.0000 60.0000 m 30.0000 68.2843 23.2843 75.0000 15.0000 75.0000 c s\r\nQ" + kPageEnd);
}

TEST(ShapeContent, RoundRectangleCornersStayInsideTheBox) {
  const std::string drawn = Drawn([](GraphicsEngine& e) {
    e.Brush().SetColor(clRed);
    // A corner of 8 pixels is an ellipse 6 points wide, so its radius is 3 and the top side runs
    // from x = 3 to x = 27.
    e.RoundRect(0, 0, 40, 20, 8, 8, true);
  });
  // Box in points: x 0 … 30, y 60 … 75; corner ellipse 6 × 6.
  EXPECT_EQ(drawn.rfind("\r\nq\r\n1.0000 0.0000 0.0000 rg 3.0000 75.0000 m 27.0000 75.0000 l ", 0), 0u) << drawn;
  for (const char* part : {" 30.0000 63.0000 l ", " 3.0000 60.0000 l ", " 0.0000 72.0000 l ", " 3.0000 75.0000 c"})
    EXPECT_EQ(Count(drawn, part), 2) << part << " in " << drawn;
  // A corner larger than the box becomes one pixel larger than the box: the sides overlap by a
  // pixel and the outline stays on the box.
  const std::string big = Drawn([](GraphicsEngine& e) { e.RoundRect(0, 0, 40, 20, 100, 100, false); });
  EXPECT_EQ(big.rfind("\r\nq\r\n" + kBlackPen + "15.3750 75.0000 m 14.6250 75.0000 l ", 0), 0u) << big;
  EXPECT_NE(big.find(" 30.0000 67.1250 c 30.0000 67.8750 l "), std::string::npos) << big;
}

TEST(ShapeContent, LineStyleOperatorsFollowPenStyleJoinAndCap) {
  // None for join or cap writes no operator, and psInsideFrame writes no dash. The order is always
  // dash, join, cap, width, colour.
  const struct {
    TPenStyle Style;
    TkvPenJoinStyle Join;
    TkvPenCapStyle Cap;
    std::string Operators;
  } cases[] = {
      {TPenStyle::psSolid, TkvPenJoinStyle::pjsNone, TkvPenCapStyle::pcsNone, "[]0 d "},
      {TPenStyle::psDash, TkvPenJoinStyle::pjsBevel, TkvPenCapStyle::pcsRound, "[16 8]0 d 2 j 1 J "},
      {TPenStyle::psDot, TkvPenJoinStyle::pjsMiter, TkvPenCapStyle::pcsSquare, "[3 4]0 d 0 j 2 J "},
      {TPenStyle::psDashDot, TkvPenJoinStyle::pjsRound, TkvPenCapStyle::pcsFlat, "[8 4 2 4]0 d 1 j 0 J "},
      {TPenStyle::psDashDotDot, TkvPenJoinStyle::pjsNone, TkvPenCapStyle::pcsFlat, "[8 4 2 4 2 8]0 d 0 J "},
      {TPenStyle::psInsideFrame, TkvPenJoinStyle::pjsBevel, TkvPenCapStyle::pcsNone, "2 j "},
  };
  for (const auto& c : cases) {
    const std::string drawn = Drawn([&](GraphicsEngine& e) {
      // The item is built by hand here because join and cap are set on the item itself.
      auto line = std::make_unique<TkvShapeItem>(false, TkvShapeType::stLine);
      line->SetPoints({{0, 0}, {10, 0}});
      TPen pen;
      pen.SetStyle(c.Style);
      // Two pixels, which gives the 1.5000 w in the expected text.
      pen.SetWidth(2);
      line->SetPen(pen);
      line->SetPenJoinStyle(c.Join);
      line->SetPenCapStyle(c.Cap);
      e.Add(std::move(line));
    });
    EXPECT_EQ(drawn, "\r\nq " + c.Operators + "1.5000 w 0.0000 0.0000 0.0000 RG 0.0000 75.0000 m 7.5000 75.0000 l S\r\nQ" +
                         kPageEnd);
  }
}

TEST(ShapeContent, PolyShapesAndPolyPolygonsFillByTheirRule) {
  const std::string polyShape = Drawn([](GraphicsEngine& e) {
    auto item = std::make_unique<TkvPolyShapeItem>();
    item->SetFillAlternate(true);
    // The second triangle is the first one moved in by 8 pixels: (8, 8), (32, 8), (32, 32), or (6,
    // 69), (24, 69), (24, 51) in points.
    for (double d : {0.0, 8.0}) {
      auto shape = std::make_unique<TkvShapeItem>(true, TkvShapeType::stPolygon);
      shape->SetPoints({{d, d}, {40 - d, d}, {40 - d, 40 - d}});
      TBrush brush;
      brush.SetColor(clBlue);
      shape->SetBrush(brush);
      item->Shapes().push_back(std::move(shape));
    }
    e.Add(std::move(item));
  });
  const std::string p =
      "0.0000 75.0000 m 30.0000 75.0000 l 30.0000 45.0000 l 0.0000 75.0000 l "
      "6.0000 69.0000 m 24.0000 69.0000 l 24.0000 51.0000 l 6.0000 69.0000 l ";
  // Both triangles form one path, so f* leaves the inner one empty. The path is then repeated for
  // the stroke.
  EXPECT_EQ(polyShape, "\r\nq\r\n" + kBlackPen + "0.0000 0.0000 1.0000 rg\r\n" + p + "\r\nf*\r\n" + p + "s\r\nQ" +
                           kPageEnd);

  const std::string polyPolygon = Drawn([](GraphicsEngine& e) {
    auto item = std::make_unique<TkvPolyPolygonItem>();
    item->SetNoPoly(2);
    item->SetNoPoints();
    // Five points in total, three for the first polygon and two for the second. Two points enclose
    // no area but are still written.
    item->FNoPoints = {5, 3, 2};
    item->SetPoints();
    item->FPoints = {{0, 0}, {40, 0}, {40, 40}, {4, 4}, {8, 8}};
    TBrush brush;
    brush.SetStyle(TBrushStyle::bsDiagCross);
    item->SetBrush(brush);
    TPen pen;
    pen.SetStyle(TPenStyle::psClear);
    item->SetPen(pen);
    e.Add(std::move(item));
  });
  // No alternate rule was set, so the operator is f, and with a clear pen the points are not
  // repeated for a stroke.
  EXPECT_EQ(polyPolygon,
            "\r\nq\r\n\r\n/CSP cs 1.0000 1.0000 1.0000 /PDC scn n\r\n0.0000 75.0000 m \r\n30.0000 75.0000 l \r\n"
            "30.0000 45.0000 l \r\n3.0000 72.0000 m \r\n6.0000 69.0000 l \r\n\r\n\r\nf\r\nQ" +
                kPageEnd);
}

TEST(HatchPatterns, RegisteredOnceAndWrittenAtTheEnd) {
  // The same hatch is used on two pages, which must share one pattern object.
  const std::string file = WriteDocument([](GraphicsEngine& e) {
    e.Brush().SetStyle(TBrushStyle::bsCross);
    e.Brush().SetColor(clRed);
    e.Rectangle(0, 0, 10, 10, true);
    e.NewPage();
    e.Ellipse(0, 0, 10, 10, true);
  });
  for (const std::string& content : PageContents(file))
    EXPECT_EQ(Count(content, "/CSP cs 1.0000 0.0000 0.0000 /PC scn n "), 1) << content;
  // Pages take 6–8 and 10–12; the pattern got its number on first use.
  EXPECT_NE(file.find("5 0 obj\r\n<<\r\n/ColorSpace <</CSP [/Pattern /DeviceRGB]>>\r\n/Pattern <</PC 9 0 R>>\r\n"),
            std::string::npos);
  // Paint type 2 is a pattern without a colour of its own. The colour comes with scn on the page,
  // so one object can serve any brush colour.
  EXPECT_NE(file.find("9 0 obj\r\n<<\r\n/Type /Pattern\r\n/Resources << /ProcSet [/PDF ] >>\r\n/PatternType 1\r\n"
                      "/PaintType 2\r\n/TilingType 1\r\n/BBox [0 0 5 5]\r\n/XStep 5\r\n/YStep 5\r\n/Length 47\r\n"
                      ">>\r\nstream\r\n2 J 2 j 0.3 w 0 2.5 m 5 2.5 l 2.5 0 m 2.5 5 l S\r\nendstream\r\nendobj\r\n"),
            std::string::npos);
}

TEST(HatchPatterns, AllSixStylesWithAndWithoutCompression) {
  const TBrushStyle styles[] = {TBrushStyle::bsHorizontal, TBrushStyle::bsVertical, TBrushStyle::bsFDiagonal,
                                TBrushStyle::bsBDiagonal,  TBrushStyle::bsCross,    TBrushStyle::bsDiagCross};
  auto draw = [&](GraphicsEngine& e) {
    // The order of first use decides the object numbers: PH gets 9, and so on up to 14 for PDC.
    for (TBrushStyle style : styles) {
      e.Brush().SetStyle(style);
      e.Rectangle(0, 0, 10, 10, true);
    }
  };
  const std::string plain = WriteDocument(draw);
  EXPECT_NE(plain.find("/Pattern <</PH 9 0 R/PV 10 0 R/PFD 11 0 R/PBD 12 0 R/PC 13 0 R/PDC 14 0 R>>"),
            std::string::npos);
  EXPECT_NE(plain.find("/YStep 5\r\n/Length 31\r\n>>\r\nstream\r\n2 J 2 j 0.3 w 0 2.5 m 5 2.5 l S\r\nendstream"),
            std::string::npos);
  EXPECT_NE(plain.find("stream\r\n2 J 2 j 0.3 w 2.5 0 m 5 2.5 l 2.5 5 l 0 2.5 l s\r\nendstream"), std::string::npos);

  // With compression the length is known only after packing, so the dictionary refers to a
  // separate object that holds it.
  const std::string packed = WriteDocument(draw, 100, 100, true);
  // PH's length is object 15, allocated when its pattern object is written.
  const std::string head = "9 0 obj\r\n<<\r\n/Type /Pattern";
  const std::size_t at = packed.find(head);
  ASSERT_NE(at, std::string::npos);
  const std::string dictEnd = "/YStep 5\r\n/Length\r\n15 0 R/Filter/FlateDecode>>\r\nstream\r\n";
  // Searching from PH's own header makes sure the dictionary end belongs to that pattern.
  const std::size_t data = packed.find(dictEnd, at);
  ASSERT_NE(data, std::string::npos);
  const std::size_t dataStart = data + dictEnd.size();
  const std::size_t dataEnd = packed.find("\r\nendstream", dataStart);
  const std::string compressed = packed.substr(dataStart, dataEnd - dataStart);
  // Unpacked, the stream must equal the text that the plain document holds for PH.
  EXPECT_EQ(Inflate(compressed), "2 J 2 j 0.3 w 0 2.5 m 5 2.5 l S");
  // The length object has to state the packed size, not the size of the text.
  EXPECT_NE(packed.find("15 0 obj\r\n" + std::to_string(compressed.size()) + "\r\nendobj"), std::string::npos);
}

TEST(ShapeContent, BadNumbersNeverReachTheContent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A single NaN or infinity drops the whole shape, even if it is one point of a polygon or just
  // the direction of an arc, so only the page end is left.
  const std::string skipped = Drawn([&](GraphicsEngine& e) {
    e.Line(nan, 0, 10, 10);
    e.Rectangle(0, 0, inf, 10, true);
    e.Ellipse(0, -inf, 10, 10, true);
    e.RoundRect(0, 0, 10, 10, nan, 2, true);
    e.Arc(0, 0, 10, 10, nan, 5, 0, 0);
    e.Pie(0, 0, 10, 10, 10, 5, 0, inf, true);
    e.Polygon({{0, 0}, {nan, 1}, {2, 2}}, true);
    e.PolyBezier({{0, 0}, {1, 1}, {2, inf}, {3, 3}});
  });
  EXPECT_EQ(skipped, kPageEnd);

  // Huge but finite values are held at ±1E7 points; empty and zero-size shapes stay valid.
  const std::string held = Drawn([](GraphicsEngine& e) {
    // The y axis is flipped, so the negative y is held at the positive limit.
    e.Line(0, 0, 1E300, -1E300);
    e.Polygon({}, true);
    e.PolyLine({});
    e.Rectangle(5, 5, 5, 5, true);
    e.Ellipse(5, 5, 5, 5, true);
    e.RoundRect(5, 5, 5, 5, 0, 0, true);
    e.Pie(5, 5, 5, 5, 5, 5, 5, 5, true);
  });
  EXPECT_NE(held.find("0.0000 75.0000 m 10000000.0000 10000000.0000 l S"), std::string::npos) << held;
  // Matches numbers with decimals only. It would pass over nan and inf, hence the separate
  // searches at the end.
  const std::regex number("-?[0-9]+\\.[0-9]+");
  for (auto it = std::sregex_iterator(held.begin(), held.end(), number); it != std::sregex_iterator(); ++it)
    EXPECT_LE(std::fabs(std::stod(it->str())), 1E7) << it->str();
  EXPECT_EQ(held.find("nan"), std::string::npos);
  EXPECT_EQ(held.find("inf"), std::string::npos);
}

}  // namespace

}  // namespace seitenwerk
