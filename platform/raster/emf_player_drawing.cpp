// Drawing records of the player: geometry is built in logical units on a path context (whose
// matrix maps logical units to target pixels), then filled with the brush and stroked with the
// pen, or kept while a path bracket is open.

#include <cmath>
#include <numbers>

#include "platform/raster/EmfPlayerContext.h"

namespace seitenwerk {

namespace emf_player {

// Returns the path in target pixels. Cairo keeps path points in device space and maps them back
// through the current matrix when copying, so the matrix has to be the identity first. It stays
// the identity afterwards: code that adds more logical geometry must call UseLogical again. A
// failed copy gives an empty vector, which Draw and DrawPath treat as nothing to paint.
std::vector<cairo_path_data_t> CopyDevicePath(cairo_t* cr) {
  cairo_identity_matrix(cr);
  cairo_path_t* path = cairo_copy_path(cr);
  std::vector<cairo_path_data_t> data;
  if (path->status == CAIRO_STATUS_SUCCESS) data.assign(path->data, path->data + path->num_data);
  cairo_path_destroy(path);
  return data;
}

// The points pass through the matrix current at this call, so callers set the identity or a shift
// beforehand. Cairo only reads the array, which is why the const_cast does no harm.
void AppendPath(cairo_t* cr, const std::vector<cairo_path_data_t>& path) {
  if (path.empty()) return;
  cairo_path_t p{CAIRO_STATUS_SUCCESS, const_cast<cairo_path_data_t*>(path.data()), static_cast<int>(path.size())};
  cairo_append_path(cr, &p);
}

// Outside a path bracket each record starts with an empty path; inside one, figures pile up until
// DrawPath takes them.
void TPlayer::BeginGeometry() {
  if (!FInPath) cairo_new_path(FPathCr);
}

// Hands the geometry over and empties the context, so nothing is painted twice.
std::vector<cairo_path_data_t> TPlayer::TakeGeometry() {
  std::vector<cairo_path_data_t> path = CopyDevicePath(FPathCr);
  cairo_new_path(FPathCr);
  return path;
}

// Outside a bracket only the position is remembered, and LineTo and its kin start their figure
// from it. Inside one a new figure also begins in the path.
void TPlayer::MoveTo(double x, double y) {
  FState.CurrentX = x;
  FState.CurrentY = y;
  if (FInPath && UseLogical(FPathCr)) cairo_move_to(FPathCr, x, y);
}

void TPlayer::LineTo(double x, double y) {
  BeginGeometry();
  if (UseLogical(FPathCr)) {
    // Inside a bracket the line carries on from the path's own point. The stored position is
    // needed when the path was just cleared, or when the bracket has no figure yet.
    if (!FInPath || !cairo_has_current_point(FPathCr)) cairo_move_to(FPathCr, FState.CurrentX, FState.CurrentY);
    cairo_line_to(FPathCr, x, y);
  }
  FState.CurrentX = x;
  FState.CurrentY = y;
}

void TPlayer::AddPoly(const TEmrPoly& r, bool closed, bool fromCurrent, bool bezier) {
  const std::uint32_t count = r.Count();
  auto point = [&](std::uint32_t i) {
    const TPoint p = r.Point(i);
    return std::pair<double, double>(p.X, p.Y);
  };
  BeginGeometry();
  if (count == 0 || !UseLogical(FPathCr)) return;
  std::uint32_t i = 0;
  if (fromCurrent) {
    if (!FInPath || !cairo_has_current_point(FPathCr)) cairo_move_to(FPathCr, FState.CurrentX, FState.CurrentY);
  } else {
    const auto [x, y] = point(0);
    cairo_move_to(FPathCr, x, y);
    i = 1;
  }
  if (bezier) {
    // Each curve takes three points, and leftover points that make no full curve are not drawn.
    // With a start point of its own, a count of 7 gives a move and two curves (i = 1 and 4); with
    // a count of 8 the last point is left out.
    for (; i + 2 < count; i += 3) {
      const auto [x1, y1] = point(i);
      const auto [x2, y2] = point(i + 1);
      const auto [x3, y3] = point(i + 2);
      cairo_curve_to(FPathCr, x1, y1, x2, y2, x3, y3);
    }
  } else {
    for (; i < count; ++i) {
      const auto [x, y] = point(i);
      cairo_line_to(FPathCr, x, y);
    }
  }
  if (closed) cairo_close_path(FPathCr);
  // Only records that start at the current position move it.
  if (fromCurrent) {
    const auto [x, y] = point(count - 1);
    FState.CurrentX = x;
    FState.CurrentY = y;
  }
}

// The points of all figures lie in one run, so next keeps counting across figures: with counts 3
// and 4, the second figure starts at point 3. The figures share one path, so the fill rule decides
// where they cut holes into each other.
void TPlayer::AddPolyPoly(const TEmrPolyPoly& r, bool closed) {
  BeginGeometry();
  if (!UseLogical(FPathCr)) return;
  std::uint32_t next = 0;
  for (std::uint32_t k = 0; k < r.FigureCount(); ++k) {
    const std::uint32_t n = r.FigurePoints(k);
    for (std::uint32_t i = 0; i < n; ++i, ++next) {
      const TPoint p = r.Point(next);
      if (i == 0) cairo_move_to(FPathCr, p.X, p.Y);
      else cairo_line_to(FPathCr, p.X, p.Y);
    }
    if (closed && n > 0) cairo_close_path(FPathCr);
  }
}

void TPlayer::AddPolyDraw(const TEmrPolyDraw& r) {
  const std::uint32_t count = r.Count();
  BeginGeometry();
  if (!UseLogical(FPathCr)) return;
  if (!FInPath || !cairo_has_current_point(FPathCr)) cairo_move_to(FPathCr, FState.CurrentX, FState.CurrentY);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t type = r.PointType(i);
    const TPoint p = r.Point(i);
    switch (type & ~PT_CLOSEFIGURE) {
      case PT_MOVETO: cairo_move_to(FPathCr, p.X, p.Y); break;
      case PT_LINETO: cairo_line_to(FPathCr, p.X, p.Y); break;
      case PT_BEZIERTO:
        // A curve uses this point and the two after it. Moving i to the last of them makes the
        // close flag and the new position come from the curve's end.
        if (i + 2 < count) {
          const TPoint p2 = r.Point(i + 1), p3 = r.Point(i + 2);
          cairo_curve_to(FPathCr, p.X, p.Y, p2.X, p2.Y, p3.X, p3.Y);
          i += 2;
        }
        break;
      default: break;
    }
    // The type is read again rather than taken from the variable above, because i may have moved
    // on to the end of a curve.
    if (r.PointType(i) & PT_CLOSEFIGURE) cairo_close_path(FPathCr);
    const TPoint last = r.Point(i);
    FState.CurrentX = last.X;
    FState.CurrentY = last.Y;
  }
}

// Sorts the edges and takes one target pixel off the sides that appear right and bottom on the
// target.
TPlayer::TBox TPlayer::ExclusiveBox(const TRect& rect) const {
  TBox box{static_cast<double>(std::min(rect.Left, rect.Right)), static_cast<double>(std::min(rect.Top, rect.Bottom)),
           static_cast<double>(std::max(rect.Left, rect.Right)), static_cast<double>(std::max(rect.Top, rect.Bottom))};
  // Only where the axes stay axes is there a right and bottom pixel to leave out.
  const cairo_matrix_t m = LogicalToTarget();
  if (m.xy != 0 || m.yx != 0 || m.xx == 0 || m.yy == 0) return box;
  const double ux = 1 / m.xx, uy = 1 / m.yy;  // one target pixel in logical units, signed
  // With m.xx = 0.5 a pixel is 2 logical units, so 10..20 becomes 10..18. With m.xx = -1 the axis
  // is mirrored and the logical left edge lies on the right, so 10..20 becomes 11..20. A box no
  // wider than one pixel is kept, so it can't vanish or turn inside out.
  if (box.Right - box.Left > std::fabs(ux)) (ux > 0 ? box.Right : box.Left) -= ux;
  if (box.Bottom - box.Top > std::fabs(uy)) (uy > 0 ? box.Bottom : box.Top) -= uy;
  return box;
}

void TPlayer::AddRectangle(const TRect& rect) {
  BeginGeometry();
  if (!UseLogical(FPathCr)) return;
  const TBox box = ExclusiveBox(rect);
  cairo_rectangle(FPathCr, box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
}

void TPlayer::AddRoundRect(const TRect& rect, double cornerW, double cornerH) {
  BeginGeometry();
  if (!UseLogical(FPathCr)) return;
  const TBox box = ExclusiveBox(rect);
  const double l = box.Left, r = box.Right, t = box.Top, b = box.Bottom;
  // The corner sizes are whole ellipse diameters, halved to radii and capped at half the box. In a
  // box 40 wide, a corner width of 100 gives a radius of 20, and the arcs meet in the middle.
  const double rx = std::min(std::fabs(cornerW) / 2, (r - l) / 2);
  const double ry = std::min(std::fabs(cornerH) / 2, (b - t) / 2);
  // A scale of zero would put the cairo context into an error state, so square corners take the
  // plain rectangle.
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(FPathCr, l, t, r - l, b - t);
    return;
  }
  constexpr double pi = std::numbers::pi;
  auto corner = [&](double cx, double cy, double from) {
    // The scale turns a unit circle into the corner's ellipse. Restoring brings back the matrix
    // but keeps the path, which is not part of cairo's saved state.
    cairo_save(FPathCr);
    cairo_translate(FPathCr, cx, cy);
    cairo_scale(FPathCr, rx, ry);
    cairo_arc(FPathCr, 0, 0, 1, from, from + pi / 2);
    cairo_restore(FPathCr);
  };
  // Without a new sub path the first arc would be joined by a line to whatever point the bracket's
  // path ended at. The straight sides come from that same joining, as each arc connects to the one
  // before.
  cairo_new_sub_path(FPathCr);
  corner(r - rx, t + ry, -pi / 2);
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, pi / 2);
  corner(l + rx, t + ry, pi);
  cairo_close_path(FPathCr);
}

