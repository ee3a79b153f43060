// EMF+ text records: strings laid out in a rectangle and strings placed glyph by glyph become the
// text items that GDI text records give, with the font of the record's font object.

#include <cmath>
#include <functional>
#include <numbers>

#include "metafile/EmfPlusPlayer.h"
#include "metafile/Rounding.h"
#include "platform/metafile/EmfPlusStringLayout.h"
#include "platform/text/TextMeasurement.h"

namespace seitenwerk {

namespace {

// Counter-clockwise degrees on the page of the transform's x axis (y grows downward).
double AngleOf(const TXForm& t) { return std::atan2(-double(t.eM12), double(t.eM11)) * 180 / std::numbers::pi; }

bool HasWideCharacter(const WideString& text) {
  for (const char16_t c : text)
    if (c > 255) return true;
  return false;
}


}  // namespace

TkvFont TEmfPlusPlayer::EngineFont(const TEmfPlusFont& font, const TXForm& t, double& emNative) const {
  // A world-unit size goes through both transforms; a fixed unit is a length on the device that
  // only the world transform scales.
  const double worldScale = std::hypot(double(FWorld.eM21), double(FWorld.eM22));
  const double emDevice = font.Unit == EMFPLUS_UNIT_WORLD ? font.EmSize * std::hypot(double(t.eM21), double(t.eM22))
                                                          : font.EmSize * UnitPixelsY(font.Unit) * worldScale;
  emNative = std::isfinite(emDevice) ? std::fabs(emDevice) * FProcessor.FDeviceFactorY : 0;
  TkvFont F;
  F.SetName(font.Family);
  F.SetHeight(-std::max(1, RoundToInt32(emNative)));
  TFontStyles style;
  if (font.Bold) style.Include(TFontStyle::fsBold);
  if (font.Italic) style.Include(TFontStyle::fsItalic);
  if (font.Underline) style.Include(TFontStyle::fsUnderline);
  if (font.StrikeOut) style.Include(TFontStyle::fsStrikeOut);
  F.SetStyle(style);
  return F;
}

std::unique_ptr<TkvTextItem> TEmfPlusPlayer::NewTextItem(const WideString& text, const TkvFont& font, TColor color,
                                                         int angle) const {
  auto item = std::make_unique<TkvTextItem>();
  item->SetIsFromMetafile(true);
  item->SetIsWideString(HasWideCharacter(text));
  item->SetFont(font);
  item->Font().SetColor(color);
  item->SetRotationAngle(angle);
  // GDI+ text has no background box.
  item->Brush().SetStyle(TBrushStyle::bsClear);
  item->Lines().Add(text);
  return item;
}

void TEmfPlusPlayer::DrawString(const TEmfPlusDrawString& r) {
  const TEmfPlusFont* font = Object<TEmfPlusFont>(r.FontId());
  const std::optional<TBrush> brush = FillBrush(r.Brush());
  if (!font || !brush) return;
  TEmfPlusStringFormat format;
  if (const TEmfPlusStringFormat* given = Object<TEmfPlusStringFormat>(r.FormatId())) format = *given;
  const TXForm t = Total();
  double emNative = 0;
  const TkvFont F = EngineFont(*font, t, emNative);
  const int angle = RoundToInt32(AngleOf(t));
  // Measures are in native units; the layout rectangle is in world units.
  const double nativePerWorldX = std::hypot(double(t.eM11), double(t.eM12)) * FProcessor.FDeviceFactorX;
  const double nativePerWorldY = std::hypot(double(t.eM21), double(t.eM22)) * FProcessor.FDeviceFactorY;
  if (!(nativePerWorldX > 0) || !(nativePerWorldY > 0) || !std::isfinite(nativePerWorldX * nativePerWorldY)) return;
  const TEmfPlusRectF box = r.LayoutRect();
  std::vector<WideString> lines = SplitEmfPlusLines(r.Text());
  // A box with a width breaks lines between words where they would run past it.
  constexpr std::uint32_t NoWrap = 0x1000;
  if (box.Width > 0 && !(format.Flags & NoWrap))
    lines = WrapEmfPlusLines(lines, [&](const WideString& line) { return MeasureText(line, F).Width / nativePerWorldX <= box.Width; });
  const double lineHeight = MeasureText(u"Ag", F).Height / nativePerWorldY;
  const double top = box.Y + (box.Height - lineHeight * lines.size()) * EmfPlusAlignmentShare(format.LineAlignment);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const double width = MeasureText(lines[i], F).Width / nativePerWorldX;
    // A right-to-left format reads near as the right edge.
    TEmfPlusAlignment along = format.Alignment;
    if (format.IsRightToLeft() && along != TEmfPlusAlignment::saCenter)
      along = along == TEmfPlusAlignment::saNear ? TEmfPlusAlignment::saFar : TEmfPlusAlignment::saNear;
    const double left = box.X + (box.Width - width) * EmfPlusAlignmentShare(along);
    auto item = NewTextItem(lines[i], F, brush->Color(), angle);
    if (format.IsRightToLeft()) item->SetBiDiMode(TBiDiMode::bdRightToLeft);
    const TkvPoint anchor = Native(t, left, top + lineHeight * i);
    // Coordinates of a damaged record can be infinite or undefined; such text has no place.
    if (!std::isfinite(anchor.X) || !std::isfinite(anchor.Y)) continue;
    item->SetX(anchor.X);
    item->SetY(anchor.Y);
    Append(std::move(item));
  }
}

void TEmfPlusPlayer::DrawDriverString(const TEmfPlusDrawDriverString& r) {
  const TEmfPlusFont* font = Object<TEmfPlusFont>(r.FontId());
  const std::optional<TBrush> brush = FillBrush(r.Brush());
  // Glyph indices name glyphs of one font file, not characters: without the lookup option the
  // record carries no text to write.
  if (!font || !brush || !r.IsCmapLookup() || r.GlyphCount() == 0) return;
  const std::vector<std::uint16_t> glyphs = r.Glyphs();
  const std::vector<TEmfPlusPointF> positions = r.Positions();
  TXForm t = Total();
  if (r.HasMatrix()) {
    const TXForm m = r.Matrix();
    if (m.IsFinite()) t = CombineTransform(m, t);
  }
  double emNative = 0;
  const TkvFont F = EngineFont(*font, t, emNative);
  const double angle = AngleOf(t);
  const double a = angle * std::numbers::pi / 180;
  const WideString text(glyphs.begin(), glyphs.end());
  auto item = NewTextItem(text, F, brush->Color(), RoundToInt32(angle));
  // The positions are on the baseline; the item's anchor is the top of the em box above it.
  const TkvPoint origin = Native(t, positions[0].X, positions[0].Y);
  if (!std::isfinite(origin.X) || !std::isfinite(origin.Y)) return;
  item->SetX(origin.X - emNative * std::sin(a));
  item->SetY(origin.Y - emNative * std::cos(a));
  if (positions.size() == glyphs.size() && glyphs.size() > 1) {
    // Each advance is the next glyph's distance along the baseline; the last keeps its own.
    std::vector<double>& spacing = item->FCharSpaceArray;
    TkvPoint previous = origin;
    for (std::size_t i = 1; i < positions.size(); ++i) {
      const TkvPoint p = Native(t, positions[i].X, positions[i].Y);
      spacing.push_back((p.X - previous.X) * std::cos(a) - (p.Y - previous.Y) * std::sin(a));
      previous = p;
    }
    spacing.push_back(MeasureText(WideString(1, text.back()), F).Width);
  }
  Append(std::move(item));
}

}  // namespace seitenwerk
