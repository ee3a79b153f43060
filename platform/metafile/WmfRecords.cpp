/*
 * Turns the variable-length parts of Windows-metafile records (points, strings, advances, region
 * scans, bitmaps) into values. Making a view first checks the record against a table of fixed
 * parameter words; its methods then work out from counts and flags in the leading words where the
 * variable data lies. Data that does not fit yields an empty result in some methods and an
 * exception in others, so callers have to allow for both.
 */
#include "platform/metafile/WmfRecords.h"

#include "platform/base/Exceptions.h"

namespace seitenwerk {

// Counts only what is present whatever the record's content: META_EXTTEXTOUT gives 4 because its
// rectangle, string and advances depend on the length and options. Raising a number makes the view
// reject shorter records.
std::size_t WmfFixedParameters(std::uint16_t function) {
  switch (function) {
    case META_SETBKMODE: case META_SETROP2: case META_SETPOLYFILLMODE: case META_SETSTRETCHBLTMODE:
    case META_SETTEXTALIGN: case META_RESTOREDC: case META_SELECTOBJECT: case META_SELECTCLIPREGION:
    case META_SELECTPALETTE: case META_DELETEOBJECT: case META_POLYGON: case META_POLYLINE: case META_POLYPOLYGON:
    case META_TEXTOUT: case META_INVERTREGION: case META_PAINTREGION:
      return 1;
    case META_SETBKCOLOR: case META_SETTEXTCOLOR: case META_SETWINDOWORG: case META_SETWINDOWEXT:
    case META_OFFSETWINDOWORG: case META_MOVETO: case META_LINETO: case META_OFFSETCLIPRGN:
    case META_DIBCREATEPATTERNBRUSH: case META_CREATEPALETTE: case META_FILLREGION:
      return 2;
    case META_SCALEWINDOWEXT: case META_SETPIXEL: case META_EXCLUDECLIPRECT: case META_INTERSECTCLIPRECT:
    case META_RECTANGLE: case META_ELLIPSE: case META_EXTTEXTOUT: case META_CREATEBRUSHINDIRECT:
    case META_FRAMEREGION:
      return 4;
    case META_CREATEPATTERNBRUSH:
    case META_CREATEPENINDIRECT:
      return 5;
    case META_ROUNDRECT: case META_PATBLT: case META_CREATEREGION: return 6;
    case META_ARC: case META_PIE: case META_CHORD: case META_DIBBITBLT: return 8;
    case META_CREATEFONTINDIRECT: case META_SETDIBTODEV: case META_BITBLT: return 9;
    case META_DIBSTRETCHBLT: return 10;
    case META_STRETCHDIB: case META_STRETCHBLT: return 11;
    default: return 0;
  }
}

TByteView TWmfRecord::From(std::size_t i) const {
  const std::size_t at = 6 + 2 * i;
  // Rejects a start beyond the record before the subtraction below, which would otherwise wrap
  // around.
  FBytes.Require(at, 0);
  return FBytes.Sub(at, FBytes.Size() - at);
}

TWmrView::TWmrView(const TWmfRecord& r) : FRecord(r) {
  const std::size_t words = WmfFixedParameters(r.Function());
  if (r.ParameterWords() < words)
    throw EMetafileError("WMF record of function " + std::to_string(r.Function()) + " has " +
                         std::to_string(r.ParameterWords()) + " parameter words, fewer than its " +
                         std::to_string(words));
}

std::optional<std::vector<TPoint>> TWmrPoly::Points() const {
  const std::int16_t count = FRecord.S(0);
  // The sign is tested first because a negative count cast to size_t becomes huge. Points start at
  // byte 8, just after the count, and take 4 bytes each.
  if (count < 0 || !FRecord.Bytes().ContainsArray(8, std::size_t(count), 4)) return std::nullopt;
  std::vector<TPoint> points(count);
  for (int i = 0; i < count; ++i) points[i] = FRecord.PointXY(1 + 2 * std::size_t(i));
  return points;
}

std::optional<std::vector<std::vector<TPoint>>> TWmrPolyPolygon::Figures() const {
  const std::uint16_t polygons = FRecord.W(0);
  std::vector<std::vector<TPoint>> figures(polygons);
  // Word index of the first point, after the polygon count and one count per polygon: with 3
  // polygons it is 4. It runs on across the figures.
  std::size_t next = 1 + std::size_t{polygons};
  for (std::size_t f = 0; f < polygons; ++f) {
    const std::uint16_t count = FRecord.W(1 + f);
    // Checked per figure before its points are read, so a shortfall discards the figures already
    // gathered too.
    if (!FRecord.Bytes().ContainsArray(6 + 2 * next, count, 4)) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i, next += 2) figures[f].push_back(FRecord.PointXY(next));
  }
  return figures;
}

namespace {

std::string BytesAt(const TByteView& bytes, std::size_t offset, std::size_t count) {
  const TByteView text = bytes.Sub(offset, count);
  return std::string(reinterpret_cast<const char*>(text.Data()), text.Size());
}

}  // namespace

std::string TWmrTextOut::Text() const { return BytesAt(FRecord.Bytes(), 8, std::size_t(Length())); }

