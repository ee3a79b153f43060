// Shapes as content-stream operators: line style, fills, rectangles, ellipses, arcs, polygons
// and Bézier curves. Inside a path bracket lines, rectangles, ellipses, polygons and Bézier
// curves only extend the path under construction.

#include <algorithm>
#include <cmath>

#include "pdf/PdfFormatting.h"
#include "pdf/graphics_geometry.h"
#include "pdf/graphics_style.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

namespace {

// Arcs, pies, Bézier curves and poly-shapes stroke only with a pen that has a width.
bool StrokesWithWidth(const TPen& pen) { return pen.Width() != 0 && IsVisible(pen); }

// Brings a declared point count into the range of the points that exist, so that the loops can
// index without further checks: 10 declared with 4 stored gives 4, and a negative count gives 0.
int UsablePoints(const TkvPoints& points, int count) {
  return std::clamp(count, 0, static_cast<int>(points.size()));
}

}  // namespace

std::string TkvCustomPDFEngine::FormatX(double x) const { return FormatCoordinate(ConvertX(x)); }
std::string TkvCustomPDFEngine::FormatY(double y) const { return FormatCoordinate(ConvertY(CurrentPage(), y)); }
std::string TkvCustomPDFEngine::FormatPoint(double x, double y) const {
  std::string text;
  AppendPoint(text, x, y);
  return text;
}
// Writes "x y" without a blank at the end, so the caller has to add a separator or an operator
// that begins with one. The result depends on the current page.
void TkvCustomPDFEngine::AppendPoint(std::string& text, double x, double y) const {
  AppendCoordinate(text, ConvertX(x));
  text += ' ';
  AppendCoordinate(text, ConvertY(CurrentPage(), y));
}
// A width or height: scaled like a coordinate, without the flip.
double TkvCustomPDFEngine::LengthX(double width) const { return ConvertX(width); }
// The cast keeps the fraction of the resolution ratio, so 120 over 96 gives 1.25 and not 1. The
// sign of the height is kept.
double TkvCustomPDFEngine::LengthY(double height) const {
  return height * FPixelToPointMultiplier * (static_cast<double>(InputYRes()) / ScreenPixelsPerInch());
}

std::string TkvCustomPDFEngine::PenOperators(const TPen& pen) const {
  std::string text;
  AppendPenOperators(text, pen);
  return text;
}

// These operators set graphics state, which PDF does not allow between the start of a path and its
// painting operator. Callers therefore write them before the first moveto or rectangle.
void TkvCustomPDFEngine::AppendPenOperators(std::string& text, const TPen& pen) const {
  TPdfOperators(text)
      .Append(GetLineStyleOperators(pen))
      .Number(pen.Width() * FPixelToPointMultiplier)
      .Op("w")
      .Color(pen.Color())
      .Op("RG");
}

// An empty result means that there is nothing to fill; callers then leave out both the path and
// its "f".
std::string TkvCustomPDFEngine::FillOperators(const TBrush* brush) {
  if (!IsVisible(brush)) return "";
  // The shape operators follow directly.
  if (brush->Bitmap()) return BrushFillOperators(*brush) + " ";
  if (brush->Style() == TBrushStyle::bsSolid) return TPdfOperators().Color(brush->Color()).Op("rg").Text();
  const std::string name = GetHatchPatternName(brush->Style());
  // A style without a hatch pattern counts as no fill.
  if (name.empty()) return "";
  // The colour numbers stand in front of the pattern name, so one hatch pattern can be painted in
  // the colour of whichever brush uses it.
  return TPdfOperators().Name("CSP").Op("cs").Color(brush->Color()).Name(name).Op("scn").Op("n").Text();
}

// Writes the common solid brush straight into text and takes the way through FillOperators for the
// rest. The result tells the caller whether a path and a fill operator have to follow.
bool TkvCustomPDFEngine::AppendFillOperators(std::string& text, const TBrush* brush) {
  if (IsVisible(brush) && !brush->Bitmap() && brush->Style() == TBrushStyle::bsSolid) {
    TPdfOperators(text).Color(brush->Color()).Op("rg");
    return true;
  }
  const std::string fill = FillOperators(brush);
  text += fill;
  return !fill.empty();
}

