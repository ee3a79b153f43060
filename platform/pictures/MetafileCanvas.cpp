/*
 * Turns canvas calls into enhanced metafile records gathered in FWriter. A drawing call checks
 * that the canvas is open, lets the Use methods it needs bring the recorded pen, brush, font and
 * background in line with the canvas's current ones, and then writes its own record. The Use
 * methods compare with the FRecorded fields, so unchanged state adds no records. The target keeps
 * its old contents until Close finishes the recording and loads it there, which can happen once
 * per canvas.
 */
#include "platform/pictures/MetafileCanvas.h"

#include <vector>

#include "platform/base/Colors.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Screen.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/metafile/MetafilePlayback.h"
#include "platform/pictures/Metafile.h"

namespace seitenwerk {

namespace {

// The flag marks the handle as a stock object rather than an index into the metafile's object
// table, so this pen is selected without being created and must not be deleted.
constexpr std::uint32_t kNullPen = ENHMETA_STOCK_OBJECT | NULL_PEN;

std::uint32_t PenStyle(TPenStyle style) {
  switch (style) {
    case TPenStyle::psSolid: return PS_SOLID;
    case TPenStyle::psDash: return PS_DASH;
    case TPenStyle::psDot: return PS_DOT;
    case TPenStyle::psDashDot: return PS_DASHDOT;
    case TPenStyle::psDashDotDot: return PS_DASHDOTDOT;
    case TPenStyle::psClear: return PS_NULL;
    case TPenStyle::psInsideFrame: return PS_INSIDEFRAME;
    case TPenStyle::psUserStyle: return PS_USERSTYLE;
    case TPenStyle::psAlternate: return PS_ALTERNATE;
  }
  // Reached only by a value outside the enumerators, which then draws as a solid line.
  return PS_SOLID;
}

// Binary raster operations (R2_*) of the pen modes.
std::uint32_t Rop2(TPenMode mode) {
  switch (mode) {
    case TPenMode::pmBlack: return R2_BLACK;
    case TPenMode::pmWhite: return R2_WHITE;
    case TPenMode::pmNop: return R2_NOP;
    case TPenMode::pmNot: return R2_NOT;
    case TPenMode::pmCopy: return R2_COPYPEN;
    case TPenMode::pmNotCopy: return R2_NOTCOPYPEN;
    case TPenMode::pmMergePenNot: return R2_MERGEPENNOT;
    case TPenMode::pmMaskPenNot: return R2_MASKPENNOT;
    case TPenMode::pmMergeNotPen: return R2_MERGENOTPEN;
    case TPenMode::pmMaskNotPen: return R2_MASKNOTPEN;
    case TPenMode::pmMerge: return R2_MERGEPEN;
    case TPenMode::pmNotMerge: return R2_NOTMERGEPEN;
    case TPenMode::pmMask: return R2_MASKPEN;
    case TPenMode::pmNotMask: return R2_NOTMASKPEN;
    case TPenMode::pmXor: return R2_XORPEN;
    case TPenMode::pmNotXor: return R2_NOTXORPEN;
  }
  return R2_COPYPEN;
}

// Hatch styles (HS_*) of the hatched brush styles.
std::uint32_t Hatch(TBrushStyle style) {
  switch (style) {
    case TBrushStyle::bsHorizontal: return HS_HORIZONTAL;
    case TBrushStyle::bsVertical: return HS_VERTICAL;
    case TBrushStyle::bsFDiagonal: return HS_FDIAGONAL;
    case TBrushStyle::bsBDiagonal: return HS_BDIAGONAL;
    case TBrushStyle::bsCross: return HS_CROSS;
    case TBrushStyle::bsDiagCross: return HS_DIAGCROSS;
    // UseBrush handles solid and clear brushes before it asks for a hatch, so the default serves
    // only values that name no hatch.
    default: return HS_HORIZONTAL;
  }
}

// The picture's size in 0.01 mm as an inclusive frame.
TRect Frame(int width, int height) {
  // The right and bottom edges belong to the frame, hence the minus one: a side that converts to
  // 2646 units runs from 0 to 2645.
  return TRect{0, 0, PixelsToHundredthsOfMillimetre(width) - 1, PixelsToHundredthsOfMillimetre(height) - 1};
}

}  // namespace

// The size is read once, here, and given back to the target in Close. The target is held by
// reference and written to as late as the destructor, so it must outlive the canvas.
TMetafileCanvas::TMetafileCanvas(TMetafile& target)
    : FTarget(target), FWidth(target.Width()), FHeight(target.Height()) {}

TMetafileCanvas::~TMetafileCanvas() {
  if (FClosed) return;
  try {
    Close();
  } catch (const Exception&) {
    // A destructor cannot report; Close() is there for callers who need to know.
  }
}

void TMetafileCanvas::Close() {
  RequireOpen();
  // Set before the work starts: if finishing or loading raises, the canvas still counts as closed
  // and the destructor does not try a second time.
  FClosed = true;
  std::vector<std::uint8_t> emf = FWriter.Finish(Frame(FWidth, FHeight));
  FTarget.LoadFromEmfData(std::move(emf));
  // The frame's rounding must not change the size the caller asked for.
  FTarget.SetWidth(FWidth);
  FTarget.SetHeight(FHeight);
}

void TMetafileCanvas::RequireOpen() const {
  if (FClosed) throw EInvalidGraphicOperation("The metafile canvas is closed");
}

// Records the current pen if it differs from the recorded one. Three LineTo calls with one pen
// give one create, one select and three line records; switching the mode to pmXor afterwards adds
// a single EMR_SETROP2 and no new pen.
void TMetafileCanvas::UsePen() {
  const TPen& pen = Pen();
  // The mode is a state of its own (SETROP2), not part of the pen object.
  const bool samePen = FRecordedPen && FRecordedPen->Color() == pen.Color() && FRecordedPen->Width() == pen.Width() &&
                       FRecordedPen->Style() == pen.Style();
  if (!samePen) {
    const std::uint32_t handle = FWriter.CreatePen(PenStyle(pen.Style()), pen.Width(), ColorToRGB(pen.Color()));
    FWriter.Value(EMR_SELECTOBJECT, handle);
    // The old pen goes only after the new one is selected, so a selected object is never deleted.
    // Handle 0 means that no pen has been created yet.
    if (FPenHandle != 0) FWriter.DeleteObject(FPenHandle);
    FPenHandle = handle;
    FRecordedPen = pen;
    FPenSelected = true;
  } else if (!FPenSelected) {
    // The pen still exists in the object table but something else was selected over it, by
    // FillRect or a played metafile, so selecting it again is enough.
    FWriter.Value(EMR_SELECTOBJECT, FPenHandle);
    FPenSelected = true;
  }
  if (FRecordedPenMode != pen.Mode()) {
    FWriter.Value(EMR_SETROP2, Rop2(pen.Mode()));
    FRecordedPenMode = pen.Mode();
  }
}

void TMetafileCanvas::UseBrush() {
  const TBrush& brush = Brush();
  if (!FRecordedBrush || !(*FRecordedBrush == brush)) {
    std::uint32_t handle;
    // A pattern bitmap takes precedence over the style; with an empty one the style decides.
    if (brush.Bitmap() && !brush.Bitmap()->Empty()) {
      const TDIBParts dib = EncodeDIB(*brush.Bitmap());
      handle = FWriter.CreateDibPatternBrush(EMR_CREATEDIBPATTERNBRUSHPT, DIB_RGB_COLORS, dib.Info, dib.Bits);
    } else if (brush.Style() == TBrushStyle::bsSolid) {
      handle = FWriter.CreateBrush(BS_SOLID, ColorToRGB(brush.Color()), 0);
    } else if (brush.Style() == TBrushStyle::bsClear) {
      handle = FWriter.CreateBrush(BS_NULL, 0, 0);
    } else {
      handle = FWriter.CreateBrush(BS_HATCHED, ColorToRGB(brush.Color()), Hatch(brush.Style()));
    }
    FWriter.Value(EMR_SELECTOBJECT, handle);
    if (FBrushHandle != 0) FWriter.DeleteObject(FBrushHandle);
    FBrushHandle = handle;
    FRecordedBrush = brush;
    FBrushSelected = true;
  } else if (!FBrushSelected) {
    FWriter.Value(EMR_SELECTOBJECT, FBrushHandle);
    FBrushSelected = true;
  }
  // Runs even when the brush is unchanged, as the background mode and colour are compared on their
  // own.
  UseBackground();
}

// A solid brush paints the gaps of dashed lines, hatches and the text background in its colour;
// other brushes leave them transparent.
void TMetafileCanvas::UseBackground() {
  const bool opaque = Brush().Style() == TBrushStyle::bsSolid && !Brush().Bitmap();
  const std::uint32_t mode = opaque ? OPAQUE : TRANSPARENT;
  if (FRecordedBkMode != mode) {
    FWriter.Value(EMR_SETBKMODE, mode);
    FRecordedBkMode = mode;
  }
  // The colour is left alone in transparent mode. Going from solid red to clear and back to solid
  // red therefore records the red once and the mode three times.
  if (opaque) {
    const std::uint32_t color = ColorToRGB(Brush().Color());
    if (FRecordedBkColor != color) {
      FWriter.Value(EMR_SETBKCOLOR, color);
      FRecordedBkColor = color;
    }
  }
}

void TMetafileCanvas::UseFont() {
  const TFont& font = Font();
  if (!FRecordedFont || !FRecordedFont->SameAttributes(font)) {
    TEmfWriter::TLogFont log;
    log.Height = font.Height();
    // Escapement turns the line of text and orientation its glyphs; one value for both keeps the
    // letters upright on a slanted baseline.
    log.Escapement = log.Orientation = font.Orientation();
    log.Weight = font.Style().Contains(TFontStyle::fsBold) ? 700 : 400;
    log.Italic = font.Style().Contains(TFontStyle::fsItalic);
    log.Underline = font.Style().Contains(TFontStyle::fsUnderline);
    log.StrikeOut = font.Style().Contains(TFontStyle::fsStrikeOut);
    log.CharSet = font.Charset();
    log.PitchAndFamily = font.Pitch() == TFontPitch::fpFixed ? 1 : font.Pitch() == TFontPitch::fpVariable ? 2 : 0;
    log.FaceName = font.Name();
    const std::uint32_t handle = FWriter.CreateFont(log);
    FWriter.Value(EMR_SELECTOBJECT, handle);
    if (FFontHandle != 0) FWriter.DeleteObject(FFontHandle);
    FFontHandle = handle;
    FRecordedFont = font;
    FFontSelected = true;
  } else if (!FFontSelected) {
    FWriter.Value(EMR_SELECTOBJECT, FFontHandle);
    FFontSelected = true;
  }
  // The text colour is a state of the device context, not part of the font object, so a new colour
  // alone creates no font.
  const std::uint32_t color = ColorToRGB(font.Color());
  if (FRecordedTextColor != color) {
    FWriter.Value(EMR_SETTEXTCOLOR, color);
    FRecordedTextColor = color;
  }
}

void TMetafileCanvas::MoveTo(int x, int y) {
  RequireOpen();
  FWriter.Point(EMR_MOVETOEX, {x, y});
  // Keeps the canvas's own pen position in step with the current position that the record sets for
  // the next EMR_LINETO.
  SetPenPosField({x, y});
}

void TMetafileCanvas::LineTo(int x, int y) {
  RequireOpen();
  UsePen();
  FWriter.Point(EMR_LINETO, {x, y});
  SetPenPosField({x, y});
}

void TMetafileCanvas::Rectangle(const TRect& rect) {
  RequireOpen();
  UsePen();
  UseBrush();
  FWriter.Box(EMR_RECTANGLE, rect);
}

void TMetafileCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  RequireOpen();
  UsePen();
  UseBrush();
  FWriter.RoundRect(Rect(x1, y1, x2, y2), {x3, y3});
}

