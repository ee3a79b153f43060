// EMF+ records in comment records, their views and the decoders of the objects they define.

#include "platform/metafile/EmfPlusRecords.h"

#include <algorithm>
#include <cmath>

namespace seitenwerk {

namespace {

constexpr std::uint32_t EmfPlusIdentifier = 0x2B464D45;  // "EMF+"
constexpr std::size_t EmfPlusRecordHeaderSize = 12;

// Flags of the drawing records.
constexpr std::uint16_t FlagColor = 0x8000;       // S: the brush field is a colour
constexpr std::uint16_t FlagCompressed = 0x4000;  // C: 16-bit integer coordinates
constexpr std::uint16_t FlagRelative = 0x0800;    // P: relative 7/15-bit coordinates

TEmfPlusRectF ReadRectF(const TByteView& data, std::size_t offset) {
  return {data.F32(offset), data.F32(offset + 4), data.F32(offset + 8), data.F32(offset + 12)};
}

TEmfPlusRectF ReadRect16(const TByteView& data, std::size_t offset) {
  return {double(data.I16(offset)), double(data.I16(offset + 2)), double(data.I16(offset + 4)),
          double(data.I16(offset + 6))};
}

// One coordinate of a relative point: 7 bits in one byte, or 15 bits in two with the high bit of
// the first set (the only field stored high byte first).
double ReadRelativeCoordinate(const TByteView& data, std::size_t& offset) {
  const std::uint8_t first = data.U8(offset++);
  if ((first & 0x80) == 0) return (first & 0x40) ? int(first) - 0x80 : int(first);
  const int value = ((first & 0x7F) << 8) | data.U8(offset++);
  return (value & 0x4000) ? value - 0x8000 : value;
}

// count points from offset in the encoding the flags name.
std::vector<TEmfPlusPointF> ReadPoints(const TByteView& data, std::size_t offset, std::uint32_t count,
                                       std::uint32_t flags) {
  // Each point takes at least two bytes, so a count beyond that cannot be held.
  if (count > data.Size() / 2) data.Require(offset, std::size_t{count} * 2);
  std::vector<TEmfPlusPointF> points;
  points.reserve(count);
  if (flags & FlagRelative) {
    TEmfPlusPointF at;
    for (std::uint32_t i = 0; i < count; ++i) {
      at.X += ReadRelativeCoordinate(data, offset);
      at.Y += ReadRelativeCoordinate(data, offset);
      points.push_back(at);
    }
  } else if (flags & FlagCompressed) {
    data.Require(offset, std::size_t{count} * 4);
    for (std::uint32_t i = 0; i < count; ++i) points.push_back({double(data.I16(offset + 4 * i)), double(data.I16(offset + 4 * i + 2))});
  } else {
    data.Require(offset, std::size_t{count} * 8);
    for (std::uint32_t i = 0; i < count; ++i) points.push_back({data.F32(offset + 8 * i), data.F32(offset + 8 * i + 4)});
  }
  return points;
}

WideString ReadUtf16(const TByteView& data, std::size_t offset, std::size_t count) {
  const TByteView units = data.Sub(offset, count * 2);
  WideString text;
  text.reserve(count);
  for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char16_t>(units.U16(2 * i)));
  return text;
}

TXForm ReadMatrix(const TByteView& data, std::size_t offset) {
  return {data.F32(offset),      data.F32(offset + 4),  data.F32(offset + 8),
          data.F32(offset + 12), data.F32(offset + 16), data.F32(offset + 20)};
}

// The mean of two colours, channel by channel, alpha included.
TEmfPlusArgb MeanColor(TEmfPlusArgb a, TEmfPlusArgb b) {
  TEmfPlusArgb mean = 0;
  for (int shift = 0; shift < 32; shift += 8)
    mean |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
  return mean;
}

}  // namespace

bool IsEmfPlusComment(const TEmrComment& comment) {
  const TByteView data = comment.Data();
  return data.Size() >= 4 && data.U32(0) == EmfPlusIdentifier;
}

