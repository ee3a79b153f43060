#include "platform/metafile/EmfRecords.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace seitenwerk {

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

namespace {

TEmfDib DibAt(const TEmfRecord& r, std::size_t infoFields, std::size_t bitsFields) {
  TEmfDib dib;
  const std::uint32_t infoOffset = r.U32(infoFields), infoSize = r.U32(infoFields + 4);
  const std::uint32_t bitsOffset = r.U32(bitsFields), bitsSize = r.U32(bitsFields + 4);
  if (infoSize != 0) dib.Info = r.Sub(infoOffset, infoSize);
  if (bitsSize != 0) dib.Bits = r.Sub(bitsOffset, bitsSize);
  return dib;
}

TRect DestRect(const TEmfRecord& r) {
  const std::int64_t x = r.I32(24), y = r.I32(28);
  // Width and height are kept as the record says; Right and Bottom saturate rather than wrap.
  auto clamp = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(v, INT32_MIN), INT32_MAX));
  };
  return TRect{static_cast<int>(x), static_cast<int>(y), clamp(x + r.I32(32)), clamp(y + r.I32(36))};
}

}  // namespace

bool IsEmf16BitPointRecord(std::uint32_t type) {
  return (type >= EMR_POLYBEZIER16 && type <= EMR_POLYDRAW16);
}

TEmrPoly::TEmrPoly(const TEmfRecord& r) : TEmrView(r, 28), FPointSize(IsEmf16BitPointRecord(r.Type()) ? 4 : 8) {
  if (!r.Bytes().ContainsArray(28, Count(), FPointSize))
    r.Require(28, std::size_t{Count()} * FPointSize, "point array");
}

TPoint TEmrPoly::Point(std::uint32_t i) const {
  const std::size_t at = 28 + std::size_t{i} * FPointSize;
  return FPointSize == 4 ? FRecord.PointS(at) : FRecord.PointL(at);
}

std::vector<TPoint> TEmrPoly::Points() const {
  std::vector<TPoint> points(Count());
  for (std::uint32_t i = 0; i < points.size(); ++i) points[i] = Point(i);
  return points;
}

TEmrPolyPoly::TEmrPolyPoly(const TEmfRecord& r)
    : TEmrView(r, 32), FPointSize(IsEmf16BitPointRecord(r.Type()) ? 4 : 8) {
  const TByteView& bytes = r.Bytes();
  if (!bytes.ContainsArray(32, FigureCount(), 4)) r.Require(32, std::size_t{FigureCount()} * 4, "figure counts");
  FPointsOffset = 32 + std::size_t{FigureCount()} * 4;
  if (!bytes.ContainsArray(FPointsOffset, PointCount(), FPointSize))
    r.Require(FPointsOffset, std::size_t{PointCount()} * FPointSize, "point array");
  std::uint64_t total = 0;
  for (std::uint32_t f = 0; f < FigureCount(); ++f) total += FigurePoints(f);
  if (total > PointCount())
    throw EMetafileError("EMF record " + std::to_string(r.Index()) + " (type " + std::to_string(r.Type()) +
                         "): its figures count " + std::to_string(total) + " points, the record holds " +
                         std::to_string(PointCount()));
}

std::uint32_t TEmrPolyPoly::FigurePoints(std::uint32_t figure) const {
  return FRecord.U32(32 + std::size_t{figure} * 4);
}

TPoint TEmrPolyPoly::Point(std::uint32_t i) const {
  const std::size_t at = FPointsOffset + std::size_t{i} * FPointSize;
  return FPointSize == 4 ? FRecord.PointS(at) : FRecord.PointL(at);
}

std::vector<std::vector<TPoint>> TEmrPolyPoly::Figures() const {
  std::vector<std::vector<TPoint>> figures(FigureCount());
  std::uint32_t next = 0;
  for (std::uint32_t f = 0; f < figures.size(); ++f) {
    figures[f].resize(FigurePoints(f));
    for (TPoint& p : figures[f]) p = Point(next++);
  }
  return figures;
}

TEmrPolyDraw::TEmrPolyDraw(const TEmfRecord& r)
    : TEmrView(r, 28), FPointSize(r.Type() == EMR_POLYDRAW16 ? 4 : 8) {
  // Points, then one type byte per point.
  if (!r.Bytes().ContainsArray(28, Count(), FPointSize + 1))
    r.Require(28, std::size_t{Count()} * (FPointSize + 1), "points and types");
}

TPoint TEmrPolyDraw::Point(std::uint32_t i) const {
  const std::size_t at = 28 + std::size_t{i} * FPointSize;
  return FPointSize == 4 ? FRecord.PointS(at) : FRecord.PointL(at);
}

std::uint8_t TEmrPolyDraw::PointType(std::uint32_t i) const {
  return FRecord.U8(28 + std::size_t{Count()} * FPointSize + i);
}

TEmfDib TEmrExtCreatePen::Dib() const { return DibAt(FRecord, 12, 20); }

