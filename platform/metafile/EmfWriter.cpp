/*
 * Builds an enhanced metafile in memory as one growing byte buffer whose front is a zeroed block
 * reserved for the header. Each emitter fills a TEmfRecordBuilder and hands it to Add, which has
 * it padded and sized, appends the bytes and counts the record; drawing emitters also pass a box
 * that is merged into the header's bounds. Creating emitters take a number from the handle table
 * before they write, and DeleteObject gives it back. Finish must come last: it appends the closing
 * record, inserts the description and only then writes the header, which needs the final size,
 * record count and handle count.
 */
#include "platform/metafile/EmfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/base/Exceptions.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

namespace {

// Size of the header with its pixel format and micrometre fields: 88 bytes up to the millimetre
// size, 12 for the pixel format and OpenGL fields, 8 for micrometres. The constructor's reserve
// and the fields written in Finish must both add up to it.
constexpr std::uint32_t kHeaderSize = 108;
constexpr std::uint32_t kEmfVersion = 0x10000;

// Both coordinates must lie in -32768..32767. A single point such as (40000, 0) makes the whole
// record use 32-bit coordinates.
bool Fits16(const TPoint& p) {
  constexpr int lo = std::numeric_limits<std::int16_t>::min(), hi = std::numeric_limits<std::int16_t>::max();
  return p.X >= lo && p.X <= hi && p.Y >= lo && p.Y <= hi;
}

TRect Normalized(const TRect& r) {
  return TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
               std::max(r.Top, r.Bottom)};
}

// The inclusive bounds of a box whose right and bottom edges are exclusive.
TRect BoxBounds(const TRect& box) {
  // Swapped edges are put in order first, so a box from (20, 20) to (10, 10) gives 10..19 on both
  // axes. A box of zero width ends with Right one below Left, which Add takes as empty.
  const TRect n = Normalized(box);
  return TRect{n.Left, n.Top, n.Right - 1, n.Bottom - 1};
}

// Overwrites four bytes that already exist and does not grow the buffer, so offset + 4 must not
// exceed its size.
void PutU32(std::vector<std::uint8_t>& data, std::size_t offset, std::uint32_t v) {
  std::memcpy(data.data() + offset, &v, 4);
}

// The bounding box of points, inclusive as record bounds are; no points give (0, 0, -1, -1).
TRect PointsBounds(std::span<const TPoint> points) {
  if (points.empty()) return TRect{0, 0, -1, -1};
  // Starting from the first point instead of zeros keeps the origin out of the box when all points
  // lie away from it.
  TRect r{points[0].X, points[0].Y, points[0].X, points[0].Y};
  for (const TPoint& p : points) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}

}  // namespace

TEmfRecordBuilder::TEmfRecordBuilder(std::uint32_t type) {
  // Type and size take the first eight bytes, so offsets returned by Offset count from the start
  // of the record, as EMF offsets do.
  U32(type);
  U32(0);  // size, set by Finish
}

// Copies the value in the host's byte order, which agrees with the file format on little-endian
// machines.
TEmfRecordBuilder& TEmfRecordBuilder::Put(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  FBytes.insert(FBytes.end(), bytes, bytes + count);
  return *this;
}

TEmfRecordBuilder& TEmfRecordBuilder::Zeros(std::size_t count) {
  FBytes.insert(FBytes.end(), count, 0);
  return *this;
}

// The outer remainder turns a padding of 4 into 0: a size of 6 gets two zeros, a size of 8 gets
// none.
TEmfRecordBuilder& TEmfRecordBuilder::Align4() { return Zeros((4 - FBytes.size() % 4) % 4); }

void TEmfRecordBuilder::PatchU32(std::size_t offset, std::uint32_t v) { PutU32(FBytes, offset, v); }

std::uint32_t TEmfRecordBuilder::Type() const {
  std::uint32_t type;
  std::memcpy(&type, FBytes.data(), 4);
  return type;
}