// The string is padded to whole words: 5 bytes take 3 words, so y is word 4 and x word 5.
TPoint TWmrTextOut::Reference() const { return FRecord.PointYX(1 + (std::size_t(Length()) + 1) / 2); }

std::optional<TRect> TWmrExtTextOut::Rect() const {
  if (!(Options() & (ETO_OPAQUE | ETO_CLIPPED))) return std::nullopt;
  return TRect{FRecord.S(4), FRecord.S(5), FRecord.S(6), FRecord.S(7)};
}

// The four words of the rectangle move the string from byte 14 to byte 22.
std::size_t TWmrExtTextOut::TextOffset() const { return (Options() & (ETO_OPAQUE | ETO_CLIPPED)) ? 22 : 14; }

std::string TWmrExtTextOut::Text() const { return BytesAt(FRecord.Bytes(), TextOffset(), std::size_t(Length())); }

std::vector<std::int32_t> TWmrExtTextOut::Dx() const {
  const std::size_t length = std::size_t(Length());
  // The advances start on a word boundary: a 5-byte string without rectangle begins at 14 and is
  // padded to 6 bytes, which puts them at 20.
  const std::size_t at = TextOffset() + (length + 1) / 2 * 2;
  std::vector<std::int32_t> dx;
  if (length == 0 || !FRecord.Bytes().ContainsArray(at, length, 2)) return dx;
  for (std::size_t i = 0; i < length; ++i) dx.push_back(FRecord.Bytes().I16(at + 2 * i));
  return dx;
}

std::string TWmrCreateFont::FaceName() const {
  std::string face;
  const TByteView& bytes = FRecord.Bytes();
  // The name starts after the nine fixed words (6 + 18 = 24) and needs no terminator.
  for (std::size_t i = 24; i < 24 + 32 && bytes.Contains(i, 1) && bytes.U8(i) != 0; ++i)
    face.push_back(static_cast<char>(bytes.U8(i)));
  return face;
}

std::vector<TRect> TWmrCreateRegion::Rects() const {
  std::vector<TRect> rects;
  const TByteView& bytes = FRecord.Bytes();
  const std::uint16_t scans = FRecord.W(5);
  std::size_t at = 6 + 22;
  for (std::size_t s = 0; s < scans; ++s) {
    const std::uint16_t count = bytes.U16(at);
    const std::int16_t top = bytes.I16(at + 2), bottom = bytes.I16(at + 4);
    // Each pair of x values gives one rectangle between the scan's top and bottom; an odd last
    // value is ignored.
    for (std::size_t i = 0; i + 1 < count; i += 2)
      rects.push_back(TRect{bytes.I16(at + 6 + 2 * i), top, bytes.I16(at + 8 + 2 * i), bottom});
    // Skips three leading words, the x values and the repeated count: a count of 4 gives two
    // rectangles and advances 16 bytes.
    at += 6 + 2 * std::size_t{count} + 2;
  }
  return rects;
}

namespace {

// The size of a packed DIB's BITMAPINFO (header, masks and colour table) before its pixels.
std::size_t DibInfoSize(const TByteView& dib) {
  const std::uint32_t headerSize = dib.U32(0);
  if (headerSize == 12) {  // core header: three-byte colour entries
    const std::uint16_t bits = dib.U16(10);
    return 12 + (bits <= 8 ? (std::size_t{1} << bits) * 3 : 0);
  }
  if (headerSize < 40) throw EMetafileError("WMF bitmap with an invalid header size");
  const std::uint16_t bits = dib.U16(14);
  const std::uint32_t compression = dib.U32(16);
  const std::uint32_t used = dib.U32(32);
  std::size_t masks = 0;
  // Only the 40-byte header has its masks after it; for larger ones nothing is added.
  if (headerSize == 40 && compression == BI_BITFIELDS) masks = 12;
  if (headerSize == 40 && compression == BI_ALPHABITFIELDS) masks = 16;
  // Zero colours used means a full table up to 8 bits: 8 bits with a 40-byte header give 40 + 256
  // * 4 = 1064 bytes.
  std::size_t colors = used != 0 ? used : (bits <= 8 ? std::size_t{1} << bits : 0);
  if (colors > 256 && bits <= 8) colors = 256;
  return headerSize + masks + colors * 4;
}

}  // namespace

TWmfDib PackedDibFrom(const TWmfRecord& r, std::size_t i) {
  const TByteView dib = r.From(i);
  const std::size_t info = DibInfoSize(dib);
  // Ensures that the size of the pixel part below cannot go negative.
  dib.Require(0, info);
  return {dib.Sub(0, info), dib.Sub(info, dib.Size() - info)};
}

TByteView TWmrCreatePatternBrush::Bits() const {
  constexpr std::size_t at = 6 + 14 + 18;  // header, bitmap fields, reserved
  // Negative dimensions count as zero, so they give an empty view instead of a huge size.
  const std::size_t rowBytes = WidthBytes() > 0 ? std::size_t(WidthBytes()) : 0;
  const std::size_t rows = Height() > 0 ? std::size_t(Height()) : 0;
  if (!FRecord.Bytes().ContainsArray(at, rowBytes, rows)) return {};
  return FRecord.Bytes().Sub(at, rowBytes * rows);
}

}  // namespace seitenwerk