// Unlike AppendFillOperators this leaves no separator after the "rg" of a solid brush. The caller
// must begin with a blank or line break before it writes the path.
bool TkvCustomPDFEngine::AppendBrushFillOperators(std::string& text, const TBrush& brush) {
  if (IsVisible(&brush) && !brush.Bitmap() && brush.Style() == TBrushStyle::bsSolid) {
    AppendColor(text, brush.Color());
    text += " rg";
    return true;
  }
  const std::string fill = BrushFillOperators(brush);
  text += fill;
  return !fill.empty();
}

std::string TkvCustomPDFEngine::GraphicsBlock(const std::string& text) const {
  // Inside a clip state the clip's q is still open; a nested q … Q would be harmless, but the
  // settings of one shape are meant to stay in force for the next.
  if (FIsClipState) return "\r\n" + text + "\r\n";
  return "\r\nq\r\n" + text + "\r\nQ";
}

// Remembers positions in FContent and not pointers, since the string may move while the shape is
// appended. FIsClipState must stay the same until CloseGraphicsBlock, or a q and its Q no longer
// pair up.
TkvCustomPDFEngine::TkvGraphicsBlock TkvCustomPDFEngine::OpenGraphicsBlock() {
  const std::size_t start = FContent.size();
  FContent += FIsClipState ? "\r\n" : "\r\nq\r\n";
  return {start, FContent.size()};
}

void TkvCustomPDFEngine::CloseGraphicsBlock(const TkvGraphicsBlock& block) {
  // Nothing was added since the opening, so the opening is taken back too. Outside a clip state it
  // has 5 characters: with Start 100 and Body 105, a size still at 105 goes back to 100.
  if (FContent.size() == block.Body)
    FContent.resize(block.Start);
  else
    FContent += FIsClipState ? "\r\n" : "\r\nQ";
}

void TkvCustomPDFEngine::RenderLine(const TPen& Pen, double X1, double Y1, double X2, double Y2) {
  if (!AllFinite({X1, Y1, X2, Y2})) return;
  // In a path bracket the pen plays no part, not even when it is clear; RenderPathItem strokes the
  // finished path with the pen of its own item.
  if (FPathStatus == TkvPathStatus::psPathBegins) {
    // Only the first line of a figure writes its start. Later ones continue from the current point
    // and ignore X1 and Y1, so the lines of a figure must be passed end to end. FInitialPos is
    // where SelectClipPath closes a clip path.
    if (FFirstPoint) {
      AppendPoint(FPath, X1, Y1);
      FPath += " m ";
      FInitialPos = TkvPoint{X1, Y1};
      FFirstPoint = false;
    }
    AppendPoint(FPath, X2, Y2);
    FPath += " l ";
    return;
  }
  if (!IsVisible(Pen)) return;
  FContent += FIsClipState ? "\r\n" : "\r\nq ";
  AppendPenOperators(FContent, Pen);
  AppendPoint(FContent, X1, Y1);
  FContent += " m ";
  AppendPoint(FContent, X2, Y2);
  FContent += " l S";
  FContent += FIsClipState ? "\r\n" : "\r\nQ";
}

void TkvCustomPDFEngine::RenderRectangle(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2,
                                         double Y2) {
  if (!AllFinite({X1, Y1, X2, Y2})) return;
  // Engine y grows downwards and page y upwards, so Y2 gives the lower edge on the page. A box
  // from (10, 20) to (110, 70) starts at the converted point (10, 70) and extends 100 to the right
  // and 50 up, both scaled. Swapped corners give negative lengths, which "re" accepts for the same
  // area.
  auto appendRect = [&](std::string& text) {
    AppendPoint(text, X1, Y2);
    text += ' ';
    AppendCoordinate(text, LengthX(X2 - X1));
    text += ' ';
    AppendCoordinate(text, LengthY(Y2 - Y1));
    text += " re";
  };
  if (FPathStatus == TkvPathStatus::psPathBegins) {
    // The operator "re" starts and closes a figure of its own, so FFirstPoint and FInitialPos are
    // left alone.
    appendRect(FPath);
    FPath += ' ';
    return;
  }
  const TkvGraphicsBlock block = OpenGraphicsBlock();
  if (AppendFillOperators(FContent, Brush)) {
    appendRect(FContent);
    FContent += " f ";
  }
  // The "f" has used up the path, so the rectangle is written a second time for the stroke.
  // Stroking after filling keeps the inner half of the line visible.
  if (IsVisible(Pen)) {
    AppendPenOperators(FContent, Pen);
    appendRect(FContent);
    FContent += " s";
  }
  CloseGraphicsBlock(block);
}

