#pragma once
// Windows-metafile records and checked views on them. A record is its size word pair, its
// function and its parameter words; a view checks the parameters its function always has when
// it is made, and every read stays inside the record (EMetafileError otherwise).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/ByteView.h"
#include "platform/base/Geometry.h"
#include "platform/metafile/GdiConstants.h"

namespace seitenwerk {

// Parameter words that every record of the function has; 0 where the function has none or
// where they depend on the record.
std::size_t WmfFixedParameters(std::uint16_t function);

// One record with checked access to its parameter words (word i lies at byte 6 + 2i).
class TWmfRecord {
public:
  explicit TWmfRecord(TByteView bytes) : FBytes(bytes) {}
  std::uint16_t Function() const { return FBytes.U16(4); }
  const TByteView& Bytes() const { return FBytes; }
  std::size_t Size() const { return FBytes.Size(); }
  std::size_t ParameterWords() const { return (FBytes.Size() - 6) / 2; }

  std::int16_t S(std::size_t i) const { return FBytes.I16(6 + 2 * i); }
  std::uint16_t W(std::size_t i) const { return FBytes.U16(6 + 2 * i); }
  std::uint32_t D(std::size_t i) const { return FBytes.U32(6 + 2 * i); }
  TPoint PointXY(std::size_t i) const { return {S(i), S(i + 1)}; }
  // Most records store points y first.
  TPoint PointYX(std::size_t i) const { return {S(i + 1), S(i)}; }
  // A rectangle stored bottom, right, top, left.
  TRect RectBRTL(std::size_t i) const { return TRect{S(i + 3), S(i + 2), S(i + 1), S(i)}; }
  // The bytes from parameter word i to the end of the record.
  TByteView From(std::size_t i) const;

private:
  TByteView FBytes;
};

// A view checks the fixed parameters of its record's function when it is made.
class TWmrView {
public:
  const TWmfRecord& Record() const { return FRecord; }

protected:
  explicit TWmrView(const TWmfRecord& r);
  TWmfRecord FRecord;
};

// A record whose parameters are plain words (modes, colours, points, rectangles, indices): the
// fixed words checked, read by index.
class TWmrParameters : public TWmrView {
public:
  explicit TWmrParameters(const TWmfRecord& r) : TWmrView(r) {}
  std::int16_t S(std::size_t i) const { return FRecord.S(i); }
  std::uint16_t W(std::size_t i) const { return FRecord.W(i); }
  std::uint32_t D(std::size_t i) const { return FRecord.D(i); }
  TPoint PointYX(std::size_t i) const { return FRecord.PointYX(i); }
  TRect RectBRTL(std::size_t i) const { return FRecord.RectBRTL(i); }
};

// META_POLYGON, META_POLYLINE: a count and x, y pairs.
class TWmrPoly : public TWmrView {
public:
  explicit TWmrPoly(const TWmfRecord& r) : TWmrView(r) {}
  // None when the count is negative or the record holds fewer points.
  std::optional<std::vector<TPoint>> Points() const;
};

// META_POLYPOLYGON: a polygon count, the point count of each, then the points.
class TWmrPolyPolygon : public TWmrView {
public:
  explicit TWmrPolyPolygon(const TWmfRecord& r) : TWmrView(r) {}
  // None when the record holds fewer points than its counts ask for.
  std::optional<std::vector<std::vector<TPoint>>> Figures() const;
};

// META_TEXTOUT: the string, then the reference point (y, x).
class TWmrTextOut : public TWmrView {
public:
  explicit TWmrTextOut(const TWmfRecord& r) : TWmrView(r) {}
  std::int16_t Length() const { return FRecord.S(0); }
  std::string Text() const;  // Length() bytes
  TPoint Reference() const;
};

// META_EXTTEXTOUT: reference point, length, options, an optional rectangle, the string and
// optional 16-bit advances.
class TWmrExtTextOut : public TWmrView {
public:
  explicit TWmrExtTextOut(const TWmfRecord& r) : TWmrView(r) {}
  TPoint Reference() const { return FRecord.PointYX(0); }
  std::int16_t Length() const { return FRecord.S(2); }
  std::uint16_t Options() const { return FRecord.W(3); }
  // The rectangle (left, top, right, bottom) that ETO_OPAQUE or ETO_CLIPPED brings.
  std::optional<TRect> Rect() const;
  std::string Text() const;  // Length() bytes
  // One advance per byte, or none when the record does not hold them all.
  std::vector<std::int32_t> Dx() const;

private:
  std::size_t TextOffset() const;
};

// The logical font of META_CREATEFONTINDIRECT, its face name as the record's bytes.
class TWmrCreateFont : public TWmrView {
public:
  explicit TWmrCreateFont(const TWmfRecord& r) : TWmrView(r) {}
  std::int16_t Height() const { return FRecord.S(0); }
  std::int16_t Width() const { return FRecord.S(1); }
  std::int16_t Escapement() const { return FRecord.S(2); }
  std::int16_t Orientation() const { return FRecord.S(3); }
  std::int16_t Weight() const { return FRecord.S(4); }
  std::uint8_t Italic() const { return Byte(16); }
  std::uint8_t Underline() const { return Byte(17); }
  std::uint8_t StrikeOut() const { return Byte(18); }
  std::uint8_t CharSet() const { return Byte(19); }
  std::uint8_t OutPrecision() const { return Byte(20); }
  std::uint8_t ClipPrecision() const { return Byte(21); }
  std::uint8_t Quality() const { return Byte(22); }
  std::uint8_t PitchAndFamily() const { return Byte(23); }
  // Up to 32 bytes, ending at a zero byte or at the end of the record.
  std::string FaceName() const;

private:
  std::uint8_t Byte(std::size_t offset) const { return FRecord.Bytes().U8(offset); }
};

// META_CREATEPALETTE: version, count and the entries.
class TWmrCreatePalette : public TWmrView {
public:
  explicit TWmrCreatePalette(const TWmfRecord& r) : TWmrView(r) {}
  std::uint16_t Count() const { return FRecord.W(1); }
  bool HoldsEntries() const { return FRecord.Bytes().ContainsArray(10, Count(), 4); }
  std::uint32_t Entry(std::size_t i) const { return FRecord.Bytes().U32(10 + 4 * i); }
};

// META_CREATEREGION: a header of ten words, then scans (count, top, bottom, count / 2 x-pairs,
// count again); the region as rectangles in logical units.
class TWmrCreateRegion : public TWmrView {
public:
  explicit TWmrCreateRegion(const TWmfRecord& r) : TWmrView(r) {}
  std::vector<TRect> Rects() const;
};

// A packed DIB inside a record: BITMAPINFO (header, masks, colour table) and the pixels after it.
struct TWmfDib {
  TByteView Info, Bits;
};
// The packed DIB that fills the record from parameter word i on.
TWmfDib PackedDibFrom(const TWmfRecord& r, std::size_t i);

// META_CREATEPATTERNBRUSH: a device-dependent bitmap (BITMAP16) and its bits.
class TWmrCreatePatternBrush : public TWmrView {
public:
  explicit TWmrCreatePatternBrush(const TWmfRecord& r) : TWmrView(r) {}
  std::int16_t Width() const { return FRecord.S(1); }
  std::int16_t Height() const { return FRecord.S(2); }
  std::int16_t WidthBytes() const { return FRecord.S(3); }
  std::uint8_t Planes() const { return FRecord.Bytes().U8(14); }
  std::uint8_t BitsPixel() const { return FRecord.Bytes().U8(15); }
  // The rows of bits after the header and its reserved bytes; empty when they do not fit.
  TByteView Bits() const;
};

}  // namespace seitenwerk
