#pragma once
// Writes enhanced metafiles record by record. The writer keeps the object-handle table (a new
// object takes the lowest free handle, 0 being the metafile itself), collects the drawing bounds
// and fills in the header when the metafile is finished.

#include <cstdint>
#include <functional>
#include <queue>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/base/Unicode.h"
#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

// Builds one record: fields are appended in order; Finish pads to four bytes and sets the size.
class TEmfRecordBuilder {
public:
  explicit TEmfRecordBuilder(std::uint32_t type);
  TEmfRecordBuilder& U8(std::uint8_t v) { return Put(&v, 1); }
  TEmfRecordBuilder& U16(std::uint16_t v) { return Put(&v, 2); }
  TEmfRecordBuilder& I16(std::int16_t v) { return Put(&v, 2); }
  TEmfRecordBuilder& U32(std::uint32_t v) { return Put(&v, 4); }
  TEmfRecordBuilder& I32(std::int32_t v) { return Put(&v, 4); }
  TEmfRecordBuilder& F32(float v) { return Put(&v, 4); }
  TEmfRecordBuilder& Point(const TPoint& p) { return I32(p.X).I32(p.Y); }
  TEmfRecordBuilder& Size(const TSize& s) { return I32(s.cx).I32(s.cy); }
  TEmfRecordBuilder& Rect(const TRect& r) { return I32(r.Left).I32(r.Top).I32(r.Right).I32(r.Bottom); }
  TEmfRecordBuilder& XForm(const TXForm& x) {
    return F32(x.eM11).F32(x.eM12).F32(x.eM21).F32(x.eM22).F32(x.eDx).F32(x.eDy);
  }
  TEmfRecordBuilder& Bytes(std::span<const std::uint8_t> bytes) { return Put(bytes.data(), bytes.size()); }
  TEmfRecordBuilder& Zeros(std::size_t count);
  TEmfRecordBuilder& Align4();
  // The offset the next field will have.
  std::size_t Offset() const { return FBytes.size(); }
  void PatchU32(std::size_t offset, std::uint32_t v);
  std::uint32_t Type() const;
  std::vector<std::uint8_t> Finish() &&;

private:
  TEmfRecordBuilder& Put(const void* data, std::size_t count);
  std::vector<std::uint8_t> FBytes;
};

// The reference device recorded in the header: the screen, described as a display of this many
// pixels at ScreenPixelsPerInch.
constexpr TSize ReferenceScreenPixels{1920, 1080};

class TEmfWriter {
public:
  TEmfWriter();

  // Appends a finished record. Drawing records pass their bounds (logical, inclusive) to grow the
  // header's bounds.
  void Add(TEmfRecordBuilder&& record);
  void Add(TEmfRecordBuilder&& record, const TRect& bounds);
  // Appends a record's bytes as they are (its size must be a multiple of four).
  void AddRaw(std::span<const std::uint8_t> record);

  // Object handles: the lowest free one, from 1.
  std::uint32_t NewHandle();
  void FreeHandle(std::uint32_t handle);

  // Header bounds to write instead of the union of the records' bounds.
  void SetHeaderBounds(const TRect& bounds) { FBounds = bounds; FHasBounds = true; FFixedBounds = true; }

  // Appends the EOF record and returns the whole file; frame is the picture's size in 0.01 mm
  // (inclusive). The writer cannot be used afterwards.
  std::vector<std::uint8_t> Finish(const TRect& frame, const WideString& description = {});

  // ---- Typed emitters of common records.
  void Value(std::uint32_t type, std::uint32_t value);  // modes, colours, select/delete object
  void Point(std::uint32_t type, const TPoint& p);      // move, line, origins
  void Extent(std::uint32_t type, const TSize& s);
  void Empty(std::uint32_t type);                       // SAVEDC, BEGINPATH, ...
  void RestoreDC(std::int32_t relative);
  void Box(std::uint32_t type, const TRect& box);       // ELLIPSE, RECTANGLE (drawing)
  void ClipRect(std::uint32_t type, const TRect& rect); // INTERSECTCLIPRECT, EXCLUDECLIPRECT
  void RoundRect(const TRect& box, const TSize& corner);
  void Arc(std::uint32_t type, const TRect& box, const TPoint& start, const TPoint& end);
  // POLYBEZIER … POLYLINETO; written in the 16-bit form when every point fits.
  void Poly(std::uint32_t type, std::span<const TPoint> points);
  // POLYPOLYLINE, POLYPOLYGON; 16-bit form when every point fits.
  void PolyPoly(std::uint32_t type, const std::vector<std::vector<TPoint>>& figures);
  void ScaleExtent(std::uint32_t type, std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom);
  void SetWorldTransform(const TXForm& xform);
  void ModifyWorldTransform(const TXForm& xform, std::uint32_t mode);
  // Object creation; each returns the new handle.
  std::uint32_t CreatePen(std::uint32_t style, std::int32_t width, std::uint32_t color);
  std::uint32_t ExtCreatePen(std::uint32_t style, std::uint32_t width, std::uint32_t brushStyle, std::uint32_t color,
                             std::uint32_t hatch, std::span<const std::uint32_t> styleEntries = {});
  std::uint32_t CreateBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch);
  std::uint32_t CreateDibPatternBrush(std::uint32_t type, std::uint32_t usage, std::span<const std::uint8_t> info,
                                      std::span<const std::uint8_t> bits);
  struct TLogFont {
    std::int32_t Height = 0, Width = 0, Escapement = 0, Orientation = 0, Weight = 400;
    std::uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 1, OutPrecision = 0, ClipPrecision = 0,
                 Quality = 0, PitchAndFamily = 0;
    WideString FaceName;
  };
  std::uint32_t CreateFont(const TLogFont& font);
  void DeleteObject(std::uint32_t handle);
  // A DIB stretched into dest (logical) from the source rectangle of the bitmap.
  void StretchDIBits(const TRect& dest, const TRect& source, std::span<const std::uint8_t> info,
                     std::span<const std::uint8_t> bits, std::uint32_t rop, std::uint32_t usage = 0);
  // Text at reference with per-character advances (empty: none) and an optional rectangle.
  void ExtTextOutW(const TPoint& reference, std::uint32_t options, const TRect* rect, const WideString& text,
                   std::span<const std::int32_t> dx);
  void SelectClipRegion(std::uint32_t mode, std::span<const TRect> rects);

private:
  std::vector<std::uint8_t> FData;
  std::size_t FRecordCount = 0;
  std::vector<bool> FHandles{true};  // handle 0 is the metafile itself
  // Freed handles, the lowest on top.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> FFreeHandles;
  std::size_t FHandleHighWater = 1;
  TRect FBounds;
  bool FHasBounds = false;
  bool FFixedBounds = false;
  bool FFinished = false;
};

}  // namespace seitenwerk
