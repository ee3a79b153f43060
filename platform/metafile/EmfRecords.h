#pragma once
// Enhanced-metafile record types and checked views on single records. A view reads a record's
// fields only within the record's own size: a field that does not fit raises EMetafileError, so a
// handler can never read past the end of a record, whatever its counts and offsets claim.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/ByteView.h"
#include "platform/base/Geometry.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

// Record types of the published EMF format.
enum EmfRecordType : std::uint32_t {
  EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13,
  EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPPERFLAGS = 16, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
  EMR_SETCOLORADJUSTMENT = 23, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26,
  EMR_MOVETOEX = 27, EMR_SETMETARGN = 28, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
  EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41, EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
  EMR_SELECTPALETTE = 48, EMR_CREATEPALETTE = 49, EMR_SETPALETTEENTRIES = 50, EMR_RESIZEPALETTE = 51,
  EMR_REALIZEPALETTE = 52, EMR_EXTFLOODFILL = 53, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_POLYDRAW = 56,
  EMR_SETARCDIRECTION = 57, EMR_SETMITERLIMIT = 58, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64,
  EMR_FLATTENPATH = 65, EMR_WIDENPATH = 66, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68,
  EMR_GDICOMMENT = 70, EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74,
  EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_MASKBLT = 78, EMR_PLGBLT = 79,
  EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91, EMR_POLYDRAW16 = 92, EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_EXTCREATEPEN = 95, EMR_POLYTEXTOUTA = 96, EMR_POLYTEXTOUTW = 97, EMR_SETICMMODE = 98,
  EMR_CREATECOLORSPACE = 99, EMR_SETCOLORSPACE = 100, EMR_DELETECOLORSPACE = 101, EMR_GLSRECORD = 102,
  EMR_GLSBOUNDEDRECORD = 103, EMR_PIXELFORMAT = 104, EMR_DRAWESCAPE = 105, EMR_EXTESCAPE = 106,
  EMR_SMALLTEXTOUT = 108, EMR_FORCEUFIMAPPING = 109, EMR_NAMEDESCAPE = 110, EMR_COLORCORRECTPALETTE = 111,
  EMR_SETICMPROFILEA = 112, EMR_SETICMPROFILEW = 113, EMR_ALPHABLEND = 114, EMR_SETLAYOUT = 115,
  EMR_TRANSPARENTBLT = 116, EMR_GRADIENTFILL = 118, EMR_SETLINKEDUFIS = 119, EMR_SETTEXTJUSTIFICATION = 120,
  EMR_COLORMATCHTOTARGETW = 121, EMR_CREATECOLORSPACEW = 122
};

// " EMF" as the header's little-endian signature word.
constexpr std::uint32_t ENHMETA_SIGNATURE = 0x464D4520;
// Handles of stock objects have the top bit set; the low bits are the stock object's number.
constexpr std::uint32_t ENHMETA_STOCK_OBJECT = 0x80000000;

// A 2 × 3 affine transform as the format stores it (six 32-bit floats).
struct TXForm {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
  bool operator==(const TXForm&) const = default;
};

// One record: its type, its size and checked access to its bytes (offsets count from the
// record's first byte, the type word).
class TEmfRecord {
public:
  TEmfRecord(TByteView bytes, std::size_t index, std::size_t fileOffset)
      : FBytes(bytes), FIndex(index), FFileOffset(fileOffset) {}

  std::uint32_t Type() const { return FBytes.U32(0); }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(FBytes.Size()); }
  // Position in the file's record sequence (the header is 0) and byte offset in the file.
  std::size_t Index() const { return FIndex; }
  std::size_t FileOffset() const { return FFileOffset; }
  const TByteView& Bytes() const { return FBytes; }

  std::uint8_t U8(std::size_t offset) const { return Field<std::uint8_t>(offset); }
  std::uint16_t U16(std::size_t offset) const { return Field<std::uint16_t>(offset); }
  std::int16_t I16(std::size_t offset) const { return Field<std::int16_t>(offset); }
  std::uint32_t U32(std::size_t offset) const { return Field<std::uint32_t>(offset); }
  std::int32_t I32(std::size_t offset) const { return Field<std::int32_t>(offset); }
  float F32(std::size_t offset) const { return Field<float>(offset); }
  TPoint PointL(std::size_t offset) const { return {I32(offset), I32(offset + 4)}; }
  TPoint PointS(std::size_t offset) const { return {I16(offset), I16(offset + 2)}; }
  TSize SizeL(std::size_t offset) const { return {I32(offset), I32(offset + 4)}; }
  TRect RectL(std::size_t offset) const { return {I32(offset), I32(offset + 4), I32(offset + 8), I32(offset + 12)}; }
  TXForm XForm(std::size_t offset) const {
    return {F32(offset), F32(offset + 4), F32(offset + 8), F32(offset + 12), F32(offset + 16), F32(offset + 20)};
  }
  // count bytes at offset (an embedded bitmap, a string); raises EMetafileError when they do not fit.
  TByteView Sub(std::size_t offset, std::size_t count) const;
  // Raises EMetafileError naming the record unless count bytes from offset lie inside it.
  void Require(std::size_t offset, std::size_t count, const char* what) const;

