#pragma once
// Enhanced-metafile records and checked views on them. A view checks the record's fixed part when
// it is made and reads fields only within the record's own size: a field that does not fit raises
// EMetafileError, so a handler can never read past the end of a record, whatever its counts and
// offsets claim. Every reader of records (translator, raster player, re-recorder) reads through
// these views.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/ByteView.h"
#include "platform/base/Geometry.h"
#include "platform/base/Unicode.h"
#include "platform/metafile/GdiConstants.h"

namespace seitenwerk {

// A 2 × 3 affine transform as the format stores it (six 32-bit floats).
struct TXForm {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
  bool operator==(const TXForm&) const = default;
  // A transform with an infinite or undefined element would turn every later point into garbage.
  bool IsFinite() const {
    return std::isfinite(eM11) && std::isfinite(eM12) && std::isfinite(eM21) && std::isfinite(eM22) &&
           std::isfinite(eDx) && std::isfinite(eDy);
  }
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

// The size of the fixed fields that the views of a record type read; 8 (type and size) for the
// types no view reads.
std::size_t EmfFixedSize(std::uint32_t type);

// True when the record is long enough for the fixed part of its type.
inline bool HoldsFixedPart(const TEmfRecord& r) { return r.Size() >= EmfFixedSize(r.Type()); }

// The deepest nesting of saved device-context states that a reader of records keeps: a lying
// file could save without end, and real drawings stay far below it.
constexpr std::size_t MaxSavedDeviceStates = 100000;

// How a view treats an array whose count the record gives: kWhole refuses a record that does not
// hold all of it (EMetafileError); kHeld cuts the count to the elements the record really holds.
enum class TEmfArrays { kWhole, kHeld };

// ---- Typed views. Each checks the record's fixed part when it is made and every array element
// or embedded block when it is read. A view keeps a copy of the record (not of its bytes).

class TEmrView {
public:
  const TEmfRecord& Record() const { return FRecord; }

protected:
  explicit TEmrView(const TEmfRecord& record) : TEmrView(record, EmfFixedSize(record.Type())) {}
  TEmrView(const TEmfRecord& record, std::size_t fixedSize) : FRecord(record) {
    record.Require(0, fixedSize, "fixed part");
  }
  TEmfRecord FRecord;
};

// The header record: bounds in device units, frame in 0.01 mm, the reference device.
class TEmrHeader : public TEmrView {
public:
  explicit TEmrHeader(const TEmfRecord& r) : TEmrView(r) {}
  TRect Bounds() const { return FRecord.RectL(8); }
  TRect Frame() const { return FRecord.RectL(24); }
  TSize Device() const { return FRecord.SizeL(72); }
  TSize Millimeters() const { return FRecord.SizeL(80); }
};

// Records with one point: EMR_MOVETOEX, EMR_LINETO, EMR_SETWINDOWORGEX, EMR_SETVIEWPORTORGEX,
// EMR_SETBRUSHORGEX, EMR_OFFSETCLIPRGN.
class TEmrPoint : public TEmrView {
public:
  explicit TEmrPoint(const TEmfRecord& r) : TEmrView(r) {}
  TPoint Point() const { return FRecord.PointL(8); }
};

// EMR_SETWINDOWEXTEX, EMR_SETVIEWPORTEXTEX.
class TEmrExtent : public TEmrView {
public:
  explicit TEmrExtent(const TEmfRecord& r) : TEmrView(r) {}
  TSize Extent() const { return FRecord.SizeL(8); }
};

// Records with one 32-bit value: modes (EMR_SETMAPMODE, EMR_SETBKMODE, EMR_SETPOLYFILLMODE,
// EMR_SETROP2, EMR_SETSTRETCHBLTMODE, EMR_SETTEXTALIGN, EMR_SETICMMODE, EMR_SELECTCLIPPATH,
// EMR_SETARCDIRECTION), colours (EMR_SETTEXTCOLOR, EMR_SETBKCOLOR) and handles
// (EMR_SELECTOBJECT, EMR_DELETEOBJECT, EMR_SELECTPALETTE).
class TEmrValue : public TEmrView {
public:
  explicit TEmrValue(const TEmfRecord& r) : TEmrView(r) {}
  std::uint32_t Value() const { return FRecord.U32(8); }
};

// EMR_RESTOREDC.
class TEmrRestoreDC : public TEmrView {
public:
  explicit TEmrRestoreDC(const TEmfRecord& r) : TEmrView(r) {}
  std::int32_t Relative() const { return FRecord.I32(8); }
};

// EMR_SETMITERLIMIT (a 32-bit float as GDI writes it).
class TEmrMiterLimit : public TEmrView {
public:
  explicit TEmrMiterLimit(const TEmfRecord& r) : TEmrView(r) {}
  float Limit() const { return FRecord.F32(8); }
};

// EMR_SCALEVIEWPORTEXTEX, EMR_SCALEWINDOWEXTEX.
class TEmrScaleExtent : public TEmrView {
public:
  explicit TEmrScaleExtent(const TEmfRecord& r) : TEmrView(r) {}
  std::int32_t XNum() const { return FRecord.I32(8); }
  std::int32_t XDenom() const { return FRecord.I32(12); }
  std::int32_t YNum() const { return FRecord.I32(16); }
  std::int32_t YDenom() const { return FRecord.I32(20); }
};

// EMR_SETWORLDTRANSFORM and EMR_MODIFYWORLDTRANSFORM (Mode only for the latter).
class TEmrTransform : public TEmrView {
public:
  explicit TEmrTransform(const TEmfRecord& r) : TEmrView(r) {}
  TXForm XForm() const { return FRecord.XForm(8); }
  std::uint32_t Mode() const { return FRecord.U32(32); }
};

// Records with one rectangle: EMR_ELLIPSE, EMR_RECTANGLE, EMR_INTERSECTCLIPRECT,
// EMR_EXCLUDECLIPRECT.
class TEmrRect : public TEmrView {
public:
  explicit TEmrRect(const TEmfRecord& r) : TEmrView(r) {}
  TRect Box() const { return FRecord.RectL(8); }
};

// EMR_ROUNDRECT.
class TEmrRoundRect : public TEmrView {
public:
  explicit TEmrRoundRect(const TEmfRecord& r) : TEmrView(r) {}
  TRect Box() const { return FRecord.RectL(8); }
  TSize Corner() const { return FRecord.SizeL(24); }
};

// EMR_ARC, EMR_CHORD, EMR_PIE, EMR_ARCTO.
class TEmrArc : public TEmrView {
public:
  explicit TEmrArc(const TEmfRecord& r) : TEmrView(r) {}
  TRect Box() const { return FRecord.RectL(8); }
  TPoint Start() const { return FRecord.PointL(24); }
  TPoint End() const { return FRecord.PointL(32); }
};

// EMR_ANGLEARC: centre, radius and the angles in degrees.
class TEmrAngleArc : public TEmrView {
public:
  explicit TEmrAngleArc(const TEmfRecord& r) : TEmrView(r) {}
  TPoint Center() const { return FRecord.PointL(8); }
  std::uint32_t Radius() const { return FRecord.U32(16); }
  float StartAngle() const { return FRecord.F32(20); }
  float SweepAngle() const { return FRecord.F32(24); }
};

// EMR_SETPIXELV.
class TEmrSetPixel : public TEmrView {
public:
  explicit TEmrSetPixel(const TEmfRecord& r) : TEmrView(r) {}
  TPoint Point() const { return FRecord.PointL(8); }
  std::uint32_t Color() const { return FRecord.U32(16); }
};

// True for the poly records whose points are 16-bit.
bool IsEmf16BitPointRecord(std::uint32_t type);

// EMR_POLYBEZIER, EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIERTO, EMR_POLYLINETO and their 16-bit
// forms. The count is checked against the record when the view is made.
class TEmrPoly : public TEmrView {
public:
  explicit TEmrPoly(const TEmfRecord& r, TEmfArrays arrays = TEmfArrays::kWhole);
  TRect Bounds() const { return FRecord.RectL(8); }
  std::uint32_t Count() const { return FCount; }
  TPoint Point(std::uint32_t i) const;
  std::vector<TPoint> Points() const;

private:
  std::size_t FPointSize;
  std::uint32_t FCount;
};

// EMR_POLYPOLYLINE, EMR_POLYPOLYGON and their 16-bit forms. The figure counts must add up to no
// more than the points the record holds; held, the figures are cut to the points there are.
class TEmrPolyPoly : public TEmrView {
public:
  explicit TEmrPolyPoly(const TEmfRecord& r, TEmfArrays arrays = TEmfArrays::kWhole);
  TRect Bounds() const { return FRecord.RectL(8); }
  std::uint32_t FigureCount() const { return FFigureCount; }
  std::uint32_t PointCount() const { return FPointCount; }
  std::uint32_t FigurePoints(std::uint32_t figure) const;
  TPoint Point(std::uint32_t i) const;
  // The points, figure by figure.
  std::vector<std::vector<TPoint>> Figures() const;

private:
  std::size_t FPointSize;
  std::size_t FPointsOffset;
  std::uint32_t FFigureCount;
  std::uint32_t FPointCount;
};

// EMR_POLYDRAW and EMR_POLYDRAW16: points with one type byte each.
class TEmrPolyDraw : public TEmrView {
public:
  explicit TEmrPolyDraw(const TEmfRecord& r, TEmfArrays arrays = TEmfArrays::kWhole);
  TRect Bounds() const { return FRecord.RectL(8); }
  std::uint32_t Count() const { return FCount; }
  TPoint Point(std::uint32_t i) const;
  std::uint8_t PointType(std::uint32_t i) const;

private:
  std::size_t FPointSize;
  std::size_t FTypesOffset;
  std::uint32_t FCount;
};

// EMR_CREATEPEN.
class TEmrCreatePen : public TEmrView {
public:
  explicit TEmrCreatePen(const TEmfRecord& r) : TEmrView(r) {}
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
  explicit TEmrExtCreatePen(const TEmfRecord& r) : TEmrView(r) {}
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
  explicit TEmrCreateBrush(const TEmfRecord& r) : TEmrView(r) {}
  std::uint32_t Handle() const { return FRecord.U32(8); }
  std::uint32_t Style() const { return FRecord.U32(12); }
  std::uint32_t Color() const { return FRecord.U32(16); }
  std::uint32_t Hatch() const { return FRecord.U32(20); }
};

// EMR_CREATEMONOBRUSH, EMR_CREATEDIBPATTERNBRUSHPT.
class TEmrCreateDibBrush : public TEmrView {
public:
  explicit TEmrCreateDibBrush(const TEmfRecord& r) : TEmrView(r) {}
  std::uint32_t Handle() const { return FRecord.U32(8); }
  std::uint32_t Usage() const { return FRecord.U32(12); }
  // True when the bitmap parts the record declares lie inside it, so that Dib() succeeds.
  bool HoldsDib() const;
  TEmfDib Dib() const;
};

// EMR_CREATEPALETTE.
class TEmrCreatePalette : public TEmrView {
public:
  explicit TEmrCreatePalette(const TEmfRecord& r) : TEmrView(r) {}
  std::uint32_t Handle() const { return FRecord.U32(8); }
  std::uint16_t Version() const { return FRecord.U16(12); }
  std::uint16_t EntryCount() const { return FRecord.U16(14); }
  // How many entries the record has room for, whatever its count says.
  std::size_t RoomForEntries() const { return (FRecord.Size() - 16) / 4; }
  // Red, green, blue and flags bytes of entry i as 0xFFBBGGRR-style packed value.
  std::uint32_t Entry(std::uint32_t i) const { return FRecord.U32(16 + std::size_t{4} * i); }
  // All EntryCount() entries; raises EMetafileError when the record holds fewer.
  std::vector<std::uint32_t> Entries() const;
};

// The logical font of EMR_EXTCREATEFONTINDIRECTW.
class TEmrCreateFont : public TEmrView {
public:
  explicit TEmrCreateFont(const TEmfRecord& r) : TEmrView(r) {}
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

// EMR_EXTTEXTOUTA and EMR_EXTTEXTOUTW.
class TEmrExtTextOut : public TEmrView {
public:
  explicit TEmrExtTextOut(const TEmfRecord& r) : TEmrView(r) {}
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
  // The characters: UTF-16 units for W, one byte each for A; empty without characters. kHeld
  // cuts a string that runs past the record's end to what the record holds.
  WideString WideText(TEmfArrays arrays = TEmfArrays::kWhole) const;
  std::string AnsiText(TEmfArrays arrays = TEmfArrays::kWhole) const;
  // The advances (two per character with ETO_PDY); empty when the record has none. kHeld cuts
  // them to the whole entries the record holds.
  std::vector<std::int32_t> Dx(TEmfArrays arrays = TEmfArrays::kWhole) const;
};

// EMR_BITBLT, EMR_STRETCHBLT, EMR_ALPHABLEND and EMR_TRANSPARENTBLT, which share one layout (the
// source size only for the latter three).
class TEmrBitBlt : public TEmrView {
public:
  explicit TEmrBitBlt(const TEmfRecord& r) : TEmrView(r) {}
  TRect Bounds() const { return FRecord.RectL(8); }
  TRect Dest() const;  // xDest, yDest, cxDest, cyDest as a rectangle
  TPoint DestOrigin() const { return FRecord.PointL(24); }
  TSize DestSize() const { return FRecord.SizeL(32); }
  std::uint32_t Rop() const { return FRecord.U32(40); }
  // The same field holds the blend function of EMR_ALPHABLEND and the transparent colour of
  // EMR_TRANSPARENTBLT.
  std::uint32_t BlendFunction() const { return Rop(); }
  std::uint32_t TransparentColor() const { return Rop(); }
  TPoint Src() const { return FRecord.PointL(44); }
  TXForm SrcXForm() const { return FRecord.XForm(52); }
  std::uint32_t BkColor() const { return FRecord.U32(76); }
  std::uint32_t Usage() const { return FRecord.U32(80); }
  TEmfDib Dib() const;
  // cxSrc, cySrc; the destination size for EMR_BITBLT.
  TSize SrcSize() const;
};

// EMR_MASKBLT.
class TEmrMaskBlt : public TEmrView {
public:
  explicit TEmrMaskBlt(const TEmfRecord& r) : TEmrView(r) {}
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
  explicit TEmrSetDIBitsToDevice(const TEmfRecord& r) : TEmrView(r) {}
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
  explicit TEmrStretchDIBits(const TEmfRecord& r) : TEmrView(r) {}
  TRect Bounds() const { return FRecord.RectL(8); }
  TPoint Dest() const { return FRecord.PointL(24); }
  TPoint Src() const { return FRecord.PointL(32); }
  TSize SrcSize() const { return FRecord.SizeL(40); }
  TEmfDib Dib() const;
  std::uint32_t Usage() const { return FRecord.U32(64); }
  std::uint32_t Rop() const { return FRecord.U32(68); }
  TSize DestSize() const { return FRecord.SizeL(72); }
};

// EMR_GRADIENTFILL: vertices with 16-bit colour channels, and rectangles (two vertex indices) or
// triangles (three). Both arrays are checked when the view is made.
struct TEmfGradientVertex {
  TPoint Point;
  std::uint16_t Red, Green, Blue, Alpha;
};

class TEmrGradientFill : public TEmrView {
public:
  explicit TEmrGradientFill(const TEmfRecord& r);
  TRect Bounds() const { return FRecord.RectL(8); }
  std::uint32_t VertexCount() const { return FRecord.U32(24); }
  std::uint32_t PartCount() const { return FRecord.U32(28); }
  std::uint32_t Mode() const { return FRecord.U32(32); }
  // Vertices per part: 3 for triangles, 2 for rectangles.
  std::size_t PartVertices() const { return Mode() == GRADIENT_FILL_TRIANGLE ? 3 : 2; }
  TEmfGradientVertex Vertex(std::uint32_t i) const;
  // The k-th vertex index of a part.
  std::uint32_t PartVertex(std::uint32_t part, std::size_t k) const;

private:
  std::size_t FPartsOffset;
};

// Region data of EMR_FILLRGN, EMR_FRAMERGN, EMR_INVERTRGN, EMR_PAINTRGN and
// EMR_EXTSELECTCLIPRGN: its bounds and rectangles, checked against the record.
struct TEmfRegion {
  TRect Bounds;
  std::vector<TRect> Rects;
  // The rectangles the region header announces (held regions may keep fewer).
  std::uint32_t Declared = 0;
  // False when the record carries no region header at all.
  bool HasHeader = false;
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
  // The size the record gives its region data; 0 when it carries none, as a clip reset does.
  std::uint32_t DataSize() const { return FRecord.U32(FDataSizeOffset); }
  // Empty (no rectangles) when the record carries no region data. Whole: the data must lie in
  // the record and hold every rectangle it announces. Held: the header and the rectangles are
  // read where the record holds them, whatever the data size says.
  TEmfRegion Region(TEmfArrays arrays = TEmfArrays::kWhole) const;

private:
  std::size_t FDataSizeOffset;
  std::size_t FDataOffset;
};

// The object-table handle of a record that creates an object, or of one that selects, deletes or
// fills with an object. Only the handle is checked: a re-recorder copies the rest as it is.
class TEmrObjectRef : public TEmrView {
public:
  explicit TEmrObjectRef(const TEmfRecord& r) : TEmrView(r, HandleOffset(r.Type()) + 4) {}
  static bool CreatesObject(std::uint32_t type);
  // Where the handle lies in records of the type; 0 for records that refer to no object.
  static std::size_t HandleOffset(std::uint32_t type);
  std::uint32_t Handle() const { return FRecord.U32(HandleOffset(FRecord.Type())); }
};

// EMR_GDICOMMENT: its payload.
class TEmrComment : public TEmrView {
public:
  explicit TEmrComment(const TEmfRecord& r) : TEmrView(r) {}
  TByteView Data() const { return FRecord.Sub(12, FRecord.U32(8)); }
};

}  // namespace seitenwerk
