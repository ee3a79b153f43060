#pragma once
// EMF+ records, which GDI+ stores in comment records of an enhanced metafile, and checked views on
// them and on the objects they define. Like the EMF record views, a view checks its record's fixed
// part when it is made and reads every field within the record's own data: a field or an array
// element that does not fit raises EMetafileError.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/ByteView.h"
#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

// Record types.
constexpr std::uint16_t EMFPLUS_HEADER = 0x4001, EMFPLUS_ENDOFFILE = 0x4002, EMFPLUS_COMMENT = 0x4003,
                        EMFPLUS_GETDC = 0x4004, EMFPLUS_OBJECT = 0x4008, EMFPLUS_CLEAR = 0x4009,
                        EMFPLUS_FILLRECTS = 0x400A, EMFPLUS_DRAWRECTS = 0x400B, EMFPLUS_FILLPOLYGON = 0x400C,
                        EMFPLUS_DRAWLINES = 0x400D, EMFPLUS_FILLELLIPSE = 0x400E, EMFPLUS_DRAWELLIPSE = 0x400F,
                        EMFPLUS_FILLPATH = 0x4014, EMFPLUS_DRAWPATH = 0x4015, EMFPLUS_DRAWIMAGE = 0x401A,
                        EMFPLUS_DRAWIMAGEPOINTS = 0x401B, EMFPLUS_DRAWSTRING = 0x401C, EMFPLUS_SAVE = 0x4025,
                        EMFPLUS_RESTORE = 0x4026, EMFPLUS_BEGINCONTAINER = 0x4027,
                        EMFPLUS_BEGINCONTAINERNOPARAMS = 0x4028, EMFPLUS_ENDCONTAINER = 0x4029,
                        EMFPLUS_SETWORLDTRANSFORM = 0x402A, EMFPLUS_RESETWORLDTRANSFORM = 0x402B,
                        EMFPLUS_MULTIPLYWORLDTRANSFORM = 0x402C, EMFPLUS_TRANSLATEWORLDTRANSFORM = 0x402D,
                        EMFPLUS_SCALEWORLDTRANSFORM = 0x402E, EMFPLUS_ROTATEWORLDTRANSFORM = 0x402F,
                        EMFPLUS_SETPAGETRANSFORM = 0x4030, EMFPLUS_DRAWDRIVERSTRING = 0x4036,
                        EMFPLUS_FILLPIE = 0x4010, EMFPLUS_DRAWPIE = 0x4011, EMFPLUS_DRAWARC = 0x4012,
                        EMFPLUS_FILLREGION = 0x4013, EMFPLUS_FILLCLOSEDCURVE = 0x4016,
                        EMFPLUS_DRAWCLOSEDCURVE = 0x4017, EMFPLUS_DRAWCURVE = 0x4018, EMFPLUS_DRAWBEZIERS = 0x4019,
                        EMFPLUS_RESETCLIP = 0x4031, EMFPLUS_SETCLIPRECT = 0x4032, EMFPLUS_SETCLIPPATH = 0x4033,
                        EMFPLUS_SETCLIPREGION = 0x4034, EMFPLUS_OFFSETCLIP = 0x4035, EMFPLUS_STROKEFILLPATH = 0x4037;

// Records that draw. One that draws nothing leaves the GDI records after it to be drawn.
bool IsEmfPlusDrawingRecord(std::uint16_t type);
// GDI records that draw (figures, fills, paths, clipping, text, bitmaps): in a file with EMF+
// records they are its fallback picture. The state records are not among them.
bool IsEmfPlusFallbackRecord(std::uint32_t type);

// How a clip record combines its shape with the clip (bits 8-11 of its flags).
enum class TEmfPlusCombineMode : std::uint8_t { cmReplace, cmIntersect, cmUnion, cmXor, cmExclude, cmComplement };

// Object types of EMFPLUS_OBJECT (bits 8-14 of its flags).
enum class TEmfPlusObjectType : std::uint8_t {
  otInvalid, otBrush, otPen, otPath, otRegion, otImage, otFont, otStringFormat, otImageAttributes, otCustomLineCap
};