void TkvCustomPDFEngine::RenderRoundRect(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2,
                                         double Y2, double X3, double Y3) {
  if (!AllFinite({X1, Y1, X2, Y2, X3, Y3})) return;
  // The corner arithmetic assumes the first corner is the top-left one.
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
  // X3 and Y3 are the full width and height of the corner ellipse, not its radii. In a box 100
  // wide an X3 of 150 becomes 101.
  if (X3 > X2 - X1) X3 = X2 - X1 + 1;
  if (Y3 > Y2 - Y1) Y3 = Y2 - Y1 + 1;
  // Only the ellipse of the top-left corner is computed, already in page space. The other three
  // corners are the same ellipse moved right by s, down by v, or both.
  const TkvEllipsePoints e = GetEllipsePoints(ConvertX(X1), ConvertY(CurrentPage(), Y1), ConvertX(X1 + X3), ConvertY(CurrentPage(), Y1 + Y3));
  // The lengths of the straight sides: a box of 200 by 100 with corners of 40 by 20 leaves 160
  // across and 80 down, before scaling.
  const double s = LengthX(X2 - X1 - X3);
  const double v = LengthY(Y2 - Y1 - Y3);
  auto pt = [](double x, double y) { return FormatCoordinate(x) + " " + FormatCoordinate(y); };
  // Runs clockwise on the page from the left end of the top side: top, right, bottom, left, with a
  // corner curve after each side. Lower points subtract v because page y grows upwards.
  const std::string rr =
      pt(e.cx, e.T) + " m " + pt(s + e.cx, e.T) + " l " +
      FormatCurve(s + e.cx + e.dx, e.T, s + e.R, e.cy + e.dy, s + e.R, e.cy) + " " + pt(s + e.R, e.cy - v) + " l " +
      FormatCurve(s + e.R, e.cy - e.dy - v, s + e.cx + e.dx, e.B - v, s + e.cx, e.B - v) + " " +
      pt(e.cx, e.B - v) + " l " + FormatCurve(e.cx - e.dx, e.B - v, e.L, e.cy - e.dy - v, e.L, e.cy - v) + " " +
      pt(e.L, e.cy) + " l " + FormatCurve(e.L, e.cy + e.dy, e.cx - e.dx, e.T, e.cx, e.T);
  std::string text;
  if (const std::string fill = FillOperators(Brush); !fill.empty()) text += fill + rr + " f ";
  if (IsVisible(Pen)) text += PenOperators(Pen) + rr + " s";
  if (!text.empty()) WriteContent(GraphicsBlock(text));
}

void TkvCustomPDFEngine::RenderEllipse(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2,
                                       double Y2) {
  if (!AllFinite({X1, Y1, X2, Y2})) return;
  if (FPathStatus == TkvPathStatus::psPathBegins) {
    // Computed in engine space and converted afterwards: the figure starts at the bottom centre
    // of the page and runs counter-clockwise.
    TkvEllipsePoints e = GetEllipsePoints(X1, Y1, X2, Y2);
    // Only the first figure sets the start position; a later ellipse in the same path leaves
    // FInitialPos as it is.
    if (FFirstPoint) {
      FInitialPos = TkvPoint{e.cx, e.T};
      FFirstPoint = false;
    }
    // Every ellipse is a figure of its own; without the moveto its first curve would start at
    // the end of whatever the path held before.
    FPath += FormatPoint(e.cx, e.T) + " m ";
    TkvEllipsePoints c;
    c.L = ConvertX(e.L), c.R = ConvertX(e.R), c.cx = ConvertX(e.cx), c.dx = LengthX(e.dx);
    // The larger engine y is the lower one on the page, so here T lies below cy. The step from cy
    // towards T must therefore be negative: with engine y from 0 to 100, dy is about 27.6 and
    // becomes −27.6 times the scale.
    c.T = ConvertY(CurrentPage(), e.T), c.B = ConvertY(CurrentPage(), e.B), c.cy = ConvertY(CurrentPage(), e.cy), c.dy = -LengthY(e.dy);
    FPath += FormatEllipseCurves(c, true);
    return;
  }
  // Here the corners are converted first, so T is the upper edge on the page and the figure starts
  // at the top centre, unlike the one in a path bracket.
  const TkvEllipsePoints e = GetEllipsePoints(ConvertX(X1), ConvertY(CurrentPage(), Y1), ConvertX(X2), ConvertY(CurrentPage(), Y2));
  const std::string path =
      FormatCoordinate(e.cx) + " " + FormatCoordinate(e.T) + " m " + FormatEllipseCurves(e, false) + " ";
  std::string text;
  // A blank after every fill operator, also for hatches, keeps "f" apart from the stroke part.
  if (const std::string fill = FillOperators(Brush); !fill.empty()) text += fill + path + " f ";
  if (IsVisible(Pen)) text += PenOperators(Pen) + path + " s";
  if (!text.empty()) WriteContent(GraphicsBlock(text));
}

