/*
 * Decodes the variable parts of enhanced-metafile records: points, bitmaps, text, palettes,
 * gradients and regions. A view first requires the fixed part that EmfFixedSize gives for its
 * type; the poly, gradient and region views then settle their counts or offsets once in the
 * constructor, and their getters build on those stored values. Field reads end in
 * TEmfRecord::Require, which raises EMetafileError with the record's index, type and file
 * position. Where a view takes TEmfArrays, kWhole refuses an array that does not fit, while kHeld
 * works with the elements that are there.
 */
#include "platform/metafile/EmfRecords.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace seitenwerk {

// Require runs first so that a block that does not fit raises an error naming this record.
TByteView TEmfRecord::Sub(std::size_t offset, std::size_t count) const {
  Require(offset, count, "data");
  return FBytes.Sub(offset, count);
}

void TEmfRecord::Require(std::size_t offset, std::size_t count, const char* what) const {
  if (FBytes.Contains(offset, count)) return;
  throw EMetafileError("EMF record " + std::to_string(FIndex) + " (type " + std::to_string(Type()) + ", " +
                       std::to_string(Size()) + " bytes at file offset " + std::to_string(FFileOffset) + "): " +
                       what + " of " + std::to_string(count) + " bytes at offset " + std::to_string(offset) +
                       " lies outside the record");
}

// Sizes count from the type word, so they include the 8 bytes of type and size. They stop before
// optional or variable data, which is checked when it is read. A view that starts to read a
// further fixed field needs its type's size raised here, or the constructor will accept records
// too short for that field.
std::size_t EmfFixedSize(std::uint32_t type) {
  switch (type) {
    case EMR_HEADER: return 88;
    case EMR_SETMAPMODE: case EMR_SETBKMODE: case EMR_SETPOLYFILLMODE: case EMR_SETROP2: case EMR_SETSTRETCHBLTMODE:
    case EMR_SETTEXTALIGN: case EMR_SETICMMODE: case EMR_SETARCDIRECTION: case EMR_SETMITERLIMIT:
    case EMR_SETTEXTCOLOR: case EMR_SETBKCOLOR: case EMR_RESTOREDC: case EMR_SELECTOBJECT: case EMR_SELECTPALETTE:
    case EMR_DELETEOBJECT: case EMR_SELECTCLIPPATH: case EMR_GDICOMMENT:
      return 12;
    case EMR_SETWINDOWEXTEX: case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTEXTEX: case EMR_SETVIEWPORTORGEX:
    case EMR_SETBRUSHORGEX: case EMR_MOVETOEX: case EMR_LINETO: case EMR_OFFSETCLIPRGN: case EMR_CREATEPALETTE:
    case EMR_EXTSELECTCLIPRGN:
      return 16;
    case EMR_SETPIXELV: return 20;
    case EMR_SCALEVIEWPORTEXTEX: case EMR_SCALEWINDOWEXTEX: case EMR_RECTANGLE: case EMR_ELLIPSE:
    case EMR_INTERSECTCLIPRECT: case EMR_EXCLUDECLIPRECT: case EMR_CREATEBRUSHINDIRECT:
      return 24;
    case EMR_CREATEPEN: case EMR_ANGLEARC: case EMR_INVERTRGN: case EMR_PAINTRGN:
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16:
    case EMR_POLYDRAW: case EMR_POLYDRAW16:
      return 28;
    case EMR_SETWORLDTRANSFORM: case EMR_ROUNDRECT: case EMR_FILLRGN: case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
      return 32;
    case EMR_MODIFYWORLDTRANSFORM: case EMR_GRADIENTFILL: return 36;
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: case EMR_FRAMERGN: return 40;
    case EMR_EXTCREATEPEN: return 52;
    // Ends after the options field at 52. What follows depends on ETO_NO_RECT, so the rectangle
    // and the advance offset are checked on reading instead.
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: return 56;
    case EMR_SETDIBITSTODEVICE: return 76;
    case EMR_STRETCHDIBITS: return 80;
    case EMR_BITBLT: return 100;
    case EMR_EXTCREATEFONTINDIRECTW: return 104;
    case EMR_STRETCHBLT: case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT: return 108;
    case EMR_MASKBLT: return 128;
    default: return 8;
  }
}

