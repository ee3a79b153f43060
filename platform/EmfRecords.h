#pragma once
// Enhanced-metafile record types and checked views on single records. A view reads a record's
// fields only within the record's own size: a field that does not fit raises EMetafileError, so a
// handler can never read past the end of a record, whatever its counts and offsets claim.

#include <cstdint>
#include <string>

#include "platform/ByteView.h"
#include "platform/Geometry.h"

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