std::string TkvCustomPDFEngine::GetArcPath(const TPen& Pen, const TkvArcGeometry& arc, double X3, double Y3,
                                           double X4, double Y4) const {
  // The radial points need not lie on the ellipse, since only their direction from the centre
  // counts. They are converted like the box because the angles are measured in page space.
  return (IsVisible(Pen) ? PenOperators(Pen) : std::string()) +
         arc.PathText(ConvertX(X3), ConvertY(CurrentPage(), Y3), ConvertX(X4), ConvertY(CurrentPage(), Y4));
}

void TkvCustomPDFEngine::RenderArc(const TPen& Pen, double X1, double Y1, double X2, double Y2, double X3,
                                   double Y3, double X4, double Y4) {
  if (!AllFinite({X1, Y1, X2, Y2, X3, Y3, X4, Y4}) || !StrokesWithWidth(Pen)) return;
  const TkvArcGeometry arc(ConvertX(X1), ConvertY(CurrentPage(), Y1), ConvertX(X2), ConvertY(CurrentPage(), Y2));
  WriteContent(GraphicsBlock(PenOperators(Pen) + GetArcPath(Pen, arc, X3, Y3, X4, Y4) + " S"));
}

void TkvCustomPDFEngine::RenderClosedArc(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2,
                                         double Y2, double X3, double Y3, double X4, double Y4, bool ToCentre) {
  if (!AllFinite({X1, Y1, X2, Y2, X3, Y3, X4, Y4})) return;
  // A visible pen of width 0 draws no outline, but a visible brush still fills the shape.
  if (!StrokesWithWidth(Pen) && !IsVisible(Brush)) return;
  const TkvArcGeometry arc(ConvertX(X1), ConvertY(CurrentPage(), Y1), ConvertX(X2), ConvertY(CurrentPage(), Y2));
  std::string path = GetArcPath(Pen, arc, X3, Y3, X4, Y4);
  // One line to the centre is enough for a pie, because the closing operator draws the second
  // radius back to the start of the arc.
  if (ToCentre) {
    path += ' ';
    // The centre is already in page space; AppendPoint would convert it a second time.
    AppendCoordinate(path, arc.cx());
    path += ' ';
    AppendCoordinate(path, arc.cy());
    path += " l";
  }
  std::string text;
  if (const std::string fill = FillOperators(Brush); !fill.empty()) text += fill + path + " f ";
  if (StrokesWithWidth(Pen)) text += PenOperators(Pen) + path + " s";
  if (!text.empty()) WriteContent(GraphicsBlock(text));
}

void TkvCustomPDFEngine::RenderPie(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2,
                                   double Y2, double X3, double Y3, double X4, double Y4) {
  RenderClosedArc(Pen, Brush, X1, Y1, X2, Y2, X3, Y3, X4, Y4, true);
}

void TkvCustomPDFEngine::RenderChord(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2,
                                     double Y2, double X3, double Y3, double X4, double Y4) {
  // The closing operators draw the chord's straight side.
  RenderClosedArc(Pen, Brush, X1, Y1, X2, Y2, X3, Y3, X4, Y4, false);
}

