/*
 * Builds EMF+ records in memory with their bytes under the test's control. The object factories
 * return bare bytes, which Object wraps in a record that stores them under an id; drawing records
 * can then name that id in the low byte of their flags or in a data word. Comment turns a list of
 * records into one GDI comment, and it alone writes the record headers, sizes and padding. The
 * factories check nothing: counts come from the lists passed in, and an object's record has to
 * come before the records that use its id.
 */
#pragma once
// Factories for EMF+ records and the comment records that carry them, named after the records.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/metafile/EmfPlusRecords.h"
#include "platform/metafile/EmfWriter.h"
#include "platform/metafile/GdiConstants.h"

namespace seitenwerk {

namespace metafile_test::plus {

// Little-endian bytes of an EMF+ record's data or of an object.
class Bytes {
public:
  Bytes& U8(std::uint8_t v) { return Put(&v, 1); }
  Bytes& U16(std::uint16_t v) { return Put(&v, 2); }
  Bytes& I16(std::int16_t v) { return Put(&v, 2); }
  Bytes& U32(std::uint32_t v) { return Put(&v, 4); }
  Bytes& I32(std::int32_t v) { return Put(&v, 4); }
  Bytes& F32(float v) { return Put(&v, 4); }
  Bytes& Floats(std::initializer_list<float> values) {
    for (float f : values) F32(f);
    return *this;
  }
  // Writes the UTF-16 units alone, with no length and no terminator, so callers write the unit
  // count themselves.
  Bytes& Text(const std::u16string& s) {
    for (char16_t c : s) U16(c);
    return *this;
  }
  Bytes& Append(const Bytes& other) {
    FBytes.insert(FBytes.end(), other.FBytes.begin(), other.FBytes.end());
    return *this;
  }
  // Pads with zero bytes to the next multiple of 4: 5 bytes become 8, while 0 or 8 bytes stay as
  // they are.
  Bytes& Align4() {
    while (FBytes.size() % 4) FBytes.push_back(0);
    return *this;
  }
  const std::vector<std::uint8_t>& Data() const { return FBytes; }

private:
  // Copies the value as it lies in memory, so the result is little-endian only because the host
  // is.
  Bytes& Put(const void* p, std::size_t n) {
    // Byte by byte: g++ 12 warns falsely about a range inserted at the end of a small vector.
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) FBytes.push_back(b[i]);
    return *this;
  }
  std::vector<std::uint8_t> FBytes;
};

// A record before it is serialised. Data may have any length, since Comment pads it and derives
// both size fields from it.
struct Record {
  std::uint16_t Type;
  std::uint16_t Flags;
  Bytes Data;
  // A size other than 0 is written instead of the true one.
  std::uint32_t ClaimedSize = 0;
};

// A comment record with the EMF+ records in order.
inline TEmfRecordBuilder Comment(const std::vector<Record>& records) {
  Bytes payload;
  // Written once per comment, ahead of the first record, and counted in the payload size below.
  payload.U32(0x2B464D45);
  for (const Record& r : records) {
    // Pads a copy, because the caller's records are const and may be played again.
    Bytes data = r.Data;
    data.Align4();
    payload.U16(r.Type).U16(r.Flags);
    // The total covers the 12 header bytes and the padded data: 5 data bytes become 8, giving a
    // size of 20 and a data size of 8. A claimed size replaces only this first field, so the data
    // size that follows stays true.
    payload.U32(r.ClaimedSize ? r.ClaimedSize : static_cast<std::uint32_t>(12 + data.Data().size()));
    payload.U32(static_cast<std::uint32_t>(data.Data().size())).Append(data);
  }
  TEmfRecordBuilder comment(EMR_GDICOMMENT);
  comment.U32(static_cast<std::uint32_t>(payload.Data().size())).Bytes(payload.Data());
  return comment;
}

constexpr std::uint32_t kGraphicsVersion = 0xDBC01002;

// The dual flag tells a reader that plain EMF records repeat the same drawing. The one resolution
// is written for both axes.
inline Record Header(bool dual = true, std::uint32_t dpi = 96) {
  return {EMFPLUS_HEADER, static_cast<std::uint16_t>(dual ? 1 : 0), Bytes().U32(kGraphicsVersion).U32(1).U32(dpi).U32(dpi)};
}
inline Record GetDC() { return {EMFPLUS_GETDC, 0, {}}; }
inline Record EndOfFile() { return {EMFPLUS_ENDOFFILE, 0, {}}; }

// Objects.
inline Bytes SolidBrush(std::uint32_t argb) { return std::move(Bytes().U32(kGraphicsVersion).U32(0).U32(argb)); }
// A linear gradient brush from start to end colour across the rectangle, repeated by the wrap mode.
inline Bytes LinearGradientBrush(TEmfPlusRectF r, std::uint32_t start, std::uint32_t end, std::uint32_t wrap = 0) {
  // The chain yields an lvalue reference to the temporary, so std::move lets the returned object
  // take over its buffer instead of copying it. The other factories do the same.
  return std::move(Bytes().U32(kGraphicsVersion).U32(4).U32(0).U32(wrap)
                       .Floats({float(r.X), float(r.Y), float(r.Width), float(r.Height)}).U32(start).U32(end).U32(0).U32(0));
}
// A pen, with line caps of its own at the start and end when they are given.
inline Bytes Pen(float width, std::uint32_t argb, std::uint32_t unit = EMFPLUS_UNIT_WORLD, std::int32_t lineStyle = -1,
                 const Bytes* startCap = nullptr, const Bytes* endCap = nullptr) {
  Bytes b;
  // Each flag announces an optional field. A line style of 0 still writes its field; only a
  // negative one leaves it out.
  const std::uint32_t flags = (lineStyle >= 0 ? 0x20 : 0) | (startCap ? 0x800 : 0) | (endCap ? 0x1000 : 0);
  b.U32(kGraphicsVersion).U32(0).U32(flags).U32(unit).F32(width);
  if (lineStyle >= 0) b.I32(lineStyle);
  // Optional fields carry no tags, so they must follow in ascending order of their flag bits. A
  // line style with an end cap gives flags 0x1020, then the style, the cap's byte count, the cap
  // and finally the brush.
  for (const Bytes* cap : {startCap, endCap})
    if (cap) b.U32(static_cast<std::uint32_t>(cap->Data().size())).Append(*cap);
  return std::move(b.Append(SolidBrush(argb)));
}
// A pen of the custom line style with its dash and gap lengths (in pen widths).
inline Bytes DashedPen(float width, std::uint32_t argb, const std::vector<float>& dashes) {
  Bytes b;
  // The two flags announce the line style and the dash array. Style 5 is the custom one, which
  // makes a reader take the lengths that follow.
  b.U32(kGraphicsVersion).U32(0).U32(0x20 | 0x100).U32(EMFPLUS_UNIT_WORLD).F32(width).I32(5);
  b.U32(static_cast<std::uint32_t>(dashes.size()));
  for (float d : dashes) b.F32(d);
  return std::move(b.Append(SolidBrush(argb)));
}
// A path of float points with one type byte each.
inline Bytes Path(const std::vector<std::pair<float, float>>& points, const std::vector<std::uint8_t>& types) {
  Bytes b;
  // The count comes from the points alone, so types needs exactly one entry per point. Three
  // points give 12 + 24 + 3 = 39 bytes, which stay unpadded here.
  b.U32(kGraphicsVersion).U32(static_cast<std::uint32_t>(points.size())).U32(0);
  for (const auto& [x, y] : points) b.F32(x).F32(y);
  for (std::uint8_t t : types) b.U8(t);
  return b;
}
// A line cap filled with its figure, and an adjustable arrow (width and height in pen widths).
inline Bytes FilledCap(const Bytes& path) {
  Bytes b;
  // The second word, 0, marks the cap as a custom one drawn from a path, and the flag word 1
  // announces a fill path. These fixed fields take 56 bytes, after which come the path's byte
  // count and the path.
  b.U32(kGraphicsVersion).U32(0).U32(1).U32(0).F32(0).U32(0).U32(0).U32(0).F32(10).F32(1).Floats({0, 0, 0, 0});
  return std::move(b.U32(static_cast<std::uint32_t>(path.Data().size())).Append(path));
}
inline Bytes ArrowCap(float width, float height) {
  Bytes b;
  // The second word, 1, selects the arrow form, which is described by numbers alone, so no path or
  // length follows its 60 bytes.
  b.U32(kGraphicsVersion).U32(1).F32(width).F32(height).F32(0).U32(1).U32(0).U32(0).U32(0).F32(10).F32(1);
  return std::move(b.Floats({0, 0, 0, 0}));
}
// The length counts UTF-16 units, not bytes. An odd one leaves the object 2 bytes short of a
// multiple of 4, which Comment makes up.
inline Bytes Font(float emSize, std::uint32_t unit, const std::u16string& family, std::uint32_t style = 0) {
  return std::move(Bytes().U32(kGraphicsVersion).F32(emSize).U32(unit).U32(style).U32(0)
                       .U32(static_cast<std::uint32_t>(family.size())).Text(family));
}
// A fixed 60 bytes. The last two words count tab stops and character ranges, and as both are 0
// nothing follows them.
inline Bytes StringFormat(std::uint32_t alignment, std::uint32_t lineAlignment, std::uint32_t flags = 0) {
  Bytes b;
  b.U32(kGraphicsVersion).U32(flags).U32(0).U32(alignment).U32(lineAlignment).U32(0).U32(0).F32(0).U32(0)
      .F32(0).F32(0).F32(0).U32(0).U32(0).U32(0);
  return b;
}
// The type goes into the high byte of the flags and the id into the low one: type 3 with id 2
// gives 0x0302. The object is never split, so it has to fit into one record.
inline Record Object(std::uint8_t id, TEmfPlusObjectType type, const Bytes& object) {
  return {EMFPLUS_OBJECT, static_cast<std::uint16_t>((static_cast<unsigned>(type) << 8) | id), object};
}

// Drawing records; a brush is a colour (0xAARRGGBB) unless brushIsObject.
inline Record FillRects(std::uint32_t brush, std::initializer_list<TEmfPlusRectF> rects, bool brushIsObject = false) {
  Bytes b;
  b.U32(brush).U32(static_cast<std::uint32_t>(rects.size()));
  for (const auto& r : rects) b.F32(float(r.X)).F32(float(r.Y)).F32(float(r.Width)).F32(float(r.Height));
  // Bit 0x8000 makes a reader take the brush word as a colour; without it the same word is an
  // object id.
  return {EMFPLUS_FILLRECTS, static_cast<std::uint16_t>(brushIsObject ? 0 : 0x8000), b};
}
inline Record DrawRects(std::uint8_t pen, std::initializer_list<TEmfPlusRectF> rects) {
  Bytes b;
  b.U32(static_cast<std::uint32_t>(rects.size()));
  for (const auto& r : rects) b.F32(float(r.X)).F32(float(r.Y)).F32(float(r.Width)).F32(float(r.Height));
  return {EMFPLUS_DRAWRECTS, pen, b};
}
// A point count followed by x and y as floats. The records that use it leave flag 0x4000 clear,
// since that bit would announce 16-bit integer points.
inline Bytes PointList(const std::vector<std::pair<float, float>>& points) {
  Bytes b;
  b.U32(static_cast<std::uint32_t>(points.size()));
  for (const auto& [x, y] : points) b.F32(x).F32(y);
  return b;
}
inline Record FillPolygon(std::uint32_t argb, const std::vector<std::pair<float, float>>& points) {
  return {EMFPLUS_FILLPOLYGON, 0x8000, std::move(Bytes().U32(argb).Append(PointList(points)))};
}
// Flag 0x2000 asks for a line from the last point back to the first, so the start point need not
// be repeated. Pen 3 with closed set gives 0x2003.
inline Record DrawLines(std::uint8_t pen, const std::vector<std::pair<float, float>>& points, bool closed = false) {
  return {EMFPLUS_DRAWLINES, static_cast<std::uint16_t>(pen | (closed ? 0x2000 : 0)), PointList(points)};
}
inline Record FillEllipse(std::uint32_t argb, TEmfPlusRectF r) {
  return {EMFPLUS_FILLELLIPSE, 0x8000,
          std::move(Bytes().U32(argb).F32(float(r.X)).F32(float(r.Y)).F32(float(r.Width)).F32(float(r.Height)))};
}
inline Record DrawEllipse(std::uint8_t pen, TEmfPlusRectF r) {
  return {EMFPLUS_DRAWELLIPSE, pen, std::move(Bytes().F32(float(r.X)).F32(float(r.Y)).F32(float(r.Width)).F32(float(r.Height)))};
}
// The low flag byte holds the path here, and the brush colour is the only data.
inline Record FillPath(std::uint8_t path, std::uint32_t argb) {
  return {EMFPLUS_FILLPATH, static_cast<std::uint16_t>(0x8000 | path), std::move(Bytes().U32(argb))};
}
// The path takes the low flag byte, so the pen id moves into the data, unlike in the other pen
// records.
inline Record DrawPath(std::uint8_t path, std::uint32_t pen) { return {EMFPLUS_DRAWPATH, path, std::move(Bytes().U32(pen))}; }
inline Record DrawString(std::uint8_t font, std::uint32_t argb, std::uint32_t format, TEmfPlusRectF layout,
                         const std::u16string& text) {
  Bytes b;
  // The font id sits in the flags and the format id in the data. Three characters make 28 + 6 = 34
  // data bytes, which Comment pads to 36, while the count stays 3.
  b.U32(argb).U32(format).U32(static_cast<std::uint32_t>(text.size()));
  b.F32(float(layout.X)).F32(float(layout.Y)).F32(float(layout.Width)).F32(float(layout.Height)).Text(text);
  return {EMFPLUS_DRAWSTRING, static_cast<std::uint16_t>(0x8000 | font), b};
}
inline Record DrawDriverString(std::uint8_t font, std::uint32_t argb, std::uint32_t options, const std::u16string& glyphs,
                               const std::vector<std::pair<float, float>>& positions) {
  Bytes b;
  // The zero after the options says that no matrix follows. Only the glyphs are counted, and the
  // positions start right after them without padding: three glyphs put the first position at data
  // offset 22.
  b.U32(argb).U32(options).U32(0).U32(static_cast<std::uint32_t>(glyphs.size())).Text(glyphs);
  for (const auto& [x, y] : positions) b.F32(x).F32(y);
  return {EMFPLUS_DRAWDRIVERSTRING, static_cast<std::uint16_t>(0x8000 | font), b};
}

// A bitmap image object of 32-bit ARGB pixels, rows top first.
inline Bytes ArgbImage(int width, int height, const std::vector<std::uint32_t>& pixels) {
  Bytes b;
  // The stride is 4 bytes per pixel, and being positive it means rows run from the top. A 2 by 2
  // image has stride 8 and 28 + 16 = 44 bytes; pixels must hold width times height values.
  b.U32(kGraphicsVersion).U32(1).I32(width).I32(height).I32(4 * width).U32(EMFPLUS_PIXEL_32BPP_ARGB).U32(0);
  for (std::uint32_t p : pixels) b.U32(p);
  return b;
}
inline Record DrawImage(std::uint8_t image, TEmfPlusRectF source, TEmfPlusRectF dest) {
  Bytes b;
  b.U32(0).U32(EMFPLUS_UNIT_PIXEL).Floats({float(source.X), float(source.Y), float(source.Width), float(source.Height)});
  b.Floats({float(dest.X), float(dest.Y), float(dest.Width), float(dest.Height)});
  return {EMFPLUS_DRAWIMAGE, image, b};
}
// Starts like DrawImage, but a counted point list replaces the destination rectangle, so the image
// can be rotated or sheared.
inline Record DrawImagePoints(std::uint8_t image, TEmfPlusRectF source, const std::vector<std::pair<float, float>>& corners) {
  Bytes b;
  b.U32(0).U32(EMFPLUS_UNIT_PIXEL).Floats({float(source.X), float(source.Y), float(source.Width), float(source.Height)});
  return {EMFPLUS_DRAWIMAGEPOINTS, image, std::move(b.Append(PointList(corners)))};
}
// Transforms and states; append applies the new transform after the current one.
inline Record SetWorldTransform(std::initializer_list<float> m) { return {EMFPLUS_SETWORLDTRANSFORM, 0, std::move(Bytes().Floats(m))}; }
inline Record ResetWorldTransform() { return {EMFPLUS_RESETWORLDTRANSFORM, 0, {}}; }
inline Record MultiplyWorldTransform(std::initializer_list<float> m, bool append) {
  return {EMFPLUS_MULTIPLYWORLDTRANSFORM, static_cast<std::uint16_t>(append ? 0x2000 : 0), std::move(Bytes().Floats(m))};
}
// Without append the translation is applied before the current transform. Under a scale of 2, a dx
// of 10 moves the drawing by 20, but by 10 when appended.
inline Record TranslateWorldTransform(float dx, float dy, bool append = false) {
  return {EMFPLUS_TRANSLATEWORLDTRANSFORM, static_cast<std::uint16_t>(append ? 0x2000 : 0), std::move(Bytes().F32(dx).F32(dy))};
}
inline Record ScaleWorldTransform(float sx, float sy, bool append = false) {
  return {EMFPLUS_SCALEWORLDTRANSFORM, static_cast<std::uint16_t>(append ? 0x2000 : 0), std::move(Bytes().F32(sx).F32(sy))};
}
inline Record RotateWorldTransform(float degrees, bool append = false) {
  return {EMFPLUS_ROTATEWORLDTRANSFORM, static_cast<std::uint16_t>(append ? 0x2000 : 0), std::move(Bytes().F32(degrees))};
}
// The unit travels in the flags and only the scale in the data.
inline Record SetPageTransform(std::uint32_t unit, float scale) { return {EMFPLUS_SETPAGETRANSFORM, static_cast<std::uint16_t>(unit), std::move(Bytes().F32(scale))}; }
// Pies and arcs: angles in degrees, clockwise from the x axis.
inline Record FillPie(std::uint32_t argb, float start, float sweep, TEmfPlusRectF r) {
  return {EMFPLUS_FILLPIE, 0x8000,
          std::move(Bytes().U32(argb).F32(start).F32(sweep).Floats({float(r.X), float(r.Y), float(r.Width), float(r.Height)}))};
}
// Arc and pie share one data layout, so the record type alone decides whether the two radii are
// drawn.
inline Record DrawArc(std::uint8_t pen, float start, float sweep, TEmfPlusRectF r, bool pie = false) {
  return {pie ? EMFPLUS_DRAWPIE : EMFPLUS_DRAWARC, pen,
          std::move(Bytes().F32(start).F32(sweep).Floats({float(r.X), float(r.Y), float(r.Width), float(r.Height)}))};
}
// Cardinal splines and Bézier runs.
inline Record DrawCurve(std::uint8_t pen, float tension, std::uint32_t offset, std::uint32_t segments,
                        const std::vector<std::pair<float, float>>& points) {
  return {EMFPLUS_DRAWCURVE, pen, std::move(Bytes().F32(tension).U32(offset).U32(segments).Append(PointList(points)))};
}
inline Record FillClosedCurve(std::uint32_t argb, float tension, const std::vector<std::pair<float, float>>& points) {
  return {EMFPLUS_FILLCLOSEDCURVE, 0x8000, std::move(Bytes().U32(argb).F32(tension).Append(PointList(points)))};
}
// The first curve takes 4 points and each further one 3, starting where the last ended: 7 points
// make two curves.
inline Record DrawBeziers(std::uint8_t pen, const std::vector<std::pair<float, float>>& points) {
  return {EMFPLUS_DRAWBEZIERS, pen, PointList(points)};
}
// Clipping; mode is a combine mode (0 replace … 5 complement).
inline std::uint16_t ClipFlags(std::uint8_t mode, std::uint8_t id = 0) { return static_cast<std::uint16_t>(mode << 8 | id); }
inline Record SetClipRect(std::uint8_t mode, TEmfPlusRectF r) {
  return {EMFPLUS_SETCLIPRECT, ClipFlags(mode), std::move(Bytes().Floats({float(r.X), float(r.Y), float(r.Width), float(r.Height)}))};
}
inline Record SetClipPath(std::uint8_t mode, std::uint8_t path) { return {EMFPLUS_SETCLIPPATH, ClipFlags(mode, path), {}}; }
inline Record SetClipRegion(std::uint8_t mode, std::uint8_t region) { return {EMFPLUS_SETCLIPREGION, ClipFlags(mode, region), {}}; }
inline Record ResetClip() { return {EMFPLUS_RESETCLIP, 0, {}}; }
inline Record OffsetClip(float dx, float dy) { return {EMFPLUS_OFFSETCLIP, 0, std::move(Bytes().F32(dx).F32(dy))}; }
inline Record FillRegion(std::uint8_t region, std::uint32_t argb) {
  return {EMFPLUS_FILLREGION, static_cast<std::uint16_t>(0x8000 | region), std::move(Bytes().U32(argb))};
}
// Region nodes, and the region object of a root node.
inline Bytes RegionRect(TEmfPlusRectF r) {
  return std::move(Bytes().U32(0x10000000).Floats({float(r.X), float(r.Y), float(r.Width), float(r.Height)}));
}
// The byte count covers the path exactly as built, without padding.
inline Bytes RegionPath(const Bytes& path) {
  return std::move(Bytes().U32(0x10000001).U32(static_cast<std::uint32_t>(path.Data().size())).Append(path));
}
inline Bytes RegionInfinite() { return std::move(Bytes().U32(0x10000003)); }
// The mode itself is the node type, and the children follow depth first, left before right.
inline Bytes RegionCombine(std::uint32_t mode, const Bytes& left, const Bytes& right) {
  return std::move(Bytes().U32(mode).Append(left).Append(right));
}
// The caller counts the nodes below the root: 0 for a single rectangle, 2 for a combination of
// two, 4 if one of those is itself a combination.
inline Bytes Region(const Bytes& root, std::uint32_t childNodes) {
  return std::move(Bytes().U32(kGraphicsVersion).U32(childNodes).Append(root));
}
inline Record Save(std::uint32_t index) { return {EMFPLUS_SAVE, 0, std::move(Bytes().U32(index))}; }
// The index has to match the one given to the Save whose state is wanted back.
inline Record Restore(std::uint32_t index) { return {EMFPLUS_RESTORE, 0, std::move(Bytes().U32(index))}; }
// The same, with the mode named.
inline Record SetClipRect(TEmfPlusCombineMode mode, TEmfPlusRectF r) { return SetClipRect(static_cast<std::uint8_t>(mode), r); }
inline Record SetClipPath(TEmfPlusCombineMode mode, std::uint8_t path) {
  return SetClipPath(static_cast<std::uint8_t>(mode), path);
}
}  // namespace metafile_test::plus

}  // namespace seitenwerk