// Padding comes before the size is stored, because the stored size must include it. The buffer is
// moved out, so the builder is spent after this call.
std::vector<std::uint8_t> TEmfRecordBuilder::Finish() && {
  Align4();
  PutU32(FBytes, 4, static_cast<std::uint32_t>(FBytes.size()));
  return std::move(FBytes);
}

// The zeroed block keeps the header's place until Finish fills it. The count starts at 1 because
// the header is itself a record.
TEmfWriter::TEmfWriter() : FData(kHeaderSize, 0) { FRecordCount = 1; }

void TEmfWriter::Add(TEmfRecordBuilder&& record) {
  if (FFinished) throw EInvalidGraphicOperation("The metafile is already finished");
  const std::vector<std::uint8_t> bytes = std::move(record).Finish();
  FData.insert(FData.end(), bytes.begin(), bytes.end());
  ++FRecordCount;
}

void TEmfWriter::Add(TEmfRecordBuilder&& record, const TRect& bounds) {
  // The box is inclusive, so a single pixel with Right equal to Left counts, while (0, 0, -1, -1)
  // is empty and leaves the union alone. Once SetHeaderBounds has been called, record boxes are
  // ignored.
  if (!FFixedBounds && bounds.Right >= bounds.Left && bounds.Bottom >= bounds.Top) {
    if (!FHasBounds) {
      FBounds = bounds;
      FHasBounds = true;
    } else {
      FBounds.Left = std::min(FBounds.Left, bounds.Left);
      FBounds.Top = std::min(FBounds.Top, bounds.Top);
      FBounds.Right = std::max(FBounds.Right, bounds.Right);
      FBounds.Bottom = std::max(FBounds.Bottom, bounds.Bottom);
    }
  }
  Add(std::move(record));
}

// The size field inside the record is replaced by the span's length, so that a reader stepping
// from record to record stays aligned. Neither the bounds nor the handle table is updated; a raw
// record that creates an object needs its number from NewHandle.
void TEmfWriter::AddRaw(std::span<const std::uint8_t> record) {
  if (FFinished) throw EInvalidGraphicOperation("The metafile is already finished");
  if (record.size() < 8 || record.size() % 4 != 0) throw EMetafileError("Invalid EMF record size");
  FData.insert(FData.end(), record.begin(), record.end());
  // The record is already appended, so its start is the new end minus its length: a 16-byte record
  // added to 108 bytes ends at 124, and its size field is at 124 - 16 + 4 = 112.
  PutU32(FData, FData.size() - record.size() + 4, static_cast<std::uint32_t>(record.size()));
  ++FRecordCount;
}

// With 1, 2 and 3 in use, freeing 3 and then 1 makes the next calls return 1, 3 and 4. FHandles
// marks which numbers are live, and its size is the next number never used.
std::uint32_t TEmfWriter::NewHandle() {
  // The lowest free handle, as a device context hands them out.
  std::size_t handle = FHandles.size();
  if (!FFreeHandles.empty()) {
    handle = FFreeHandles.top();
    FFreeHandles.pop();
    FHandles[handle] = true;
  } else {
    FHandles.push_back(true);
  }
  // The mark is a count that includes entry 0, hence handle + 1, and it does not fall when handles
  // are freed. The header stores it in 16 bits, which sets the limit checked next.
  FHandleHighWater = std::max(FHandleHighWater, handle + 1);
  if (FHandleHighWater > 0xFFFF) throw EMetafileError("Too many objects in one metafile");
  return static_cast<std::uint32_t>(handle);
}

void TEmfWriter::FreeHandle(std::uint32_t handle) {
  // Handle 0 stays reserved. Ignoring a number that is already free matters too: pushing it twice
  // would later give two live objects the same handle.
  if (handle == 0 || handle >= FHandles.size() || !FHandles[handle]) return;
  FHandles[handle] = false;
  FFreeHandles.push(handle);
}