bool IsEmfPlusDrawingRecord(std::uint16_t type) {
  return (type >= EMFPLUS_CLEAR && type <= EMFPLUS_DRAWSTRING) || type == EMFPLUS_DRAWDRIVERSTRING ||
         type == EMFPLUS_STROKEFILLPATH;
}

bool IsEmfPlusFallbackRecord(std::uint32_t type) {
  switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYBEZIER16: case EMR_POLYGON16:
    case EMR_POLYLINE16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16: case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: case EMR_POLYDRAW16: case EMR_LINETO: case EMR_RECTANGLE: case EMR_ELLIPSE:
    case EMR_ROUNDRECT: case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_FILLRGN: case EMR_PAINTRGN:
    case EMR_GRADIENTFILL: case EMR_SETPIXELV: case EMR_BEGINPATH: case EMR_ENDPATH: case EMR_CLOSEFIGURE:
    case EMR_ABORTPATH: case EMR_FILLPATH: case EMR_STROKEANDFILLPATH: case EMR_STROKEPATH:
    case EMR_SELECTCLIPPATH: case EMR_INTERSECTCLIPRECT: case EMR_EXTSELECTCLIPRGN: case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_MASKBLT: case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE: return true;
    default: return false;
  }
}

void EnumerateEmfPlusRecords(const TEmrComment& comment, const std::function<void(const TEmfPlusRecord&)>& visit) {
  const TByteView data = comment.Data();
  std::size_t offset = 4;
  while (data.Contains(offset, EmfPlusRecordHeaderSize)) {
    const std::uint32_t size = data.U32(offset + 4);
    if (size < EmfPlusRecordHeaderSize || !data.Contains(offset, size)) return;
    visit(TEmfPlusRecord(data.Sub(offset, size)));
    offset += size;
  }
}

TEmfPlusView::TEmfPlusView(const TEmfPlusRecord& r, std::size_t fixedSize) : FData(r.Data()), FFlags(r.Flags()) {
  FData.Require(0, fixedSize);
}

TEmfPlusRects::TEmfPlusRects(const TEmfPlusRecord& r)
    : TEmfPlusView(r, r.Type() == EMFPLUS_FILLRECTS ? 8 : 4),
      FRectsOffset(r.Type() == EMFPLUS_FILLRECTS ? 8 : 4),
      FCount(FData.U32(FRectsOffset - 4)) {
  const std::size_t rectSize = (FFlags & FlagCompressed) ? 8 : 16;
  if (!FData.ContainsArray(FRectsOffset, FCount, rectSize))
    throw EMetafileError("EMF+ rectangle record holds fewer than its " + std::to_string(FCount) + " rectangles");
}

TEmfPlusBrushRef TEmfPlusRects::Brush() const { return {(FFlags & FlagColor) != 0, FData.U32(0)}; }

TEmfPlusRectF TEmfPlusRects::Rect(std::uint32_t i) const {
  if (FFlags & FlagCompressed) return ReadRect16(FData, FRectsOffset + std::size_t{8} * i);
  return ReadRectF(FData, FRectsOffset + std::size_t{16} * i);
}

TEmfPlusPolygon::TEmfPlusPolygon(const TEmfPlusRecord& r)
    : TEmfPlusView(r, r.Type() == EMFPLUS_FILLPOLYGON ? 8 : 4),
      FPointsOffset(r.Type() == EMFPLUS_FILLPOLYGON ? 8 : 4) {}

TEmfPlusBrushRef TEmfPlusPolygon::Brush() const { return {(FFlags & FlagColor) != 0, FData.U32(0)}; }

std::vector<TEmfPlusPointF> TEmfPlusPolygon::Points() const {
  return ReadPoints(FData, FPointsOffset, FData.U32(FPointsOffset - 4), FFlags);
}

TEmfPlusEllipse::TEmfPlusEllipse(const TEmfPlusRecord& r)
    : TEmfPlusView(r, (r.Type() == EMFPLUS_FILLELLIPSE ? 4 : 0) + ((r.Flags() & FlagCompressed) ? 8 : 16)),
      FRectOffset(r.Type() == EMFPLUS_FILLELLIPSE ? 4 : 0) {}