void TPlayer::AddEllipse(const TRect& rect) {
  BeginGeometry();
  if (!UseLogical(FPathCr)) return;
  const TBox box = ExclusiveBox(rect);
  const double rx = (box.Right - box.Left) / 2;
  const double ry = (box.Bottom - box.Top) / 2;
  // An empty box adds nothing, as cairo can't scale by zero.
  if (rx <= 0 || ry <= 0) return;
  cairo_new_sub_path(FPathCr);
  cairo_save(FPathCr);
  cairo_translate(FPathCr, (box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
  cairo_scale(FPathCr, rx, ry);
  cairo_arc(FPathCr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(FPathCr);
  cairo_close_path(FPathCr);
}

// Start and End only give directions from the centre and need not lie on the ellipse. With centre
// (50, 25) and radii 50 and 25, a start of (100, 25) gives angle 0 and an end of (50, 0) gives
// -pi/2; counter-clockwise that is the upper right quarter.
void TPlayer::AddArc(const TEmrArc& r, TArcKind kind) {
  const TRect rect = r.Box();
  const TPoint start = r.Start(), end = r.End();
  BeginGeometry();
  if (!UseLogical(FPathCr)) return;
  const TBox box = ExclusiveBox(rect);
  const double cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
  const double rx = (box.Right - box.Left) / 2, ry = (box.Bottom - box.Top) / 2;
  if (rx <= 0 || ry <= 0) return;
  // Angles on the unit circle that the ellipse is scaled from; y grows downwards, so a
  // counter-clockwise arc runs towards smaller angles.
  const double a1 = std::atan2((start.Y - cy) / ry, (start.X - cx) / rx);
  double a2 = std::atan2((end.Y - cy) / ry, (end.X - cx) / rx);
  const bool counterClockwise = FState.ArcDirection != AD_CLOCKWISE;
  // Equal directions mean the whole ellipse; without the added turn cairo would draw an arc of no
  // length.
  if (a1 == a2) a2 += counterClockwise ? -2 * std::numbers::pi : 2 * std::numbers::pi;
  // Cairo joins an arc to the current point by a line. An arc-to uses this to connect to the
  // position, and a pie to draw its first radius from the centre, with the closing line as the
  // second. Other kinds start a figure of their own.
  if (kind == TArcKind::akArcTo) {
    if (!FInPath || !cairo_has_current_point(FPathCr)) cairo_move_to(FPathCr, FState.CurrentX, FState.CurrentY);
  } else if (kind == TArcKind::akPie) {
    if (!FInPath) cairo_new_path(FPathCr);
    cairo_move_to(FPathCr, cx, cy);
  } else {
    cairo_new_sub_path(FPathCr);
  }
  cairo_save(FPathCr);
  cairo_translate(FPathCr, cx, cy);
  cairo_scale(FPathCr, rx, ry);
  if (counterClockwise) cairo_arc_negative(FPathCr, 0, 0, 1, a1, a2);
  else cairo_arc(FPathCr, 0, 0, 1, a1, a2);
  cairo_restore(FPathCr);
  if (kind == TArcKind::akChord || kind == TArcKind::akPie) cairo_close_path(FPathCr);
  // The position becomes the point reached on the ellipse, not the record's End.
  if (kind == TArcKind::akArcTo) {
    FState.CurrentX = cx + rx * std::cos(a2);
    FState.CurrentY = cy + ry * std::sin(a2);
  }
}

void TPlayer::AddAngleArc(const TEmrAngleArc& r) {
  const TPoint center = r.Center();
  const double radius = r.Radius();
  const double start = r.StartAngle(), sweep = r.SweepAngle();
  // Checked before anything changes, so bad angles leave both path and position as they were.
  if (!std::isfinite(start) || !std::isfinite(sweep)) return;
  BeginGeometry();
  if (!UseLogical(FPathCr)) return;
  if (!FInPath || !cairo_has_current_point(FPathCr)) cairo_move_to(FPathCr, FState.CurrentX, FState.CurrentY);
  // Degrees count counter-clockwise, hence the minus signs. Start 0 and sweep 90 give 0 and -pi/2,
  // ending at the centre's x and one radius less in y.
  const double a1 = -start * std::numbers::pi / 180, a2 = -(start + sweep) * std::numbers::pi / 180;
  if (sweep >= 0) cairo_arc_negative(FPathCr, center.X, center.Y, radius, a1, a2);
  else cairo_arc(FPathCr, center.X, center.Y, radius, a1, a2);
  FState.CurrentX = center.X + radius * std::cos(a2);
  FState.CurrentY = center.Y + radius * std::sin(a2);
}

void TPlayer::Draw(bool fill, bool stroke) {
  // Inside a bracket the geometry stays in the path context for DrawPath.
  if (FInPath) return;
  const std::vector<cairo_path_data_t> path = TakeGeometry();
  if (path.empty()) return;
  if (fill) FillDevicePath(path, FState.Brush);
  // The pen comes after the brush so that the outline lies on top of the fill's edge.
  if (stroke) StrokeDevicePath(path);
}

void TPlayer::DrawPath(bool fill, bool stroke) {
  if (!FPathReady) return;
  // Cleared before painting, so a finished path is used once and a second call does nothing.
  FPathReady = false;
  const std::vector<cairo_path_data_t> path = TakeGeometry();
  if (path.empty()) return;
  if (fill) FillDevicePath(path, FState.Brush);
  if (stroke) StrokeDevicePath(path);
}

void TPlayer::SetColor(cairo_t* cr, TColorRef color) const {
  // Palette indices (top byte 1) have no palette to look in here and paint black.
  if ((color >> 24) == 1) color = 0;
  // Red is in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
  cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0);
}

// Cairo ties a pattern to the matrix in force when the source is set. FillDevicePath sets the
// identity, so tiles keep to target pixels and the patterns of adjoining shapes line up.
void TPlayer::SetBrushSource(cairo_t* cr, const TBrushObject& brush) const {
  auto usePattern = [cr](cairo_surface_t* surface) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern, and the pattern one to its surface, so
    // both can be released here and by the callers.
    cairo_pattern_destroy(pattern);
  };
  if (brush.Kind == TBrushKind::bkHatched) {
    // An 8 × 8 pixel cell in the brush colour; the background shows through the rest.
    cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* c = cairo_create(cell);
    SetColor(c, brush.Color);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // Forward runs from the top left to the bottom right, backward from (0, 7) to (7, 0); both
        // continue without a break into the next tile.
        const bool horizontal = y == 7, vertical = x == 7, forward = x == y, backward = x + y == 7;
        bool on = false;
        switch (brush.Hatch) {
          case HS_HORIZONTAL: on = horizontal; break;
          case HS_VERTICAL: on = vertical; break;
          case HS_FDIAGONAL: on = forward; break;
          case HS_BDIAGONAL: on = backward; break;
          case HS_CROSS: on = horizontal || vertical; break;
          case HS_DIAGCROSS: on = forward || backward; break;
          default: on = horizontal || vertical; break;
        }
        if (on) cairo_rectangle(c, x, y, 1, 1);
      }
    cairo_fill(c);
    cairo_destroy(c);
    usePattern(cell);
    cairo_surface_destroy(cell);
    return;
  }
  // The tile is built for each fill because its colours come from the state at that moment:
  // nonzero entries take the background colour, zeros the text colour. Entries lie row by row, so
  // x = 3, y = 2 in a tile 8 wide is entry 19.
  if (brush.Kind == TBrushKind::bkPattern && brush.Monochrome && brush.MonoBits) {
    cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_RGB24, brush.PatternWidth, brush.PatternHeight);
    cairo_t* c = cairo_create(cell);
    for (int y = 0; y < brush.PatternHeight; ++y)
      for (int x = 0; x < brush.PatternWidth; ++x) {
        SetColor(c, (*brush.MonoBits)[std::size_t(y) * brush.PatternWidth + x] ? FState.BkColor : FState.TextColor);
        cairo_rectangle(c, x, y, 1, 1);
        cairo_fill(c);
      }
    cairo_destroy(c);
    usePattern(cell);
    cairo_surface_destroy(cell);
    return;
  }
  if (brush.Kind == TBrushKind::bkPattern && brush.Pattern) {
    usePattern(brush.Pattern.get());
    return;
  }
  // Solid brushes end here, and so do pattern brushes that carry neither bits nor a surface.
  SetColor(cr, brush.Color);
}

