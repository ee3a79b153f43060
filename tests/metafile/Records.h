/*
 * Builds the EMF records that tests play, each factory returning an unfinished record builder that
 * can still be extended. The simple records share a few helpers that write one value, a point, a
 * matrix or a box. Records with variable parts are written with zero placeholders for their
 * offsets, which are patched once the position of the text or bitmap is known. Those offsets count
 * from the start of the record, including its 8 bytes of type and size, so adding or moving a
 * fixed field shifts the constants used for bitmaps. Counts and ids are written as given, which
 * lets tests describe inconsistent records.
 */
#pragma once
// Factories for the records the tests play, named after the records.

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/imaging/BmpCodec.h"
#include "platform/metafile/EmfRecords.h"
#include "platform/metafile/EmfWriter.h"
#include "platform/metafile/GdiConstants.h"

namespace seitenwerk {

namespace metafile_test::rec {

inline TEmfRecordBuilder Simple(std::uint32_t type, std::uint32_t value) { return std::move(TEmfRecordBuilder(type).U32(value)); }
inline TEmfRecordBuilder NoParams(std::uint32_t type) { return TEmfRecordBuilder(type); }
inline TEmfRecordBuilder PointRecord(std::uint32_t type, std::int32_t x, std::int32_t y) {
  return std::move(TEmfRecordBuilder(type).I32(x).I32(y));
}

inline TEmfRecordBuilder SetMapMode(std::uint32_t mode) { return Simple(EMR_SETMAPMODE, mode); }
inline TEmfRecordBuilder SetWindowExt(std::int32_t cx, std::int32_t cy) { return PointRecord(EMR_SETWINDOWEXTEX, cx, cy); }
inline TEmfRecordBuilder SetWindowOrg(std::int32_t x, std::int32_t y) { return PointRecord(EMR_SETWINDOWORGEX, x, y); }
inline TEmfRecordBuilder SetViewportExt(std::int32_t cx, std::int32_t cy) { return PointRecord(EMR_SETVIEWPORTEXTEX, cx, cy); }
inline TEmfRecordBuilder SetViewportOrg(std::int32_t x, std::int32_t y) { return PointRecord(EMR_SETVIEWPORTORGEX, x, y); }
inline TEmfRecordBuilder ScaleWindowExt(std::int32_t xn, std::int32_t xd, std::int32_t yn, std::int32_t yd) {
  return std::move(TEmfRecordBuilder(EMR_SCALEWINDOWEXTEX).I32(xn).I32(xd).I32(yn).I32(yd));
}
inline TEmfRecordBuilder ScaleViewportExt(std::int32_t xn, std::int32_t xd, std::int32_t yn, std::int32_t yd) {
  return std::move(TEmfRecordBuilder(EMR_SCALEVIEWPORTEXTEX).I32(xn).I32(xd).I32(yn).I32(yd));
}
// Takes the matrix in file order, normally six floats; a shorter list yields a short record.
inline TEmfRecordBuilder XFormRecord(std::uint32_t type, std::initializer_list<float> m) {
  TEmfRecordBuilder r(type);
  for (float f : m) r.F32(f);
  return r;
}
inline TEmfRecordBuilder SetWorldTransform(std::initializer_list<float> m) { return XFormRecord(EMR_SETWORLDTRANSFORM, m); }
// The mode has to follow the matrix, as it is the record's last field.
inline TEmfRecordBuilder ModifyWorldTransform(std::initializer_list<float> m, std::uint32_t mode) {
  TEmfRecordBuilder r = XFormRecord(EMR_MODIFYWORLDTRANSFORM, m);
  r.U32(mode);
  return r;
}
inline TEmfRecordBuilder MoveTo(std::int32_t x, std::int32_t y) { return PointRecord(EMR_MOVETOEX, x, y); }
inline TEmfRecordBuilder LineTo(std::int32_t x, std::int32_t y) { return PointRecord(EMR_LINETO, x, y); }
inline TEmfRecordBuilder SaveDC() { return NoParams(EMR_SAVEDC); }
// A negative number counts back from the current state, so -1 returns to the latest SaveDC; a
// positive one names a saved level.
inline TEmfRecordBuilder RestoreDC(std::int32_t n) { return std::move(TEmfRecordBuilder(EMR_RESTOREDC).I32(n)); }
// There are no palette entries. The last word repeats the record's size, 8 + 3 × 4 = 20 bytes, and
// itself lies at offset 16, the value written before it.
inline TEmfRecordBuilder Eof() { return std::move(TEmfRecordBuilder(EMR_EOF).U32(0).U32(16).U32(20)); }

inline TEmfRecordBuilder CreatePen(std::uint32_t ih, std::uint32_t style, std::int32_t width, std::uint32_t color) {
  // The width is stored as a point whose y part is not used, hence the 0 after it.
  return std::move(TEmfRecordBuilder(EMR_CREATEPEN).U32(ih).U32(style).I32(width).I32(0).U32(color));
}
inline TEmfRecordBuilder ExtCreatePen(std::uint32_t ih, std::uint32_t style, std::uint32_t width, std::uint32_t color) {
  // offBmi, cbBmi, offBits, cbBits, then elpPenStyle, elpWidth, elpBrushStyle, elpColor, elpHatch,
  // elpNumEntries.
  return std::move(TEmfRecordBuilder(EMR_EXTCREATEPEN).U32(ih).U32(0).U32(0).U32(0).U32(0)
                       .U32(style).U32(width).U32(0).U32(color).U32(0).U32(0));
}
inline TEmfRecordBuilder CreateBrush(std::uint32_t ih, std::uint32_t style, std::uint32_t color, std::uint32_t hatch = 0) {
  return std::move(TEmfRecordBuilder(EMR_CREATEBRUSHINDIRECT).U32(ih).U32(style).U32(color).U32(hatch));
}
inline TEmfRecordBuilder SelectObject(std::uint32_t ih) { return Simple(EMR_SELECTOBJECT, ih); }
inline TEmfRecordBuilder DeleteObject(std::uint32_t ih) { return Simple(EMR_DELETEOBJECT, ih); }
// The high bit tells stock objects from the handles that a metafile creates: Stock(5) is
// 0x80000005.
inline constexpr std::uint32_t Stock(std::uint32_t n) { return 0x80000000u | n; }

// EMR_EXTCREATEFONTINDIRECTW with the fields the translator reads.
inline TEmfRecordBuilder Font(std::uint32_t ih, std::int32_t height, std::int32_t weight = 400,
                              std::int32_t escapement = 0, const WideString& face = u"Liberation Sans",
                              std::uint8_t charset = 0) {
  TEmfRecordBuilder r(EMR_EXTCREATEFONTINDIRECTW);
  // The angle is written twice, as escapement and as orientation, so the glyphs turn with their
  // baseline. It is in tenths of a degree.
  r.U32(ih).I32(height).I32(0).I32(escapement).I32(escapement).I32(weight);
  r.U8(0).U8(0).U8(0).U8(charset).U8(0).U8(0).U8(0).U8(0);
  // The face name always fills 32 units. A shorter name is padded with zeros, while a longer one
  // is cut and leaves no terminator.
  for (std::size_t i = 0; i < 32; ++i) r.U16(i < face.size() ? face[i] : 0);
  return r;
}
// EMR_EXTTEXTOUTW (units) or EMR_EXTTEXTOUTA (their low bytes) with a rectangle and advances;
// charCount other than -1 claims more characters than the record holds.
inline TEmfRecordBuilder TextOut(TPoint reference, const std::u16string& units, std::vector<std::int32_t> dx = {},
                                 std::uint32_t options = 0, TRect rect = {0, 0, -1, -1}, bool wide = true,
                                 std::int64_t charCount = -1) {
  TEmfRecordBuilder r(wide ? EMR_EXTTEXTOUTW : EMR_EXTTEXTOUTA);
  r.Rect(TRect{0, 0, -1, -1}).U32(1).F32(0).F32(0).Point(reference);
  // The count is 64 bits wide in the signature so that -1 can mean the true length while every
  // 32-bit value remains available as a claim.
  r.U32(charCount < 0 ? static_cast<std::uint32_t>(units.size()) : static_cast<std::uint32_t>(charCount));
  const std::size_t stringField = r.Offset();
  r.U32(0).U32(options).Rect(rect);
  const std::size_t dxField = r.Offset();
  r.U32(0);
  // The string starts right after the fixed fields, at offset 76. Three wide characters end at 82,
  // and alignment then puts the advances at 84.
  r.PatchU32(stringField, static_cast<std::uint32_t>(r.Offset()));
  for (char16_t c : units) {
    if (wide) r.U16(c); else r.U8(static_cast<std::uint8_t>(c));
  }
  r.Align4();
  // Without advances their offset stays 0.
  if (!dx.empty()) {
    r.PatchU32(dxField, static_cast<std::uint32_t>(r.Offset()));
    for (std::int32_t d : dx) r.I32(d);
  }
  return r;
}

inline TEmfRecordBuilder Box(std::uint32_t type, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return std::move(TEmfRecordBuilder(type).Rect(Rect(l, t, r, b)));
}
// A poly record with rclBounds, a count and 32-bit or 16-bit points.
inline TEmfRecordBuilder Poly(std::uint32_t type, std::initializer_list<std::pair<int, int>> points, bool points16) {
  TEmfRecordBuilder r(type);
  r.Rect(Rect(0, 0, 0, 0)).U32(static_cast<std::uint32_t>(points.size()));
  for (auto [x, y] : points) {
    if (points16)
      r.I16(static_cast<std::int16_t>(x)).I16(static_cast<std::int16_t>(y));
    else
      r.I32(x).I32(y);
  }
  return r;
}
// A poly-polyline or poly-polygon record.
inline TEmfRecordBuilder PolyPoly(std::uint32_t type, std::initializer_list<std::uint32_t> counts,
                              std::initializer_list<std::pair<int, int>> points, bool points16) {
  TEmfRecordBuilder r(type);
  // The total comes from the points and not from the sum of the counts, so a test can make the two
  // disagree.
  r.Rect(Rect(0, 0, 0, 0)).U32(static_cast<std::uint32_t>(counts.size())).U32(static_cast<std::uint32_t>(points.size()));
  for (auto c : counts) r.U32(c);
  for (auto [x, y] : points) {
    if (points16)
      r.I16(static_cast<std::int16_t>(x)).I16(static_cast<std::int16_t>(y));
    else
      r.I32(x).I32(y);
  }
  return r;
}

// Bit-block transfers. A transfer carries its DIB after the fixed fields; without one its bitmap
// fields are zero.
struct TTransferDest {
  std::int32_t X, Y, Cx, Cy;
};
// Fills the fixed part with zeros up to fixedSize, then appends the bitmap header and the pixels.
// The four words at fieldsAt receive the offset and size of each. In a BitBlt with a 40-byte
// header and 16 bytes of pixels they become 100, 40, 140 and 16.
inline void AppendDIB(TEmfRecordBuilder& r, std::size_t fieldsAt, std::size_t fixedSize, const TDIBParts* dib) {
  while (r.Offset() < fixedSize) r.U32(0);
  // A null bitmap leaves the four fields at zero, as a transfer without a source needs.
  if (!dib) return;
  r.PatchU32(fieldsAt, static_cast<std::uint32_t>(fixedSize));
  r.PatchU32(fieldsAt + 4, static_cast<std::uint32_t>(dib->Info.size()));
  r.PatchU32(fieldsAt + 8, static_cast<std::uint32_t>(fixedSize + dib->Info.size()));
  r.PatchU32(fieldsAt + 12, static_cast<std::uint32_t>(dib->Bits.size()));
  r.Bytes(dib->Info).Bytes(dib->Bits);
}
// EMR_BITBLT, or EMR_STRETCHBLT when a source size is given.
inline TEmfRecordBuilder BitBlt(const TRect& bounds, TTransferDest d, std::uint32_t rop, const TDIBParts* dib,
                                const TSize* sourceSize = nullptr, TPoint source = {}) {
  TEmfRecordBuilder r(sourceSize ? EMR_STRETCHBLT : EMR_BITBLT);
  r.Rect(bounds).I32(d.X).I32(d.Y).I32(d.Cx).I32(d.Cy).U32(rop).I32(source.X).I32(source.Y).XForm(TXForm{}).U32(0).U32(0);
  r.U32(0).U32(0).U32(0).U32(0);  // bitmap fields, patched by AppendDIB
  if (sourceSize) r.I32(sourceSize->cx).I32(sourceSize->cy);
  // The bitmap fields start at 84 and end at 100; the source size of a stretch adds 8 bytes, which
  // moves the bitmap to 108.
  AppendDIB(r, 84, sourceSize ? 108 : 100, dib);
  return r;
}
// EMR_ALPHABLEND or EMR_TRANSPARENTBLT of a whole source bitmap; field is the blend function or
// the transparent colour.
inline TEmfRecordBuilder Blend(std::uint32_t type, TTransferDest d, std::uint32_t field, const TDIBParts& dib, TSize src) {
  TEmfRecordBuilder r(type);
  // The bounds include their last pixel, hence the -1: a width of 10 at x 5 runs from 5 to 14.
  r.Rect(Rect(d.X, d.Y, d.X + d.Cx - 1, d.Y + d.Cy - 1)).I32(d.X).I32(d.Y).I32(d.Cx).I32(d.Cy).U32(field);
  r.I32(0).I32(0).XForm(TXForm{}).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).I32(src.cx).I32(src.cy);
  AppendDIB(r, 84, 108, &dib);
  return r;
}

inline TEmfRecordBuilder StretchDIBits(const TRect& bounds, TTransferDest d, const TRect& source, std::uint32_t rop,
                                       const TDIBParts* dib) {
  TEmfRecordBuilder r(EMR_STRETCHDIBITS);
  r.Rect(bounds).I32(d.X).I32(d.Y).I32(source.Left).I32(source.Top).I32(source.Width()).I32(source.Height());
  r.U32(0).U32(0).U32(0).U32(0).U32(0).U32(rop).I32(d.Cx).I32(d.Cy);
  // The bitmap fields come earlier here, at 48. The usage, raster operation and destination size
  // after them bring the fixed part to 80 bytes.
  AppendDIB(r, 48, 80, dib);
  return r;
}
// There is no destination size, because the pixels are copied unscaled. The scan range says which
// rows the bitmap holds and is written without comparing it to the pixels.
inline TEmfRecordBuilder SetDIBitsToDevice(const TRect& bounds, TPoint dest, TSize source, std::uint32_t startScan,
                                           std::uint32_t scans, const TDIBParts* dib) {
  TEmfRecordBuilder r(EMR_SETDIBITSTODEVICE);
  r.Rect(bounds).I32(dest.X).I32(dest.Y).I32(0).I32(0).I32(source.cx).I32(source.cy);
  r.U32(0).U32(0).U32(0).U32(0).U32(0).U32(startScan).U32(scans);
  AppendDIB(r, 48, 76, dib);
  return r;
}

}  // namespace metafile_test::rec

}  // namespace seitenwerk