TEmfPlusBrushRef TEmfPlusEllipse::Brush() const { return {(FFlags & FlagColor) != 0, FData.U32(0)}; }

TEmfPlusRectF TEmfPlusEllipse::Rect() const {
  return (FFlags & FlagCompressed) ? ReadRect16(FData, FRectOffset) : ReadRectF(FData, FRectOffset);
}

TEmfPlusArc::TEmfPlusArc(const TEmfPlusRecord& r)
    : TEmfPlusView(r, (r.Type() == EMFPLUS_FILLPIE ? 12 : 8) + ((r.Flags() & FlagCompressed) ? 8 : 16)),
      FAnglesOffset(r.Type() == EMFPLUS_FILLPIE ? 4 : 0) {}

TEmfPlusRectF TEmfPlusArc::Rect() const {
  return (FFlags & FlagCompressed) ? ReadRect16(FData, FAnglesOffset + 8) : ReadRectF(FData, FAnglesOffset + 8);
}

TEmfPlusCurve::TEmfPlusCurve(const TEmfPlusRecord& r)
    : TEmfPlusView(r, r.Type() == EMFPLUS_DRAWCURVE ? 16 : r.Type() == EMFPLUS_FILLCLOSEDCURVE ? 12 : 8),
      FOpen(r.Type() == EMFPLUS_DRAWCURVE),
      FPointsOffset(r.Type() == EMFPLUS_DRAWCURVE ? 16 : r.Type() == EMFPLUS_FILLCLOSEDCURVE ? 12 : 8) {}

std::vector<TEmfPlusPointF> TEmfPlusCurve::Points() const {
  return ReadPoints(FData, FPointsOffset, FData.U32(FPointsOffset - 4), FFlags);
}

TEmfPlusRectF TEmfPlusDrawString::LayoutRect() const { return ReadRectF(FData, 12); }

WideString TEmfPlusDrawString::Text() const { return ReadUtf16(FData, 28, FData.U32(8)); }

std::vector<std::uint16_t> TEmfPlusDrawDriverString::Glyphs() const {
  const std::uint32_t n = GlyphCount();
  const TByteView glyphs = FData.Sub(16, std::size_t{n} * 2);
  std::vector<std::uint16_t> out(n);
  for (std::uint32_t i = 0; i < n; ++i) out[i] = glyphs.U16(2 * std::size_t{i});
  return out;
}

std::vector<TEmfPlusPointF> TEmfPlusDrawDriverString::Positions() const {
  const std::uint32_t n = GlyphCount();
  // The positions follow the two-byte glyphs at once.
  const std::size_t offset = 16 + std::size_t{n} * 2;
  const std::size_t positions = IsRealizedAdvance() && n > 0 ? 1 : n;
  FData.Require(offset, positions * 8);
  std::vector<TEmfPlusPointF> out;
  out.reserve(positions);
  for (std::size_t i = 0; i < positions; ++i) out.push_back({FData.F32(offset + 8 * i), FData.F32(offset + 8 * i + 4)});
  return out;
}

TXForm TEmfPlusDrawDriverString::Matrix() const {
  const std::uint32_t n = GlyphCount();
  const std::size_t positions = IsRealizedAdvance() && n > 0 ? 1 : n;
  return ReadMatrix(FData, 16 + std::size_t{n} * 2 + positions * 8);
}

TEmfPlusDrawImage::TEmfPlusDrawImage(const TEmfPlusRecord& r)
    : TEmfPlusView(r, r.Type() == EMFPLUS_DRAWIMAGEPOINTS ? 28 : ((r.Flags() & FlagCompressed) ? 32 : 40)),
      FPoints(r.Type() == EMFPLUS_DRAWIMAGEPOINTS) {}

TEmfPlusRectF TEmfPlusDrawImage::Source() const { return ReadRectF(FData, 8); }

