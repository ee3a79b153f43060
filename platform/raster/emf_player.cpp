// Playing an enhanced metafile into a bitmap: the entry points, the record dispatch, the mapping
// of logical coordinates onto the target and the saved device-context states.

#include <cmath>
#include <cstring>

#include "platform/base/Exceptions.h"
#include "platform/raster/EmfPlayer.h"
#include "platform/raster/EmfPlayerContext.h"

namespace seitenwerk {

namespace emf_player {

namespace {

enum : std::uint32_t {
  MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
  MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8
};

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
  r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
  r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
  return r;
}

// A matrix cairo accepts: finite and far enough from singular to be inverted.
bool Drawable(const cairo_matrix_t& m) {
  for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
    if (!std::isfinite(v) || std::fabs(v) > 1e12) return false;
  const double det = m.xx * m.yy - m.xy * m.yx;
  return std::isfinite(det) && std::fabs(det) > 1e-18;
}

}  // namespace

std::shared_ptr<cairo_surface_t> WrapSurface(cairo_surface_t* surface) {
  return std::shared_ptr<cairo_surface_t>(surface, cairo_surface_destroy);
}

TPlayer::TPlayer(cairo_t* cr, const TEmfHeader& header, const TRect& dest)
    : FCr(cr), FHeader(header), FDest(dest) {
  FPathSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  FPathCr = cairo_create(FPathSurface);
  // Physical units of the reference device, for the metric and English map modes and the frame.
  if (header.Device.cx > 0 && header.Device.cy > 0) {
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
  double width = (static_cast<double>(header.Frame.Right) - header.Frame.Left) * FDevicePerMmX / 100.0;
  double height = (static_cast<double>(header.Frame.Bottom) - header.Frame.Top) * FDevicePerMmY / 100.0;
  if (!(width > 0) || !(height > 0)) {
    left = header.Bounds.Left;
    top = header.Bounds.Top;
    width = static_cast<double>(header.Bounds.Right) - header.Bounds.Left + 1;
    height = static_cast<double>(header.Bounds.Bottom) - header.Bounds.Top + 1;
  }
  if (!(width > 0) || !(height > 0)) width = height = 1;
  const double sx = dest.Width() / width;
  const double sy = dest.Height() / height;
  cairo_matrix_init(&FDeviceToTarget, sx, 0, 0, sy, dest.Left - left * sx, dest.Top - top * sy);
}

TPlayer::~TPlayer() {
  cairo_destroy(FPathCr);
  cairo_surface_destroy(FPathSurface);
}

std::string TPlayer::FatalError() const {
  if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(cairo_status(FCr));
  return {};
}

cairo_matrix_t TPlayer::PageMatrix() const {
  const TDCState& s = FState;
  double sx = s.ViewportExtX / s.WindowExtX;
  double sy = s.ViewportExtY / s.WindowExtY;
  if (s.MapMode == MM_ISOTROPIC) {
    const double scale = std::min(std::fabs(sx), std::fabs(sy));
    sx = std::copysign(scale, sx);
    sy = std::copysign(scale, sy);
  }
  cairo_matrix_t m;
  cairo_matrix_init(&m, sx, 0, 0, sy, s.ViewportOrgX - s.WindowOrgX * sx, s.ViewportOrgY - s.WindowOrgY * sy);
  return m;
}

cairo_matrix_t TPlayer::LogicalToTarget() const {
  const cairo_matrix_t world = ToCairo(FState.World);
  const cairo_matrix_t page = PageMatrix();
  cairo_matrix_t worldPage, result;
  cairo_matrix_multiply(&worldPage, &world, &page);
  cairo_matrix_multiply(&result, &worldPage, &FDeviceToTarget);
  return result;
}

bool TPlayer::UseLogical(cairo_t* cr) const {
  const cairo_matrix_t m = LogicalToTarget();
  if (!Drawable(m)) return false;
  cairo_set_matrix(cr, &m);
  return true;
}

void TPlayer::SetMapMode(std::uint32_t mode) {
  TDCState& s = FState;
  // Extents of the fixed modes: window in the mode's physical unit, viewport in device pixels,
  // y growing upwards.
  auto physical = [&](double unitsPerMm) {
    s.WindowExtX = 1000 * unitsPerMm;
    s.WindowExtY = 1000 * unitsPerMm;
    s.ViewportExtX = 1000 * FDevicePerMmX;
    s.ViewportExtY = -1000 * FDevicePerMmY;
  };
  switch (mode) {
    case MM_TEXT:
      s.WindowExtX = s.WindowExtY = s.ViewportExtX = s.ViewportExtY = 1;
      break;
    case MM_LOMETRIC: physical(10); break;
    case MM_HIMETRIC: physical(100); break;
    case MM_LOENGLISH: physical(100 / 25.4); break;
    case MM_HIENGLISH: physical(1000 / 25.4); break;
    case MM_TWIPS: physical(1440 / 25.4); break;
    case MM_ISOTROPIC:
      // Starts from the extents of the metric mode.
      if (s.MapMode != MM_ISOTROPIC) physical(10);
      break;
    case MM_ANISOTROPIC: break;  // keeps the extents in force
    default: return;
  }
  s.MapMode = mode;
}

void TPlayer::SetWindowExt(double cx, double cy) {
  if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC) return;
  if (cx == 0 || cy == 0) return;
  FState.WindowExtX = cx;
  FState.WindowExtY = cy;
}

void TPlayer::SetViewportExt(double cx, double cy) {
  if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC) return;
  if (cx == 0 || cy == 0) return;
  FState.ViewportExtX = cx;
  FState.ViewportExtY = cy;
}