std::vector<std::uint32_t> TEmrExtCreatePen::StyleEntries() const {
  const std::uint32_t count = FRecord.U32(48);
  if (!FRecord.Bytes().ContainsArray(52, count, 4)) FRecord.Require(52, std::size_t{count} * 4, "style entries");
  std::vector<std::uint32_t> entries(count);
  for (std::uint32_t i = 0; i < count; ++i) entries[i] = FRecord.U32(52 + std::size_t{i} * 4);
  return entries;
}

TEmfDib TEmrCreateDibBrush::Dib() const { return DibAt(FRecord, 16, 24); }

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
  if (Options() & ETO_NO_RECT) return TRect{};
  return FRecord.RectL(56);
}

WideString TEmrExtTextOut::WideText() const {
  const std::uint32_t count = CharCount();
  if (!FRecord.Bytes().ContainsArray(StringOffset(), count, 2))
    FRecord.Require(StringOffset(), std::size_t{count} * 2, "string");
  WideString text(count, u'\0');
  for (std::uint32_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>(FRecord.U16(StringOffset() + 2 * std::size_t{i}));
  return text;
}

std::string TEmrExtTextOut::AnsiText() const {
  const TByteView bytes = FRecord.Sub(StringOffset(), CharCount());
  return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

std::vector<std::int32_t> TEmrExtTextOut::Dx() const {
  const std::size_t dxField = (Options() & ETO_NO_RECT) ? 56 : 72;
  const std::uint32_t offset = FRecord.U32(dxField);
  if (offset == 0) return {};
  const std::size_t count = std::size_t{CharCount()} * ((Options() & ETO_PDY) ? 2 : 1);
  if (!FRecord.Bytes().ContainsArray(offset, count, 4)) FRecord.Require(offset, count * 4, "advance array");
  std::vector<std::int32_t> dx(count);
  for (std::size_t i = 0; i < count; ++i) dx[i] = FRecord.I32(offset + 4 * i);
  return dx;
}

TRect TEmrBitBlt::Dest() const { return DestRect(FRecord); }
TEmfDib TEmrBitBlt::Dib() const { return DibAt(FRecord, 84, 92); }
TSize TEmrBitBlt::SrcSize() const {
  if (FRecord.Type() == EMR_STRETCHBLT) return FRecord.SizeL(100);
  return FRecord.SizeL(32);
}

TRect TEmrMaskBlt::Dest() const { return DestRect(FRecord); }
TEmfDib TEmrMaskBlt::Dib() const { return DibAt(FRecord, 84, 92); }
TEmfDib TEmrMaskBlt::MaskDib() const { return DibAt(FRecord, 112, 120); }

TEmfDib TEmrSetDIBitsToDevice::Dib() const { return DibAt(FRecord, 48, 56); }
TEmfDib TEmrStretchDIBits::Dib() const { return DibAt(FRecord, 48, 56); }

namespace {

// Where the region-data size field and the region data lie in each region record.
std::pair<std::size_t, std::size_t> RegionLayout(std::uint32_t type) {
  switch (type) {
    case EMR_EXTSELECTCLIPRGN: return {8, 16};
    case EMR_FILLRGN: return {24, 32};
    case EMR_FRAMERGN: return {24, 40};
    default: return {24, 28};  // EMR_INVERTRGN, EMR_PAINTRGN
  }
}

}  // namespace

TEmrRegion::TEmrRegion(const TEmfRecord& r) : TEmrView(r, RegionLayout(r.Type()).second) {
  std::tie(FDataSizeOffset, FDataOffset) = RegionLayout(r.Type());
}

TRect TEmrRegion::Bounds() const {
  return FRecord.Type() == EMR_EXTSELECTCLIPRGN ? TRect{} : FRecord.RectL(8);
}

std::uint32_t TEmrRegion::Brush() const {
  const std::uint32_t type = FRecord.Type();
  return (type == EMR_FILLRGN || type == EMR_FRAMERGN) ? FRecord.U32(28) : 0;
}

std::uint32_t TEmrRegion::Mode() const { return FRecord.Type() == EMR_EXTSELECTCLIPRGN ? FRecord.U32(12) : 0; }

TEmfRegion TEmrRegion::Region() const {
  TEmfRegion region;
  const std::uint32_t size = FRecord.U32(FDataSizeOffset);
  if (size == 0) return region;
  const TByteView data = FRecord.Sub(FDataOffset, size);
  auto fail = [&](const std::string& what) {
    throw EMetafileError("EMF record " + std::to_string(FRecord.Index()) + " (type " +
                         std::to_string(FRecord.Type()) + "): " + what);
  };
  if (!data.Contains(0, 32)) fail("region header does not fit in the region data");
  const std::uint32_t headerSize = data.U32(0);
  const std::uint32_t count = data.U32(8);
  if (headerSize < 32) fail("region header size " + std::to_string(headerSize) + " is too small");
  if (!data.ContainsArray(headerSize, count, 16)) fail("region of " + std::to_string(count) + " rectangles does not fit");
  region.Bounds = TRect{data.I32(16), data.I32(20), data.I32(24), data.I32(28)};
  region.Rects.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = headerSize + std::size_t{i} * 16;
    region.Rects[i] = TRect{data.I32(at), data.I32(at + 4), data.I32(at + 8), data.I32(at + 12)};
  }
  return region;
}

}  // namespace seitenwerk
