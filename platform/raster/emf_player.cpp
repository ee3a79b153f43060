// Playing an enhanced metafile into a bitmap: the entry points, the record dispatch, the mapping
// of logical coordinates onto the target and the saved device-context states.

#include <cmath>
#include <cstring>

#include "platform/base/Exceptions.h"
#include "platform/imaging/PictureBudget.h"
#include "platform/metafile/ShownArea.h"
#include "platform/raster/EmfPlayer.h"
#include "platform/raster/EmfPlayerContext.h"

namespace seitenwerk {

namespace emf_player {

namespace {

// Both sides list the coefficients in the same order: eM12 is the share of x in the new y, which
// cairo calls yx, so nothing is transposed.
cairo_matrix_t ToCairo(const TXForm& x) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
  return m;
}

// a applied first, then b.
TXForm Combine(const TXForm& a, const TXForm& b) {
  TXForm r;
  r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
  r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
  r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
  r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
  // The offset of a passes through b's linear part before b's own is added: a shift by 10, then a
  // scale by 2 with a shift by 3, gives 10 * 2 + 3 = 23.
  r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
  r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
  return r;
}

// A matrix cairo accepts: finite and far enough from singular to be inverted.
bool Drawable(const cairo_matrix_t& m) {
  for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
    if (!std::isfinite(v) || std::fabs(v) > 1e12) return false;
  // The determinant is the area scale. Shrinking by 1e-10 both ways gives 1e-20, which is refused.
  const double det = m.xx * m.yy - m.xy * m.yx;
  return std::isfinite(det) && std::fabs(det) > 1e-18;
}

}  // namespace

// Rounds the whole mapping from target to pattern coordinates to steps of 1/65536, the resolution
// of the 16.16 fixed-point matrices pixman samples with. Call it once the source and its pattern
// matrix are set, while the matrix they were set under is still in force, because that matrix is
// folded into the result. Filter and extend stay, since the same pattern object is set again.
void SnapSourceToFixedPoint(cairo_t* cr) {
  cairo_pattern_t* source = cairo_get_source(cr);
  cairo_matrix_t ctm, inverse, toPattern;
  cairo_get_matrix(cr, &ctm);
  inverse = ctm;
  // Without an inverse the source is left as it was.
  if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return;
  cairo_pattern_get_matrix(source, &toPattern);
  // Picture coordinates to the pattern's: the inverse of the matrix in force, then the pattern's.
  cairo_matrix_t m;
  cairo_matrix_multiply(&m, &inverse, &toPattern);
  // For example 0.3 becomes 19661 / 65536, about 0.300003.
  for (double* v : {&m.xx, &m.yx, &m.xy, &m.yy, &m.x0, &m.y0}) *v = std::nearbyint(*v * 65536.0) / 65536.0;
  // cairo_get_source only lends the pattern. This reference keeps it alive while the context's
  // source is replaced, and the destroy call below gives it back.
  cairo_pattern_reference(source);
  cairo_pattern_set_matrix(source, &m);
  // cairo ties a source to the matrix in force when it is set. Under the identity nothing is added
  // to m, which already contains the inverse; the caller's matrix comes back afterwards.
  cairo_identity_matrix(cr);
  cairo_set_source(cr, source);
  cairo_pattern_destroy(source);
  cairo_set_matrix(cr, &ctm);
}

// Takes over the caller's reference, so the surface must not be destroyed separately. The last
// copy of the pointer releases it.
std::shared_ptr<cairo_surface_t> WrapSurface(cairo_surface_t* surface) {
  return std::shared_ptr<cairo_surface_t>(surface, cairo_surface_destroy);
}

// Prepares the scratch context for paths, the reference device's pixels per millimetre, and
// FDeviceToTarget, which maps reference-device pixels onto the destination rectangle. The context
// cr is borrowed and must outlive the player.
TPlayer::TPlayer(cairo_t* cr, const TEmfHeader& header, const TRect& dest, int bandTop)
    : FCr(cr), FHeader(header), FDest(dest), FBandTop(bandTop) {
  // A context needs some surface, but path geometry and its extents are not limited by the
  // surface's size, so one pixel is enough.
  FPathSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  FPathCr = cairo_create(FPathSurface);
  // Physical units of the reference device, for the metric and English map modes and the frame.
  if (header.Device.cx > 0 && header.Device.cy > 0) {
    // Micrometres are preferred as the finer measure: 1920 pixels over 508,000 micrometres give
    // about 3.78 pixels per millimetre. With neither size usable, the factors keep their initial
    // values.
    if (header.HasMicrometers && header.Micrometers.cx > 0 && header.Micrometers.cy > 0) {
      FDevicePerMmX = header.Device.cx * 1000.0 / header.Micrometers.cx;
      FDevicePerMmY = header.Device.cy * 1000.0 / header.Micrometers.cy;
    } else if (header.Millimeters.cx > 0 && header.Millimeters.cy > 0) {
      FDevicePerMmX = static_cast<double>(header.Device.cx) / header.Millimeters.cx;
      FDevicePerMmY = static_cast<double>(header.Device.cy) / header.Millimeters.cy;
    }
  }
  // The frame (0.01 mm) in reference-device pixels is what the destination rectangle shows; a
  // file without a usable frame falls back to its bounds.
  double left = header.Frame.Left * FDevicePerMmX / 100.0;
  double top = header.Frame.Top * FDevicePerMmY / 100.0;
  // Widened before the subtraction, so extreme edges cannot overflow 32 bits. A frame 10,000 units
  // wide is 100 mm, or about 378 pixels at 3.78 per millimetre.
  double width = (static_cast<double>(header.Frame.Right) - header.Frame.Left) * FDevicePerMmX / 100.0;
  double height = (static_cast<double>(header.Frame.Bottom) - header.Frame.Top) * FDevicePerMmY / 100.0;
  if (width > 0 && height > 0) {
    const TDeviceArea shown = ShownArea({left, top, width, height}, header.Bounds);
    left = shown.Left;
    top = shown.Top;
    width = shown.Width;
    height = shown.Height;
  } else {
    left = header.Bounds.Left;
    top = header.Bounds.Top;
    // The bounds include their last pixel: 0 to 99 is 100 pixels wide.
    width = static_cast<double>(header.Bounds.Right) - header.Bounds.Left + 1;
    height = static_cast<double>(header.Bounds.Bottom) - header.Bounds.Top + 1;
  }
  // Written as a negation so that NaN is caught too. A side of 1 keeps the divisions below from
  // dividing by zero.
  if (!(width > 0) || !(height > 0)) width = height = 1;
  const double sx = dest.Width() / width;
  const double sy = dest.Height() / height;
  // Puts the shown area's corner on the destination's corner. With left 10, width 100 and a
  // destination from 50 to 250, sx is 2 and the offset 30, so 10 lands on 50 and 110 on 250.
  cairo_matrix_init(&FDeviceToTarget, sx, 0, 0, sy, dest.Left - left * sx, dest.Top - top * sy);
}

// FCr belongs to the caller and is left alone.
TPlayer::~TPlayer() {
  cairo_destroy(FPathCr);
  cairo_surface_destroy(FPathSurface);
}

// A cairo context keeps its first error and ignores further drawing, so a non-empty text here
// means that playing on is pointless.
std::string TPlayer::FatalError() const {
  if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(cairo_status(FCr));
  return {};
}

cairo_matrix_t TPlayer::PageMatrix() const {
  const TWindowViewport& w = FState.Mapping;
  const TExtentScale scale = w.Scale();
  cairo_matrix_t m;
  cairo_matrix_init(&m, scale.X, 0, 0, scale.Y, w.ViewportOrgX - w.WindowOrgX * scale.X,
                    w.ViewportOrgY - w.WindowOrgY * scale.Y);
  return m;
}

// cairo_matrix_multiply applies its first operand first, so a point goes through world, page and
// then device to target. Swapping operands would scale the world's offsets wrongly.
cairo_matrix_t TPlayer::LogicalToTarget() const {
  const cairo_matrix_t world = ToCairo(FState.World);
  const cairo_matrix_t page = PageMatrix();
  cairo_matrix_t worldPage, result;
  cairo_matrix_multiply(&worldPage, &world, &page);
  cairo_matrix_multiply(&result, &worldPage, &FDeviceToTarget);
  return result;
}

// Setting a singular matrix would put the context into a lasting error state and end the whole
// playback. On false, cr is unchanged and the caller skips its drawing.
bool TPlayer::UseLogical(cairo_t* cr) const {
  const cairo_matrix_t m = LogicalToTarget();
  if (!Drawable(m)) return false;
  cairo_set_matrix(cr, &m);
  return true;
}

// Left multiplication applies the new transform before the current one, right multiplication after
// it. If the world scales by 2 and xform shifts by 10, the point 0 goes to 20 with left and to 10
// with right. An unknown mode changes nothing.
void TPlayer::ModifyWorldTransform(const TXForm& xform, std::uint32_t mode) {
  switch (mode) {
    case MWT_IDENTITY: FState.World = TXForm{}; break;
    case MWT_LEFTMULTIPLY: FState.World = Combine(xform, FState.World); break;
    case MWT_RIGHTMULTIPLY: FState.World = Combine(FState.World, xform); break;
    case MWT_SET: FState.World = xform; break;
    default: break;
  }
}

// Each entry is a copy of the whole state, so the limit bounds what a file full of save records
// can allocate.
void TPlayer::SaveDC() {
  if (FSaved.size() >= MaxSavedDeviceStates) throw EMetafileError("EMF saves too many device-context states");
  FSaved.push_back(FState);
}

// A negative number counts back from the newest state, a positive one is a 1-based position from
// the oldest. With three saved states, -1 picks index 2 and 1 picks index 0. Zero and positions
// outside the stack are ignored.
void TPlayer::RestoreDC(std::int32_t relative) {
  const auto count = static_cast<std::int64_t>(FSaved.size());
  const std::int64_t index = relative < 0 ? count + relative : std::int64_t{relative} - 1;
  if (relative == 0 || index < 0 || index >= count) return;
  FState = std::move(FSaved[static_cast<std::size_t>(index)]);
  // Drops the restored entry, which has just been moved from, together with the states saved after
  // it.
  FSaved.resize(static_cast<std::size_t>(index));
}

// Carries out one record. Most shape records first add their geometry and then call Draw, whose
// flags are fill and stroke. The reference s stays valid across RestoreDC, which assigns to FState
// in place.
void TPlayer::Play(const TEmfRecord& r) {
  TDCState& s = FState;
  // Mapping records come before the EMF+ test, so the coordinate mapping stays current even while
  // GDI drawing is held back.
  if (s.Mapping.Apply(r, FDevicePerMmX, FDevicePerMmY)) return;
  // Once a file has shown EMF+ records, its GDI drawing is their fallback and stays undrawn,
  // except after a GetDC record and after an EMF+ drawing record that drew nothing.
  if (FPlus.HeaderSeen && !FPlus.DrawsGdi && IsEmfPlusFallbackRecord(r.Type())) return;
  switch (r.Type()) {
    case EMR_GDICOMMENT: PlayPlusComment(TEmrComment(r)); break;
    case EMR_HEADER: break;
    // AddPoly's first flag is set for polygons, the second for records that continue from the
    // current point, the third for Bézier curves. The 16-bit records below use the same readers
    // and flags.
    case EMR_POLYBEZIER: AddPoly(TEmrPoly(r), false, false, true); Draw(false, true); break;
    case EMR_POLYGON: AddPoly(TEmrPoly(r), true, false, false); Draw(true, true); break;
    case EMR_POLYLINE: AddPoly(TEmrPoly(r), false, false, false); Draw(false, true); break;
    case EMR_POLYBEZIERTO: AddPoly(TEmrPoly(r), false, true, true); Draw(false, true); break;
    case EMR_POLYLINETO: AddPoly(TEmrPoly(r), false, true, false); Draw(false, true); break;
    case EMR_POLYPOLYLINE: AddPolyPoly(TEmrPolyPoly(r), false); Draw(false, true); break;
    case EMR_POLYPOLYGON: AddPolyPoly(TEmrPolyPoly(r), true); Draw(true, true); break;
    case EMR_POLYBEZIER16: AddPoly(TEmrPoly(r), false, false, true); Draw(false, true); break;
    case EMR_POLYGON16: AddPoly(TEmrPoly(r), true, false, false); Draw(true, true); break;
    case EMR_POLYLINE16: AddPoly(TEmrPoly(r), false, false, false); Draw(false, true); break;
    case EMR_POLYBEZIERTO16: AddPoly(TEmrPoly(r), false, true, true); Draw(false, true); break;
    case EMR_POLYLINETO16: AddPoly(TEmrPoly(r), false, true, false); Draw(false, true); break;
    case EMR_POLYPOLYLINE16: AddPolyPoly(TEmrPolyPoly(r), false); Draw(false, true); break;
    case EMR_POLYPOLYGON16: AddPolyPoly(TEmrPolyPoly(r), true); Draw(true, true); break;
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16: AddPolyDraw(TEmrPolyDraw(r)); Draw(false, true); break;
    case EMR_SETBKMODE: s.BkMode = TEmrValue(r).Value(); break;
    case EMR_SETPOLYFILLMODE: s.PolyFillMode = TEmrValue(r).Value(); break;
    case EMR_SETROP2: s.Rop2 = TEmrValue(r).Value(); break;
    case EMR_SETSTRETCHBLTMODE: s.StretchMode = TEmrValue(r).Value(); break;
    case EMR_SETTEXTALIGN: s.TextAlign = TEmrValue(r).Value(); break;
    case EMR_SETTEXTCOLOR: s.TextColor = TEmrValue(r).Value(); break;
    case EMR_SETBKCOLOR: s.BkColor = TEmrValue(r).Value(); break;
    case EMR_SETARCDIRECTION: s.ArcDirection = TEmrValue(r).Value(); break;
    case EMR_SETMITERLIMIT: {
      const float limit = TEmrMiterLimit(r).Limit();
      // NaN, infinity and limits below 1 are ignored, and the previous limit stays.
      if (std::isfinite(limit) && limit >= 1) s.MiterLimit = limit;
      break;
    }
    case EMR_MOVETOEX: {
      const TPoint p = TEmrPoint(r).Point();
      MoveTo(p.X, p.Y);
      break;
    }
    case EMR_LINETO: {
      const TPoint p = TEmrPoint(r).Point();
      LineTo(p.X, p.Y);
      Draw(false, true);
      break;
    }
    case EMR_SAVEDC: SaveDC(); break;
    case EMR_RESTOREDC: RestoreDC(TEmrRestoreDC(r).Relative()); break;
    case EMR_SETWORLDTRANSFORM: s.World = TEmrTransform(r).XForm(); break;
    case EMR_MODIFYWORLDTRANSFORM: {
      const TEmrTransform transform(r);
      ModifyWorldTransform(transform.XForm(), transform.Mode());
      break;
    }
    case EMR_CREATEPEN: CreatePen(TEmrCreatePen(r)); break;
    case EMR_EXTCREATEPEN: ExtCreatePen(TEmrExtCreatePen(r)); break;
    case EMR_CREATEBRUSHINDIRECT: CreateBrushIndirect(TEmrCreateBrush(r)); break;
    case EMR_CREATEMONOBRUSH: CreatePatternBrush(TEmrCreateDibBrush(r), true); break;
    case EMR_CREATEDIBPATTERNBRUSHPT: CreatePatternBrush(TEmrCreateDibBrush(r), false); break;
    case EMR_EXTCREATEFONTINDIRECTW: CreateFont(TEmrCreateFont(r)); break;
    case EMR_CREATEPALETTE: CreatePalette(TEmrCreatePalette(r)); break;
    case EMR_SELECTPALETTE: SelectPalette(TEmrValue(r).Value()); break;
    case EMR_SELECTOBJECT: SelectObject(TEmrValue(r).Value()); break;
    // A selected palette is the state's own copy, so deleting its handle does not take it out of
    // use. Erasing an absent handle does nothing.
    case EMR_DELETEOBJECT: FObjects.erase(TEmrValue(r).Value()); break;
    case EMR_RECTANGLE: AddRectangle(TEmrRect(r).Box()); Draw(true, true); break;
    case EMR_ROUNDRECT: {
      const TEmrRoundRect round(r);
      AddRoundRect(round.Box(), round.Corner().cx, round.Corner().cy);
      Draw(true, true);
      break;
    }
    case EMR_ELLIPSE: AddEllipse(TEmrRect(r).Box()); Draw(true, true); break;
    case EMR_ARC: AddArc(TEmrArc(r), TArcKind::akArc); Draw(false, true); break;
    case EMR_CHORD: AddArc(TEmrArc(r), TArcKind::akChord); Draw(true, true); break;
    case EMR_PIE: AddArc(TEmrArc(r), TArcKind::akPie); Draw(true, true); break;
    case EMR_ARCTO: AddArc(TEmrArc(r), TArcKind::akArcTo); Draw(false, true); break;
    case EMR_ANGLEARC: AddAngleArc(TEmrAngleArc(r)); Draw(false, true); break;
    case EMR_SETPIXELV: SetPixel(TEmrSetPixel(r)); break;
    // FInPath holds between begin and end, FPathReady from the end until the path is used or
    // dropped. A new begin discards whatever was collected before.
    case EMR_BEGINPATH:
      cairo_new_path(FPathCr);
      FInPath = true;
      FPathReady = false;
      break;
    case EMR_ENDPATH:
      // An end without a begin does not make a path ready.
      if (FInPath) FPathReady = true;
      FInPath = false;
      break;
    case EMR_ABORTPATH:
      cairo_new_path(FPathCr);
      FInPath = FPathReady = false;
      break;
    case EMR_CLOSEFIGURE:
      // Only an open bracket is affected; a finished path that waits for its use is not altered.
      if (FInPath && cairo_has_current_point(FPathCr)) cairo_close_path(FPathCr);
      break;
    case EMR_FILLPATH: DrawPath(true, false); break;
    case EMR_STROKEPATH: DrawPath(false, true); break;
    case EMR_STROKEANDFILLPATH: DrawPath(true, true); break;
    case EMR_FLATTENPATH:
    case EMR_WIDENPATH: break;  // the path stays as it is; cairo strokes and fills curves itself
    case EMR_SELECTCLIPPATH: {
      const std::uint32_t mode = TEmrValue(r).Value();
      // Without a finished path the clip stays as it is. The fill rule is the one in force now,
      // not the one at the time the path was built.
      if (FPathReady) {
        TClipElement element{TakeGeometry(),
                             s.PolyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD};
        FPathReady = false;
        CombineClip(std::move(element), mode);
      }
      break;
    }
    case EMR_INTERSECTCLIPRECT: ClipRect(TEmrRect(r).Box(), false); break;
    case EMR_EXCLUDECLIPRECT: ClipRect(TEmrRect(r).Box(), true); break;
    case EMR_OFFSETCLIPRGN: {
      const TPoint offset = TEmrPoint(r).Point();
      OffsetClip(offset.X, offset.Y);
      break;
    }
    case EMR_EXTSELECTCLIPRGN: ExtSelectClipRgn(TEmrRegion(r)); break;
    case EMR_FILLRGN: FillRegionWith(TEmrRegion(r)); break;
    case EMR_PAINTRGN: {
      const TEmrRegion region(r);
      FillRegion(region.Region(), s.Brush);
      break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT: BitBlt(TEmrBitBlt(r)); break;
    case EMR_STRETCHDIBITS: StretchDIBits(TEmrStretchDIBits(r)); break;
    case EMR_SETDIBITSTODEVICE: SetDIBitsToDevice(TEmrSetDIBitsToDevice(r)); break;
    case EMR_ALPHABLEND: AlphaBlend(TEmrBitBlt(r)); break;
    case EMR_TRANSPARENTBLT: TransparentBlt(TEmrBitBlt(r)); break;
    case EMR_GRADIENTFILL: GradientFill(TEmrGradientFill(r)); break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: ExtTextOut(TEmrExtTextOut(r)); break;
    default: break;  // records without effect on a raster picture, and unknown ones
  }
}

// Copies the palette, so the state does not depend on the object table afterwards. A stock handle
// returns to no palette, and any other handle that is not a palette keeps the current one.
void TPlayer::SelectPalette(std::uint32_t handle) {
  const auto found = FObjects.find(handle);
  if (found != FObjects.end() && std::holds_alternative<TPaletteObject>(found->second))
    FState.Palette = std::make_shared<TPaletteObject>(std::get<TPaletteObject>(found->second));
  else if (handle & ENHMETA_STOCK_OBJECT)
    FState.Palette.reset();
}

void TPlayer::FillRegionWith(const TEmrRegion& r) {
  // The region's own brush, found like a selection but without changing the selected one.
  const std::uint32_t handle = r.Brush();
  const auto found = FObjects.find(handle);
  // Handles with the stock bit name built-in objects: 0x80000005 becomes 5, the null brush, while
  // 0x80000007 is a pen and is refused below.
  const std::uint32_t stock = handle & ~ENHMETA_STOCK_OBJECT;
  const bool stockBrush = (handle & ENHMETA_STOCK_OBJECT) && (stock <= NULL_BRUSH || stock == DC_BRUSH);
  // Anything but a brush must stop here: SelectObject could change another part of the state, and
  // only the brush is put back.
  if (!stockBrush && (found == FObjects.end() || !std::holds_alternative<TBrushObject>(found->second))) return;
  const TBrushObject selected = FState.Brush;
  SelectObject(handle);
  const TBrushObject brush = FState.Brush;
  FState.Brush = selected;
  FillRegion(r.Region(), brush);
}

}  // namespace emf_player

namespace {

// Pixel buffers of the player; cairo's image surfaces end at 32767 pixels per side.
void CheckRasterSize(int width, int height) {
  // The product is taken in 64 bits, so it cannot overflow before it is compared.
  if (width <= 0 || height <= 0 || width > MaxPlayerSide || height > MaxPlayerSide ||
      static_cast<long long>(width) * height > MaxPlayerPixels)
    throw EInvalidGraphicOperation("Metafile raster size " + std::to_string(width) + " x " +
                                   std::to_string(height) + " is out of range");
}

}  // namespace

// Plays into a 32-bit copy of the target and moves that copy back at the end, so an exception that
// leaves the function finds the target unchanged. Empty input, an empty target or a destination
// without area returns at once with nothing played.
TEmfPlayback PlayEnhancedMetafile(std::span<const std::uint8_t> emf, TBitmap& target, const TRect& dest,
                                  const TEmfPlayOptions& options) {
  TEmfPlayback result;
  if (emf.empty() || target.Empty() || dest.Width() == 0 || dest.Height() == 0) return result;
  // Named so that it lives until the function returns; an unnamed temporary would end on this
  // line.
  const TPictureBudgetScope budget;
  const int width = target.Width(), height = target.Height();
  CheckRasterSize(width, height);
  const TEmfReader reader(emf);

  // The target's pixels go under the drawing, so that what the metafile leaves open keeps them.
  TBitmap work(target);
  // Four bytes per pixel match the rows of the RGB24 surface, so whole rows can be copied. cairo
  // ignores the fourth byte.
  work.SetPixelFormat(TPixelFormat::pf32bit);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  const auto surfaceGuard = emf_player::WrapSurface(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  cairo_surface_flush(surface);
  for (int y = 0; y < height; ++y) std::memcpy(data + std::size_t(y) * stride, work.ScanLine(y), std::size_t(width) * 4);
  // Tells cairo that its memory was changed directly, as it requires after such writes.
  cairo_surface_mark_dirty(surface);
  // Drawing is in the coordinates of the whole picture; a band's surface starts at its top row,
  // so that patterns and clips keep their places as in the whole.
  cairo_surface_set_device_offset(surface, 0, -options.BandTop);

  cairo_t* cr = cairo_create(surface);
  if (!options.Antialias) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  {
    // The player keeps a pointer to cr, so this block ends its life before cr is destroyed.
    emf_player::TPlayer player(cr, reader.Header(), dest, options.BandTop);
    const TEmfEnumeration walk = reader.Enumerate([&](const TEmfRecord& record) {
      // After a lasting cairo error the remaining records are still walked but no longer played.
      if (!player.FatalError().empty()) return;
      try {
        player.Play(record);
      } catch (const EInvalidGraphic& e) {
        // One bad record costs only itself. Each is counted, but only the first message is kept.
        ++result.SkippedRecords;
        if (result.Error.empty())
          result.Error = "EMF record " + std::to_string(record.Index()) + " (type " +
                         std::to_string(record.Type()) + ") skipped: " + e.Message();
      }
    });
    result.Records = walk.Records;
    // The first skipped record takes precedence, then the reader's error, then cairo's.
    if (result.Error.empty()) result.Error = walk.Error;
    if (result.Error.empty()) result.Error = player.FatalError();
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = work.ScanLine(y);
    std::memcpy(row, data + std::size_t(y) * stride, std::size_t(width) * 4);
  }
  // The caller gets its own pixel format back, for example 24 bits from RenderMetafileToBitmap.
  work.SetPixelFormat(target.PixelFormat());
  target = std::move(work);
  return result;
}

// The size is checked before the bitmap is allocated. White is filled in first because playing
// keeps the target's pixels wherever the metafile draws nothing.
std::unique_ptr<TBitmap> RenderMetafileToBitmap(std::span<const std::uint8_t> emf, int width, int height) {
  CheckRasterSize(width, height);
  auto bitmap = std::make_unique<TBitmap>(width, height, TPixelFormat::pf24bit);
  bitmap->Fill(clWhite);
  PlayEnhancedMetafile(emf, *bitmap, Rect(0, 0, width, height));
  return bitmap;
}

}  // namespace seitenwerk