void TkvCustomPDFEngine::RenderPolygon(const TkvPoints& Points, int NoPoints, bool IsClosed, const TPen& Pen,
                                       const TBrush* Brush) {
  const int n = UsablePoints(Points, NoPoints);
  if (n == 0 || !AllPointsFinite(Points, n)) return;
  // IsClosed has no effect in a path bracket, where a figure is closed by a poCloseFigure item.
  if (FPathStatus == TkvPathStatus::psPathBegins) {
    if (FFirstPoint) {
      AppendPoint(FPath, Points[0]);
      FPath += " m ";
      FInitialPos = Points[0];
      FFirstPoint = false;
    }
    // Points[0] is skipped also when the figure was already begun; the path then goes on from its
    // current point to Points[1].
    for (int i = 1; i < n; ++i) {
      AppendPoint(FPath, Points[i]);
      FPath += " l ";
    }
    return;
  }
  auto appendPath = [&] {
    AppendPoint(FContent, Points[0]);
    FContent += " m ";
    for (int i = 1; i < n; ++i) {
      AppendPoint(FContent, Points[i]);
      FContent += " l ";
    }
  };
  const bool stroke = IsVisible(Pen);
  // An open polyline is never filled, so without a visible pen nothing is left to draw.
  if (!IsClosed) {
    if (!stroke) return;
    const TkvGraphicsBlock block = OpenGraphicsBlock();
    AppendPenOperators(FContent, Pen);
    appendPath();
    FContent += " S ";
    CloseGraphicsBlock(block);
    return;
  }
  const TkvGraphicsBlock block = OpenGraphicsBlock();
  const bool fill = AppendFillOperators(FContent, Brush);
  // A path without a painting operator would leave the content stream in path construction.
  if (!fill && !stroke) {
    FContent.resize(block.Start);
    return;
  }
  // Fill and stroke colours are separate settings in PDF, so both can be set before a single path
  // that one operator then fills and strokes.
  if (stroke) AppendPenOperators(FContent, Pen);
  appendPath();
  // The line back to the first point is written out because "S" and "B*" do not close a path
  // themselves.
  AppendPoint(FContent, Points[0]);
  FContent += " l ";
  FContent += fill && stroke ? "B* " : stroke ? " S " : " f ";
  CloseGraphicsBlock(block);
}

// Expects the current point to be Points[0] and takes two control points and an end point for each
// curve. Seven points give two curves, starting at indexes 1 and 4; with eight or nine the points
// left over are ignored.
void TkvCustomPDFEngine::AppendBezierSegments(std::string& text, const TkvPoints& Points, int NoPoints) const {
  for (int i = 1; i + 2 < NoPoints; i += 3) {
    AppendPoint(text, Points[i]);
    text += ' ';
    AppendPoint(text, Points[i + 1]);
    text += ' ';
    AppendPoint(text, Points[i + 2]);
    text += " c ";
  }
}

void TkvCustomPDFEngine::RenderPolyBezier(const TkvPoints& Points, int NoPoints, const TPen& Pen) {
  const int n = UsablePoints(Points, NoPoints);
  if (n == 0 || !AllPointsFinite(Points, n)) return;
  if (FPathStatus == TkvPathStatus::psPathBegins) {
    if (FFirstPoint) {
      AppendPoint(FPath, Points[0]);
      FPath += " m ";
      FInitialPos = Points[0];
      FFirstPoint = false;
    }
    AppendBezierSegments(FPath, Points, n);
    return;
  }
  // A curve needs four points; with fewer only a moveto would be stroked.
  if (!StrokesWithWidth(Pen) || n <= 3) return;
  const TkvGraphicsBlock block = OpenGraphicsBlock();
  AppendPenOperators(FContent, Pen);
  AppendPoint(FContent, Points[0]);
  FContent += " m ";
  AppendBezierSegments(FContent, Points, n);
  FContent += 'S';
  CloseGraphicsBlock(block);
}