// Units of page transforms, pens and fonts.
constexpr std::uint32_t EMFPLUS_UNIT_WORLD = 0, EMFPLUS_UNIT_DISPLAY = 1, EMFPLUS_UNIT_PIXEL = 2,
                        EMFPLUS_UNIT_POINT = 3, EMFPLUS_UNIT_INCH = 4, EMFPLUS_UNIT_DOCUMENT = 5,
                        EMFPLUS_UNIT_MILLIMETER = 6;

// The most objects a table holds; object ids are 0 to 63.
constexpr std::size_t EmfPlusObjectSlots = 64;

// A colour as GDI+ stores it: 0xAARRGGBB.
using TEmfPlusArgb = std::uint32_t;

struct TEmfPlusPointF {
  double X = 0, Y = 0;
};
struct TEmfPlusRectF {
  double X = 0, Y = 0, Width = 0, Height = 0;
};

// One EMF+ record: the 12-byte header and checked access to the data behind it (offsets count
// from the first data byte).
class TEmfPlusRecord {
public:
  // bytes: the whole record, its size already checked against the comment that holds it.
  explicit TEmfPlusRecord(TByteView bytes) : FBytes(bytes) {}
  std::uint16_t Type() const { return FBytes.U16(0); }
  std::uint16_t Flags() const { return FBytes.U16(2); }
  // The data as its DataSize gives it; raises EMetafileError when it does not fit the record.
  TByteView Data() const { return FBytes.Sub(12, FBytes.U32(8)); }

private:
  TByteView FBytes;
};

// True when a comment record carries EMF+ records (its payload starts with "EMF+").
bool IsEmfPlusComment(const TEmrComment& comment);
// Calls visit for each EMF+ record of the comment in order. A record whose size is too small or
// runs past the comment ends the walk: what follows it cannot be found.
void EnumerateEmfPlusRecords(const TEmrComment& comment, const std::function<void(const TEmfPlusRecord&)>& visit);

// ---- Record views. Each takes the record, checks its fixed data and reads within its data.

class TEmfPlusView {
public:
  std::uint16_t Flags() const { return FFlags; }

protected:
  TEmfPlusView(const TEmfPlusRecord& r, std::size_t fixedSize);
  TByteView FData;
  std::uint16_t FFlags;
};

// EMFPLUS_HEADER.
class TEmfPlusHeader : public TEmfPlusView {
public:
  explicit TEmfPlusHeader(const TEmfPlusRecord& r) : TEmfPlusView(r, 16) {}
  // The reference device is a screen (else a printer).
  bool IsVideoDisplay() const { return (FData.U32(4) & 0x0001) != 0; }
  std::uint32_t DpiX() const { return FData.U32(8); }
  std::uint32_t DpiY() const { return FData.U32(12); }
};

// A brush reference of a fill record: a colour when the record's S flag is set, else an object id.
struct TEmfPlusBrushRef {
  bool IsColor = false;
  std::uint32_t Value = 0;
};

// EMFPLUS_FILLRECTS and EMFPLUS_DRAWRECTS (pen id in the flags, no brush field).
class TEmfPlusRects : public TEmfPlusView {
public:
  explicit TEmfPlusRects(const TEmfPlusRecord& r);
  TEmfPlusBrushRef Brush() const;  // fills only
  std::uint8_t PenId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }  // draws only
  std::uint32_t Count() const { return FCount; }
  TEmfPlusRectF Rect(std::uint32_t i) const;

private:
  std::size_t FRectsOffset;
  std::uint32_t FCount;
};

// EMFPLUS_FILLPOLYGON (brush) and EMFPLUS_DRAWLINES (pen id in the flags; L flag closes the line).
class TEmfPlusPolygon : public TEmfPlusView {
public:
  explicit TEmfPlusPolygon(const TEmfPlusRecord& r);
  TEmfPlusBrushRef Brush() const;
  std::uint8_t PenId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }
  bool IsClosedLine() const { return (FFlags & 0x2000) != 0; }
  // Every point the count gives; raises EMetafileError when the record holds fewer.
  std::vector<TEmfPlusPointF> Points() const;