std::vector<std::uint8_t> TEmfWriter::Finish(const TRect& frame, const WideString& description) {
  TEmfRecordBuilder eof(EMR_EOF);
  // No palette entries, followed by the record's own size repeated as its last field: 8 bytes of
  // type and size plus these 12 make 20.
  eof.U32(0).U32(16).U32(20);
  Add(std::move(eof));
  // Set after the closing record, since Add refuses records once it is true. A second Finish
  // therefore throws in Add.
  FFinished = true;

  // The header grows by the description (two terminating zeros, as is customary).
  WideString text = description;
  if (!text.empty()) text.append(2, u'\0');
  // Two bytes per character, rounded up to four: "a" with its two zeros is 6 bytes and takes 8. An
  // empty description inserts nothing.
  const std::size_t descriptionBytes = (text.size() * 2 + 3) / 4 * 4;
  // Inserting here shifts all the records back, which is harmless to them because their offsets
  // are relative to their own start. It must precede the header, which records the total size.
  FData.insert(FData.begin() + kHeaderSize, descriptionBytes, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    FData[kHeaderSize + 2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    FData[kHeaderSize + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }

  TEmfRecordBuilder header(EMR_HEADER);
  const TRect bounds = FHasBounds ? FBounds : TRect{0, 0, -1, -1};
  const int ppi = ScreenPixelsPerInch();
  // At 96 pixels per inch the height of 1080 pixels is 285.75 mm and is stored as 286; the
  // micrometre field keeps 285750, so readers can recover the exact scale.
  auto mm = [ppi](int pixels) { return static_cast<std::int32_t>(std::nearbyint(pixels * 25.4 / ppi)); };
  auto um = [ppi](int pixels) { return static_cast<std::int32_t>(std::nearbyint(pixels * 25400.0 / ppi)); };
  header.Rect(bounds).Rect(frame).U32(ENHMETA_SIGNATURE).U32(kEmfVersion);
  header.U32(static_cast<std::uint32_t>(FData.size())).U32(static_cast<std::uint32_t>(FRecordCount));
  header.U16(static_cast<std::uint16_t>(FHandleHighWater)).U16(0);
  // The count is in characters and includes both zeros, so "ab" gives 4. Without a description
  // both count and offset are 0.
  header.U32(static_cast<std::uint32_t>(text.size())).U32(text.empty() ? 0 : kHeaderSize);
  header.U32(0);  // palette entries
  header.Size(ReferenceScreenPixels).Size({mm(ReferenceScreenPixels.cx), mm(ReferenceScreenPixels.cy)});
  header.U32(0).U32(0).U32(0);  // no pixel format, no OpenGL
  header.Size({um(ReferenceScreenPixels.cx), um(ReferenceScreenPixels.cy)});
  std::vector<std::uint8_t> bytes = std::move(header).Finish();
  std::copy(bytes.begin(), bytes.end(), FData.begin());
  // The builder set the size to the fixed part alone. The description belongs to the header
  // record, so the size is raised to cover it; otherwise a reader would take the text for the next
  // record.
  PutU32(FData, 4, static_cast<std::uint32_t>(kHeaderSize + descriptionBytes));
  return std::move(FData);
}

void TEmfWriter::Value(std::uint32_t type, std::uint32_t value) {
  TEmfRecordBuilder r(type);
  r.U32(value);
  Add(std::move(r));
}

void TEmfWriter::Point(std::uint32_t type, const TPoint& p) {
  TEmfRecordBuilder r(type);
  r.Point(p);
  if (type == EMR_LINETO) Add(std::move(r), TRect{p.X, p.Y, p.X, p.Y}); else Add(std::move(r));
}

void TEmfWriter::Extent(std::uint32_t type, const TSize& s) {
  TEmfRecordBuilder r(type);
  r.Size(s);
  Add(std::move(r));
}

void TEmfWriter::Empty(std::uint32_t type) { Add(TEmfRecordBuilder(type)); }

void TEmfWriter::RestoreDC(std::int32_t relative) {
  TEmfRecordBuilder r(EMR_RESTOREDC);
  r.I32(relative);
  Add(std::move(r));
}

void TEmfWriter::Box(std::uint32_t type, const TRect& box) {
  TEmfRecordBuilder r(type);
  r.Rect(box);
  // The record keeps the box as the caller gave it; only the bounds are normalized and made
  // inclusive.
  Add(std::move(r), BoxBounds(box));
}

void TEmfWriter::ClipRect(std::uint32_t type, const TRect& rect) {
  TEmfRecordBuilder r(type);
  r.Rect(rect);
  // Clipping draws nothing, so no bounds are passed.
  Add(std::move(r));
}

void TEmfWriter::RoundRect(const TRect& box, const TSize& corner) {
  TEmfRecordBuilder r(EMR_ROUNDRECT);
  r.Rect(box).Size(corner);
  Add(std::move(r), BoxBounds(box));
}

void TEmfWriter::Arc(std::uint32_t type, const TRect& box, const TPoint& start, const TPoint& end) {
  TEmfRecordBuilder r(type);
  r.Rect(box).Point(start).Point(end);
  // The whole box is counted, even if the arc covers just part of it.
  Add(std::move(r), BoxBounds(box));
}

void TEmfWriter::Poly(std::uint32_t type, std::span<const TPoint> points) {
  // An empty list also passes this test, so it is written in the 16-bit form with empty bounds.
  const bool small = std::all_of(points.begin(), points.end(), Fits16);
  const TRect bounds = PointsBounds(points);
  // The 16-bit types follow in the same order as the 32-bit ones, so one fixed distance converts
  // each type of this family. A type outside the family would turn into an unrelated record.
  TEmfRecordBuilder r(small ? type + (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type);
  r.Rect(bounds).U32(static_cast<std::uint32_t>(points.size()));
  for (const TPoint& p : points) {
    if (small) r.I16(static_cast<std::int16_t>(p.X)).I16(static_cast<std::int16_t>(p.Y)); else r.Point(p);
  }
  Add(std::move(r), bounds);
}

void TEmfWriter::PolyPoly(std::uint32_t type, const std::vector<std::vector<TPoint>>& figures) {
  std::vector<TPoint> all;
  // The format wants all figure lengths first and then all points in one run. Figures of 3 and 4
  // points give the counts 2 and 7, the lengths 3 and 4, then 7 points. The flat list also lets
  // one test and one box cover all figures.
  for (const auto& f : figures) all.insert(all.end(), f.begin(), f.end());
  const bool small = std::all_of(all.begin(), all.end(), Fits16);
  const TRect bounds = PointsBounds(all);
  TEmfRecordBuilder r(small ? type + (EMR_POLYPOLYLINE16 - EMR_POLYPOLYLINE) : type);
  r.Rect(bounds).U32(static_cast<std::uint32_t>(figures.size())).U32(static_cast<std::uint32_t>(all.size()));
  for (const auto& f : figures) r.U32(static_cast<std::uint32_t>(f.size()));
  for (const TPoint& p : all) {
    if (small) r.I16(static_cast<std::int16_t>(p.X)).I16(static_cast<std::int16_t>(p.Y)); else r.Point(p);
  }
  Add(std::move(r), bounds);
}

void TEmfWriter::ScaleExtent(std::uint32_t type, std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum,
                             std::int32_t yDenom) {
  TEmfRecordBuilder r(type);
  r.I32(xNum).I32(xDenom).I32(yNum).I32(yDenom);
  Add(std::move(r));
}

void TEmfWriter::SetWorldTransform(const TXForm& xform) {
  TEmfRecordBuilder r(EMR_SETWORLDTRANSFORM);
  r.XForm(xform);
  Add(std::move(r));
}

void TEmfWriter::ModifyWorldTransform(const TXForm& xform, std::uint32_t mode) {
  TEmfRecordBuilder r(EMR_MODIFYWORLDTRANSFORM);
  r.XForm(xform).U32(mode);
  Add(std::move(r));
}

std::uint32_t TEmfWriter::CreatePen(std::uint32_t style, std::int32_t width, std::uint32_t color) {
  // The number is taken before the record is built because it is the record's first field.
  // Playback stores the object under this number, so later select and delete records must use the
  // same one.
  const std::uint32_t handle = NewHandle();
  TEmfRecordBuilder r(EMR_CREATEPEN);
  r.U32(handle).U32(style).I32(width).I32(0).U32(color);
  Add(std::move(r));
  return handle;
}

std::uint32_t TEmfWriter::ExtCreatePen(std::uint32_t style, std::uint32_t width, std::uint32_t brushStyle,
                                       std::uint32_t color, std::uint32_t hatch,
                                       std::span<const std::uint32_t> styleEntries) {
  const std::uint32_t handle = NewHandle();
  TEmfRecordBuilder r(EMR_EXTCREATEPEN);
  r.U32(handle).U32(0).U32(0).U32(0).U32(0);  // no pattern bitmap
  r.U32(style).U32(width).U32(brushStyle).U32(color).U32(hatch).U32(static_cast<std::uint32_t>(styleEntries.size()));
  for (std::uint32_t e : styleEntries) r.U32(e);
  Add(std::move(r));
  return handle;
}

std::uint32_t TEmfWriter::CreateBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch) {
  const std::uint32_t handle = NewHandle();
  TEmfRecordBuilder r(EMR_CREATEBRUSHINDIRECT);
  r.U32(handle).U32(style).U32(color).U32(hatch);
  Add(std::move(r));
  return handle;
}

std::uint32_t TEmfWriter::CreateDibPatternBrush(std::uint32_t type, std::uint32_t usage,
                                                std::span<const std::uint8_t> info,
                                                std::span<const std::uint8_t> bits) {
  const std::uint32_t handle = NewHandle();
  TEmfRecordBuilder r(type);
  // Eight bytes of type and size plus the six fields below make 32. The padding in bitsOffset must
  // match the Align4 between info and bits: 42 bytes of info are padded to 44, so the bits begin
  // at 76.
  const std::uint32_t infoOffset = 32;
  const std::uint32_t bitsOffset = infoOffset + static_cast<std::uint32_t>((info.size() + 3) / 4 * 4);
  r.U32(handle).U32(usage).U32(infoOffset).U32(static_cast<std::uint32_t>(info.size()));
  r.U32(bitsOffset).U32(static_cast<std::uint32_t>(bits.size()));
  r.Bytes(info).Align4().Bytes(bits);
  Add(std::move(r));
  return handle;
}

std::uint32_t TEmfWriter::CreateFont(const TLogFont& font) {
  const std::uint32_t handle = NewHandle();
  TEmfRecordBuilder r(EMR_EXTCREATEFONTINDIRECTW);
  r.U32(handle).I32(font.Height).I32(font.Width).I32(font.Escapement).I32(font.Orientation).I32(font.Weight);
  r.U8(font.Italic).U8(font.Underline).U8(font.StrikeOut).U8(font.CharSet);
  r.U8(font.OutPrecision).U8(font.ClipPrecision).U8(font.Quality).U8(font.PitchAndFamily);
  // The name field is always 32 characters. Index 31 stays zero, so a longer name is cut to 31
  // characters and still ends with a terminator.
  for (std::size_t i = 0; i < 32; ++i) r.U16(i < 31 && i < font.FaceName.size() ? font.FaceName[i] : 0);
  Add(std::move(r));
  return handle;
}

void TEmfWriter::DeleteObject(std::uint32_t handle) {
  Value(EMR_DELETEOBJECT, handle);
  // From here the next created object may receive this number, so the caller must not use it for
  // the old one any more.
  FreeHandle(handle);
}

void TEmfWriter::StretchDIBits(const TRect& dest, const TRect& source, std::span<const std::uint8_t> info,
                               std::span<const std::uint8_t> bits, std::uint32_t rop, std::uint32_t usage) {
  TEmfRecordBuilder r(EMR_STRETCHDIBITS);
  // The fixed part is 8 bytes of type and size, 16 of bounds and 14 fields of 4 bytes, 80 in all.
  // Adding a field means changing this value.
  const std::uint32_t infoOffset = 80;
  const std::uint32_t bitsOffset = infoOffset + static_cast<std::uint32_t>((info.size() + 3) / 4 * 4);
  r.Rect(BoxBounds(dest)).I32(dest.Left).I32(dest.Top);
  r.I32(source.Left).I32(source.Top).I32(source.Width()).I32(source.Height());
  r.U32(infoOffset).U32(static_cast<std::uint32_t>(info.size())).U32(bitsOffset).U32(static_cast<std::uint32_t>(bits.size()));
  r.U32(usage).U32(rop).I32(dest.Width()).I32(dest.Height());
  r.Bytes(info).Align4().Bytes(bits);
  Add(std::move(r), BoxBounds(dest));
}

void TEmfWriter::ExtTextOutW(const TPoint& reference, std::uint32_t options, const TRect* rect,
                             const WideString& text, std::span<const std::int32_t> dx) {
  TEmfRecordBuilder r(EMR_EXTTEXTOUTW);
  // The flag follows the pointer, whatever the caller passed, because it tells a reader whether
  // the 16 rectangle bytes are present.
  if (rect == nullptr) options |= ETO_NO_RECT; else options &= ~ETO_NO_RECT;
  // Text bounds need font metrics; the record leaves them empty.
  r.Rect(TRect{0, 0, -1, -1}).U32(1).F32(0).F32(0);
  r.Point(reference).U32(static_cast<std::uint32_t>(text.size()));
  // The offsets of text and advances depend on the optional rectangle and the text length, so
  // their places are remembered and patched later. Without a rectangle the text begins at 60, with
  // one at 76; three characters from 60 end at 66, and the advances begin at 68.
  const std::size_t stringField = r.Offset();
  r.U32(0).U32(options);
  if (rect != nullptr) r.Rect(*rect);
  const std::size_t dxField = r.Offset();
  r.U32(0);
  r.PatchU32(stringField, static_cast<std::uint32_t>(r.Offset()));
  for (char16_t c : text) r.U16(c);
  r.Align4();
  // Without advances the offset stays 0.
  if (!dx.empty()) {
    r.PatchU32(dxField, static_cast<std::uint32_t>(r.Offset()));
    for (std::int32_t d : dx) r.I32(d);
  }
  Add(std::move(r));
}

void TEmfWriter::SelectClipRegion(std::uint32_t mode, std::span<const TRect> rects) {
  TEmfRecordBuilder r(EMR_EXTSELECTCLIPRGN);
  // An empty list writes a region size of 0 and no region data. With the copy mode this removes
  // the clip instead of clipping everything away.
  if (rects.empty()) {
    r.U32(0).U32(mode);
  } else {
    TRect bounds = rects[0];
    for (const TRect& x : rects) {
      bounds.Left = std::min(bounds.Left, x.Left);
      bounds.Top = std::min(bounds.Top, x.Top);
      bounds.Right = std::max(bounds.Right, x.Right);
      bounds.Bottom = std::max(bounds.Bottom, x.Bottom);
    }
    const auto count = static_cast<std::uint32_t>(rects.size());
    // The size covers a 32-byte region header and 16 bytes per rectangle: two rectangles give 64.
    // The header repeats its own length, the count and the rectangle bytes, followed by their
    // union.
    r.U32(32 + 16 * count).U32(mode);
    r.U32(32).U32(1).U32(count).U32(16 * count).Rect(bounds);
    for (const TRect& x : rects) r.Rect(x);
  }
  Add(std::move(r));
}

}  // namespace seitenwerk