void TkvCustomPDFEngine::RenderPolyShapeItem(TkvPolyShapeItem& Item, bool IsClosed) {
  const auto& shapes = Item.Shapes();
  if (shapes.empty()) return;
  // The pen and brush of the first shape serve the whole item, because all shapes go into one path
  // that is painted as a unit. That also lets the fill rule treat a shape inside another as a
  // hole.
  const TkvShapeItem& first = *shapes[0];
  const TPen& pen = first.Pen();
  const TBrush* brush = first.Brush();
  const bool stroke = StrokesWithWidth(pen);
  const bool fill = IsClosed && IsVisible(brush);
  if (!stroke && !fill) return;
  std::string& path = FShapePath;
  path.clear();
  for (const auto& shape : shapes) {
    const TkvPoints& points = shape->GetPoints();
    const int n = UsablePoints(points, shape->NoPoints());
    // A single bad coordinate drops the whole item. Nothing has been written to FContent yet, so
    // there is nothing to take back.
    if (!AllPointsFinite(points, n)) return;
    for (int i = 0; i < n; ++i) {
      AppendPoint(path, points[i]);
      path += i == 0 ? " m " : " l ";
    }
    if (IsClosed && n > 0) {
      AppendPoint(path, points[0]);
      path += " l ";
    }
  }
  if (path.empty()) return;
  // In a clip state the line break in front keeps the operators apart from what came before.
  FContent += FIsClipState ? "\r\n" : "\r\nq\r\n";
  if (stroke) AppendPenOperators(FContent, pen);
  if (fill && AppendBrushFillOperators(FContent, *brush)) {
    FContent.append("\r\n").append(path).append("\r\n").append(Item.FillAlternate() ? "f*" : "f");
    // The stroke part follows on a line of its own; "f" directly followed by a number would
    // read as one unknown operator.
    if (stroke) FContent += "\r\n";
  }
  // The fill has consumed the path, so it is appended again for the stroke.
  if (stroke) FContent.append(path).append(IsClosed ? "s" : "S");
  FContent += FIsClipState ? "\r\n" : "\r\nQ";
}

void TkvCustomPDFEngine::RenderPolyPolygonItem(TkvPolyPolygonItem& Item) {
  // Entry 0 of FNoPoints is the total over all polygons, and it is held to the points that are
  // stored.
  const int total = std::clamp(Item.FNoPoints.empty() ? 0 : Item.FNoPoints[0], 0,
                               static_cast<int>(Item.FPoints.size()));
  if (total == 0 || !AllPointsFinite(Item.FPoints, total)) return;
  // Polygon j has FNoPoints[j + 1] points; points beyond the declared polygons are not drawn.
  std::string& path = FShapePath;
  path.clear();
  int polygon = 0, left = 0;
  for (int k = 0; k < total; ++k) {
    bool starts = false;
    // Moves on to the next polygon that has points and skips empty ones, with a negative count
    // taken as empty. For counts 7, 3, 4 the moveto falls on points 0 and 3; for 7, 3, 0, 4 the
    // result is the same.
    while (left == 0 && polygon + 1 < static_cast<int>(Item.FNoPoints.size())) {
      left = std::max(Item.FNoPoints[++polygon], 0);
      starts = true;
    }
    // The polygons are used up before the total: counts of 9, 3, 4 draw seven points and ignore
    // the last two.
    if (left == 0) break;
    AppendPoint(path, Item.FPoints[k]);
    path += starts ? " m \r\n" : " l \r\n";
    --left;
  }
  if (path.empty()) return;
  path += "\r\n";
  const TBrush& brush = Item.Brush();
  const TPen& pen = Item.Pen();
  const TkvGraphicsBlock block = OpenGraphicsBlock();
  FContent += "\r\n";
  bool filled = false;
  if (IsVisible(&brush)) {
    const std::size_t mark = FContent.size();
    if (AppendBrushFillOperators(FContent, brush)) {
      // All polygons are filled as one path, so with "f*" an inner polygon cuts a hole into the
      // one around it.
      FContent.append("\r\n").append(path).append("\r\n").append(Item.FillAlternate() ? "f*" : "f");
      filled = true;
    } else {
      FContent.resize(mark);
    }
  }
  if (IsVisible(pen)) {
    if (filled) FContent += "\r\n";
    AppendPenOperators(FContent, pen);
    FContent.append(path).append(" s");
  } else if (!filled) {
    // The line break written after the opening makes the block look used to CloseGraphicsBlock, so
    // an item that painted nothing is removed here, opening included.
    FContent.resize(block.Start);
    return;
  }
  CloseGraphicsBlock(block);
}

}  // namespace seitenwerk
