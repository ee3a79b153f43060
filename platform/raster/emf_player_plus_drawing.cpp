// EMF+ drawing records of the player: paths of figures filled with a brush's colour (a hatch's
// foreground, a gradient's mean colour) or stroked with a pen's width, dashes and line caps, and
// bitmap images drawn into a parallelogram.

#include <cmath>

#include "platform/metafile/EmfPlusGeometry.h"
#include "platform/raster/EmfPlayerContext.h"

namespace seitenwerk {

namespace emf_player {

namespace {

double AreaScale(const cairo_matrix_t& m) { return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx)); }

}  // namespace

std::optional<TEmfPlusArgb> TPlayer::PlusBrushColor(const TEmfPlusBrushRef& ref) const {
  std::optional<TEmfPlusArgb> argb;
  if (ref.IsColor) argb = ref.Value;
  else if (const TEmfPlusBrush* brush = PlusObjectAt<TEmfPlusBrush>(ref.Value)) argb = brush->Color;
  // A colour without any opacity paints nothing.
  if (argb && (*argb >> 24) == 0) return std::nullopt;
  return argb;
}

void TPlayer::SetPlusColor(cairo_t* cr, TEmfPlusArgb argb) const {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

void TPlayer::AddPlusPath(const TEmfPlusPath& path) {
  const cairo_matrix_t m = PlusToTarget();
  cairo_set_matrix(FCr, &m);
  for (const auto& [start, end] : path.Figures()) {
    const auto& p = path.Points;
    cairo_move_to(FCr, p[start].X, p[start].Y);
    for (std::size_t i = start + 1; i < end; ++i) {
      // A Bézier segment takes three points; a figure that breaks one off ends with lines.
      if ((path.Types[i] & 0x07) == EMFPLUS_PATH_BEZIER && i + 2 < end) {
        cairo_curve_to(FCr, p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
        i += 2;
      } else {
        cairo_line_to(FCr, p[i].X, p[i].Y);
      }
    }
    if (path.IsClosedFigure(end)) cairo_close_path(FCr);
  }
}

bool TPlayer::FillPlusPath(const TEmfPlusPath& path, const TEmfPlusBrushRef& brush) {
  const std::optional<TEmfPlusArgb> color = PlusBrushColor(brush);
  if (!color || path.Points.empty() || !std::isfinite(AreaScale(PlusToTarget()))) return false;
  ApplyClip(FCr);
  AddPlusPath(path);
  // GDI+ fills by the alternate rule unless told otherwise.
  cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_EVEN_ODD);
  SetPlusColor(FCr, *color);
  cairo_fill(FCr);
  return true;
}

bool TPlayer::StrokePlusPath(const TEmfPlusPath& path, std::uint32_t penId) {
  const TEmfPlusPen* pen = PlusObjectAt<TEmfPlusPen>(penId);
  if (!pen || !pen->Brush.Color || (*pen->Brush.Color >> 24) == 0 || path.Points.empty()) return false;
  if (!std::isfinite(AreaScale(PlusToTarget()))) return false;
  ApplyClip(FCr);
  AddPlusPath(path);
  StrokePlusCurrentPath(*pen);
  PlusLineCaps(path, *pen);
  return true;
}

void TPlayer::StrokePlusCurrentPath(const TEmfPlusPen& pen) {
  // A world-unit width scales with the transforms; other units are fixed lengths on the device.
  const double width = pen.Unit == EMFPLUS_UNIT_WORLD ? pen.Width * AreaScale(PlusToTarget())
                                                      : pen.Width * PlusUnitPixels(pen.Unit, false) * AreaScale(FDeviceToTarget);
  // Up to about a pixel, and for zero (the thinnest line there is), lines are one pixel wide.
  const double targetWidth = std::isfinite(width) && width >= 1.5 ? width : 1;
  cairo_identity_matrix(FCr);
  cairo_set_line_width(FCr, targetWidth);
  cairo_set_line_cap(FCr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(FCr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(FCr, 10);
  // Dashes in pen widths; a pattern of its own draws as a dashed line.
  std::vector<double> dashes;
  switch (pen.LineStyle) {
    case TEmfPlusLineStyle::lsDash:
    case TEmfPlusLineStyle::lsCustom: dashes = {3, 1}; break;
    case TEmfPlusLineStyle::lsDot: dashes = {1, 1}; break;
    case TEmfPlusLineStyle::lsDashDot: dashes = {3, 1, 1, 1}; break;
    case TEmfPlusLineStyle::lsDashDotDot: dashes = {3, 1, 1, 1, 1, 1}; break;
    case TEmfPlusLineStyle::lsSolid: break;
  }
  for (double& d : dashes) d *= targetWidth;
  cairo_set_dash(FCr, dashes.data(), static_cast<int>(dashes.size()), 0);
  SetPlusColor(FCr, *pen.Brush.Color);
  cairo_stroke(FCr);
  cairo_set_dash(FCr, nullptr, 0, 0);
}

void TPlayer::PlusLineCaps(const TEmfPlusPath& path, const TEmfPlusPen& pen) {
  if (!pen.StartCap && !pen.EndCap) return;
  // The cap figure is in pen widths; a width in a fixed unit is brought back to world units.
  cairo_matrix_t page, worldPage;
  const TPlusState& s = FPlus.State;
  cairo_matrix_init_scale(&page, PlusUnitPixels(s.PageUnit, false) * s.PageScale,
                          PlusUnitPixels(s.PageUnit, true) * s.PageScale);
  cairo_matrix_multiply(&worldPage, &s.World, &page);
  const double width = pen.Unit == EMFPLUS_UNIT_WORLD ? pen.Width
                                                      : pen.Width * PlusUnitPixels(pen.Unit, false) / AreaScale(worldPage);
  if (!std::isfinite(width) || width <= 0) return;
  PlaceEmfPlusLineCaps(path, pen.StartCap, pen.EndCap, width, [&](const TEmfPlusPath& placed, bool filled) {
    cairo_new_path(FCr);
    AddPlusPath(placed);
    if (filled) {
      cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_WINDING);
      SetPlusColor(FCr, *pen.Brush.Color);
      cairo_fill(FCr);
    } else {
      StrokePlusCurrentPath(pen);
    }
  });
}

bool TPlayer::PlusDrawImage(const TEmfPlusDrawImage& r) {
  const TPlusImage* held = PlusObjectAt<TPlusImage>(r.ImageId());
  if (!held || !*held) return false;
  cairo_surface_t* image = held->get();
  const int iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
  // The source rectangle in pixels of the image; other units name the whole image.
  TEmfPlusRectF s = r.Source();
  if (r.SourceUnit() != EMFPLUS_UNIT_PIXEL || !std::isfinite(s.X + s.Y + s.Width + s.Height) || s.Width == 0 ||
      s.Height == 0)
    s = {0, 0, double(iw), double(ih)};
  // The source rectangle onto the parallelogram of the three corners, in world units.
  const std::vector<TEmfPlusPointF> c = r.Corners();
  cairo_matrix_t toWorld;
  cairo_matrix_init(&toWorld, (c[1].X - c[0].X) / s.Width, (c[1].Y - c[0].Y) / s.Width, (c[2].X - c[0].X) / s.Height,
                    (c[2].Y - c[0].Y) / s.Height, c[0].X, c[0].Y);
  cairo_matrix_translate(&toWorld, -s.X, -s.Y);
  const cairo_matrix_t world = PlusToTarget();
  cairo_matrix_t toTarget;
  cairo_matrix_multiply(&toTarget, &toWorld, &world);
  const double area = AreaScale(toTarget);
  if (!std::isfinite(area) || area < 1e-9 || !std::isfinite(toTarget.x0) || !std::isfinite(toTarget.y0)) return false;
  ApplyClip(FCr);
  cairo_set_matrix(FCr, &toTarget);
  cairo_rectangle(FCr, s.X, s.Y, s.Width, s.Height);
  cairo_set_source_surface(FCr, image, 0, 0);
  // Edges stay sharp: pixels beyond the source rectangle are not sampled into it.
  cairo_pattern_set_extend(cairo_get_source(FCr), CAIRO_EXTEND_PAD);
  SetImageFilter(cairo_get_source(FCr), toTarget, 1);
  SnapSourceToFixedPoint(FCr);
  cairo_fill(FCr);
  return true;
}

}  // namespace emf_player

}  // namespace seitenwerk
