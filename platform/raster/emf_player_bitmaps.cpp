// Bitmap records of the player: bit-block transfers with ternary raster operations, DIBs drawn
// stretched or at device size, alpha blending, transparent blits and gradient fills.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/Streams.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/imaging/JpegImage.h"
#include "platform/imaging/RasterOperations.h"
#include "platform/raster/DibPictures.h"
#include "platform/raster/EmfPlayerContext.h"

namespace seitenwerk {

namespace emf_player {

namespace {

// A DIB's rows count from the bottom unless its height is negative.
bool BottomUp(TByteView info) {
  // Short headers and the 12-byte core header have no signed height, so their rows count as
  // bottom-up.
  if (info.Size() < 12) return true;
  if (info.U32(0) == 12) return true;
  return info.I32(8) > 0;
}

}  // namespace

// The test for an embedded picture comes first because it also ensures that the field at offset 16
// exists.
std::shared_ptr<cairo_surface_t> SurfaceFromDIB(TByteView info, TByteView bits, bool keepAlpha) {
  // BI_JPEG and BI_PNG: the bits are a whole picture file of their own; PNG keeps its alpha.
  const bool png = HoldsEmbeddedPicture(info.Span()) && info.U32(16) == BI_PNG;
  return SurfaceFromBitmap(DecodeDIBPicture(info.Span(), bits.Span()), keepAlpha || png);
}

// Takes its own bitmap because the pixel format is converted in place. Returns null for an empty
// bitmap or when cairo cannot create the surface.
std::shared_ptr<cairo_surface_t> SurfaceFromBitmap(TBitmap bitmap, bool keepAlpha) {
  if (bitmap.Empty()) return nullptr;
  // Must be settled before the conversion, after which every bitmap has 32 bits and the question
  // can no longer be answered.
  const bool hasAlpha = keepAlpha && bitmap.PixelFormat() == TPixelFormat::pf32bit;
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  auto surface = WrapSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.Width(), bitmap.Height()));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* src = bitmap.ScanLine(y);
    std::uint8_t* dst = data + std::size_t(y) * stride;
    for (int x = 0; x < bitmap.Width(); ++x) {
      // Without alpha the pixel is opaque and its samples pass unchanged. With alpha 128, a sample
      // of 200 is cut to 128.
      const std::uint8_t a = hasAlpha ? src[4 * x + 3] : 255;
      // Premultiplied samples never exceed their alpha.
      for (int c = 0; c < 3; ++c) dst[4 * x + c] = std::min(src[4 * x + c], a);
      dst[4 * x + 3] = a;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// Gives DIBs of up to 8 bits a full table of real colours; others pass through. The result views
// either info or storage, so both must outlive it and storage must not be changed meanwhile.
TByteView TPlayer::ResolvePaletteColors(TByteView info, std::uint32_t usage, std::vector<std::uint8_t>& storage) const {
  if (info.Size() < 40) return info;
  const std::uint32_t headerSize = info.U32(0);
  const std::uint16_t bitCount = info.U16(14);
  if (headerSize < 40 || headerSize > info.Size() || bitCount > 8 || bitCount == 0) return info;
  std::uint32_t entries = info.U32(32);
  // Zero means a full table, and larger counts are cut to it: 16 entries for 4 bits, 256 for 8.
  if (entries == 0 || entries > (1u << bitCount)) entries = 1u << bitCount;
  // Cannot wrap, since headerSize was checked against the size above.
  const std::size_t present = info.Size() - headerSize;
  if (usage != DIB_PAL_COLORS) {
    // Writers that store fewer colours than the table needs: the missing ones are black, so the
    // pixels that use the stored colours still draw.
    if (present >= std::size_t{entries} * 4) return info;
    storage.assign(info.Data(), info.Data() + info.Size());
    // With 4 bits and ten stored colours, 40 bytes are present and 24 zero bytes are added.
    storage.resize(headerSize + std::size_t{entries} * 4, 0);
    return TByteView(storage.data(), storage.size());
  }
  // Each entry of the table is a 16-bit palette index.
  info.Require(headerSize, std::size_t{entries} * 2);
  storage.assign(info.Data(), info.Data() + headerSize);
  // The header must state the count of the rebuilt table. It is at most 256, stored as 00 01, so
  // two bytes are enough.
  storage[32] = static_cast<std::uint8_t>(entries);
  storage[33] = static_cast<std::uint8_t>(entries >> 8);
  storage[34] = storage[35] = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint16_t index = info.U16(headerSize + 2 * std::size_t{i});
    TColorRef color;
    // An index past the palette's end also takes the grey ramp, where 0x40 becomes 0x404040.
    if (FState.Palette && index < FState.Palette->Entries.size()) color = FState.Palette->Entries[index];
    else color = (index & 0xFF) * 0x010101u;  // no palette: a grey ramp keeps the picture readable
    // TColorRef has red in its low byte, while a DIB's table wants blue, green, red and a zero:
    // 0x0000FF is stored as 0, 0, 255, 0.
    storage.insert(storage.end(), {static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
                                   static_cast<std::uint8_t>(color), 0});
  }
  return TByteView(storage.data(), storage.size());
}

// Null for a record without a bitmap, which Blit accepts for operations that need no source. The
// storage only has to last until the surface is built, as that holds its own pixels.
std::shared_ptr<cairo_surface_t> TPlayer::RecordDIB(const TEmfDib& dib, std::uint32_t usage, bool keepAlpha) const {
  if (dib.Empty()) return nullptr;
  std::vector<std::uint8_t> storage;
  return SurfaceFromDIB(ResolvePaletteColors(dib.Info, usage, storage), dib.Bits, keepAlpha);
}

// Combines the blit's horizontal stretch with the matrix's mean scale, the root of its
// determinant. Stretch 2 under a matrix scale of 1.5 gives 3 and sharp pixels; 0.25 under 2 gives
// 0.5 and keeps the pattern's default filter.
void TPlayer::SetImageFilter(cairo_pattern_t* pattern, const cairo_matrix_t& toTarget, double stretch) const {
  // Enlarged pixels stay sharp squares, as a device draws them, unless the stretch mode asks for
  // halftoning; reduced ones are averaged.
  const double scale = std::fabs(stretch) * std::sqrt(std::fabs(toTarget.xx * toTarget.yy - toTarget.xy * toTarget.yx));
  if (scale >= 1 && FState.StretchMode != 4) cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
}

// Operations that ignore the destination are drawn by cairo directly; the others go through layers
// and are combined byte by byte. Nothing is drawn inside a path bracket, and zero extents return
// early because they are divided by below.
void TPlayer::Blit(cairo_surface_t* image, double sx, double sy, double sw, double sh,
                   double dx, double dy, double dw, double dh, std::uint32_t ropCode) {
  if (FInPath || sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
  // The operation's index is the third byte of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
  const auto rop = static_cast<std::uint8_t>(ropCode >> 16);
  const bool source = Rop3UsesSource(rop);
  if (source && !image) return;
  if (source) {
    // Only the part of the source rectangle that lies on the image is drawn.
    const double iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
    const double l = std::max(sx, 0.0), t = std::max(sy, 0.0);
    const double r = std::min(sx + sw, iw), b = std::min(sy + sh, ih);
    if (r <= l || b <= t) return;
    // The destination shrinks in proportion. With sx -10, sw 100 and dw 200, dx moves by 20 and dw
    // becomes 180.
    dx += (l - sx) * dw / sw;
    dy += (t - sy) * dh / sh;
    dw *= (r - l) / sw;
    dh *= (b - t) / sh;
    // Comes last, because the lines above still need the old source rectangle.
    sx = l, sy = t, sw = r - l, sh = b - t;
  }
  // FPathCr serves here to check the combined matrix and read it back, which leaves FCr untouched
  // so far.
  if (!UseLogical(FPathCr)) return;
  cairo_matrix_t toTarget;
  cairo_get_matrix(FPathCr, &toTarget);

  // Draws the source pixels (or, without a source, full coverage) into the destination.
  auto paintSource = [&](cairo_t* cr, const cairo_matrix_t& matrix) {
    cairo_set_matrix(cr, &matrix);
    cairo_new_path(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    // The path is already fixed in device space, so these steps move only the image. They put
    // source pixel sx on dx: with sx 5, dx 100 and a stretch of 2, pixel 7 lands on 104.
    if (source) {
      cairo_translate(cr, dx, dy);
      cairo_scale(cr, dw / sw, dh / sh);
      cairo_translate(cr, -sx, -sy);
      cairo_set_source_surface(cr, image, 0, 0);
      // Repeats the border pixels, so that filtering at the edge does not mix in transparency.
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      SetImageFilter(cairo_get_source(cr), matrix, dw / sw);
      SnapSourceToFixedPoint(cr);
    } else {
      // Opaque white: on the layer, its alpha marks the pixels the operation covers.
      cairo_set_source_rgb(cr, 1, 1, 1);
    }
    cairo_fill(cr);
  };

  if (rop == ROP3_SRCCOPY || rop == ROP3_BLACKNESS || rop == ROP3_WHITENESS ||
      (rop == ROP3_PATCOPY && FState.Brush.Kind != TBrushKind::bkNull)) {
    ApplyClip(FCr);
    if (rop == ROP3_SRCCOPY) {
      paintSource(FCr, toTarget);
    } else {
      cairo_set_matrix(FCr, &toTarget);
      cairo_new_path(FCr);
      cairo_rectangle(FCr, dx, dy, dw, dh);
      // The path keeps its place when the matrix is reset, and the brush is then set up in target
      // pixels instead of logical units.
      cairo_identity_matrix(FCr);
      if (rop == ROP3_PATCOPY) SetBrushSource(FCr, FState.Brush);
      else SetColor(FCr, rop == ROP3_BLACKNESS ? 0 : 0xFFFFFF);
      cairo_fill(FCr);
    }
    return;
  }

  // Other operations combine bytes: the source and the pattern are drawn on layers over the
  // destination's bounding box, then mixed into the target pixel by pixel.
  cairo_surface_t* target = cairo_get_target(FCr);
  const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
  cairo_new_path(FPathCr);
  cairo_rectangle(FPathCr, dx, dy, dw, dh);
  cairo_identity_matrix(FPathCr);
  double x1, y1, x2, y2;
  // Under the identity the extents come out in picture pixels; a rotated rectangle yields its
  // bounding box.
  cairo_fill_extents(FPathCr, &x1, &y1, &x2, &y2);
  cairo_new_path(FPathCr);
  // In the picture's coordinates; a band holds the rows from FBandTop on.
  const int wholeBy = std::max(0, static_cast<int>(std::floor(y1)));
  const int bx = std::max(0, static_cast<int>(std::floor(x1))), by = std::max(FBandTop, wholeBy);
  const int bw = std::min(tw, static_cast<int>(std::ceil(x2))) - bx,
            bh = std::min(FBandTop + th, static_cast<int>(std::ceil(y2))) - by;
  if (bw <= 0 || bh <= 0) return;
  auto layer = [&](bool pattern) {
    // Starts out transparent, so alpha later tells which pixels were drawn.
    auto surface = WrapSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bw, bh));
    cairo_t* cr = cairo_create(surface.get());
    ApplyClip(cr, bx, by);
    // Whole pixels only: a partly covered edge pixel would mix darkened, premultiplied samples
    // into the operation and leave a grey frame around the picture.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_matrix_t shift, m;
    cairo_matrix_init_translate(&shift, -bx, -by);
    // The shift comes after toTarget, moving picture pixel (bx, by) to the layer's corner.
    cairo_matrix_multiply(&m, &toTarget, &shift);
    if (pattern) {
      cairo_set_matrix(cr, &m);
      cairo_new_path(cr);
      cairo_rectangle(cr, dx, dy, dw, dh);
      cairo_identity_matrix(cr);
      // The pattern starts where it starts on the whole picture, also on a band.
      cairo_translate(cr, 0, wholeBy - by);
      SetBrushSource(cr, FState.Brush);
      cairo_fill(cr);
    } else {
      paintSource(cr, m);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
  };
  const auto coverage = layer(false);
  // Both layers have the same size and format, which is why one stride serves for both below.
  const auto pattern = Rop3UsesPattern(rop) ? layer(true) : nullptr;
  // The target's bytes are read and written directly, hence the flush here and the dirty mark at
  // the end.
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  const unsigned char* cov = cairo_image_surface_get_data(coverage.get());
  const int covStride = cairo_image_surface_get_stride(coverage.get());
  const unsigned char* pat = pattern ? cairo_image_surface_get_data(pattern.get()) : nullptr;
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const unsigned char* s = cov + std::size_t(y) * covStride + 4 * x;
      // Pixels outside the rectangle or the clip, or less than half covered, keep the destination.
      if (s[3] < 128) continue;
      unsigned char* d = data + std::size_t(y + by - FBandTop) * stride + 4 * (x + bx);
      const unsigned char* p = pat ? pat + std::size_t(y) * covStride + 4 * x : nullptr;
      // Each colour byte is combined on its own. For operation 0x66, source xor destination, 0xF0
      // and 0xFF give 0x0F.
      for (int c = 0; c < 3; ++c) d[c] = Rop3(rop, p ? p[c] : 0, s[c], d[c]);
    }
  cairo_surface_mark_dirty(target);
}

// Narrows the clip to the destination rectangle and paints, because cairo applies a constant alpha
// through painting, not filling. That alpha multiplies the image's own.
void TPlayer::BlitWithAlpha(cairo_surface_t* image, double sx, double sy, double sw, double sh,
                            double dx, double dy, double dw, double dh, double alpha) {
  if (FInPath || !image || sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
  if (!UseLogical(FCr)) return;
  cairo_matrix_t toTarget;
  cairo_get_matrix(FCr, &toTarget);
  ApplyClip(FCr);
  // Set again after ApplyClip, so the drawing does not depend on the matrix that call leaves
  // behind.
  cairo_set_matrix(FCr, &toTarget);
  cairo_new_path(FCr);
  cairo_rectangle(FCr, dx, dy, dw, dh);
  cairo_clip(FCr);
  // The rectangle has narrowed the clip on FCr beyond the state's own, so this call has to follow
  // at once.
  ClipChangedOnTarget();
  cairo_translate(FCr, dx, dy);
  cairo_scale(FCr, dw / sw, dh / sh);
  cairo_translate(FCr, -sx, -sy);
  cairo_set_source_surface(FCr, image, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(FCr), CAIRO_EXTEND_PAD);
  SetImageFilter(cairo_get_source(FCr), toTarget, dw / sw);
  SnapSourceToFixedPoint(FCr);
  cairo_paint_with_alpha(FCr, alpha);
}

// The source origin is used as recorded, without the flip that StretchDIBits makes for bottom-up
// rows.
void TPlayer::BitBlt(const TEmrBitBlt& r) {
  const TPoint dest = r.DestOrigin(), src = r.Src();
  const TSize destSize = r.DestSize(), srcSize = r.SrcSize();
  const auto image = RecordDIB(r.Dib(), r.Usage(), false);
  Blit(image.get(), src.X, src.Y, srcSize.cx, srcSize.cy, dest.X, dest.Y, destSize.cx, destSize.cy, r.Rop());
}

void TPlayer::StretchDIBits(const TEmrStretchDIBits& r) {
  const TPoint dest = r.Dest(), src = r.Src();
  const TSize srcSize = r.SrcSize(), destSize = r.DestSize();
  const TEmfDib dib = r.Dib();
  const auto image = RecordDIB(dib, r.Usage(), false);
  double top = src.Y;
  // The record counts source rows from the bottom, the surface from the top. In an image 100 rows
  // high, Y 10 with 30 rows starts at row 60.
  if (image && BottomUp(dib.Info)) top = cairo_image_surface_get_height(image.get()) - double(src.Y) - srcSize.cy;
  Blit(image.get(), src.X, top, srcSize.cx, srcSize.cy, dest.X, dest.Y, destSize.cx, destSize.cy, r.Rop());
}

void TPlayer::SetDIBitsToDevice(const TEmrSetDIBitsToDevice& r) {
  const TPoint dest = r.Dest(), src = r.Src();
  const TSize size = r.SrcSize();
  const TEmfDib dib = r.Dib();
  const std::uint32_t startScan = r.StartScan(), scans = r.ScanCount();
  if (dib.Info.Size() < 40 || scans == 0) return;
  // The bits hold the scan lines startScan … startScan + scans − 1 only: decode them as a DIB
  // of that height.
  std::vector<std::uint8_t> storage;
  const TByteView resolved = ResolvePaletteColors(dib.Info, r.Usage(), storage);
  std::vector<std::uint8_t> header(resolved.Data(), resolved.Data() + resolved.Size());
  // Read from the record's header, before the height is overwritten below.
  const bool bottomUp = BottomUp(dib.Info);
  if (scans > 0x7FFFFFFF) return;
  // The sign carries the row order, so it is kept while the height becomes the number of lines
  // present. The check above makes the cast fit.
  const std::int32_t bandHeight = bottomUp ? static_cast<std::int32_t>(scans) : -static_cast<std::int32_t>(scans);
  std::memcpy(header.data() + 8, &bandHeight, 4);
  const auto image = SurfaceFromDIB(TByteView(header.data(), header.size()), dib.Bits, false);
  if (!image) return;
  const double band = scans, sy = src.Y, sh = size.cy;
  const double top = bottomUp ? band - (sy - startScan) - sh : sy - startScan;
  Blit(image.get(), src.X, top, size.cx, size.cy, dest.X, dest.Y, size.cx, size.cy, SRCCOPY);
}

void TPlayer::AlphaBlend(const TEmrBitBlt& r) {
  const TPoint dest = r.DestOrigin(), src = r.Src();
  const TSize destSize = r.DestSize(), srcSize = r.SrcSize();
  const std::uint32_t blend = r.BlendFunction();
  // The top byte says whether the pixels carry alpha; the one below is the constant alpha.
  // 0x01800000 means per-pixel alpha and 128 / 255, about 0.5 overall.
  const bool perPixel = ((blend >> 24) & 0xFF) == AC_SRC_ALPHA;
  const auto image = RecordDIB(r.Dib(), r.Usage(), perPixel);
  BlitWithAlpha(image.get(), src.X, src.Y, srcSize.cx, srcSize.cy, dest.X, dest.Y, destSize.cx, destSize.cy,
                ((blend >> 16) & 0xFF) / 255.0);
}

// Removes the colour from the image's own pixels before any stretching, so the comparison sees
// exact values and not filtered ones.
void TPlayer::TransparentBlt(const TEmrBitBlt& r) {
  const TPoint dest = r.DestOrigin(), src = r.Src();
  const TSize destSize = r.DestSize(), srcSize = r.SrcSize();
  const std::uint32_t transparent = r.TransparentColor() & 0xFFFFFF;
  const auto image = RecordDIB(r.Dib(), r.Usage(), false);
  if (!image) return;
  // Pixels of the transparent colour leave the destination as it is.
  unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  for (int y = 0; y < cairo_image_surface_get_height(image.get()); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(image.get()); ++x) {
      unsigned char* p = data + std::size_t(y) * stride + 4 * x;
      // cairo stores blue, green, red; the value is put together with red in the low byte to match
      // the record's colour.
      const std::uint32_t rgb = p[2] | (p[1] << 8) | (std::uint32_t{p[0]} << 16);
      // The samples are premultiplied, so the colour has to go to zero together with the alpha.
      if (rgb == transparent) p[0] = p[1] = p[2] = p[3] = 0;
    }
  cairo_surface_mark_dirty(image.get());
  BlitWithAlpha(image.get(), src.X, src.Y, srcSize.cx, srcSize.cy, dest.X, dest.Y, destSize.cx, destSize.cy, 1);
}

// Draws the parts one after another, so a later one covers an earlier one where they overlap.
// Coordinates stay logical, and the matrix maps both the shape and its colours.
void TPlayer::GradientFill(const TEmrGradientFill& r) {
  if (FInPath || !UseLogical(FCr)) return;
  cairo_matrix_t toTarget;
  cairo_get_matrix(FCr, &toTarget);
  struct TVertex { double x, y, r, g, b; };
  auto vertex = [&](std::uint32_t part, std::size_t k) {
    // Vertices are shared through an index list. The 16-bit channels become 0 to 1, so 0xFF00
    // gives about 0.996.
    const TEmfGradientVertex v = r.Vertex(r.PartVertex(part, k));
    return TVertex{double(v.Point.X), double(v.Point.Y), v.Red / 65535.0, v.Green / 65535.0, v.Blue / 65535.0};
  };
  ApplyClip(FCr);
  cairo_set_matrix(FCr, &toTarget);
  const std::uint32_t mode = r.Mode();
  for (std::uint32_t k = 0; k < r.PartCount(); ++k) {
    cairo_pattern_t* pattern;
    cairo_new_path(FCr);
    if (mode == GRADIENT_FILL_TRIANGLE) {
      const TVertex a = vertex(k, 0), b = vertex(k, 1), c = vertex(k, 2);
      pattern = cairo_pattern_create_mesh();
      cairo_mesh_pattern_begin_patch(pattern);
      cairo_mesh_pattern_move_to(pattern, a.x, a.y);
      cairo_mesh_pattern_line_to(pattern, b.x, b.y);
      cairo_mesh_pattern_line_to(pattern, c.x, c.y);
      cairo_mesh_pattern_set_corner_color_rgb(pattern, 0, a.r, a.g, a.b);
      cairo_mesh_pattern_set_corner_color_rgb(pattern, 1, b.r, b.g, b.b);
      cairo_mesh_pattern_set_corner_color_rgb(pattern, 2, c.r, c.g, c.b);
      // Three sides are enough: cairo closes the patch with a line back to its first corner.
      cairo_mesh_pattern_end_patch(pattern);
      cairo_move_to(FCr, a.x, a.y);
      cairo_line_to(FCr, b.x, b.y);
      cairo_line_to(FCr, c.x, c.y);
      cairo_close_path(FCr);
    } else {
      const TVertex a = vertex(k, 0), b = vertex(k, 1);
      // The axis runs along one direction only, so the colour changes with y for the vertical mode
      // and with x for the other.
      pattern = mode == GRADIENT_FILL_RECT_V ? cairo_pattern_create_linear(0, a.y, 0, b.y)
                                             : cairo_pattern_create_linear(a.x, 0, b.x, 0);
      cairo_pattern_add_color_stop_rgb(pattern, 0, a.r, a.g, a.b);
      cairo_pattern_add_color_stop_rgb(pattern, 1, b.r, b.g, b.b);
      // The two corners may come in any order. The rectangle is normalised, while the colours
      // still run from the first vertex to the second.
      cairo_rectangle(FCr, std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    }
    cairo_set_source(FCr, pattern);
    SnapSourceToFixedPoint(FCr);
    cairo_fill(FCr);
    // The context holds its own reference to the source, so the one from creation is released in
    // each round.
    cairo_pattern_destroy(pattern);
  }
}

}  // namespace emf_player

}  // namespace seitenwerk
