#pragma once
// Cubic Bézier approximations of ellipses and elliptic arcs and the curve operators they become.
// Everything here works on coordinates that are already in PDF user space or, where a caller
// says so, in engine space; nothing here knows about pages.

#include <initializer_list>
#include <string>

#include "engine/DocumentTypes.h"

namespace seitenwerk {

// A number of page geometry for a content stream: FormatNumber of the value, held inside the range
// that PDF readers represent (coordinates far beyond any page would be written with hundreds of
// digits and make readers drop the whole shape).
std::string FormatCoordinate(double value);
// FormatCoordinate's text appended to text.
void AppendCoordinate(std::string& text, double value);

// True when every given value is finite; shapes with a NaN or infinite coordinate are not drawn.
bool AllFinite(std::initializer_list<double> values);
// The same for the first count points.
bool AllPointsFinite(const TkvPoints& points, int count);

// The four-curve ellipse inscribed in a box: L, R are the smaller and larger x, B, T the smaller
// and larger y, (cx, cy) the centre, dx and dy the distances of the control points from the axis
// ends. The figure starts at (cx, T) and runs through (R, cy), (cx, B) and (L, cy).
struct TkvEllipsePoints {
  double L = 0, R = 0, B = 0, T = 0;
  double cx = 0, cy = 0, dx = 0, dy = 0;
};
TkvEllipsePoints GetEllipsePoints(double X1, double Y1, double X2, double Y2);

// The four curves of an ellipse from its start (cx, T), each curve text followed by a blank
// when `trailingBlanks`, otherwise joined by single blanks.
std::string FormatEllipseCurves(const TkvEllipsePoints& e, bool trailingBlanks);

// "x1 y1 x2 y2 x3 y3 c", or "x1 y1 x3 y3 y" when the second control point equals the end point.
std::string FormatCurve(double x1, double y1, double x2, double y2, double x3, double y3);

// An ellipse given by its box in PDF user space, walked counter-clockwise by angle: the point
// of angle a is (cx − rx·cos a, cy − ry·sin a), angles in degrees.
class TkvArcGeometry {
public:
  TkvArcGeometry(double X1, double Y1, double X2, double Y2);

  double cx() const { return Fcx; }
  double cy() const { return Fcy; }
  // Direction of (X − cx, Y − cy) in degrees, in [0, 360).
  double GetRadialAngle(double X, double Y) const;
  // The curve from angle a to angle b (b − a at most 90 for a close fit).
  std::string FormatArcSegment(double a, double b) const;
  // Moveto to the start radial and curves of at most 90 degrees to the end radial; equal
  // radials give a full turn.
  std::string PathText(double X3, double Y3, double X4, double Y4) const;

private:
  double Fcx, Fcy, Frx, Fry;
};

}  // namespace seitenwerk