private:
  template <typename T>
  T Field(std::size_t offset) const {
    Require(offset, sizeof(T), "field");
    return FBytes.Read<T>(offset);
  }

  TByteView FBytes;
  std::size_t FIndex;
  std::size_t FFileOffset;
};

// ---- Typed views. Each checks the record's fixed part when it is made and every array element
// or embedded block when it is read. A view keeps a copy of the record (not of its bytes).

class TEmrView {
public:
  const TEmfRecord& Record() const { return FRecord; }

protected:
  TEmrView(const TEmfRecord& record, std::size_t fixedSize) : FRecord(record) {
    record.Require(0, fixedSize, "fixed part");
  }
  TEmfRecord FRecord;
};

// Records with one point: EMR_MOVETOEX, EMR_LINETO, EMR_SETWINDOWORGEX, EMR_SETVIEWPORTORGEX,
// EMR_SETBRUSHORGEX.
class TEmrPoint : public TEmrView {
public:
  explicit TEmrPoint(const TEmfRecord& r) : TEmrView(r, 16) {}
  TPoint Point() const { return FRecord.PointL(8); }
};

// EMR_SETWINDOWEXTEX, EMR_SETVIEWPORTEXTEX.
class TEmrExtent : public TEmrView {
public:
  explicit TEmrExtent(const TEmfRecord& r) : TEmrView(r, 16) {}
  TSize Extent() const { return FRecord.SizeL(8); }
};

// Records with one 32-bit value: modes (EMR_SETMAPMODE, EMR_SETBKMODE, EMR_SETPOLYFILLMODE,
// EMR_SETROP2, EMR_SETSTRETCHBLTMODE, EMR_SETTEXTALIGN, EMR_SETICMMODE, EMR_SELECTCLIPPATH,
// EMR_SETARCDIRECTION), colours (EMR_SETTEXTCOLOR, EMR_SETBKCOLOR) and handles
// (EMR_SELECTOBJECT, EMR_DELETEOBJECT, EMR_SELECTPALETTE).
class TEmrValue : public TEmrView {
public:
  explicit TEmrValue(const TEmfRecord& r) : TEmrView(r, 12) {}
  std::uint32_t Value() const { return FRecord.U32(8); }
};

// EMR_RESTOREDC.
class TEmrRestoreDC : public TEmrView {
public:
  explicit TEmrRestoreDC(const TEmfRecord& r) : TEmrView(r, 12) {}
  std::int32_t Relative() const { return FRecord.I32(8); }
};

// EMR_SETMITERLIMIT (a 32-bit float as GDI writes it).
class TEmrMiterLimit : public TEmrView {
public:
  explicit TEmrMiterLimit(const TEmfRecord& r) : TEmrView(r, 12) {}
  float Limit() const { return FRecord.F32(8); }
};

// EMR_SCALEVIEWPORTEXTEX, EMR_SCALEWINDOWEXTEX.
class TEmrScaleExtent : public TEmrView {
public:
  explicit TEmrScaleExtent(const TEmfRecord& r) : TEmrView(r, 24) {}
  std::int32_t XNum() const { return FRecord.I32(8); }
  std::int32_t XDenom() const { return FRecord.I32(12); }
  std::int32_t YNum() const { return FRecord.I32(16); }
  std::int32_t YDenom() const { return FRecord.I32(20); }
};

// EMR_SETWORLDTRANSFORM and EMR_MODIFYWORLDTRANSFORM (Mode only for the latter).
class TEmrTransform : public TEmrView {
public:
  explicit TEmrTransform(const TEmfRecord& r) : TEmrView(r, 32) {}
  TXForm XForm() const { return FRecord.XForm(8); }
  std::uint32_t Mode() const { return FRecord.U32(32); }
};