namespace {

// Tests an offset field and the size field right after it without raising. A size of 0 means the
// part is absent, so its offset does not matter.
bool HoldsPart(const TEmfRecord& r, std::size_t offsetField) {
  const std::uint32_t offset = r.U32(offsetField), size = r.U32(offsetField + 4);
  return size == 0 || r.Bytes().Contains(offset, size);
}

// Each argument is the position of an offset field whose size field follows 4 bytes later. A part
// of size 0 stays an empty view and its offset is ignored; a declared part that leaves the record
// raises EMetafileError.
TEmfDib DibAt(const TEmfRecord& r, std::size_t infoFields, std::size_t bitsFields) {
  TEmfDib dib;
  const std::uint32_t infoOffset = r.U32(infoFields), infoSize = r.U32(infoFields + 4);
  const std::uint32_t bitsOffset = r.U32(bitsFields), bitsSize = r.U32(bitsFields + 4);
  if (infoSize != 0) dib.Info = r.Sub(infoOffset, infoSize);
  if (bitsSize != 0) dib.Bits = r.Sub(bitsOffset, bitsSize);
  return dib;
}

TRect DestRect(const TEmfRecord& r) {
  // The sums are formed in 64 bits, because a 32-bit x plus width could overflow: x = 2147483647
  // with width 10 gives 2147483657, which clamp turns back into 2147483647. A negative width
  // leaves Right below Left, so the rectangle is not normalised.
  const std::int64_t x = r.I32(24), y = r.I32(28);
  // Width and height are kept as the record says; Right and Bottom saturate rather than wrap.
  auto clamp = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(v, INT32_MIN), INT32_MAX));
  };
  return TRect{static_cast<int>(x), static_cast<int>(y), clamp(x + r.I32(32)), clamp(y + r.I32(36))};
}

}  // namespace

// The range test relies on the 16-bit poly types having consecutive numbers, the poly-poly and
// poly-draw forms included.
bool IsEmf16BitPointRecord(std::uint32_t type) {
  return (type >= EMR_POLYBEZIER16 && type <= EMR_POLYDRAW16);
}

TEmrPoly::TEmrPoly(const TEmfRecord& r, TEmfArrays arrays)
    : TEmrView(r), FPointSize(IsEmf16BitPointRecord(r.Type()) ? 4 : 8), FCount(r.U32(24)) {
  // Reading the count at offset 24 has already proved that the record has 28 bytes, so Size() - 28
  // below cannot wrap. Under kHeld, a 60-byte record that claims 10 points of 8 bytes keeps (60 -
  // 28) / 8 = 4.
  if (r.Bytes().ContainsArray(28, FCount, FPointSize)) return;
  if (arrays == TEmfArrays::kWhole) r.Require(28, std::size_t{FCount} * FPointSize, "point array");
  FCount = static_cast<std::uint32_t>((r.Size() - 28) / FPointSize);
}

// Callers keep i below Count(); the read itself is checked only against the end of the record.
TPoint TEmrPoly::Point(std::uint32_t i) const {
  const std::size_t at = 28 + std::size_t{i} * FPointSize;
  return FPointSize == 4 ? FRecord.PointS(at) : FRecord.PointL(at);
}

// The constructor has already bounded the count by the record's size, so a lying count cannot
// cause a huge allocation here.
std::vector<TPoint> TEmrPoly::Points() const {
  std::vector<TPoint> points(Count());
  for (std::uint32_t i = 0; i < points.size(); ++i) points[i] = Point(i);
  return points;
}

// Settles three things in order: where the points start, how many figure counts are present and
// how many points are present. With 2 declared figures the points start at 32 + 2 * 4 = 40. The
// offset must be computed before FFigureCount is cut, or the points would be read from the wrong
// place.
TEmrPolyPoly::TEmrPolyPoly(const TEmfRecord& r, TEmfArrays arrays)
    : TEmrView(r), FPointSize(IsEmf16BitPointRecord(r.Type()) ? 4 : 8), FFigureCount(r.U32(24)),
      FPointCount(r.U32(28)) {
  const TByteView& bytes = r.Bytes();
  const bool whole = arrays == TEmfArrays::kWhole;
  // The points follow the declared figure counts, however many of those the record holds.
  FPointsOffset = 32 + std::size_t{FFigureCount} * 4;
  if (!bytes.ContainsArray(32, FFigureCount, 4)) {
    if (whole) r.Require(32, std::size_t{FFigureCount} * 4, "figure counts");
    FFigureCount = static_cast<std::uint32_t>((r.Size() - 32) / 4);
  }
  if (!bytes.ContainsArray(FPointsOffset, FPointCount, FPointSize)) {
    if (whole) r.Require(FPointsOffset, std::size_t{FPointCount} * FPointSize, "point array");
    // When the declared figure counts already run past the record there are no points at all; the
    // test also keeps the unsigned subtraction from wrapping.
    FPointCount = FPointsOffset > r.Size() ? 0 : static_cast<std::uint32_t>((r.Size() - FPointsOffset) / FPointSize);
  }
  // Held views skip the sum check because Figures() shortens the figures itself.
  if (!whole) return;
  // Summed in 64 bits: in 32 bits, counts of 4294967295 and 2 would wrap to 1 and pass the check.
  // A total below FPointCount is accepted, and Figures() leaves the surplus points out.
  std::uint64_t total = 0;
  for (std::uint32_t f = 0; f < FFigureCount; ++f) total += FigurePoints(f);
  if (total > FPointCount)
    throw EMetafileError("EMF record " + std::to_string(r.Index()) + " (type " + std::to_string(r.Type()) +
                         "): its figures count " + std::to_string(total) + " points, the record holds " +
                         std::to_string(FPointCount));
}

