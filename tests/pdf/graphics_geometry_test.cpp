/*
 * Checks the PDF path text written for curves, ellipses and arcs. Some tests compare exact
 * strings; others judge the drawn shape, so they need not fix every control point. For those,
 * ParseCurves rebuilds Bézier curves from the text, and MeasureFit samples them through Eval to
 * get the largest deviation from the wanted ellipse and the signed sweep. CountOps supplies the
 * number of curves, which the shape alone would not reveal.
 */
#include "pdf/graphics_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace seitenwerk {

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The curves of a path text "x y m x1 y1 x2 y2 x3 y3 c …" as (start, c1, c2, end) quadruples.
struct Cubic {
  double P[4][2];
};
// Operands collect in nums until an operator uses them. An "m" needs two before it, "c" six and
// "y" four; the counts are not checked. Any other word goes to std::stod, which throws if it is
// not a number.
std::vector<Cubic> ParseCurves(const std::string& text) {
  const auto w = Split(text);
  std::vector<Cubic> curves;
  std::vector<double> nums;
  double cur[2] = {0, 0};
  for (const auto& t : w) {
    if (t == "m") {
      cur[0] = nums[0], cur[1] = nums[1];
    } else if (t == "c" || t == "y") {
      Cubic c{};
      c.P[0][0] = cur[0], c.P[0][1] = cur[1];
      if (t == "c") {
        for (int i = 0; i < 3; ++i) c.P[i + 1][0] = nums[2 * i], c.P[i + 1][1] = nums[2 * i + 1];
      } else {
        // "1 2 5 6 y" gives the first control point (1, 2), with (5, 6) as both second control
        // point and end.
        c.P[1][0] = nums[0], c.P[1][1] = nums[1];
        c.P[2][0] = c.P[3][0] = nums[2], c.P[2][1] = c.P[3][1] = nums[3];
      }
      curves.push_back(c);
      // The path text never repeats a start point, so each curve's end is carried over as the next
      // one's start.
      cur[0] = c.P[3][0], cur[1] = c.P[3][1];
    } else {
      nums.push_back(std::stod(t));
      continue;
    }
    nums.clear();
  }
  return curves;
}