// Records with one rectangle: EMR_ELLIPSE, EMR_RECTANGLE, EMR_INTERSECTCLIPRECT,
// EMR_EXCLUDECLIPRECT, and the bounds of EMR_FILLPATH, EMR_STROKEPATH, EMR_STROKEANDFILLPATH.
class TEmrRect : public TEmrView {
public:
  explicit TEmrRect(const TEmfRecord& r) : TEmrView(r, 24) {}
  TRect Box() const { return FRecord.RectL(8); }
};

// EMR_ROUNDRECT.
class TEmrRoundRect : public TEmrView {
public:
  explicit TEmrRoundRect(const TEmfRecord& r) : TEmrView(r, 32) {}
  TRect Box() const { return FRecord.RectL(8); }
  TSize Corner() const { return FRecord.SizeL(24); }
};

// EMR_ARC, EMR_CHORD, EMR_PIE, EMR_ARCTO.
class TEmrArc : public TEmrView {
public:
  explicit TEmrArc(const TEmfRecord& r) : TEmrView(r, 40) {}
  TRect Box() const { return FRecord.RectL(8); }
  TPoint Start() const { return FRecord.PointL(24); }
  TPoint End() const { return FRecord.PointL(32); }
};

// True for the poly records whose points are 16-bit.
bool IsEmf16BitPointRecord(std::uint32_t type);

// EMR_POLYBEZIER, EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIERTO, EMR_POLYLINETO and their 16-bit
// forms. The count is checked against the record when the view is made.
class TEmrPoly : public TEmrView {
public:
  explicit TEmrPoly(const TEmfRecord& r);
  TRect Bounds() const { return FRecord.RectL(8); }
  std::uint32_t Count() const { return FRecord.U32(24); }
  TPoint Point(std::uint32_t i) const;
  std::vector<TPoint> Points() const;

private:
  std::size_t FPointSize;
};

// EMR_POLYPOLYLINE, EMR_POLYPOLYGON and their 16-bit forms. The figure counts must add up to no
// more than the points the record holds.
class TEmrPolyPoly : public TEmrView {
public:
  explicit TEmrPolyPoly(const TEmfRecord& r);
  TRect Bounds() const { return FRecord.RectL(8); }
  std::uint32_t FigureCount() const { return FRecord.U32(24); }
  std::uint32_t PointCount() const { return FRecord.U32(28); }
  std::uint32_t FigurePoints(std::uint32_t figure) const;
  TPoint Point(std::uint32_t i) const;
  // The points, figure by figure.
  std::vector<std::vector<TPoint>> Figures() const;

private:
  std::size_t FPointSize;
  std::size_t FPointsOffset;
};

// EMR_POLYDRAW and EMR_POLYDRAW16: points with one type byte each.
class TEmrPolyDraw : public TEmrView {
public:
  explicit TEmrPolyDraw(const TEmfRecord& r);
  TRect Bounds() const { return FRecord.RectL(8); }
  std::uint32_t Count() const { return FRecord.U32(24); }
  TPoint Point(std::uint32_t i) const;
  std::uint8_t PointType(std::uint32_t i) const;

private:
  std::size_t FPointSize;
};

// EMR_CREATEPEN.
class TEmrCreatePen : public TEmrView {
public:
  explicit TEmrCreatePen(const TEmfRecord& r) : TEmrView(r, 28) {}
  std::uint32_t Handle() const { return FRecord.U32(8); }
  std::uint32_t Style() const { return FRecord.U32(12); }
  std::int32_t Width() const { return FRecord.I32(16); }
  std::uint32_t Color() const { return FRecord.U32(24); }
};

// A DIB carried by a record: its BITMAPINFO and its pixels, both checked against the record.
// Either is empty when the record carries none.
struct TEmfDib {
  TByteView Info;
  TByteView Bits;
  bool Empty() const { return Info.Size() == 0; }
};

// EMR_EXTCREATEPEN.
class TEmrExtCreatePen : public TEmrView {
public:
  explicit TEmrExtCreatePen(const TEmfRecord& r) : TEmrView(r, 52) {}
  std::uint32_t Handle() const { return FRecord.U32(8); }
  TEmfDib Dib() const;
  std::uint32_t Style() const { return FRecord.U32(28); }
  std::uint32_t Width() const { return FRecord.U32(32); }
  std::uint32_t BrushStyle() const { return FRecord.U32(36); }
  std::uint32_t Color() const { return FRecord.U32(40); }
  std::uint32_t Hatch() const { return FRecord.U32(44); }
  std::vector<std::uint32_t> StyleEntries() const;
};