std::vector<TEmfPlusPointF> TEmfPlusDrawImage::Corners() const {
  if (FPoints) {
    // Three points are all a parallelogram needs; another count is malformed.
    if (FData.U32(24) != 3) throw EMetafileError("EMF+ image record with other than three corners");
    return ReadPoints(FData, 28, 3, FFlags);
  }
  const TEmfPlusRectF d = (FFlags & FlagCompressed) ? ReadRect16(FData, 24) : ReadRectF(FData, 24);
  return {{d.X, d.Y}, {d.X + d.Width, d.Y}, {d.X, d.Y + d.Height}};
}

TEmfPlusImage::TEmfPlusImage(TByteView bytes) : FBytes(bytes) {
  // Version and type; a bitmap has its header of five fields too.
  FBytes.Require(0, 8);
  if (IsBitmap()) FBytes.Require(0, 28);
}

TXForm TEmfPlusTransform::Matrix() const { return ReadMatrix(FData, 0); }

TEmfPlusObjectRecord::TEmfPlusObjectRecord(const TEmfPlusRecord& r)
    : TEmfPlusView(r, (r.Flags() & 0x8000) ? 4 : 0) {}

TEmfPlusBrush DecodeEmfPlusBrush(TByteView bytes) {
  // Version, type, then the type's data.
  TEmfPlusBrush brush;
  const std::uint32_t type = bytes.U32(4);
  if (type > static_cast<std::uint32_t>(TEmfPlusBrushType::btLinearGradient))
    throw EMetafileError("EMF+ brush of unknown type " + std::to_string(type));
  switch (static_cast<TEmfPlusBrushType>(type)) {
    case TEmfPlusBrushType::btSolid: brush.Color = bytes.U32(8); break;
    case TEmfPlusBrushType::btHatch: brush.Color = bytes.U32(12); break;  // style, foreground, background
    case TEmfPlusBrushType::btLinearGradient:
    {
      // Flags, wrap mode, rectangle, start and end colours, two reserved, then the transform
      // when the flags name one. Blends and preset colours are not read: the two colours ramp.
      brush.Color = MeanColor(bytes.U32(32), bytes.U32(36));
      TEmfPlusLinearGradient linear;
      const std::uint32_t flags = bytes.U32(8);
      linear.WrapMode = bytes.U32(12);
      linear.Rect = ReadRectF(bytes, 16);
      linear.Start = bytes.U32(32);
      linear.End = bytes.U32(36);
      if (flags & 0x02) linear.Transform = ReadMatrix(bytes, 48);
      brush.Linear = linear;
      break;
    }
    case TEmfPlusBrushType::btPathGradient:
      // Flags, wrap mode, centre colour.
      brush.Color = bytes.U32(16);
      break;
    case TEmfPlusBrushType::btTexture: break;
  }
  return brush;
}

TEmfPlusPen DecodeEmfPlusPen(TByteView bytes) {
  // Version, type, then the pen data: flags, unit, width, optional fields in flag order, and the
  // pen's brush.
  TEmfPlusPen pen;
  const std::uint32_t flags = bytes.U32(8);
  pen.Unit = bytes.U32(12);
  pen.Width = bytes.F32(16);
  std::size_t offset = 20;
  if (flags & 0x0001) offset += 24;  // transform
  if (flags & 0x0002) offset += 4;  // start cap
  if (flags & 0x0004) offset += 4;  // end cap
  if (flags & 0x0008) offset += 4;  // join
  if (flags & 0x0010) offset += 4;  // miter limit
  if (flags & 0x0020) {
    const std::int32_t style = bytes.I32(offset);
    pen.LineStyle = style >= 0 && style <= 5 ? static_cast<TEmfPlusLineStyle>(style) : TEmfPlusLineStyle::lsSolid;
    offset += 4;
  }
  if (flags & 0x0040) offset += 4;  // dashed line cap
  if (flags & 0x0080) offset += 4;  // dash offset
  if (flags & 0x0100) {
    const std::uint32_t n = bytes.U32(offset);
    if (!bytes.ContainsArray(offset + 4, n, 4)) throw EMetafileError("EMF+ pen holds fewer dashes than it names");
    for (std::uint32_t i = 0; i < n; ++i) pen.Dashes.push_back(bytes.F32(offset + 4 + 4 * std::size_t{i}));
    offset += 4 + 4 * std::size_t{n};
  }
  if (flags & 0x0200) offset += 4;  // alignment
  if (flags & 0x0400) {
    const std::uint32_t n = bytes.U32(offset);
    if (!bytes.ContainsArray(offset + 4, n, 4)) throw EMetafileError("EMF+ pen holds fewer compound lines than it names");
    offset += 4 + 4 * std::size_t{n};
  }
  for (auto [capFlag, cap] : {std::pair{0x0800u, &pen.StartCap}, std::pair{0x1000u, &pen.EndCap}}) {
    if (!(flags & capFlag)) continue;
    const std::uint32_t size = bytes.U32(offset);
    *cap = DecodeEmfPlusLineCap(bytes.Sub(offset + 4, size));
    offset += 4 + std::size_t{size};
  }
  pen.Brush = DecodeEmfPlusBrush(bytes.Sub(offset, bytes.Size() - std::min(offset, bytes.Size())));
  return pen;
}