private:
  std::size_t FPointsOffset;
};

// EMFPLUS_FILLELLIPSE (brush) and EMFPLUS_DRAWELLIPSE (pen id in the flags).
class TEmfPlusEllipse : public TEmfPlusView {
public:
  explicit TEmfPlusEllipse(const TEmfPlusRecord& r);
  TEmfPlusBrushRef Brush() const;
  std::uint8_t PenId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }
  TEmfPlusRectF Rect() const;

private:
  std::size_t FRectOffset;
};

// EMFPLUS_FILLPIE (brush), EMFPLUS_DRAWPIE and EMFPLUS_DRAWARC (pen id in the flags): a part of
// the ellipse in a box from a start angle over a sweep, in degrees clockwise from the x axis.
class TEmfPlusArc : public TEmfPlusView {
public:
  explicit TEmfPlusArc(const TEmfPlusRecord& r);
  TEmfPlusBrushRef Brush() const { return {(FFlags & 0x8000) != 0, FData.U32(0)}; }
  std::uint8_t PenId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }
  double StartAngle() const { return FData.F32(FAnglesOffset); }
  double SweepAngle() const { return FData.F32(FAnglesOffset + 4); }
  TEmfPlusRectF Rect() const;

private:
  std::size_t FAnglesOffset;
};

// EMFPLUS_DRAWCURVE (a part of an open cardinal spline), EMFPLUS_DRAWCLOSEDCURVE and
// EMFPLUS_FILLCLOSEDCURVE (brush): the spline's tension and its points.
class TEmfPlusCurve : public TEmfPlusView {
public:
  explicit TEmfPlusCurve(const TEmfPlusRecord& r);
  TEmfPlusBrushRef Brush() const { return {(FFlags & 0x8000) != 0, FData.U32(0)}; }
  std::uint8_t PenId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }
  double Tension() const { return FData.F32(FPointsOffset - (FOpen ? 16 : 8)); }
  // An open curve draws Segments pieces from the point at Offset.
  std::uint32_t Offset() const { return FOpen ? FData.U32(4) : 0; }
  std::uint32_t Segments() const { return FOpen ? FData.U32(8) : 0; }
  // Every point the count gives; raises EMetafileError when the record holds fewer.
  std::vector<TEmfPlusPointF> Points() const;

private:
  bool FOpen;
  std::size_t FPointsOffset;
};

// EMFPLUS_FILLPATH (brush) and EMFPLUS_DRAWPATH (pen id); the path id is in the flags.
class TEmfPlusPathRecord : public TEmfPlusView {
public:
  explicit TEmfPlusPathRecord(const TEmfPlusRecord& r) : TEmfPlusView(r, 4) {}
  std::uint8_t PathId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }
  TEmfPlusBrushRef Brush() const { return {(FFlags & 0x8000) != 0, FData.U32(0)}; }
  std::uint32_t PenId() const { return FData.U32(0); }
};

// EMFPLUS_DRAWSTRING: font id in the flags.
class TEmfPlusDrawString : public TEmfPlusView {
public:
  explicit TEmfPlusDrawString(const TEmfPlusRecord& r) : TEmfPlusView(r, 28) {}
  std::uint8_t FontId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }
  TEmfPlusBrushRef Brush() const { return {(FFlags & 0x8000) != 0, FData.U32(0)}; }
  std::uint32_t FormatId() const { return FData.U32(4); }
  TEmfPlusRectF LayoutRect() const;
  WideString Text() const;
};