void TMetafileCanvas::Ellipse(const TRect& rect) {
  RequireOpen();
  UsePen();
  UseBrush();
  FWriter.Box(EMR_ELLIPSE, rect);
}

void TMetafileCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  RequireOpen();
  UsePen();
  // An arc is an open line with nothing to fill, so no brush is brought up to date, unlike for Pie
  // and Chord.
  FWriter.Arc(EMR_ARC, Rect(x1, y1, x2, y2), {x3, y3}, {x4, y4});
}

void TMetafileCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  RequireOpen();
  UsePen();
  UseBrush();
  FWriter.Arc(EMR_PIE, Rect(x1, y1, x2, y2), {x3, y3}, {x4, y4});
}

void TMetafileCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  RequireOpen();
  UsePen();
  UseBrush();
  FWriter.Arc(EMR_CHORD, Rect(x1, y1, x2, y2), {x3, y3}, {x4, y4});
}

void TMetafileCanvas::Polygon(std::span<const TPoint> points) {
  RequireOpen();
  UsePen();
  UseBrush();
  FWriter.Poly(EMR_POLYGON, points);
}

void TMetafileCanvas::PolyPolygon(const std::vector<std::vector<TPoint>>& figures, bool alternate) {
  RequireOpen();
  UsePen();
  UseBrush();
  // Written on every call, since no field remembers the fill mode. For two nested squares drawn in
  // the same direction, alternate leaves the inner one as a hole and winding fills it.
  FWriter.Value(EMR_SETPOLYFILLMODE, alternate ? 1 : 2);
  FWriter.PolyPoly(EMR_POLYPOLYGON, figures);
}