// Returns the count as the record states it, so in a held view it can exceed the length of the
// same figure in Figures().
std::uint32_t TEmrPolyPoly::FigurePoints(std::uint32_t figure) const {
  return FRecord.U32(32 + std::size_t{figure} * 4);
}

TPoint TEmrPolyPoly::Point(std::uint32_t i) const {
  const std::size_t at = FPointsOffset + std::size_t{i} * FPointSize;
  return FPointSize == 4 ? FRecord.PointS(at) : FRecord.PointL(at);
}

// Deals the points out in sequence, with next running on across the figures. Each figure takes at
// most what is left, so FPointCount - next never wraps. With 5 points held and counts of 3 and 4,
// the figures get 3 and 2 points, and later ones are empty.
std::vector<std::vector<TPoint>> TEmrPolyPoly::Figures() const {
  std::vector<std::vector<TPoint>> figures(FFigureCount);
  std::uint32_t next = 0;
  for (std::uint32_t f = 0; f < figures.size(); ++f) {
    // Held figures take what is left of the points; whole ones always fit.
    figures[f].resize(std::min(FigurePoints(f), FPointCount - next));
    for (TPoint& p : figures[f]) p = Point(next++);
  }
  return figures;
}

TEmrPolyDraw::TEmrPolyDraw(const TEmfRecord& r, TEmfArrays arrays)
    : TEmrView(r), FPointSize(r.Type() == EMR_POLYDRAW16 ? 4 : 8), FCount(r.U32(24)) {
  // Points, then one type byte per point.
  FTypesOffset = 28 + std::size_t{FCount} * FPointSize;
  // The two arrays are adjacent, so they fit together exactly when count elements of point size
  // plus one byte fit.
  if (r.Bytes().ContainsArray(28, FCount, FPointSize + 1)) return;
  if (arrays == TEmfArrays::kWhole) r.Require(28, std::size_t{FCount} * (FPointSize + 1), "points and types");
  const std::size_t points = (r.Size() - 28) / FPointSize;
  // The type bytes stay where the declared count puts them, even after FCount is cut. Take a
  // 72-byte record claiming 10 points of 4 bytes: the types start at 68, there is room for 11
  // points but only 4 type bytes, so the count becomes 4 and each remaining point has both parts.
  const std::size_t types = FTypesOffset > r.Size() ? 0 : r.Size() - FTypesOffset;
  FCount = static_cast<std::uint32_t>(std::min(points, types));
}

TPoint TEmrPolyDraw::Point(std::uint32_t i) const {
  const std::size_t at = 28 + std::size_t{i} * FPointSize;
  return FPointSize == 4 ? FRecord.PointS(at) : FRecord.PointL(at);
}

std::uint8_t TEmrPolyDraw::PointType(std::uint32_t i) const { return FRecord.U8(FTypesOffset + i); }

TEmfDib TEmrExtCreatePen::Dib() const { return DibAt(FRecord, 12, 20); }

// The entry count is checked against the record before the vector is allocated, so an inflated
// count raises EMetafileError first.
std::vector<std::uint32_t> TEmrExtCreatePen::StyleEntries() const {
  const std::uint32_t count = FRecord.U32(48);
  if (!FRecord.Bytes().ContainsArray(52, count, 4)) FRecord.Require(52, std::size_t{count} * 4, "style entries");
  std::vector<std::uint32_t> entries(count);
  for (std::uint32_t i = 0; i < count; ++i) entries[i] = FRecord.U32(52 + std::size_t{i} * 4);
  return entries;
}