void TPlayer::ModifyWorldTransform(const TXForm& xform, std::uint32_t mode) {
  switch (mode) {
    case 1: FState.World = TXForm{}; break;
    case 2: FState.World = Combine(xform, FState.World); break;
    case 3: FState.World = Combine(FState.World, xform); break;
    case 4: FState.World = xform; break;
    default: break;
  }
}

void TPlayer::SaveDC() {
  // A lying file could save without end; the depth of real drawings stays far below this.
  if (FSaved.size() >= 100000) throw EMetafileError("EMF saves too many device-context states");
  FSaved.push_back(FState);
}

void TPlayer::RestoreDC(std::int32_t relative) {
  const auto count = static_cast<std::int64_t>(FSaved.size());
  const std::int64_t index = relative < 0 ? count + relative : std::int64_t{relative} - 1;
  if (relative == 0 || index < 0 || index >= count) return;
  FState = std::move(FSaved[static_cast<std::size_t>(index)]);
  FSaved.resize(static_cast<std::size_t>(index));
}

void TPlayer::Play(const TEmfRecord& r) {
  TDCState& s = FState;
  switch (r.Type()) {
    case EMR_HEADER: break;
    case EMR_POLYBEZIER: AddPoly(r, false, false, false, true); Draw(false, true); break;
    case EMR_POLYGON: AddPoly(r, false, true, false, false); Draw(true, true); break;
    case EMR_POLYLINE: AddPoly(r, false, false, false, false); Draw(false, true); break;
    case EMR_POLYBEZIERTO: AddPoly(r, false, false, true, true); Draw(false, true); break;
    case EMR_POLYLINETO: AddPoly(r, false, false, true, false); Draw(false, true); break;
    case EMR_POLYPOLYLINE: AddPolyPoly(r, false, false); Draw(false, true); break;
    case EMR_POLYPOLYGON: AddPolyPoly(r, false, true); Draw(true, true); break;
    case EMR_POLYBEZIER16: AddPoly(r, true, false, false, true); Draw(false, true); break;
    case EMR_POLYGON16: AddPoly(r, true, true, false, false); Draw(true, true); break;
    case EMR_POLYLINE16: AddPoly(r, true, false, false, false); Draw(false, true); break;
    case EMR_POLYBEZIERTO16: AddPoly(r, true, false, true, true); Draw(false, true); break;
    case EMR_POLYLINETO16: AddPoly(r, true, false, true, false); Draw(false, true); break;
    case EMR_POLYPOLYLINE16: AddPolyPoly(r, true, false); Draw(false, true); break;
    case EMR_POLYPOLYGON16: AddPolyPoly(r, true, true); Draw(true, true); break;
    case EMR_POLYDRAW: AddPolyDraw(r, false); Draw(false, true); break;
    case EMR_POLYDRAW16: AddPolyDraw(r, true); Draw(false, true); break;
    case EMR_SETWINDOWEXTEX: SetWindowExt(r.I32(8), r.I32(12)); break;
    case EMR_SETWINDOWORGEX: s.WindowOrgX = r.I32(8); s.WindowOrgY = r.I32(12); break;
    case EMR_SETVIEWPORTEXTEX: SetViewportExt(r.I32(8), r.I32(12)); break;
    case EMR_SETVIEWPORTORGEX: s.ViewportOrgX = r.I32(8); s.ViewportOrgY = r.I32(12); break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      const std::int32_t xNum = r.I32(8), xDenom = r.I32(12), yNum = r.I32(16), yDenom = r.I32(20);
      if (xDenom == 0 || yDenom == 0) break;
      if (r.Type() == EMR_SCALEVIEWPORTEXTEX)
        SetViewportExt(std::trunc(s.ViewportExtX * xNum / xDenom), std::trunc(s.ViewportExtY * yNum / yDenom));
      else
        SetWindowExt(std::trunc(s.WindowExtX * xNum / xDenom), std::trunc(s.WindowExtY * yNum / yDenom));
      break;
    }
    case EMR_SETMAPMODE: SetMapMode(r.U32(8)); break;
    case EMR_SETBKMODE: s.BkMode = r.U32(8); break;
    case EMR_SETPOLYFILLMODE: s.PolyFillMode = r.U32(8); break;
    case EMR_SETROP2: s.Rop2 = r.U32(8); break;
    case EMR_SETSTRETCHBLTMODE: s.StretchMode = r.U32(8); break;
    case EMR_SETTEXTALIGN: s.TextAlign = r.U32(8); break;
    case EMR_SETTEXTCOLOR: s.TextColor = r.U32(8); break;
    case EMR_SETBKCOLOR: s.BkColor = r.U32(8); break;
    case EMR_SETARCDIRECTION: s.ArcDirection = r.U32(8); break;
    case EMR_SETMITERLIMIT: {
      const float limit = r.F32(8);
      if (std::isfinite(limit) && limit >= 1) s.MiterLimit = limit;
      break;
    }
    case EMR_MOVETOEX: MoveTo(r.I32(8), r.I32(12)); break;
    case EMR_LINETO: LineTo(r.I32(8), r.I32(12)); Draw(false, true); break;
    case EMR_SAVEDC: SaveDC(); break;
    case EMR_RESTOREDC: RestoreDC(r.I32(8)); break;
    case EMR_SETWORLDTRANSFORM: s.World = r.XForm(8); break;
    case EMR_MODIFYWORLDTRANSFORM: ModifyWorldTransform(r.XForm(8), r.U32(32)); break;
    case EMR_CREATEPEN: CreatePen(r); break;
    case EMR_EXTCREATEPEN: ExtCreatePen(r); break;
    case EMR_CREATEBRUSHINDIRECT: CreateBrushIndirect(r); break;
    case EMR_CREATEMONOBRUSH: CreatePatternBrush(r, true); break;
    case EMR_CREATEDIBPATTERNBRUSHPT: CreatePatternBrush(r, false); break;
    case EMR_EXTCREATEFONTINDIRECTW: CreateFont(r); break;
    case EMR_CREATEPALETTE: CreatePalette(r); break;
    case EMR_SELECTPALETTE: {
      const auto found = FObjects.find(r.U32(8));
      if (found != FObjects.end() && std::holds_alternative<TPaletteObject>(found->second))
        s.Palette = std::make_shared<TPaletteObject>(std::get<TPaletteObject>(found->second));
      else if (r.U32(8) & ENHMETA_STOCK_OBJECT)
        s.Palette.reset();
      break;
    }
    case EMR_SELECTOBJECT: SelectObject(r.U32(8)); break;
    case EMR_DELETEOBJECT: FObjects.erase(r.U32(8)); break;
    case EMR_RECTANGLE: AddRectangle(r.RectL(8)); Draw(true, true); break;
    case EMR_ROUNDRECT: AddRoundRect(r.RectL(8), r.I32(24), r.I32(28)); Draw(true, true); break;
    case EMR_ELLIPSE: AddEllipse(r.RectL(8)); Draw(true, true); break;
    case EMR_ARC: AddArc(r, 0); Draw(false, true); break;
    case EMR_CHORD: AddArc(r, 1); Draw(true, true); break;
    case EMR_PIE: AddArc(r, 2); Draw(true, true); break;
    case EMR_ARCTO: AddArc(r, 3); Draw(false, true); break;
    case EMR_ANGLEARC: AddAngleArc(r); Draw(false, true); break;
    case EMR_SETPIXELV: SetPixel(r); break;
    case EMR_BEGINPATH:
      cairo_new_path(FPathCr);
      FInPath = true;
      FPathReady = false;
      break;
    case EMR_ENDPATH:
      if (FInPath) FPathReady = true;
      FInPath = false;
      break;
    case EMR_ABORTPATH:
      cairo_new_path(FPathCr);
      FInPath = FPathReady = false;
      break;
    case EMR_CLOSEFIGURE:
      if (FInPath && cairo_has_current_point(FPathCr)) cairo_close_path(FPathCr);
      break;
    case EMR_FILLPATH: DrawPath(true, false); break;
    case EMR_STROKEPATH: DrawPath(false, true); break;
    case EMR_STROKEANDFILLPATH: DrawPath(true, true); break;
    case EMR_FLATTENPATH:
    case EMR_WIDENPATH: break;  // the path stays as it is; cairo strokes and fills curves itself
    case EMR_SELECTCLIPPATH:
      if (FPathReady) {
        TClipElement element{TakeGeometry(),
                             s.PolyFillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD};
        FPathReady = false;
        CombineClip(std::move(element), r.U32(8));
      }
      break;
    case EMR_INTERSECTCLIPRECT: ClipRect(r.RectL(8), false); break;
    case EMR_EXCLUDECLIPRECT: ClipRect(r.RectL(8), true); break;
    case EMR_OFFSETCLIPRGN: OffsetClip(r.I32(8), r.I32(12)); break;
    case EMR_EXTSELECTCLIPRGN: ExtSelectClipRgn(r); break;
    case EMR_FILLRGN: {
      // The region's own brush, found like a selection but without changing the selected one.
      const std::uint32_t handle = r.U32(28);
      const auto found = FObjects.find(handle);
      const std::uint32_t stock = handle & ~ENHMETA_STOCK_OBJECT;
      const bool stockBrush = (handle & ENHMETA_STOCK_OBJECT) && (stock <= 5 || stock == 18);
      if (!stockBrush && (found == FObjects.end() || !std::holds_alternative<TBrushObject>(found->second))) break;
      const TBrushObject selected = s.Brush;
      SelectObject(handle);
      const TBrushObject brush = s.Brush;
      s.Brush = selected;
      FillRegion(r, 32, r.U32(24), brush);
      break;
    }
    case EMR_PAINTRGN: FillRegion(r, 28, r.U32(24), s.Brush); break;
    case EMR_BITBLT: BitBlt(r, false); break;
    case EMR_STRETCHBLT: BitBlt(r, true); break;
    case EMR_STRETCHDIBITS: StretchDIBits(r); break;
    case EMR_SETDIBITSTODEVICE: SetDIBitsToDevice(r); break;
    case EMR_ALPHABLEND: AlphaBlend(r); break;
    case EMR_TRANSPARENTBLT: TransparentBlt(r); break;
    case EMR_GRADIENTFILL: GradientFill(r); break;
    case EMR_EXTTEXTOUTA: ExtTextOut(r, false); break;
    case EMR_EXTTEXTOUTW: ExtTextOut(r, true); break;
    default: break;  // records without effect on a raster picture, and unknown ones
  }
}

}  // namespace emf_player