// EMFPLUS_DRAWDRIVERSTRING: glyphs (characters with the lookup option) and their positions.
class TEmfPlusDrawDriverString : public TEmfPlusView {
public:
  explicit TEmfPlusDrawDriverString(const TEmfPlusRecord& r) : TEmfPlusView(r, 16) {}
  std::uint8_t FontId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }
  TEmfPlusBrushRef Brush() const { return {(FFlags & 0x8000) != 0, FData.U32(0)}; }
  std::uint32_t Options() const { return FData.U32(4); }
  // The glyphs are character codes to look up in the font, not glyph indices.
  bool IsCmapLookup() const { return (Options() & 0x0001) != 0; }
  // Only the first position is given; the others follow from the advances.
  bool IsRealizedAdvance() const { return (Options() & 0x0004) != 0; }
  bool HasMatrix() const { return FData.U32(8) != 0; }
  std::uint32_t GlyphCount() const { return FData.U32(12); }
  std::vector<std::uint16_t> Glyphs() const;
  std::vector<TEmfPlusPointF> Positions() const;
  TXForm Matrix() const;
};

// EMFPLUS_DRAWIMAGE (a destination rectangle) and EMFPLUS_DRAWIMAGEPOINTS (the destination's
// upper-left, upper-right and lower-left corners); the image id is in the flags.
class TEmfPlusDrawImage : public TEmfPlusView {
public:
  explicit TEmfPlusDrawImage(const TEmfPlusRecord& r);
  std::uint8_t ImageId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }
  std::uint32_t SourceUnit() const { return FData.U32(4); }
  TEmfPlusRectF Source() const;
  // The three corners; for EMFPLUS_DRAWIMAGE those of its rectangle.
  std::vector<TEmfPlusPointF> Corners() const;

private:
  bool FPoints;
};

// Transform records: EMFPLUS_SETWORLDTRANSFORM and EMFPLUS_MULTIPLYWORLDTRANSFORM (a matrix),
// EMFPLUS_TRANSLATEWORLDTRANSFORM and EMFPLUS_SCALEWORLDTRANSFORM (two values),
// EMFPLUS_ROTATEWORLDTRANSFORM (an angle in degrees).
class TEmfPlusTransform : public TEmfPlusView {
public:
  TEmfPlusTransform(const TEmfPlusRecord& r, std::size_t fixedSize) : TEmfPlusView(r, fixedSize) {}
  // The A flag: the new transform applies after the current one instead of before it.
  bool Appends() const { return (FFlags & 0x2000) != 0; }
  TXForm Matrix() const;
  double Value(std::size_t i) const { return FData.F32(4 * i); }
};

// EMFPLUS_SETPAGETRANSFORM: the unit in the flags, the scale.
class TEmfPlusPageTransform : public TEmfPlusView {
public:
  explicit TEmfPlusPageTransform(const TEmfPlusRecord& r) : TEmfPlusView(r, 4) {}
  std::uint32_t Unit() const { return FFlags & 0xFF; }
  double Scale() const { return FData.F32(0); }
};

// EMFPLUS_SAVE, EMFPLUS_RESTORE, EMFPLUS_BEGINCONTAINERNOPARAMS, EMFPLUS_ENDCONTAINER.
class TEmfPlusStackIndex : public TEmfPlusView {
public:
  explicit TEmfPlusStackIndex(const TEmfPlusRecord& r) : TEmfPlusView(r, 4) {}
  std::uint32_t Index() const { return FData.U32(0); }
};

// EMFPLUS_SETCLIPRECT (a rectangle), EMFPLUS_SETCLIPPATH and EMFPLUS_SETCLIPREGION (the object id
// in the flags); the combine mode is in the flags of all three.
class TEmfPlusSetClip : public TEmfPlusView {
public:
  TEmfPlusSetClip(const TEmfPlusRecord& r, std::size_t fixedSize) : TEmfPlusView(r, fixedSize) {}
  // Modes beyond the last are read as replacing the clip.
  TEmfPlusCombineMode Mode() const;
  std::uint8_t ObjectId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }
  TEmfPlusRectF Rect() const;
};

// EMFPLUS_OFFSETCLIP: the shift in world units.
class TEmfPlusOffsetClip : public TEmfPlusView {
public:
  explicit TEmfPlusOffsetClip(const TEmfPlusRecord& r) : TEmfPlusView(r, 8) {}
  double Dx() const { return FData.F32(0); }
  double Dy() const { return FData.F32(4); }
};

