#pragma once
// The drawing surface behind the platform's drawing calls: pen, brush and font, lines, shapes,
// polygons, curves, fills and pictures. Coordinates are device pixels; rectangles exclude their
// right and bottom edges. Implementations record (a metafile canvas) or paint.

#include <span>

#include "platform/base/Geometry.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Rect.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

class TGraphic;

class TCanvas {
public:
  virtual ~TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The drawing attributes; changes take effect with the next drawing call.
  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }
  TFont& Font() { return FFont; }
  void SetPen(const TPen& pen) { FPen.Assign(pen); }
  void SetBrush(const TBrush& brush) { FBrush.Assign(brush); }
  void SetFont(const TFont& font) { FFont.Assign(font); }

  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(const TPoint& p) { MoveTo(p.X, p.Y); }

  virtual void MoveTo(int x, int y) = 0;
  // Draws with the pen from the pen position to (x, y), which becomes the pen position.
  virtual void LineTo(int x, int y) = 0;
  // Shapes are outlined with the pen and filled with the brush.
  virtual void Rectangle(const TRect& rect) = 0;
  void Rectangle(int x1, int y1, int x2, int y2) { Rectangle(Rect(x1, y1, x2, y2)); }
  // Corners rounded by ellipses of width x3 and height y3.
  virtual void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) = 0;
  virtual void Ellipse(const TRect& rect) = 0;
  void Ellipse(int x1, int y1, int x2, int y2) { Ellipse(Rect(x1, y1, x2, y2)); }
  // Elliptic arcs in the box (x1, y1, x2, y2), counter-clockwise from the ray towards (x3, y3)
  // to the ray towards (x4, y4). A pie adds the two radii, a chord the closing line.
  virtual void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
  virtual void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
  virtual void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
  virtual void Polygon(std::span<const TPoint> points) = 0;
  virtual void Polyline(std::span<const TPoint> points) = 0;
  // Cubic Bézier segments: a start point, then three points per segment.
  virtual void PolyBezier(std::span<const TPoint> points) = 0;
  // Fills with the brush, without an outline.
  virtual void FillRect(const TRect& rect) = 0;
  // Pictures at their own size, or stretched into a rectangle.
  virtual void Draw(int x, int y, const TGraphic& graphic) = 0;
  virtual void StretchDraw(const TRect& rect, const TGraphic& graphic) = 0;
  // Text with the font, its reference point (top-left, as the default alignment has it) at (x, y).
  virtual void TextOut(int x, int y, const WideString& text) = 0;

protected:
  TCanvas() = default;
  void SetPenPosField(const TPoint& p) { FPenPos = p; }

private:
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  TPoint FPenPos;
};

}  // namespace seitenwerk