// Tests the same two field pairs, 16 and 24, that Dib() reads; the two must stay in step for a
// true result to mean that Dib() will not raise.
bool TEmrCreateDibBrush::HoldsDib() const { return HoldsPart(FRecord, 16) && HoldsPart(FRecord, 24); }
TEmfDib TEmrCreateDibBrush::Dib() const { return DibAt(FRecord, 16, 24); }

// The 16-bit count limits the array to 65535 entries, or 262140 bytes, and the room for it is
// required before anything is allocated.
std::vector<std::uint32_t> TEmrCreatePalette::Entries() const {
  const std::uint16_t count = EntryCount();
  FRecord.Require(16, std::size_t{count} * 4, "palette entries");
  std::vector<std::uint32_t> entries(count);
  for (std::uint16_t i = 0; i < count; ++i) entries[i] = Entry(i);
  return entries;
}

// The 32 units fill bytes 40 to 103, the end of the fixed part. A name that uses all of them has
// no terminating zero and is returned at full length.
WideString TEmrCreateFont::FaceName() const {
  WideString name;
  for (std::size_t i = 0; i < 32; ++i) {
    const char16_t c = static_cast<char16_t>(FRecord.U16(40 + 2 * i));
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

TRect TEmrExtTextOut::ClipRect() const {
  // Without a rectangle, offset 56 holds the advance-array offset, which must not be read as
  // coordinates.
  if (Options() & ETO_NO_RECT) return TRect{};
  return FRecord.RectL(56);
}

namespace {

// How many elements of elementSize from offset a text record may read: all count under kWhole
// (the read itself refuses what does not fit), those the record holds under kHeld.
std::size_t TextArrayCount(const TEmfRecord& r, std::size_t offset, std::size_t count, std::size_t elementSize,
                           TEmfArrays arrays) {
  // Under kWhole the count is returned unchecked, so callers must still check the range before
  // reading.
  if (arrays == TEmfArrays::kWhole || r.Bytes().ContainsArray(offset, count, elementSize)) return count;
  // An offset at or past the end yields 0 rather than a wrapped difference. With 5 two-byte
  // characters at offset 76 of an 80-byte record, 2 remain.
  return offset < r.Size() ? std::min(count, (r.Size() - offset) / elementSize) : 0;
}

}  // namespace

// An empty string returns before its offset is checked, so a meaningless offset does no harm when
// there are no characters.
WideString TEmrExtTextOut::WideText(TEmfArrays arrays) const {
  const std::size_t count = TextArrayCount(FRecord, StringOffset(), CharCount(), 2, arrays);
  if (count == 0) return {};
  if (!FRecord.Bytes().ContainsArray(StringOffset(), count, 2))
    FRecord.Require(StringOffset(), count * 2, "string");
  WideString text(count, u'\0');
  for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>(FRecord.U16(StringOffset() + 2 * i));
  return text;
}

// The bytes are copied as they are, embedded zeros included; no code page is applied here.
std::string TEmrExtTextOut::AnsiText(TEmfArrays arrays) const {
  const std::size_t count = TextArrayCount(FRecord, StringOffset(), CharCount(), 1, arrays);
  if (count == 0) return {};
  const TByteView bytes = FRecord.Sub(StringOffset(), count);
  return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

// The field with the array's offset follows the optional 16-byte rectangle, so it lies at 56
// without one and at 72 with one. An offset of 0 means that the record has no advances.
std::vector<std::int32_t> TEmrExtTextOut::Dx(TEmfArrays arrays) const {
  const std::size_t dxField = (Options() & ETO_NO_RECT) ? 56 : 72;
  const std::uint32_t offset = FRecord.U32(dxField);
  if (offset == 0 || CharCount() == 0) return {};
  // With ETO_PDY each character has two entries, so 5 characters need 10 entries or 40 bytes. A
  // held array can therefore end in the middle of a pair.
  const std::size_t wanted = std::size_t{CharCount()} * ((Options() & ETO_PDY) ? 2 : 1);
  const std::size_t count = TextArrayCount(FRecord, offset, wanted, 4, arrays);
  if (!FRecord.Bytes().ContainsArray(offset, count, 4)) FRecord.Require(offset, count * 4, "advance array");
  std::vector<std::int32_t> dx(count);
  for (std::size_t i = 0; i < count; ++i) dx[i] = FRecord.I32(offset + 4 * i);
  return dx;
}

TRect TEmrBitBlt::Dest() const { return DestRect(FRecord); }
TEmfDib TEmrBitBlt::Dib() const { return DibAt(FRecord, 84, 92); }
// EMR_BITBLT has a fixed part of 100 bytes, which ends just where the others store their source
// size. It does not scale, so its destination size at 32 serves instead.
TSize TEmrBitBlt::SrcSize() const {
  if (FRecord.Type() == EMR_BITBLT) return FRecord.SizeL(32);
  return FRecord.SizeL(100);
}

TRect TEmrMaskBlt::Dest() const { return DestRect(FRecord); }
TEmfDib TEmrMaskBlt::Dib() const { return DibAt(FRecord, 84, 92); }
// The mask has its own pair of fields after the source bitmap's; they end at 128, the fixed size
// of EMR_MASKBLT.
TEmfDib TEmrMaskBlt::MaskDib() const { return DibAt(FRecord, 112, 120); }

TEmfDib TEmrSetDIBitsToDevice::Dib() const { return DibAt(FRecord, 48, 56); }
TEmfDib TEmrStretchDIBits::Dib() const { return DibAt(FRecord, 48, 56); }

// The parts begin right after the vertices, so the vertices are checked first and FPartsOffset
// follows from their count. With 4 vertices and 2 triangles, the parts start at 36 + 4 * 16 = 100
// and take 2 * 12 bytes, so the record needs at least 124.
TEmrGradientFill::TEmrGradientFill(const TEmfRecord& r) : TEmrView(r) {
  if (!r.Bytes().ContainsArray(36, VertexCount(), 16)) r.Require(36, std::size_t{VertexCount()} * 16, "gradient vertices");
  FPartsOffset = 36 + std::size_t{VertexCount()} * 16;
  const std::size_t partSize = PartVertices() * 4;
  if (!r.Bytes().ContainsArray(FPartsOffset, PartCount(), partSize))
    r.Require(FPartsOffset, std::size_t{PartCount()} * partSize, "gradient parts");
}

TEmfGradientVertex TEmrGradientFill::Vertex(std::uint32_t i) const {
  // The index usually comes from PartVertex(), which returns it as the file has it. Without this
  // test, a too large index could read part data as a vertex while still inside the record.
  if (i >= VertexCount())
    throw EMetafileError("EMF record " + std::to_string(FRecord.Index()) + " (type " + std::to_string(FRecord.Type()) +
                         "): gradient refers to missing vertex " + std::to_string(i));
  const std::size_t at = 36 + 16 * std::size_t{i};
  return {FRecord.PointL(at), FRecord.U16(at + 8), FRecord.U16(at + 10), FRecord.U16(at + 12), FRecord.U16(at + 14)};
}

// Callers keep part below PartCount() and k below PartVertices(). With triangles starting at 100,
// part 1 and k = 2 read at 100 + 12 + 8 = 120.
std::uint32_t TEmrGradientFill::PartVertex(std::uint32_t part, std::size_t k) const {
  return FRecord.U32(FPartsOffset + PartVertices() * 4 * std::size_t{part} + 4 * k);
}

// HandleOffset() builds on this list: a type added here is taken to have its handle at offset 8.
bool TEmrObjectRef::CreatesObject(std::uint32_t type) {
  switch (type) {
    case EMR_CREATEPEN: case EMR_CREATEBRUSHINDIRECT: case EMR_EXTCREATEFONTINDIRECTW: case EMR_EXTCREATEPEN:
    case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_CREATEPALETTE:
    case EMR_CREATECOLORSPACE: case EMR_CREATECOLORSPACEW:
      return true;
    default:
      return false;
  }
}

// In the two region records the handle follows the bounds (8 to 23) and the data size (24), hence
// 28. Callers must test for 0 before making a TEmrObjectRef, since offset 0 is the type word and
// Handle() would return that.
std::size_t TEmrObjectRef::HandleOffset(std::uint32_t type) {
  if (CreatesObject(type)) return 8;
  switch (type) {
    case EMR_SELECTOBJECT: case EMR_DELETEOBJECT: case EMR_SELECTPALETTE: case EMR_SETPALETTEENTRIES:
    case EMR_RESIZEPALETTE: case EMR_SETCOLORSPACE: case EMR_DELETECOLORSPACE: case EMR_COLORCORRECTPALETTE:
      return 8;
    case EMR_FILLRGN: case EMR_FRAMERGN:
      return 28;
    default:
      return 0;
  }
}

namespace {

// Where the region-data size field and the region data lie in each region record.
std::pair<std::size_t, std::size_t> RegionLayout(std::uint32_t type) {
  // The region data starts where the fixed part of each type ends, so these second values must
  // agree with EmfFixedSize: 16, 32, 40 and 28.
  switch (type) {
    case EMR_EXTSELECTCLIPRGN: return {8, 16};
    case EMR_FILLRGN: return {24, 32};
    case EMR_FRAMERGN: return {24, 40};
    default: return {24, 28};  // EMR_INVERTRGN, EMR_PAINTRGN
  }
}

}  // namespace

TEmrRegion::TEmrRegion(const TEmfRecord& r) : TEmrView(r) {
  std::tie(FDataSizeOffset, FDataOffset) = RegionLayout(r.Type());
}

// EMR_EXTSELECTCLIPRGN has its data size and mode at 8 and 12, where the other region records have
// their bounds.
TRect TEmrRegion::Bounds() const {
  return FRecord.Type() == EMR_EXTSELECTCLIPRGN ? TRect{} : FRecord.RectL(8);
}

std::uint32_t TEmrRegion::Brush() const {
  const std::uint32_t type = FRecord.Type();
  return (type == EMR_FILLRGN || type == EMR_FRAMERGN) ? FRecord.U32(28) : 0;
}

std::uint32_t TEmrRegion::Mode() const { return FRecord.Type() == EMR_EXTSELECTCLIPRGN ? FRecord.U32(12) : 0; }

// Both modes return an empty region without a header when the data size is 0. Beyond that, kHeld
// ignores the data size and the header's own size and takes the rectangles from byte 32 of the
// data, while kWhole checks both sizes and raises on a mismatch.
TEmfRegion TEmrRegion::Region(TEmfArrays arrays) const {
  TEmfRegion region;
  const std::uint32_t size = DataSize();
  if (size == 0) return region;
  if (arrays == TEmfArrays::kHeld) {
    // The 32-byte header and the rectangles after it, as far as the record holds them.
    const TByteView& bytes = FRecord.Bytes();
    if (!bytes.Contains(FDataOffset, 32)) return region;
    region.HasHeader = true;
    region.Declared = FRecord.U32(FDataOffset + 8);
    region.Bounds = FRecord.RectL(FDataOffset + 16);
    const std::size_t rectsAt = FDataOffset + 32;
    // The 32-byte header is known to fit, so the subtraction cannot wrap. For a clip record of 96
    // bytes the rectangles start at 16 + 32 = 48, so of 5 declared ones (96 - 48) / 16 = 3 are
    // kept, while Declared stays 5.
    const std::size_t held = std::min<std::size_t>(region.Declared, (bytes.Size() - rectsAt) / 16);
    region.Rects.resize(held);
    for (std::size_t i = 0; i < held; ++i) region.Rects[i] = FRecord.RectL(rectsAt + 16 * i);
    return region;
  }
  // From here on, offsets count from the start of the region data, and the declared data size is
  // the limit rather than the end of the record.
  const TByteView data = FRecord.Sub(FDataOffset, size);
  auto fail = [&](const std::string& what) {
    throw EMetafileError("EMF record " + std::to_string(FRecord.Index()) + " (type " +
                         std::to_string(FRecord.Type()) + "): " + what);
  };
  if (!data.Contains(0, 32)) fail("region header does not fit in the region data");
  const std::uint32_t headerSize = data.U32(0);
  const std::uint32_t count = data.U32(8);
  // A smaller header size would make the rectangles overlap the header fields. A larger one is
  // accepted, and the rectangles then start after it.
  if (headerSize < 32) fail("region header size " + std::to_string(headerSize) + " is too small");
  if (!data.ContainsArray(headerSize, count, 16)) fail("region of " + std::to_string(count) + " rectangles does not fit");
  region.HasHeader = true;
  region.Declared = count;
  region.Bounds = TRect{data.I32(16), data.I32(20), data.I32(24), data.I32(28)};
  region.Rects.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = headerSize + std::size_t{i} * 16;
    region.Rects[i] = TRect{data.I32(at), data.I32(at + 4), data.I32(at + 8), data.I32(at + 12)};
  }
  return region;
}

}  // namespace seitenwerk