// EMFPLUS_CLEAR: the colour that fills the clip.
class TEmfPlusClear : public TEmfPlusView {
public:
  explicit TEmfPlusClear(const TEmfPlusRecord& r) : TEmfPlusView(r, 4) {}
  TEmfPlusArgb Color() const { return FData.U32(0); }
};

// EMFPLUS_FILLREGION: the region id in the flags, the brush.
class TEmfPlusFillRegion : public TEmfPlusView {
public:
  explicit TEmfPlusFillRegion(const TEmfPlusRecord& r) : TEmfPlusView(r, 4) {}
  std::uint8_t RegionId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }
  TEmfPlusBrushRef Brush() const { return {(FFlags & 0x8000) != 0, FData.U32(0)}; }
};

// EMFPLUS_BEGINCONTAINER: destination and source rectangles, then the stack index.
class TEmfPlusBeginContainer : public TEmfPlusView {
public:
  explicit TEmfPlusBeginContainer(const TEmfPlusRecord& r) : TEmfPlusView(r, 36) {}
  std::uint32_t Index() const { return FData.U32(32); }
};

// EMFPLUS_OBJECT: one object, or a part of one too large for a single record.
class TEmfPlusObjectRecord : public TEmfPlusView {
public:
  explicit TEmfPlusObjectRecord(const TEmfPlusRecord& r);
  std::uint8_t ObjectId() const { return static_cast<std::uint8_t>(FFlags & 0xFF); }
  TEmfPlusObjectType ObjectType() const { return static_cast<TEmfPlusObjectType>((FFlags >> 8) & 0x7F); }
  // Set on every part of an object continued in the records after it.
  bool IsContinued() const { return (FFlags & 0x8000) != 0; }
  // The whole object's size; only continued parts give it.
  std::uint32_t TotalSize() const { return FData.U32(0); }
  // This record's part of the object.
  TByteView Part() const { return IsContinued() ? FData.Sub(4, FData.Size() - 4) : FData; }
};

// An image object: a bitmap of pixels in one of GDI+'s pixel formats, or a whole picture file
// (PNG, JPEG, BMP, ...); metafile images have neither.
class TEmfPlusImage {
public:
  explicit TEmfPlusImage(TByteView bytes);
  bool IsBitmap() const { return FBytes.U32(4) == 1; }
  std::int32_t Width() const { return FBytes.I32(8); }
  std::int32_t Height() const { return FBytes.I32(12); }
  std::int32_t Stride() const { return FBytes.I32(16); }
  std::uint32_t PixelFormat() const { return FBytes.U32(20); }
  // The data is a picture file rather than pixels.
  bool IsCompressed() const { return FBytes.U32(24) == 1; }
  TByteView Data() const { return FBytes.Sub(28, FBytes.Size() - 28); }

private:
  TByteView FBytes;
};

// Pixel formats of uncompressed bitmaps that the translator reads.
constexpr std::uint32_t EMFPLUS_PIXEL_24BPP_RGB = 0x00021808, EMFPLUS_PIXEL_32BPP_RGB = 0x00022009,
                        EMFPLUS_PIXEL_32BPP_ARGB = 0x0026200A, EMFPLUS_PIXEL_32BPP_PARGB = 0x000E200B;

// ---- Objects, decoded from an object's bytes. A decoder raises EMetafileError when the bytes do
// not hold what their fields announce.

enum class TEmfPlusBrushType : std::uint32_t { btSolid, btHatch, btTexture, btPathGradient, btLinearGradient };

// A linear gradient: from the start colour at the left edge of its rectangle to the end colour
// at the right edge, in the brush's own space, which its transform maps to world units; beyond
// the rectangle it repeats by the wrap mode.
struct TEmfPlusLinearGradient {
  TEmfPlusRectF Rect;
  TEmfPlusArgb Start = 0, End = 0;
  std::uint32_t WrapMode = 0;  // tile, flip x, flip y, flip both, clamp
  TXForm Transform;
};