namespace {

// Pixel buffers of the player; cairo's image surfaces end at 32767 pixels per side.
void CheckRasterSize(int width, int height) {
  if (width <= 0 || height <= 0 || width > MaxPlayerSide || height > MaxPlayerSide ||
      static_cast<long long>(width) * height > MaxPlayerPixels)
    throw EInvalidGraphicOperation("Metafile raster size " + std::to_string(width) + " x " +
                                   std::to_string(height) + " is out of range");
}

}  // namespace

TEmfPlayback PlayEnhancedMetafile(std::span<const std::uint8_t> emf, TBitmap& target, const TRect& dest,
                                  const TEmfPlayOptions& options) {
  TEmfPlayback result;
  if (emf.empty() || target.Empty() || dest.Width() == 0 || dest.Height() == 0) return result;
  const int width = target.Width(), height = target.Height();
  CheckRasterSize(width, height);
  const TEmfReader reader(emf);

  // The target's pixels go under the drawing, so that what the metafile leaves open keeps them.
  TBitmap work(target);
  work.SetPixelFormat(TPixelFormat::pf32bit);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  const auto surfaceGuard = emf_player::WrapSurface(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  cairo_surface_flush(surface);
  for (int y = 0; y < height; ++y) std::memcpy(data + std::size_t(y) * stride, work.ScanLine(y), std::size_t(width) * 4);
  cairo_surface_mark_dirty(surface);

  cairo_t* cr = cairo_create(surface);
  if (!options.Antialias) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  {
    emf_player::TPlayer player(cr, reader.Header(), dest);
    const TEmfEnumeration walk = reader.Enumerate([&](const TEmfRecord& record) {
      if (!player.FatalError().empty()) return;
      try {
        player.Play(record);
      } catch (const EInvalidGraphic& e) {
        ++result.SkippedRecords;
        if (result.Error.empty())
          result.Error = "EMF record " + std::to_string(record.Index()) + " (type " +
                         std::to_string(record.Type()) + ") skipped: " + e.Message();
      }
    });
    result.Records = walk.Records;
    if (result.Error.empty()) result.Error = walk.Error;
    if (result.Error.empty()) result.Error = player.FatalError();
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = work.ScanLine(y);
    std::memcpy(row, data + std::size_t(y) * stride, std::size_t(width) * 4);
  }
  work.SetPixelFormat(target.PixelFormat());
  target = std::move(work);
  return result;
}

std::unique_ptr<TBitmap> RenderMetafileToBitmap(std::span<const std::uint8_t> emf, int width, int height) {
  CheckRasterSize(width, height);
  auto bitmap = std::make_unique<TBitmap>(width, height, TPixelFormat::pf24bit);
  bitmap->Fill(clWhite);
  PlayEnhancedMetafile(emf, *bitmap, Rect(0, 0, width, height));
  return bitmap;
}

}  // namespace seitenwerk