void TMetafileCanvas::Polyline(std::span<const TPoint> points) {
  RequireOpen();
  UsePen();
  FWriter.Poly(EMR_POLYLINE, points);
}

void TMetafileCanvas::PolyBezier(std::span<const TPoint> points) {
  RequireOpen();
  UsePen();
  // GDI reads a start point and then three points per curve, so 7 points make two joined curves.
  FWriter.Poly(EMR_POLYBEZIER, points);
}

void TMetafileCanvas::FillRect(const TRect& rect) {
  RequireOpen();
  UseBrush();
  // The rectangle record would outline the area with the selected pen; the null pen leaves just
  // the brush's fill. Clearing FPenSelected makes the next UsePen select the real pen again.
  FWriter.Value(EMR_SELECTOBJECT, kNullPen);
  FPenSelected = false;
  FWriter.Box(EMR_RECTANGLE, rect);
}

void TMetafileCanvas::Draw(int x, int y, const TGraphic& graphic) {
  // Natural size: a 40 by 30 graphic at (10, 20) fills the rectangle (10, 20, 50, 50).
  StretchDraw(Rect(x, y, x + graphic.Width(), y + graphic.Height()), graphic);
}

void TMetafileCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic) {
  RequireOpen();
  if (graphic.Empty()) return;
  if (const auto* metafile = dynamic_cast<const TMetafile*>(&graphic)) {
    // The played records select their own objects; ours are selected again when next used.
    FPenSelected = FBrushSelected = FFontSelected = false;
    PlayMetafileInto(FWriter, metafile->EmfData(), {metafile->Width(), metafile->Height()}, rect);
    return;
  }
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic)) return DrawBitmap(rect, *bitmap);
  // Other graphics are drawn into a bitmap at their natural size; scaling to rect is left to the
  // bitmap record.
  TBitmap raster(graphic.Width(), graphic.Height());
  graphic.DrawInto(raster, Rect(0, 0, graphic.Width(), graphic.Height()), TCopyMode::cmSrcCopy);
  DrawBitmap(rect, raster);
}

void TMetafileCanvas::DrawBitmap(const TRect& rect, const TBitmap& bitmap) {
  // Relies on StretchDraw having checked that the canvas is open. The whole bitmap is the source,
  // and no pen or brush is involved.
  const TDIBParts dib = EncodeDIB(bitmap);
  FWriter.StretchDIBits(rect, Rect(0, 0, bitmap.Width(), bitmap.Height()), dib.Info, dib.Bits, SRCCOPY);
}

void TMetafileCanvas::TextOut(int x, int y, const WideString& text) {
  RequireOpen();
  UseFont();
  // Text needs no brush object, but the brush still decides whether its background is painted, so
  // only that part is brought up to date.
  UseBackground();
  FWriter.ExtTextOutW({x, y}, 0, nullptr, text, {});
}

}  // namespace seitenwerk