// A brush reduced to what the translator draws: one colour (a hatch's foreground, a gradient's
// mean colour; textures have none) and, for linear gradients, the gradient itself.
struct TEmfPlusBrush {
  std::optional<TEmfPlusArgb> Color;
  std::optional<TEmfPlusLinearGradient> Linear;
};
TEmfPlusBrush DecodeEmfPlusBrush(TByteView bytes);

enum class TEmfPlusLineStyle : std::int32_t { lsSolid, lsDash, lsDot, lsDashDot, lsDashDotDot, lsCustom };

// Point types of a path: the low three bits give the kind, the high bits mark the point.
constexpr std::uint8_t EMFPLUS_PATH_START = 0, EMFPLUS_PATH_LINE = 1, EMFPLUS_PATH_BEZIER = 3,
                       EMFPLUS_PATH_CLOSE = 0x80;

struct TEmfPlusPath {
  std::vector<TEmfPlusPointF> Points;
  std::vector<std::uint8_t> Types;  // one per point
  // The figures as [first, last) point ranges: a figure ends before a start point or after a
  // closing one.
  std::vector<std::pair<std::size_t, std::size_t>> Figures() const;
  bool IsClosedFigure(std::size_t last) const { return (Types[last - 1] & EMFPLUS_PATH_CLOSE) != 0; }
};
TEmfPlusPath DecodeEmfPlusPath(TByteView bytes);

// A line end of its own (an arrow head, say): a figure in pen widths, with its tip at the line's
// end and y pointing on along the line, filled or stroked with the pen's colour.
struct TEmfPlusLineCap {
  TEmfPlusPath Figure;
  bool Filled = true;
};
TEmfPlusLineCap DecodeEmfPlusLineCap(TByteView bytes);

struct TEmfPlusPen {
  std::uint32_t Unit = EMFPLUS_UNIT_WORLD;
  double Width = 1;
  TEmfPlusLineStyle LineStyle = TEmfPlusLineStyle::lsSolid;
  // A custom style's dash and gap lengths, in pen widths.
  std::vector<double> Dashes;
  // Line ends of their own at the start and end of open figures.
  std::optional<TEmfPlusLineCap> StartCap, EndCap;
  TEmfPlusBrush Brush;
};
TEmfPlusPen DecodeEmfPlusPen(TByteView bytes);

// A region: a tree whose leaves are rectangles, paths, nothing or everything, and whose inner
// nodes combine their two children.
struct TEmfPlusRegionNode {
  enum class TKind : std::uint8_t { rkCombine, rkRect, rkPath, rkEmpty, rkInfinite };
  TKind Kind = TKind::rkEmpty;
  TEmfPlusCombineMode Mode = TEmfPlusCombineMode::cmIntersect;  // inner nodes: left combined with right
  TEmfPlusRectF Rect;
  TEmfPlusPath Path;
  std::vector<TEmfPlusRegionNode> Children;  // inner nodes: left, right
};
TEmfPlusRegionNode DecodeEmfPlusRegion(TByteView bytes);

struct TEmfPlusFont {
  double EmSize = 0;
  std::uint32_t Unit = EMFPLUS_UNIT_WORLD;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  WideString Family;
};
TEmfPlusFont DecodeEmfPlusFont(TByteView bytes);

// String alignment along and across the lines: near, centre, far.
enum class TEmfPlusAlignment : std::uint32_t { saNear, saCenter, saFar };

struct TEmfPlusStringFormat {
  std::uint32_t Flags = 0;
  TEmfPlusAlignment Alignment = TEmfPlusAlignment::saNear;
  TEmfPlusAlignment LineAlignment = TEmfPlusAlignment::saNear;
  // Right-to-left reading.
  bool IsRightToLeft() const { return (Flags & 0x0001) != 0; }
};
TEmfPlusStringFormat DecodeEmfPlusStringFormat(TByteView bytes);

}  // namespace seitenwerk