// EMR_CREATEBRUSHINDIRECT.
class TEmrCreateBrush : public TEmrView {
public:
  explicit TEmrCreateBrush(const TEmfRecord& r) : TEmrView(r, 24) {}
  std::uint32_t Handle() const { return FRecord.U32(8); }
  std::uint32_t Style() const { return FRecord.U32(12); }
  std::uint32_t Color() const { return FRecord.U32(16); }
  std::uint32_t Hatch() const { return FRecord.U32(20); }
};

// EMR_CREATEMONOBRUSH, EMR_CREATEDIBPATTERNBRUSHPT.
class TEmrCreateDibBrush : public TEmrView {
public:
  explicit TEmrCreateDibBrush(const TEmfRecord& r) : TEmrView(r, 32) {}
  std::uint32_t Handle() const { return FRecord.U32(8); }
  std::uint32_t Usage() const { return FRecord.U32(12); }
  TEmfDib Dib() const;
};

// EMR_CREATEPALETTE.
class TEmrCreatePalette : public TEmrView {
public:
  explicit TEmrCreatePalette(const TEmfRecord& r) : TEmrView(r, 16) {}
  std::uint32_t Handle() const { return FRecord.U32(8); }
  std::uint16_t Version() const { return FRecord.U16(12); }
  std::uint16_t EntryCount() const { return FRecord.U16(14); }
  // Red, green, blue and flags bytes of entry i as 0xFFBBGGRR-style packed value.
  std::uint32_t Entry(std::uint32_t i) const { return FRecord.U32(16 + std::size_t{4} * i); }
};

// The logical font of EMR_EXTCREATEFONTINDIRECTW.
class TEmrCreateFont : public TEmrView {
public:
  explicit TEmrCreateFont(const TEmfRecord& r) : TEmrView(r, 104) {}
  std::uint32_t Handle() const { return FRecord.U32(8); }
  std::int32_t Height() const { return FRecord.I32(12); }
  std::int32_t Width() const { return FRecord.I32(16); }
  std::int32_t Escapement() const { return FRecord.I32(20); }
  std::int32_t Orientation() const { return FRecord.I32(24); }
  std::int32_t Weight() const { return FRecord.I32(28); }
  std::uint8_t Italic() const { return FRecord.U8(32); }
  std::uint8_t Underline() const { return FRecord.U8(33); }
  std::uint8_t StrikeOut() const { return FRecord.U8(34); }
  std::uint8_t CharSet() const { return FRecord.U8(35); }
  std::uint8_t OutPrecision() const { return FRecord.U8(36); }
  std::uint8_t ClipPrecision() const { return FRecord.U8(37); }
  std::uint8_t Quality() const { return FRecord.U8(38); }
  std::uint8_t PitchAndFamily() const { return FRecord.U8(39); }
  // The face name up to its terminating zero (at most 32 characters).
  WideString FaceName() const;
};

// Text-out option bits that change the layout of EMR_EXTTEXTOUTA/W.
constexpr std::uint32_t ETO_OPAQUE = 0x0002;
constexpr std::uint32_t ETO_CLIPPED = 0x0004;
constexpr std::uint32_t ETO_GLYPH_INDEX = 0x0010;
constexpr std::uint32_t ETO_NO_RECT = 0x0100;
constexpr std::uint32_t ETO_PDY = 0x2000;

// EMR_EXTTEXTOUTA and EMR_EXTTEXTOUTW.
class TEmrExtTextOut : public TEmrView {
public:
  explicit TEmrExtTextOut(const TEmfRecord& r) : TEmrView(r, 56) {}
  bool Wide() const { return FRecord.Type() == EMR_EXTTEXTOUTW; }
  TRect Bounds() const { return FRecord.RectL(8); }
  std::uint32_t GraphicsMode() const { return FRecord.U32(24); }
  float ExScale() const { return FRecord.F32(28); }
  float EyScale() const { return FRecord.F32(32); }
  TPoint Reference() const { return FRecord.PointL(36); }
  std::uint32_t CharCount() const { return FRecord.U32(44); }
  std::uint32_t StringOffset() const { return FRecord.U32(48); }
  std::uint32_t Options() const { return FRecord.U32(52); }
  // The clipping/opaquing rectangle; absent (all zero) with ETO_NO_RECT.
  TRect ClipRect() const;
  // The characters: UTF-16 units for W, one byte each for A.
  WideString WideText() const;
  std::string AnsiText() const;
  // The advances (two per character with ETO_PDY); empty when the record has none.
  std::vector<std::int32_t> Dx() const;
};