void TPlayer::FillDevicePath(const std::vector<cairo_path_data_t>& path, const TBrushObject& brush) {
  if (brush.Kind == TBrushKind::bkNull || FState.Rop2 == R2_NOP) return;
  // ApplyClip may reset the matrix, empties the path and sets the winding rule, so it must run
  // before the path and fill rule are set.
  ApplyClip(FCr);
  cairo_identity_matrix(FCr);
  cairo_new_path(FCr);
  AppendPath(FCr, path);
  cairo_set_fill_rule(FCr, FState.PolyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  if (FState.Rop2 == R2_BLACK || FState.Rop2 == R2_WHITE) {
    SetColor(FCr, FState.Rop2 == R2_BLACK ? 0 : 0xFFFFFF);
  } else {
    // Hatch cells are transparent between their lines, so an opaque background is painted first,
    // and the path is kept for the second fill.
    if (brush.Kind == TBrushKind::bkHatched && FState.BkMode == OPAQUE) {
      SetColor(FCr, FState.BkColor);
      cairo_fill_preserve(FCr);
    }
    SetBrushSource(FCr, brush);
  }
  cairo_fill(FCr);
}

void TPlayer::StrokeDevicePath(const std::vector<cairo_path_data_t>& path) {
  const TPenObject& pen = FState.Pen;
  if (pen.Null() || FState.Rop2 == R2_NOP) return;
  const cairo_matrix_t m = LogicalToTarget();
  // The square root of the determinant is the mean scale of both axes: with scales 2 and 8 it is
  // 4, so a pen 3 wide counts as 12 pixels.
  const double scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
  const double targetWidth = pen.Width * scale;
  // Cosmetic pens and pens up to about a pixel draw one pixel wide, centred on the pixels the line
  // passes through.
  const bool hairline = pen.Cosmetic || !(targetWidth >= 1.5) || !std::isfinite(targetWidth);
  ApplyClip(FCr);
  cairo_identity_matrix(FCr);
  // A line at x = 10 then covers pixel 10 whole instead of half of 9 and half of 10. The shift has
  // to precede AppendPath, which maps the points as it adds them.
  if (hairline) cairo_translate(FCr, 0.5, 0.5);
  cairo_new_path(FCr);
  AppendPath(FCr, path);
  double unit = 1;
  if (hairline) {
    cairo_set_line_width(FCr, 1);
  } else {
    // The path is already fixed in pixels, so this matrix shapes only the pen, which widens
    // unevenly where the axes scale unevenly. A matrix that can't be inverted doesn't get here:
    // its scale is 0, which makes a hairline.
    cairo_set_matrix(FCr, &m);
    cairo_set_line_width(FCr, pen.Width);
    unit = pen.Width;
  }
  const std::uint32_t cap = pen.Style & PS_ENDCAP_MASK, join = pen.Style & PS_JOIN_MASK;
  cairo_set_line_cap(FCr, hairline ? CAIRO_LINE_CAP_BUTT
                          : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                          : cap == PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT
                                          : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(FCr, hairline ? CAIRO_LINE_JOIN_MITER
                           : join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                           : join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                            : CAIRO_LINE_JOIN_ROUND);
  cairo_set_miter_limit(FCr, FState.MiterLimit);

  std::vector<double> dashes;
  // Hairline patterns are in pixels, those of wide pens in pen widths: a dash for a pen 5 wide is
  // 15 on and 5 off. User lengths and the alternate pattern are not multiplied by the width.
  switch (pen.Style & PS_STYLE_MASK) {
    case PS_DASH: dashes = hairline ? std::vector<double>{18, 6} : std::vector<double>{3, 1}; break;
    case PS_DOT: dashes = hairline ? std::vector<double>{3, 3} : std::vector<double>{1, 1}; break;
    case PS_DASHDOT: dashes = hairline ? std::vector<double>{9, 6, 3, 6} : std::vector<double>{3, 1, 1, 1}; break;
    case PS_DASHDOTDOT: dashes = hairline ? std::vector<double>{9, 3, 3, 3, 3, 3} : std::vector<double>{3, 1, 1, 1, 1, 1}; break;
    case PS_USERSTYLE: dashes = pen.UserDashes; unit = 1; break;
    case PS_ALTERNATE: dashes = {1, 1}; unit = 1; break;
    default: break;
  }
  double total = 0;
  for (double& d : dashes) {
    d *= unit;
    // A negative or non-finite length spoils the sum, so the test below drops the whole pattern
    // and the line is drawn solid. An all-zero pattern is dropped too. Cairo would go into an
    // error state on a negative or all-zero dash.
    if (!std::isfinite(d) || d < 0) total = -1e300;
    total += d;
  }
  if (!(total > 0) || !std::isfinite(total)) dashes.clear();
  if (!dashes.empty() && FState.BkMode == OPAQUE) {
    // Opaque background: the gaps of a styled line show the background colour.
    SetColor(FCr, FState.BkColor);
    // No dash is set yet, so this stroke is solid; the dashed one then goes over it on the same
    // path.
    cairo_stroke_preserve(FCr);
  }
  cairo_set_dash(FCr, dashes.data(), static_cast<int>(dashes.size()), 0);
  if (FState.Rop2 == R2_BLACK || FState.Rop2 == R2_WHITE) SetColor(FCr, FState.Rop2 == R2_BLACK ? 0 : 0xFFFFFF);
  else SetColor(FCr, pen.Color);
  cairo_stroke(FCr);
  // The next opaque styled line counts on dashing being off for its solid first stroke.
  cairo_set_dash(FCr, nullptr, 0, 0);
}

void TPlayer::SetPixel(const TEmrSetPixel& r) {
  const TPoint p = r.Point();
  const TColorRef color = r.Color();
  const cairo_matrix_t m = LogicalToTarget();
  double x = p.X, y = p.Y;
  cairo_matrix_transform_point(&m, &x, &y);
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  ApplyClip(FCr);
  cairo_identity_matrix(FCr);
  cairo_new_path(FCr);
  // Rounding down picks the pixel that holds the point: (10.7, 3.2) fills pixel (10, 3), and -0.5
  // goes to -1, outside the target, not to 0.
  cairo_rectangle(FCr, std::floor(x), std::floor(y), 1, 1);
  SetColor(FCr, color);
  cairo_fill(FCr);
}

void TPlayer::FillRegion(const TEmfRegion& region, const TBrushObject& brush) {
  // RegionElement builds in the same path context and clears it, which would wipe out the figures
  // of an open bracket.
  if (FInPath) return;
  const TClipElement element = RegionElement(region, false);
  const std::uint32_t fillMode = FState.PolyFillMode;
  // Under the winding rule, rectangles that overlap stay filled, where even-odd would leave holes.
  // The state's own mode is put back afterwards.
  FState.PolyFillMode = WINDING;
  FillDevicePath(element.Path, brush);
  FState.PolyFillMode = fillMode;
}

}  // namespace emf_player

}  // namespace seitenwerk