TEmfPlusPath DecodeEmfPlusPath(TByteView bytes) {
  // Version, point count, point flags, points, types.
  TEmfPlusPath path;
  const std::uint32_t count = bytes.U32(4);
  const std::uint32_t flags = bytes.U32(8);
  constexpr std::uint32_t FlagRunLength = 0x1000;
  // The point flags share their bit positions with the drawing records' flags.
  path.Points = ReadPoints(bytes, 12, count, flags & (FlagCompressed | FlagRelative));
  std::size_t offset = 12;
  if (flags & FlagRelative) {
    // The relative points' length is known only from reading them again.
    for (std::uint32_t i = 0; i < 2 * count; ++i) ReadRelativeCoordinate(bytes, offset);
  } else {
    offset += std::size_t{count} * ((flags & FlagCompressed) ? 4 : 8);
  }
  path.Types.reserve(count);
  if (flags & FlagRunLength) {
    while (path.Types.size() < count) {
      const std::uint8_t run = bytes.U8(offset);
      const std::uint8_t type = bytes.U8(offset + 1);
      offset += 2;
      const std::size_t n = std::min<std::size_t>(run & 0x3F, count - path.Types.size());
      // Bit 7 of the run marks Bézier points; the type byte gives the rest.
      const std::uint8_t kind = (run & 0x80) ? static_cast<std::uint8_t>((type & 0xF8) | EMFPLUS_PATH_BEZIER) : type;
      path.Types.insert(path.Types.end(), n, kind);
    }
  } else {
    const TByteView types = bytes.Sub(offset, count);
    for (std::uint32_t i = 0; i < count; ++i) path.Types.push_back(types.U8(i));
  }
  return path;
}

std::vector<std::pair<std::size_t, std::size_t>> TEmfPlusPath::Figures() const {
  const std::size_t n = std::min(Points.size(), Types.size());
  std::vector<std::pair<std::size_t, std::size_t>> figures;
  for (std::size_t start = 0; start < n;) {
    std::size_t end = start + 1;
    while (end < n && (Types[end] & 0x07) != EMFPLUS_PATH_START && !(Types[end - 1] & EMFPLUS_PATH_CLOSE)) ++end;
    figures.emplace_back(start, end);
    start = end;
  }
  return figures;
}

TEmfPlusLineCap DecodeEmfPlusLineCap(TByteView bytes) {
  // Version, type, then the type's data.
  TEmfPlusLineCap cap;
  const std::uint32_t type = bytes.U32(4);
  if (type == 1) {
    // An adjustable arrow: width and height in pen widths, a middle inset, whether it is filled.
    const double w = bytes.F32(8) / 2, h = bytes.F32(12);
    cap.Filled = bytes.U32(20) != 0;
    cap.Figure.Points = {{-w, -h}, {0, 0}, {w, -h}};
    cap.Figure.Types = {EMFPLUS_PATH_START, EMFPLUS_PATH_LINE, EMFPLUS_PATH_LINE | EMFPLUS_PATH_CLOSE};
    return cap;
  }
  // Flags (fill path, line path), base cap, inset, stroke caps and join, miter limit, width
  // scale, two hot spots, then the fill or line path with its size in front.
  const std::uint32_t flags = bytes.U32(8);
  cap.Filled = (flags & 1) != 0;
  if ((flags & 3) == 0) throw EMetafileError("EMF+ line cap without a figure");
  const std::uint32_t size = bytes.U32(56);
  cap.Figure = DecodeEmfPlusPath(bytes.Sub(60, size));
  // The width scale widens the figure beyond the pen's width.
  const double scale = bytes.F32(36);
  if (std::isfinite(scale) && scale > 0)
    for (TEmfPlusPointF& p : cap.Figure.Points) p = {p.X * scale, p.Y * scale};
  return cap;
}