// EMR_BITBLT and EMR_STRETCHBLT (source size only for the latter).
class TEmrBitBlt : public TEmrView {
public:
  explicit TEmrBitBlt(const TEmfRecord& r) : TEmrView(r, r.Type() == EMR_STRETCHBLT ? 108 : 100) {}
  TRect Bounds() const { return FRecord.RectL(8); }
  TRect Dest() const;  // xDest, yDest, cxDest, cyDest as a rectangle
  std::uint32_t Rop() const { return FRecord.U32(40); }
  TPoint Src() const { return FRecord.PointL(44); }
  TXForm SrcXForm() const { return FRecord.XForm(52); }
  std::uint32_t BkColor() const { return FRecord.U32(76); }
  std::uint32_t Usage() const { return FRecord.U32(80); }
  TEmfDib Dib() const;
  // cxSrc, cySrc of EMR_STRETCHBLT; the destination size for EMR_BITBLT.
  TSize SrcSize() const;
};

// EMR_MASKBLT.
class TEmrMaskBlt : public TEmrView {
public:
  explicit TEmrMaskBlt(const TEmfRecord& r) : TEmrView(r, 128) {}
  TRect Bounds() const { return FRecord.RectL(8); }
  TRect Dest() const;
  std::uint32_t Rop() const { return FRecord.U32(40); }
  TPoint Src() const { return FRecord.PointL(44); }
  TXForm SrcXForm() const { return FRecord.XForm(52); }
  std::uint32_t BkColor() const { return FRecord.U32(76); }
  std::uint32_t Usage() const { return FRecord.U32(80); }
  TEmfDib Dib() const;
  TPoint Mask() const { return FRecord.PointL(100); }
  std::uint32_t MaskUsage() const { return FRecord.U32(108); }
  TEmfDib MaskDib() const;
};

// EMR_SETDIBITSTODEVICE.
class TEmrSetDIBitsToDevice : public TEmrView {
public:
  explicit TEmrSetDIBitsToDevice(const TEmfRecord& r) : TEmrView(r, 76) {}
  TRect Bounds() const { return FRecord.RectL(8); }
  TPoint Dest() const { return FRecord.PointL(24); }
  TPoint Src() const { return FRecord.PointL(32); }
  TSize SrcSize() const { return FRecord.SizeL(40); }
  TEmfDib Dib() const;
  std::uint32_t Usage() const { return FRecord.U32(64); }
  std::uint32_t StartScan() const { return FRecord.U32(68); }
  std::uint32_t ScanCount() const { return FRecord.U32(72); }
};

// EMR_STRETCHDIBITS.
class TEmrStretchDIBits : public TEmrView {
public:
  explicit TEmrStretchDIBits(const TEmfRecord& r) : TEmrView(r, 80) {}
  TRect Bounds() const { return FRecord.RectL(8); }
  TPoint Dest() const { return FRecord.PointL(24); }
  TPoint Src() const { return FRecord.PointL(32); }
  TSize SrcSize() const { return FRecord.SizeL(40); }
  TEmfDib Dib() const;
  std::uint32_t Usage() const { return FRecord.U32(64); }
  std::uint32_t Rop() const { return FRecord.U32(68); }
  TSize DestSize() const { return FRecord.SizeL(72); }
};

// Region data of EMR_FILLRGN, EMR_FRAMERGN, EMR_INVERTRGN, EMR_PAINTRGN and
// EMR_EXTSELECTCLIPRGN: its bounds and rectangles, checked against the record.
struct TEmfRegion {
  TRect Bounds;
  std::vector<TRect> Rects;
};

class TEmrRegion : public TEmrView {
public:
  explicit TEmrRegion(const TEmfRecord& r);
  // The drawing bounds; zero for EMR_EXTSELECTCLIPRGN, which has none.
  TRect Bounds() const;
  // The brush of EMR_FILLRGN and EMR_FRAMERGN; 0 for the others.
  std::uint32_t Brush() const;
  // The region mode of EMR_EXTSELECTCLIPRGN; 0 for the others.
  std::uint32_t Mode() const;
  // Empty (no rectangles) when the record carries no region data, as a clip reset does.
  TEmfRegion Region() const;

private:
  std::size_t FDataSizeOffset;
  std::size_t FDataOffset;
};

// EMR_GDICOMMENT: its payload.
class TEmrComment : public TEmrView {
public:
  explicit TEmrComment(const TEmfRecord& r) : TEmrView(r, 12) {}
  TByteView Data() const { return FRecord.Sub(12, FRecord.U32(8)); }
};

}  // namespace seitenwerk
