// EMF+ text records of the player: strings laid out in a rectangle (lines, word wrap, alignment)
// and strings placed character by character, shaped and drawn as the GDI text records are.

#include <cmath>
#include <functional>

#include "platform/base/Unicode.h"
#include "platform/metafile/EmfPlusStringLayout.h"
#include "platform/raster/EmfPlayerContext.h"
#include "platform/text/FontSystem.h"
#include "platform/text/TextMeasurement.h"

namespace seitenwerk {

namespace emf_player {

namespace {



// The text's space at a target point: the x axis of toTarget, one unit a target pixel.
cairo_matrix_t TextSpace(const cairo_matrix_t& toTarget, double x, double y) {
  const double length = std::hypot(toTarget.xx, toTarget.yx);
  const double c = toTarget.xx / length, s = toTarget.yx / length;
  cairo_matrix_t m;
  cairo_matrix_init(&m, c, s, -s, c, x, y);
  return m;
}

}  // namespace

TFontObject TPlayer::PlusFont(const TEmfPlusFont& font, const cairo_matrix_t& toTarget, double& emTarget) const {
  // A world-unit size goes through both transforms; a fixed unit is a length on the device that
  // only the world transform scales.
  const cairo_matrix_t& world = FPlus.State.World;
  const double emDevice = font.Unit == EMFPLUS_UNIT_WORLD
                              ? font.EmSize * std::hypot(toTarget.xy, toTarget.yy) / std::fabs(FDeviceToTarget.yy)
                              : font.EmSize * PlusUnitPixels(font.Unit, true) * std::hypot(world.xy, world.yy);
  emTarget = std::fabs(emDevice * FDeviceToTarget.yy);
  if (!std::isfinite(emTarget)) emTarget = 0;
  TFontObject logical;
  logical.Face = WideToUtf8(font.Family);
  logical.Height = -std::max(1, static_cast<int>(std::nearbyint(std::min(emTarget, 1e6))));
  logical.Weight = font.Bold ? 700 : 400;
  logical.Italic = font.Italic;
  logical.Underline = font.Underline;
  logical.StrikeOut = font.StrikeOut;
  return logical;
}

bool TPlayer::PlusDrawString(const TEmfPlusDrawString& r) {
  const TEmfPlusFont* font = PlusObjectAt<TEmfPlusFont>(r.FontId());
  const std::optional<TEmfPlusArgb> color = PlusBrushColor(r.Brush());
  if (!font || !color) return false;
  TEmfPlusStringFormat format;
  if (const TEmfPlusStringFormat* given = PlusObjectAt<TEmfPlusStringFormat>(r.FormatId())) format = *given;
  const cairo_matrix_t toTarget = PlusToTarget();
  double emTarget = 0;
  const TFontObject logical = PlusFont(*font, toTarget, emTarget);
  if (!(emTarget > 0)) return false;
  TFont measured;
  measured.SetName(font->Family);
  measured.SetHeight(logical.Height);
  TFontStyles style;
  if (font->Bold) style.Include(TFontStyle::fsBold);
  if (font->Italic) style.Include(TFontStyle::fsItalic);
  measured.SetStyle(style);
  // Measures are in target pixels; the layout rectangle is in world units.
  const double perWorldX = std::hypot(toTarget.xx, toTarget.yx), perWorldY = std::hypot(toTarget.xy, toTarget.yy);
  if (!(perWorldX > 0) || !(perWorldY > 0) || !std::isfinite(perWorldX * perWorldY)) return false;
  const TEmfPlusRectF box = r.LayoutRect();
  std::vector<WideString> lines = SplitEmfPlusLines(r.Text());
  // A box with a width breaks lines between words where they would run past it.
  constexpr std::uint32_t NoWrap = 0x1000;
  if (box.Width > 0 && !(format.Flags & NoWrap))
    lines = WrapEmfPlusLines(lines, [&](const WideString& line) { return MeasureText(line, measured).Width / perWorldX <= box.Width; });
  const double lineHeight = MeasureText(u"Ag", measured).Height / perWorldY;
  const double ascent = GetTextMetrics(measured).tmAscent;
  const double top = box.Y + (box.Height - lineHeight * lines.size()) * EmfPlusAlignmentShare(format.LineAlignment);
  ApplyClip(FCr);
  SetPlusColor(FCr, *color);
  bool drew = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const double width = MeasureText(lines[i], measured).Width / perWorldX;
    // A right-to-left format reads near as the right edge.
    TEmfPlusAlignment along = format.Alignment;
    if (format.IsRightToLeft() && along != TEmfPlusAlignment::saCenter)
      along = along == TEmfPlusAlignment::saNear ? TEmfPlusAlignment::saFar : TEmfPlusAlignment::saNear;
    double x = box.X + (box.Width - width) * EmfPlusAlignmentShare(along), y = top + lineHeight * i;
    cairo_matrix_transform_point(&toTarget, &x, &y);
    // Coordinates of a damaged record can be infinite or undefined; such text has no place.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    // The line's top is the anchor; glyphs stand on the baseline below it.
    cairo_matrix_t space = TextSpace(toTarget, x, y);
    cairo_matrix_translate(&space, 0, ascent);
    ShowShapedText(lines[i], logical, space, {}, format.IsRightToLeft());
    drew = true;
  }
  return drew;
}

bool TPlayer::PlusDrawDriverString(const TEmfPlusDrawDriverString& r) {
  const TEmfPlusFont* font = PlusObjectAt<TEmfPlusFont>(r.FontId());
  const std::optional<TEmfPlusArgb> color = PlusBrushColor(r.Brush());
  // Glyph indices name glyphs of one font file, not characters; their GDI fallback draws them.
  if (!font || !color || !r.IsCmapLookup() || r.GlyphCount() == 0) return false;
  const std::vector<std::uint16_t> glyphs = r.Glyphs();
  const std::vector<TEmfPlusPointF> positions = r.Positions();
  cairo_matrix_t toTarget = PlusToTarget();
  if (r.HasMatrix()) {
    const TXForm m = r.Matrix();
    if (m.IsFinite()) {
      cairo_matrix_t own, combined;
      cairo_matrix_init(&own, m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy);
      cairo_matrix_multiply(&combined, &own, &toTarget);
      toTarget = combined;
    }
  }
  double emTarget = 0;
  const TFontObject logical = PlusFont(*font, toTarget, emTarget);
  if (!(emTarget > 0)) return false;
  double x = positions[0].X, y = positions[0].Y;
  cairo_matrix_transform_point(&toTarget, &x, &y);
  if (!std::isfinite(x) || !std::isfinite(y) || !(std::hypot(toTarget.xx, toTarget.yx) > 0)) return false;
  const cairo_matrix_t space = TextSpace(toTarget, x, y);
  // The positions are on the baseline: each advance is the next one's distance along it.
  std::vector<double> advances;
  if (positions.size() == glyphs.size() && glyphs.size() > 1) {
    double px = x, py = y;
    for (std::size_t i = 1; i < positions.size(); ++i) {
      double nx = positions[i].X, ny = positions[i].Y;
      cairo_matrix_transform_point(&toTarget, &nx, &ny);
      advances.push_back((nx - px) * space.xx + (ny - py) * space.yx);
      px = nx;
      py = ny;
    }
    advances.push_back(0);
  }
  ApplyClip(FCr);
  SetPlusColor(FCr, *color);
  ShowShapedText(WideString(glyphs.begin(), glyphs.end()), logical, space, advances, false);
  return true;
}

}  // namespace emf_player

}  // namespace seitenwerk