TEmfPlusCombineMode TEmfPlusSetClip::Mode() const {
  const unsigned mode = (FFlags >> 8) & 0x0F;
  return mode <= unsigned(TEmfPlusCombineMode::cmComplement) ? static_cast<TEmfPlusCombineMode>(mode)
                                                            : TEmfPlusCombineMode::cmReplace;
}

TEmfPlusRectF TEmfPlusSetClip::Rect() const { return ReadRectF(FData, 0); }

namespace {

// Deep enough for every region a program builds; a deeper tree is a malformed one that would
// otherwise exhaust the stack.
constexpr int MaxRegionDepth = 64;

TEmfPlusRegionNode ReadRegionNode(const TByteView& bytes, std::size_t& offset, int depth) {
  if (depth > MaxRegionDepth) throw EMetafileError("EMF+ region nested too deeply");
  using TKind = TEmfPlusRegionNode::TKind;
  TEmfPlusRegionNode node;
  const std::uint32_t type = bytes.U32(offset);
  offset += 4;
  switch (type) {
    case 0x10000000:
      node.Kind = TKind::rkRect;
      node.Rect = ReadRectF(bytes, offset);
      offset += 16;
      break;
    case 0x10000001: {
      node.Kind = TKind::rkPath;
      const std::uint32_t size = bytes.U32(offset);
      node.Path = DecodeEmfPlusPath(bytes.Sub(offset + 4, size));
      offset += 4 + std::size_t{size};
      break;
    }
    case 0x10000002: node.Kind = TKind::rkEmpty; break;
    case 0x10000003: node.Kind = TKind::rkInfinite; break;
    case 1: case 2: case 3: case 4: case 5:
      node.Kind = TKind::rkCombine;
      node.Mode = static_cast<TEmfPlusCombineMode>(type);
      node.Children.push_back(ReadRegionNode(bytes, offset, depth + 1));
      node.Children.push_back(ReadRegionNode(bytes, offset, depth + 1));
      break;
    default: throw EMetafileError("EMF+ region node of an unknown type");
  }
  return node;
}

}  // namespace

TEmfPlusRegionNode DecodeEmfPlusRegion(TByteView bytes) {
  // Version, node count, then the nodes from the root down, left child before right.
  std::size_t offset = 8;
  bytes.Require(0, offset);
  return ReadRegionNode(bytes, offset, 0);
}

TEmfPlusFont DecodeEmfPlusFont(TByteView bytes) {
  // Version, em size, unit, style flags, reserved, name length, family name.
  TEmfPlusFont font;
  font.EmSize = bytes.F32(4);
  font.Unit = bytes.U32(8);
  const std::uint32_t style = bytes.U32(12);
  font.Bold = style & 1;
  font.Italic = style & 2;
  font.Underline = style & 4;
  font.StrikeOut = style & 8;
  font.Family = ReadUtf16(bytes, 24, bytes.U32(20));
  return font;
}

TEmfPlusStringFormat DecodeEmfPlusStringFormat(TByteView bytes) {
  // Version, flags, language, alignment, line alignment, and layout fields not read here.
  TEmfPlusStringFormat format;
  format.Flags = bytes.U32(4);
  auto alignment = [](std::uint32_t v) {
    return v <= 2 ? static_cast<TEmfPlusAlignment>(v) : TEmfPlusAlignment::saNear;
  };
  format.Alignment = alignment(bytes.U32(12));
  format.LineAlignment = alignment(bytes.U32(16));
  return format;
}

}  // namespace seitenwerk