void Eval(const Cubic& c, double t, double& x, double& y) {
  const double u = 1 - t;
  const double b[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
  x = y = 0;
  for (int i = 0; i < 4; ++i) x += b[i] * c.P[i][0], y += b[i] * c.P[i][1];
}

// Largest distance of the curves from the ellipse ((x − cx)/rx)² + ((y − cy)/ry)² = 1, in units
// of the radius, and the signed angle they sweep (positive counter-clockwise, y up).
struct Fit {
  double MaxError = 0;
  double Sweep = 0;
};
// Dividing by the radii, which must not be zero, maps the ellipse to the unit circle. Angles are
// taken there, so they differ from directions on the page when rx and ry differ. prev lives on
// between curves, so a jump from one to the next would count in the sweep too.
Fit MeasureFit(const std::vector<Cubic>& curves, double cx, double cy, double rx, double ry) {
  Fit f;
  double prev = std::nan("");
  for (const auto& c : curves)
    for (int i = 0; i <= 20; ++i) {
      double x, y;
      Eval(c, i / 20.0, x, y);
      const double u = (x - cx) / rx, v = (y - cy) / ry;
      f.MaxError = std::max(f.MaxError, std::fabs(std::hypot(u, v) - 1));
      const double a = std::atan2(v, u) * 180 / M_PI;
      if (!std::isnan(prev)) {
        // atan2 jumps at ±180°: a step from 179 to -179 gives -358, corrected to 2. This relies on
        // neighbouring samples lying less than 180° apart.
        double d = a - prev;
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        f.Sweep += d;
      }
      prev = a;
    }
  return f;
}

int CountOps(const std::string& text, const std::string& op) {
  int n = 0;
  for (const auto& w : Split(text)) n += w == op;
  return n;
}

TEST(FormatCurve, UsesTheShortFormWhenTheSecondControlPointIsTheEnd) {
  EXPECT_EQ(FormatCurve(1, 2, 3, 4, 5, 6), "1.0000 2.0000 3.0000 4.0000 5.0000 6.0000 c");
  EXPECT_EQ(FormatCurve(1, 2, 5, 6, 5, 6), "1.0000 2.0000 5.0000 6.0000 y");
}

TEST(FormatCoordinate, KeepsNumbersWithinWhatReadersRepresent) {
  EXPECT_EQ(FormatCoordinate(12.5), "12.5000");
  EXPECT_EQ(FormatCoordinate(1E300), "10000000.0000");
  EXPECT_EQ(FormatCoordinate(-1E300), "-10000000.0000");
  EXPECT_EQ(FormatCoordinate(std::numeric_limits<double>::quiet_NaN()), "0.0000");
  EXPECT_FALSE(AllFinite({1, std::numeric_limits<double>::infinity()}));
  EXPECT_TRUE(AllFinite({1, -1E300}));
}

TEST(GetEllipsePoints, OrdersTheBoxAndPlacesControlPointsAtKappa) {
  const auto e = GetEllipsePoints(30, 10, 10, 50);  // corners in any order
  EXPECT_EQ(e.L, 10);
  EXPECT_EQ(e.R, 30);
  EXPECT_EQ(e.B, 10);
  EXPECT_EQ(e.T, 50);
  EXPECT_EQ(e.cx, 20);
  EXPECT_EQ(e.cy, 30);
  // The sorted box is 20 wide and 40 high, so the radii are 10 and 20.
  EXPECT_NEAR(e.dx, 10 * 0.5522847498, 1E-9);
  EXPECT_NEAR(e.dy, 20 * 0.5522847498, 1E-9);
}

TEST(FormatEllipseCurves, FourCurvesClockwiseFromTheTopCentre) {
  const auto e = GetEllipsePoints(0, 0, 40, 20);
  // The start point, the top centre of the box, is put in front because ParseCurves takes the
  // first start from an "m".
  const std::string text = "20.0000 20.0000 m " + FormatEllipseCurves(e, false);
  EXPECT_EQ(CountOps(text, "c"), 4);
  const Fit f = MeasureFit(ParseCurves(text), 20, 10, 20, 10);
  EXPECT_LT(f.MaxError, 3E-4);
  EXPECT_NEAR(f.Sweep, -360, 1E-6);  // clockwise with y up
  EXPECT_EQ(FormatEllipseCurves(e, true).back(), ' ');
}

TEST(ArcGeometry, RadialAnglesCoverAllQuadrantsAndTheVerticalAxis) {
  const TkvArcGeometry g(0, 0, 20, 20);  // centre (10, 10)
  const struct {
    double X, Y, Angle;
  } cases[] = {
      {20, 10, 0}, {20, 20, 45}, {10, 20, 90}, {0, 20, 135}, {0, 10, 180},
      {0, 0, 225}, {10, 0, 270}, {10, 10, 270}, {20, 0, 315},
  };
  // The centre (10, 10) has no direction of its own; it is expected to give 270, like a point
  // straight below.
  for (const auto& c : cases) EXPECT_NEAR(g.GetRadialAngle(c.X, c.Y), c.Angle, 1E-9) << c.X << "," << c.Y;
}

TEST(ArcGeometry, QuarterArcFromTheRightToTheTop) {
  const TkvArcGeometry g(0, 0, 2, 2);
  EXPECT_EQ(g.PathText(2, 1, 1, 2), "2.0000 1.0000 m 2.0000 1.5523 1.5523 2.0000 1.0000 2.0000 c");
}

TEST(ArcGeometry, SplitsArcsIntoSegmentsOfAtMostNinetyDegrees) {
  // Box 200 × 100 around (100, 50); radials given by points far out on the rays.
  const TkvArcGeometry g(0, 0, 200, 100);
  const struct {
    double X3, Y3, X4, Y4;
    int Curves;
    double Sweep;
  } cases[] = {
      {300, 50, 100 - 1000, 50 + 1000, 2, 135},  // 0° to 135°: 90 + 45
      {300, 50, 300, 50, 4, 360},                // equal radials: full turn
      {100, 500, 300, 50, 3, 270},               // 90° to 0° runs on counter-clockwise
      {100, 500, 100 + 1000, 50 + 1000, 4, 315},
      {300, 50, 100 + 1000, 50 + 0.001, 1, 0.0000573},  // a sliver stays one tiny curve
  };
  for (const auto& c : cases) {
    const std::string text = g.PathText(c.X3, c.Y3, c.X4, c.Y4);
    // Both operators count, since a curve whose second control point equals its end is written
    // with "y".
    EXPECT_EQ(CountOps(text, "c") + CountOps(text, "y"), c.Curves) << text;
    const Fit f = MeasureFit(ParseCurves(text), 100, 50, 100, 50);
    EXPECT_LT(f.MaxError, 3E-4) << text;
    // The sliver's sweep is smaller than this tolerance, but the check still tells it from a full
    // turn.
    EXPECT_NEAR(f.Sweep, c.Sweep, 1E-3) << text;
  }
}

TEST(ArcGeometry, ZeroSizeBoxesGiveFiniteDegenerateCurves) {
  const TkvArcGeometry g(5, 5, 5, 5);
  const std::string text = g.PathText(5, 5, 5, 5);
  // rfind with position 0 tests only the beginning of the text.
  EXPECT_EQ(text.rfind("5.0000 5.0000 m", 0), 0u) << text;
  EXPECT_EQ(text.find("nan"), std::string::npos);
  // Equal radials mean a full turn, hence four curves; with all points coinciding, each takes the
  // short form.
  EXPECT_EQ(CountOps(text, "y"), 4) << text;
}

}  // namespace

}  // namespace seitenwerk
