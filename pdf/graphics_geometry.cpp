/*
 * Turns ellipses and elliptic arcs into content-stream text made of moveto and curve operators. A
 * full ellipse goes from GetEllipsePoints to FormatEllipseCurves; an arc goes from its two radial
 * points through angles in degrees to segments of at most a quarter turn. Both end in FormatCurve,
 * and the numbers pass through FormatCoordinate, which limits them. Apart from the centre and
 * radii in TkvArcGeometry no state is kept.
 */
#include "pdf/graphics_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pdf/PdfFormatting.h"

namespace seitenwerk {

namespace {

// About 700 times the largest page PDF 1.4 allows (14400 units); every reader keeps such
// numbers exact enough, while values of 1E12 and more make readers drop the shape.
constexpr double kMaxCoordinate = 1E7;

// Angles that differ by less than this are the same radial; repeated additions of 90 degrees
// must not leave a sliver segment behind.
constexpr double kAngleTolerance = 1E-9;

// (√2 − 1) × 4 / 3: the control distance of a quarter circle of radius 1.
const double kEllipseKappa = (std::numbers::sqrt2 - 1) * 4 / 3;

double CosDeg(double a) { return std::cos(DegToRad(a)); }
double SinDeg(double a) { return std::sin(DegToRad(a)); }

std::string Pair(double x, double y) { return FormatCoordinate(x) + " " + FormatCoordinate(y); }

}  // namespace

void AppendCoordinate(std::string& text, double value) {
  // The finite test has to come first, because std::clamp hands a NaN back unchanged. An infinity
  // becomes 0 as well, not the limit.
  AppendNumber(text, std::isfinite(value) ? std::clamp(value, -kMaxCoordinate, kMaxCoordinate) : 0.0);
}

std::string FormatCoordinate(double value) {
  std::string text;
  AppendCoordinate(text, value);
  return text;
}

bool AllFinite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool AllPointsFinite(const TkvPoints& points, int count) {
  for (int i = 0; i < count; ++i)
    if (!AllFinite({points[i].X, points[i].Y})) return false;
  return true;
}

TkvEllipsePoints GetEllipsePoints(double X1, double Y1, double X2, double Y2) {
  TkvEllipsePoints e;
  e.L = std::min(X1, X2);
  e.R = std::max(X1, X2);
  e.B = std::min(Y1, Y2);
  e.T = std::max(Y1, Y2);
  e.cx = (e.L + e.R) / 2;
  e.cy = (e.B + e.T) / 2;
  e.dx = kEllipseKappa * (e.cx - e.L);
  e.dy = kEllipseKappa * (e.T - e.cy);
  return e;
}

std::string FormatEllipseCurves(const TkvEllipsePoints& e, bool trailingBlanks) {
  const std::string curves[] = {
      FormatCurve(e.cx + e.dx, e.T, e.R, e.cy + e.dy, e.R, e.cy),
      FormatCurve(e.R, e.cy - e.dy, e.cx + e.dx, e.B, e.cx, e.B),
      FormatCurve(e.cx - e.dx, e.B, e.L, e.cy - e.dy, e.L, e.cy),
      FormatCurve(e.L, e.cy + e.dy, e.cx - e.dx, e.T, e.cx, e.T),
  };
  std::string text;
  for (std::size_t i = 0; i < std::size(curves); ++i) {
    if (i > 0 && !trailingBlanks) text += ' ';
    text += curves[i];
    if (trailingBlanks) text += ' ';
  }
  return text;
}

std::string FormatCurve(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (x2 == x3 && y2 == y3) return Pair(x1, y1) + " " + Pair(x3, y3) + " y";
  return Pair(x1, y1) + " " + Pair(x2, y2) + " " + Pair(x3, y3) + " c";
}

TkvArcGeometry::TkvArcGeometry(double X1, double Y1, double X2, double Y2)
    : Fcx((X1 + X2) / 2), Fcy((Y1 + Y2) / 2), Frx(std::fabs(X1 - X2) / 2), Fry(std::fabs(Y1 - Y2) / 2) {}

double TkvArcGeometry::GetRadialAngle(double X, double Y) const {
  // A vertical radial would divide by zero below; the centre itself counts as 270.
  if (X == Fcx) return Y > Fcy ? 90 : 270;
  const double a = RadToDeg(std::atan((Y - Fcy) / (X - Fcx)));
  if (X < Fcx) return a + 180;
  const double r = a + 360;
  return r >= 360 ? r - 360 : r;
}

std::string TkvArcGeometry::FormatArcSegment(double a, double b) const {
  const double half = (b - a) / 2;
  // This is 4/3 · tan(half / 2): for a quarter turn half is 45 and w is about 0.5523, the value of
  // kEllipseKappa. An empty segment would divide 0 by 0.
  const double w = half == 0 ? 0 : 4.0 / 3.0 * (1 - CosDeg(half)) / SinDeg(half);
  const double ca = CosDeg(a), sa = SinDeg(a), cb = CosDeg(b), sb = SinDeg(b);
  return FormatCurve(Fcx - Frx * (ca - w * sa), Fcy - Fry * (sa + w * ca), Fcx - Frx * (cb + w * sb),
                     Fcy - Fry * (sb - w * cb), Fcx - Frx * cb, Fcy - Fry * sb);
}

std::string TkvArcGeometry::PathText(double X3, double Y3, double X4, double Y4) const {
  // The class subtracts the cosine and sine terms from the centre, so half a turn is added to
  // reach the side the radial points to.
  double s = GetRadialAngle(X3, Y3) + 180;
  double e = GetRadialAngle(X4, Y4) + 180;
  while (e <= s + kAngleTolerance) e += 360;
  std::string text = Pair(Fcx - Frx * CosDeg(s), Fcy - Fry * SinDeg(s)) + " m";
  // For radials at 90 and 0 degrees s is 270 and e rises from 180 to 540. The loop writes 270 to
  // 360 and 360 to 450, and the last segment 450 to 540.
  while (e - s > 90 + kAngleTolerance) {
    text += " " + FormatArcSegment(s, s + 90);
    s += 90;
  }
  if (e - s > kAngleTolerance) text += " " + FormatArcSegment(s, e);
  return text;
}

}  // namespace seitenwerk
