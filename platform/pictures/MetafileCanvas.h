#pragma once
// A canvas that records its drawing calls as an enhanced metafile. The reference device is the
// screen at ScreenPixelsPerInch and one logical unit is one of its pixels. When the canvas is
// closed (or destroyed), the recording replaces the target metafile's contents; the picture
// keeps the size the target had when the canvas was opened.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/Canvas.h"
#include "platform/metafile/EmfWriter.h"

namespace seitenwerk {

class TBitmap;
class TMetafile;

class TMetafileCanvas : public TCanvas {
public:
  explicit TMetafileCanvas(TMetafile& target);
  ~TMetafileCanvas() override;

  // Finishes the recording into the target; later drawing calls raise EInvalidGraphicOperation.
  void Close();

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  using TCanvas::Rectangle;
  void Rectangle(const TRect& rect) override;
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) override;
  using TCanvas::Ellipse;
  void Ellipse(const TRect& rect) override;
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  void Polygon(std::span<const TPoint> points) override;
  // Several closed figures filled together, by the alternate (even-odd) or the winding rule.
  void PolyPolygon(const std::vector<std::vector<TPoint>>& figures, bool alternate);
  void Polyline(std::span<const TPoint> points) override;
  void PolyBezier(std::span<const TPoint> points) override;
  void FillRect(const TRect& rect) override;
  // Bitmaps become DIB transfers; other raster pictures are rasterised first; metafiles have
  // their records re-recorded, mapped into the rectangle.
  void Draw(int x, int y, const TGraphic& graphic) override;
  void StretchDraw(const TRect& rect, const TGraphic& graphic) override;
  // Records the text with the font; laying it out (extents, alignment boxes) needs font metrics
  // and is left to whoever plays the metafile.
  void TextOut(int x, int y, const WideString& text) override;

private:
  void RequireOpen() const;
  void UsePen();
  void UseBrush();
  void UseFont();
  void UseBackground();
  void DrawBitmap(const TRect& rect, const TBitmap& bitmap);

  TMetafile& FTarget;
  int FWidth;
  int FHeight;
  TEmfWriter FWriter;
  bool FClosed = false;
  // What the recording has selected, so that only changes are recorded.
  std::optional<TPen> FRecordedPen;
  std::optional<TBrush> FRecordedBrush;
  std::optional<TFont> FRecordedFont;
  std::uint32_t FPenHandle = 0, FBrushHandle = 0, FFontHandle = 0;
  bool FPenSelected = false, FBrushSelected = false, FFontSelected = false;
  std::optional<TPenMode> FRecordedPenMode;
  std::optional<std::uint32_t> FRecordedTextColor;
  std::optional<std::uint32_t> FRecordedBkMode;
  std::optional<std::uint32_t> FRecordedBkColor;
};

}  // namespace seitenwerk
