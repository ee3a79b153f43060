/*
 * Turns a Windows metafile into an enhanced one by replaying its records into an EMF writer. Run
 * reads the headers, splits the record chain, fixes the picture's size and writes a starting
 * window and viewport; then each record goes through Convert, which handles those with arrays,
 * strings, bitmaps or regions and leaves the rest to ConvertParameters. WMF records name objects
 * by slot number, so a slot table maps them to the writer's handles. The window and the font's
 * character set are mirrored here, because clip regions and text need them at the moment they are
 * written, and they have to be saved and restored in step with the writer's own state.
 */
#include "platform/metafile/WmfConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <queue>
#include <string>

#include "platform/base/Arithmetic.h"
#include "platform/base/ByteView.h"
#include "platform/base/Colors.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Screen.h"
#include "platform/base/Unicode.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/metafile/EmfWriter.h"
#include "platform/metafile/WmfRecords.h"

namespace seitenwerk {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderWords = 9;
constexpr std::size_t kMaxObjects = 0xFFFF;
std::int32_t Saturated(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The code page of a WMF string in a font of this character set: 0 for the symbol set, whose bytes
// are kept; the ANSI code page for the default set and unknown ones.
int StringCodePage(std::uint8_t charset) {
  if (charset == 2) return 0;
  const int codePage = CodePageOfCharset(charset);
  return codePage != 0 ? codePage : AnsiCodePage();
}

WideString DecodeText(const std::string& bytes, std::uint8_t charset) {
  const int codePage = StringCodePage(charset);
  // Code page 0 skips the conversion, so symbol bytes are widened one to one: byte 0xB7 becomes
  // character 0x00B7.
  if (codePage != 0) {
    try {
      return CodePageToWide(bytes, codePage);
    } catch (const EConvertError&) {
      // A code page the converters lack: keep the bytes as Latin-1 below.
    }
  }
  WideString wide;
  for (unsigned char c : bytes) wide.push_back(c);
  return wide;
}

// A monochrome device-dependent bitmap (a pattern brush's) as a DIB.
std::optional<TDIBParts> MonochromeDib(const TWmrCreatePatternBrush& b) {
  const int width = b.Width(), height = b.Height(), widthBytes = b.WidthBytes();
  if (b.Planes() != 1 || b.BitsPixel() != 1 || width <= 0 || height <= 0 || widthBytes <= 0 || width > 256 ||
      height > 256)
    return std::nullopt;
  const TByteView bits = b.Bits();
  if (bits.Size() == 0) return std::nullopt;
  TBitmap bitmap(width, height, TPixelFormat::pf1bit);
  bitmap.SetPalette({clBlack, clWhite});
  // The two bitmaps may pad their rows differently, so the shorter row length is copied while each
  // side advances by its own stride.
  const std::size_t rowBytes = std::min<std::size_t>(bitmap.BytesPerScanLine(), std::size_t(widthBytes));
  for (int row = 0; row < height; ++row)
    std::memcpy(bitmap.ScanLine(row), bits.Data() + std::size_t(row) * widthBytes, rowBytes);
  return EncodeDIB(bitmap);
}

// What one slot of the metafile's object table holds. Regions have no EMF handle: their rectangles
// are kept here and written out again whenever they are selected or painted. A Gdi object with
// handle 0 only occupies its slot, and selecting it does nothing.
struct TObject {
  enum Kind { Gdi, Region } kind = Gdi;
  std::uint32_t handle = 0;  // EMF handle of a pen, brush, font or palette
  bool font = false;
  std::uint8_t charset = 0;  // of a font
  std::vector<TRect> rects;  // for regions, logical units
  std::uint64_t serial = 0;  // of a region: tells it from a later one in the same slot
};

// Converts one metafile. The object table, window and saved states build up during Run and are not
// reset, so each conversion needs a new instance.
class TConverter {
public:
  TConverter(TByteView wmf) : FFile(wmf) {}

  // Errors in the headers or in the record chain end the conversion with EMetafileError, whereas
  // an error in a single record's parameters costs only that record.
  TWmfConversion Run() {
    std::size_t offset = 0;
    bool placeable = false;
    TRect box;
    int inch = 0;
    if (FFile.Contains(0, 4) && FFile.U32(0) == kPlaceableKey) {
      if (!FFile.Contains(0, kPlaceableSize)) throw EMetafileError("WMF file too short for its placeable header");
      placeable = true;
      box = TRect{FFile.I16(6), FFile.I16(8), FFile.I16(10), FFile.I16(12)};
      inch = FFile.U16(14);
      // The standard header follows the placeable one, so every later header field is read
      // relative to offset.
      offset = kPlaceableSize;
    }
    if (!FFile.Contains(offset, kHeaderWords * 2)) throw EMetafileError("WMF file too short for its header");
    const std::uint16_t type = FFile.U16(offset), headerWords = FFile.U16(offset + 2), version = FFile.U16(offset + 4);
    if ((type != 1 && type != 2) || headerWords < kHeaderWords || (version != 0x0100 && version != 0x0300))
      throw EMetafileError("Not a Windows metafile");
    FObjects.resize(std::min<std::size_t>(FFile.U16(offset + 10), kMaxObjects));
    // Every slot starts free, so the first object created lands in slot 0, the next in slot 1,
    // which is the numbering the select and delete records rely on.
    for (std::size_t slot = 0; slot < FObjects.size(); ++slot) FFreeSlots.push(slot);
    offset += std::size_t{headerWords} * 2;
    // The whole chain is split before anything is written, because FirstWindow may have to look
    // ahead for the size.
    const std::vector<TByteView> records = Records(offset);

    TWmfConversion result;
    if (placeable) {
      if (inch == 0) inch = 1440;
      // The box is in units of which inch make one inch: a box 2880 wide with 1440 units per inch
      // is 2 inches, or 192 pixels on a 96 pixels per inch screen. The absolute value allows for a
      // box whose edges are given in reverse.
      result.Width = static_cast<int>(RoundHalfEven(std::abs(box.Width()) * double(ScreenPixelsPerInch()) / inch));
      result.Height = static_cast<int>(RoundHalfEven(std::abs(box.Height()) * double(ScreenPixelsPerInch()) / inch));
      FWindowOrg = {box.Left, box.Top};
      FWindowExt = {box.Width(), box.Height()};
    } else {
      // Without a placeable header the window gives the size, its units taken as pixels.
      const auto [org, ext] = FirstWindow(records);
      if (!ext) throw EMetafileError("Windows metafile without placeable header or window extent has no size");
      result.Width = std::abs(ext->cx);
      result.Height = std::abs(ext->cy);
      FWindowOrg = org;
      FWindowExt = *ext;
    }
    // The viewport is positive even where the window extent is negative, so a metafile with a
    // reversed axis keeps its mirroring. It stays fixed from here on, and later window records
    // change only what is mapped onto it.
    FViewportExt = {result.Width, result.Height};
    // Header bounds are inclusive, so a picture 100 pixels wide ends at 99.
    FWriter.SetHeaderBounds(Rect(0, 0, result.Width - 1, result.Height - 1));
    // This mapping has to precede the converted records, whose coordinates are passed on in
    // logical units. The anisotropic mode is what lets the extents be set freely on each axis.
    FWriter.Value(EMR_SETMAPMODE, MM_ANISOTROPIC);
    FWriter.Point(EMR_SETWINDOWORGEX, FWindowOrg);
    FWriter.Extent(EMR_SETWINDOWEXTEX, FWindowExt);
    FWriter.Point(EMR_SETVIEWPORTORGEX, {0, 0});
    FWriter.Extent(EMR_SETVIEWPORTEXTEX, FViewportExt);

    for (const TByteView& r : records) {
      try {
        Convert(TWmfRecord(r));
      } catch (const EMetafileError&) {
        // A record too short for its parameters is skipped like an unknown one.
      }
    }
    // Objects the metafile left undeleted are deleted before the picture is finished. Regions are
    // passed over, as their handle is 0.
    for (TObject* object : LiveObjects())
      if (object->handle != 0) FWriter.DeleteObject(object->handle);
    // The frame is the pixel size in 0.01 mm units, inclusive like the bounds, hence the - 1.
    result.Emf = FWriter.Finish(Rect(0, 0, PixelsToHundredthsOfMillimetre(result.Width) - 1,
                                     PixelsToHundredthsOfMillimetre(result.Height) - 1));
    return result;
  }

private:
  // The record chain up to META_EOF; every record checked against the file.
  std::vector<TByteView> Records(std::size_t offset) const {
    std::vector<TByteView> records;
    while (true) {
      // Six bytes hold the size in words and the function number, the least a record can have.
      if (!FFile.Contains(offset, 6))
        throw EMetafileError("WMF record chain breaks off at byte " + std::to_string(offset) + " after " +
                             std::to_string(records.size()) + " records, before its end record");
      const std::uint32_t words = FFile.U32(offset);
      // Three words is the size of a record without parameters. Refusing less also guarantees that
      // offset advances, so a size of 0 cannot keep the loop going for ever.
      if (words < 3 || !FFile.ContainsArray(offset, words, 2))
        throw EMetafileError("WMF record " + std::to_string(records.size()) + " at byte " + std::to_string(offset) +
                             " has an invalid size of " + std::to_string(words) + " words");
      const TByteView record = FFile.Sub(offset, std::size_t{words} * 2);
      // The end record itself is not returned, and bytes after it are ignored.
      if (record.U16(4) == META_EOF) return records;
      records.push_back(record);
      offset += record.Size();
    }
  }

  // Finds the first window extent together with the last origin set before it. An origin that
  // comes later is not looked at here; it takes effect when its record is converted.
  static std::pair<TPoint, std::optional<TSize>> FirstWindow(const std::vector<TByteView>& records) {
    TPoint org;
    for (const TByteView& bytes : records) {
      const TWmfRecord r(bytes);
      // Both records need two parameter words. Shorter ones are passed over here because this scan
      // runs outside the per-record try in Run.
      if (r.ParameterWords() < 2) continue;
      if (r.Function() == META_SETWINDOWORG) org = r.PointYX(0);
      if (r.Function() == META_SETWINDOWEXT) {
        const TPoint ext = r.PointYX(0);
        return {org, TSize{ext.X, ext.Y}};
      }
    }
    return {org, std::nullopt};
  }

  std::vector<TObject*> LiveObjects() {
    std::vector<TObject*> live;
    for (auto& o : FObjects) if (o) live.push_back(&*o);
    return live;
  }

  // A new object takes the lowest free slot.
  void AddObject(TObject object) {
    // The slot chosen must match the one the metafile's later records count on. With slots 1 and 3
    // free, slot 1 is filled first; the table grows only when none is free.
    if (!FFreeSlots.empty()) {
      FObjects[FFreeSlots.top()] = std::move(object);
      FFreeSlots.pop();
    } else if (FObjects.size() < kMaxObjects) {
      FObjects.push_back(std::move(object));
    } else if (object.handle != 0) {
      // With the table full no record could refer to the object, so its EMF handle is released at
      // once.
      FWriter.DeleteObject(object.handle);
    }
  }

  // Null for an index outside the table and for an empty slot. The pointer goes into FObjects, so
  // it must not be kept across AddObject, which may move the elements.
  TObject* Object(std::size_t index) {
    return index < FObjects.size() && FObjects[index] ? &*FObjects[index] : nullptr;
  }

  // Device units of the picture for a logical point, through the window and the picture's viewport.
  TPoint ToDevice(const TPoint& p) const {
    auto map = [](std::int32_t v, std::int32_t org, std::int32_t ext, std::int32_t vext) {
      if (ext == 0) return v;
      // With window origin 100, extent 1000 and a viewport of 500, the value 300 maps to (300 -
      // 100) * 500 / 1000 = 100. Working in double keeps the product from overflowing, and the
      // clamp keeps the result within 32 bits.
      const double d = std::nearbyint((double(v) - org) * vext / ext);
      return static_cast<std::int32_t>(std::clamp(d, double(INT32_MIN), double(INT32_MAX)));
    };
    return {map(p.X, FWindowOrg.X, FWindowExt.cx, FViewportExt.cx), map(p.Y, FWindowOrg.Y, FWindowExt.cy, FViewportExt.cy)};
  }

  // Makes a region the clip. EMF clip regions are in device units while the stored rectangles are
  // logical, so the result depends on the window in force and has to be mapped at selection time.
  void SelectRegion(const TObject& region) {
    // Selecting the region that already is the clip, under the same window, changes nothing.
    const TSelectedRegion selected{region.serial, FWindowOrg, FWindowExt};
    if (FClipRegion == selected) return;
    FClipRegion = selected;
    std::vector<TRect> device;
    device.reserve(region.rects.size());
    for (const TRect& r : region.rects) {
      const TPoint a = ToDevice({r.Left, r.Top}), b = ToDevice({r.Right, r.Bottom});
      // A negative window extent swaps the mapped corners, so they are put back in order.
      device.push_back(TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)});
    }
    FWriter.SelectClipRegion(RGN_COPY, device);
  }

  // Records with arrays, strings and bitmaps; the others are read as parameter words.
  void Convert(const TWmfRecord& record);
  void ConvertParameters(const TWmrParameters& r);
  void Text(const TPoint& at, std::uint32_t options, const TRect* rect, const std::string& bytes,
            std::span<const std::int32_t> dx);
  void Region(const TWmrParameters& r, std::uint32_t type, bool withBrush);
  void DibTransfer(const TWmrParameters& r);
  void BrushTransfer(const TRect& dest, std::uint32_t rop);

  TByteView FFile;
  TEmfWriter FWriter;
  std::vector<std::optional<TObject>> FObjects;
  // Free slots, the lowest on top.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> FFreeSlots;
  // Counts the regions created, so a serial is not reused when a slot is.
  std::uint64_t FRegions = 0;
  // The region selected as the clip and the window it was mapped through; none once another
  // record changed the clip.
  struct TSelectedRegion {
    std::uint64_t serial;
    TPoint org;
    TSize ext;
    bool operator==(const TSelectedRegion&) const = default;
  };
  std::optional<TSelectedRegion> FClipRegion;
  std::uint8_t FCharset = 1;
  TPoint FWindowOrg;
  TSize FWindowExt;
  TSize FViewportExt;
  // The part of the drawing state mirrored here, pushed and popped along with the writer's saved
  // states.
  struct TSaved { TPoint org; TSize ext; std::uint8_t charset; };
  std::vector<TSaved> FSaved;
};

void TConverter::Convert(const TWmfRecord& record) {
  const std::uint16_t function = record.Function();
  switch (function) {
    case META_POLYGON: case META_POLYLINE: {
      // A polygon or polyline whose points cannot be read yields no value and is dropped; the
      // polypolygon case below does the same with its figures.
      const auto points = TWmrPoly(record).Points();
      if (!points) return;
      return FWriter.Poly(function == META_POLYGON ? EMR_POLYGON : EMR_POLYLINE, *points);
    }
    case META_POLYPOLYGON: {
      const auto figures = TWmrPolyPolygon(record).Figures();
      if (!figures) return;
      return FWriter.PolyPoly(EMR_POLYPOLYGON, *figures);
    }
    case META_TEXTOUT: {
      const TWmrTextOut text(record);
      if (text.Length() < 0) return;
      const std::string bytes = text.Text();
      return Text(text.Reference(), 0, nullptr, bytes, {});
    }
    case META_EXTTEXTOUT: {
      const TWmrExtTextOut text(record);
      if (text.Length() < 0) return;
      const std::optional<TRect> rect = text.Rect();
      const std::string bytes = text.Text();
      const std::vector<std::int32_t> dx = text.Dx();
      // The other option bits are dropped rather than passed on to the EMF record.
      return Text(text.Reference(), text.Options() & (ETO_OPAQUE | ETO_CLIPPED | ETO_GLYPH_INDEX),
                  rect ? &*rect : nullptr, bytes, dx);
    }
    case META_DIBCREATEPATTERNBRUSH: {
      const TWmrParameters r(record);
      TObject o;
      // The DIB starts at parameter word 2, after the style and the usage.
      const TWmfDib dib = PackedDibFrom(record, 2);
      // A BS_PATTERN brush's DIB is in RGB colours whatever the usage field says.
      const std::uint32_t usage = r.W(0) == BS_PATTERN ? DIB_RGB_COLORS : r.W(1);
      o.handle = FWriter.CreateDibPatternBrush(EMR_CREATEDIBPATTERNBRUSHPT, usage, dib.Info.Span(), dib.Bits.Span());
      return AddObject(std::move(o));
    }
    case META_CREATEPATTERNBRUSH: {
      TObject o;
      const auto dib = MonochromeDib(TWmrCreatePatternBrush(record));
      // Colour device bitmaps have no device to be read against: they paint as a grey brush.
      o.handle = dib ? FWriter.CreateDibPatternBrush(EMR_CREATEMONOBRUSH, DIB_RGB_COLORS, dib->Info, dib->Bits)
                     : FWriter.CreateBrush(BS_SOLID, 0x808080, 0);
      return AddObject(std::move(o));
    }
    case META_CREATEFONTINDIRECT: {
      const TWmrCreateFont f(record);
      TEmfWriter::TLogFont font;
      font.Height = f.Height();
      font.Width = f.Width();
      font.Escapement = f.Escapement();
      font.Orientation = f.Orientation();
      font.Weight = f.Weight();
      font.Italic = f.Italic();
      font.Underline = f.Underline();
      font.StrikeOut = f.StrikeOut();
      font.CharSet = f.CharSet();
      font.OutPrecision = f.OutPrecision();
      font.ClipPrecision = f.ClipPrecision();
      font.Quality = f.Quality();
      font.PitchAndFamily = f.PitchAndFamily();
      // Only the text drawn in a symbol font is symbol-coded. The font's name is ordinary text, so
      // for character set 2 it is decoded as character set 0.
      font.FaceName = DecodeText(f.FaceName(), font.CharSet == 2 ? 0 : font.CharSet);
      TObject o;
      o.font = true;
      o.charset = font.CharSet;
      o.handle = FWriter.CreateFont(font);
      return AddObject(std::move(o));
    }
    case META_CREATEPALETTE: {
      const TWmrCreatePalette palette(record);
      // A palette without its entries still takes a slot with handle 0; otherwise the objects
      // created after it would land one slot too low.
      if (!palette.HoldsEntries()) return AddObject(TObject{});
      TObject o;
      o.handle = FWriter.NewHandle();
      TEmfRecordBuilder r(EMR_CREATEPALETTE);
      r.U32(o.handle).U16(0x0300).U16(palette.Count());
      for (std::size_t i = 0; i < palette.Count(); ++i) r.U32(palette.Entry(i));
      FWriter.Add(std::move(r));
      return AddObject(std::move(o));
    }
    case META_CREATEREGION: {
      TObject o;
      o.kind = TObject::Region;
      // The rectangles stay in logical units, since the window may change between creating the
      // region and using it.
      o.rects = TWmrCreateRegion(record).Rects();
      o.serial = ++FRegions;
      return AddObject(std::move(o));
    }
    default: return ConvertParameters(TWmrParameters(record));
  }
}

// Handles records made up of plain parameter words. WMF stores the parameters of a call last one
// first, so y comes before x, height before width, and a rectangle is bottom, right, top, left. W,
// S and D read an unsigned word, a signed word and a double word at a word index.
void TConverter::ConvertParameters(const TWmrParameters& r) {
  const std::uint16_t function = r.Record().Function();
  switch (function) {
    case META_SAVEDC:
      FSaved.push_back({FWindowOrg, FWindowExt, FCharset});
      return FWriter.Empty(EMR_SAVEDC);
    case META_RESTOREDC: {
      const std::int16_t n = r.S(0);
      // Negative: relative to the newest saved state; positive: the n-th saved state.
      const std::int64_t keep = n < 0 ? std::int64_t(FSaved.size()) + n : std::int64_t(n) - 1;
      // With three saved states, -1 and 3 both give index 2, the newest. The resize drops the
      // restored state and those saved after it. A number that matches no saved state, such as 0,
      // leaves the mirrored state alone.
      if (keep >= 0 && keep < std::int64_t(FSaved.size())) {
        FWindowOrg = FSaved[keep].org;
        FWindowExt = FSaved[keep].ext;
        FCharset = FSaved[keep].charset;
        FSaved.resize(keep);
      }
      // The restore may bring back another clip, so the next region selected has to be written
      // even if it is the one last recorded.
      FClipRegion.reset();
      return FWriter.RestoreDC(n);
    }
    case META_SETBKMODE: return FWriter.Value(EMR_SETBKMODE, r.W(0));
    case META_SETROP2: return FWriter.Value(EMR_SETROP2, r.W(0));
    case META_SETPOLYFILLMODE: return FWriter.Value(EMR_SETPOLYFILLMODE, r.W(0));
    case META_SETSTRETCHBLTMODE: return FWriter.Value(EMR_SETSTRETCHBLTMODE, r.W(0));
    case META_SETTEXTALIGN: return FWriter.Value(EMR_SETTEXTALIGN, r.W(0));
    case META_SETBKCOLOR: return FWriter.Value(EMR_SETBKCOLOR, r.D(0));
    case META_SETTEXTCOLOR: return FWriter.Value(EMR_SETTEXTCOLOR, r.D(0));
    // The placement owns the map mode and the viewport; the metafile's window maps onto it.
    case META_SETMAPMODE: return;
    case META_SETWINDOWORG:
      FWindowOrg = r.PointYX(0);
      return FWriter.Point(EMR_SETWINDOWORGEX, FWindowOrg);
    case META_SETWINDOWEXT:
      FWindowExt = {r.S(1), r.S(0)};
      return FWriter.Extent(EMR_SETWINDOWEXTEX, FWindowExt);
    case META_OFFSETWINDOWORG:
      // The sum is formed in 64 bits and then clamped, so repeated offsets stop at the 32-bit
      // limits instead of wrapping.
      FWindowOrg = {Saturated(std::int64_t{FWindowOrg.X} + r.S(1)), Saturated(std::int64_t{FWindowOrg.Y} + r.S(0))};
      return FWriter.Point(EMR_SETWINDOWORGEX, FWindowOrg);
    case META_SCALEWINDOWEXT: {
      const std::int16_t yDenom = r.S(0), yNum = r.S(1), xDenom = r.S(2), xNum = r.S(3);
      // Multiplying first keeps precision: 1000 scaled by 2/3 gives 2000 / 3 = 666. A zero
      // denominator leaves its own axis unchanged while the other is still scaled.
      if (xDenom != 0) FWindowExt.cx = Saturated(std::int64_t{FWindowExt.cx} * xNum / xDenom);
      if (yDenom != 0) FWindowExt.cy = Saturated(std::int64_t{FWindowExt.cy} * yNum / yDenom);
      return FWriter.Extent(EMR_SETWINDOWEXTEX, FWindowExt);
    }
    case META_MOVETO: return FWriter.Point(EMR_MOVETOEX, r.PointYX(0));
    case META_LINETO: return FWriter.Point(EMR_LINETO, r.PointYX(0));
    case META_SETPIXEL: {
      TEmfRecordBuilder b(EMR_SETPIXELV);
      // The colour takes parameter words 0 and 1, so the point starts at word 2.
      b.Point(r.PointYX(2)).U32(r.D(0));
      return FWriter.Add(std::move(b));
    }
    case META_EXCLUDECLIPRECT:
      // The clip no longer equals the recorded region. Without the reset, selecting that region
      // again would be taken for no change and left out.
      FClipRegion.reset();
      return FWriter.ClipRect(EMR_EXCLUDECLIPRECT, r.RectBRTL(0));
    case META_INTERSECTCLIPRECT:
      FClipRegion.reset();
      return FWriter.ClipRect(EMR_INTERSECTCLIPRECT, r.RectBRTL(0));
    case META_OFFSETCLIPRGN:
      FClipRegion.reset();
      return FWriter.Point(EMR_OFFSETCLIPRGN, r.PointYX(0));
    case META_RECTANGLE: return FWriter.Box(EMR_RECTANGLE, r.RectBRTL(0));
    case META_ELLIPSE: return FWriter.Box(EMR_ELLIPSE, r.RectBRTL(0));
    case META_ROUNDRECT: return FWriter.RoundRect(r.RectBRTL(2), {r.S(1), r.S(0)});
    // The end point is stored before the start point, so words 2 and 3 are passed first; the box
    // follows from word 4. Pie and chord share this layout.
    case META_ARC: return FWriter.Arc(EMR_ARC, r.RectBRTL(4), r.PointYX(2), r.PointYX(0));
    case META_PIE: return FWriter.Arc(EMR_PIE, r.RectBRTL(4), r.PointYX(2), r.PointYX(0));
    case META_CHORD: return FWriter.Arc(EMR_CHORD, r.RectBRTL(4), r.PointYX(2), r.PointYX(0));
    case META_SELECTOBJECT: {
      TObject* o = Object(r.W(0));
      if (!o) return;
      // WMF selects a region as the clip through the same record that selects pens and brushes,
      // but here it has no handle to select and is written as a clip region.
      if (o->kind == TObject::Region) return SelectRegion(*o);
      if (o->handle == 0) return;
      // Text records carry bare bytes, so the character set of the font selected last decides how
      // Text decodes them.
      if (o->font) FCharset = o->charset;
      return FWriter.Value(EMR_SELECTOBJECT, o->handle);
    }
    case META_SELECTCLIPREGION: {
      if (TObject* o = Object(r.W(0)); o && o->kind == TObject::Region) SelectRegion(*o);
      return;
    }
    case META_SELECTPALETTE: {
      TObject* o = Object(r.W(0));
      if (o && o->kind == TObject::Gdi && o->handle != 0) FWriter.Value(EMR_SELECTPALETTE, o->handle);
      return;
    }
    case META_REALIZEPALETTE: return FWriter.Empty(EMR_REALIZEPALETTE);
    case META_DELETEOBJECT: {
      const std::size_t index = r.W(0);
      TObject* o = Object(index);
      if (!o) return;
      if (o->handle != 0) FWriter.DeleteObject(o->handle);
      // The slot is emptied and offered for reuse. FClipRegion stays as it is, since deleting a
      // region does not change the clip; a new region in this slot has another serial and is not
      // mistaken for the old one.
      FObjects[index].reset();
      FFreeSlots.push(index);
      return;
    }
    case META_CREATEPENINDIRECT: {
      TObject o;
      // The pen's width is stored as a point of which only x, word 1, is used; the colour follows
      // at word 3.
      o.handle = FWriter.CreatePen(r.W(0), r.S(1), r.D(3));
      return AddObject(std::move(o));
    }
    case META_CREATEBRUSHINDIRECT: {
      TObject o;
      o.handle = FWriter.CreateBrush(r.W(0), r.D(1), r.W(3));
      return AddObject(std::move(o));
    }
    case META_FILLREGION: return Region(r, EMR_FILLRGN, true);
    case META_FRAMEREGION: return Region(r, EMR_FRAMERGN, true);
    case META_INVERTREGION: return Region(r, EMR_INVERTRGN, false);
    case META_PAINTREGION: return Region(r, EMR_PAINTRGN, false);
    case META_PATBLT: return BrushTransfer(Rect(r.S(5), r.S(4), r.S(5) + r.S(3), r.S(4) + r.S(2)), r.D(0));
    case META_DIBBITBLT: case META_DIBSTRETCHBLT: case META_STRETCHDIB: case META_SETDIBTODEV:
      return DibTransfer(r);
    // The old transfers carry a device-dependent bitmap, which has no device to be read
    // against; without one they paint with the brush like the DIB forms.
    case META_BITBLT:
      // The high byte of the function number is the count of fixed parameter words, and 3 more
      // make up the record's size and function fields. META_BITBLT has 9, so a record of exactly
      // 12 words carries no bitmap.
      if (r.Record().Size() / 2 == (META_BITBLT >> 8) + 3u)
        BrushTransfer(Rect(r.S(8), r.S(7), r.S(8) + r.S(6), r.S(7) + r.S(5)), r.D(0));
      return;
    case META_STRETCHBLT:
      if (r.Record().Size() / 2 == (META_STRETCHBLT >> 8) + 3u)
        BrushTransfer(Rect(r.S(10), r.S(9), r.S(10) + r.S(8), r.S(9) + r.S(7)), r.D(0));
      return;
    default:
      return;  // escapes, palette animation, flood fills and the rest have no EMF counterpart here
  }
}

// A transfer without a source bitmap: it paints dest with the brush.
void TConverter::BrushTransfer(const TRect& dest, std::uint32_t rop) {
  TEmfRecordBuilder r(EMR_BITBLT);
  // The bounds are inclusive, while the destination's right and bottom edges lie just outside it.
  const TRect bounds = Rect(dest.Left, dest.Top, dest.Right - 1, dest.Bottom - 1);
  r.Rect(bounds).I32(dest.Left).I32(dest.Top).I32(dest.Width()).I32(dest.Height()).U32(rop);
  // The source part is left blank: origin, identity transform, background colour and usage, then
  // zero offsets and sizes, which mark the record as having no bitmap.
  r.I32(0).I32(0).XForm(TXForm{}).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  FWriter.Add(std::move(r), bounds);
}

void TConverter::Text(const TPoint& at, std::uint32_t options, const TRect* rect, const std::string& bytes,
                      std::span<const std::int32_t> dx) {
  // The string is decoded with the character set mirrored in FCharset, so a font has to be
  // selected before the text it applies to.
  const WideString text = DecodeText(bytes, FCharset);
  // Advances are per byte; they fit the text only where each character is one byte.
  const bool dxFits = dx.size() == text.size();
  FWriter.ExtTextOutW(at, options, rect, text, dxFits ? dx : std::span<const std::int32_t>{});
}

// Writes a fill, frame, invert or paint record with the region's rectangles embedded, as EMF has
// no region handles. Nothing is written if the slot holds no region or a needed brush is missing.
void TConverter::Region(const TWmrParameters& p, std::uint32_t type, bool withBrush) {
  TObject* region = Object(p.W(0));
  if (!region || region->kind != TObject::Region) return;
  std::uint32_t brush = 0;
  if (withBrush) {
    TObject* b = Object(p.W(1));
    if (!b || b->kind != TObject::Gdi) return;
    brush = b->handle;
  }
  // Right less than Left means that no rectangle has been taken in yet. The first one replaces
  // this start value, so the point 0,0 does not widen the bounds. A region without rectangles
  // keeps the empty bounds.
  TRect bounds{0, 0, -1, -1};
  for (const TRect& r : region->rects) {
    if (bounds.Right < bounds.Left) bounds = r;
    bounds = TRect{std::min(bounds.Left, r.Left), std::min(bounds.Top, r.Top), std::max(bounds.Right, r.Right),
                   std::max(bounds.Bottom, r.Bottom)};
  }
  TEmfRecordBuilder r(type);
  r.Rect(bounds);
  const auto count = static_cast<std::uint32_t>(region->rects.size());
  // The region data is a 32-byte header plus 16 bytes per rectangle: 3 rectangles make 80 bytes.
  // This size must agree with the header and rectangles appended below.
  r.U32(32 + 16 * count);
  if (withBrush) r.U32(brush);
  // Only the frame record has a stroke size here. WMF stores height before width and EMF wants the
  // width first, so the words are swapped.
  if (type == EMR_FRAMERGN) r.I32(p.S(3)).I32(p.S(2));
  r.U32(32).U32(1).U32(count).U32(16 * count).Rect(bounds);
  for (const TRect& x : region->rects) r.Rect(x);
  FWriter.Add(std::move(r), bounds);
}

// Rewrites the DIB transfers as StretchDIBits, as SetDIBitsToDevice or, without a bitmap, as a
// brush transfer. Each case differs in its word layout, and the reserved word of the form without
// a bitmap shifts the destination by one word.
void TConverter::DibTransfer(const TWmrParameters& p) {
  const std::uint16_t function = p.Record().Function();
  // A transfer without a bitmap is one word shorter than its fixed part plus a DIB would be: it
  // has a reserved word instead and paints with the brush.
  const bool hasBitmap = p.Record().Size() / 2 != std::size_t{(function >> 8) + 3u};
  TRect dest, source;
  std::uint32_t rop = SRCCOPY, usage = DIB_RGB_COLORS;
  std::size_t dibAt = 0;  // parameter word where the DIB starts
  switch (function) {
    case META_DIBBITBLT:
      rop = p.D(0);
      if (hasBitmap) {
        dest = Rect(p.S(7), p.S(6), p.S(7) + p.S(5), p.S(6) + p.S(4));
        // This transfer does not scale, so the source rectangle takes the destination's width and
        // height.
        source = Rect(p.S(3), p.S(2), p.S(3) + p.S(5), p.S(2) + p.S(4));
        dibAt = 8;
      } else {
        dest = Rect(p.S(8), p.S(7), p.S(8) + p.S(6), p.S(7) + p.S(5));
      }
      break;
    case META_DIBSTRETCHBLT:
      rop = p.D(0);
      if (hasBitmap) {
        source = Rect(p.S(5), p.S(4), p.S(5) + p.S(3), p.S(4) + p.S(2));
        dest = Rect(p.S(9), p.S(8), p.S(9) + p.S(7), p.S(8) + p.S(6));
        dibAt = 10;
      } else {
        dest = Rect(p.S(10), p.S(9), p.S(10) + p.S(8), p.S(9) + p.S(7));
      }
      break;
    case META_STRETCHDIB:
      rop = p.D(0);
      usage = p.W(2);
      source = Rect(p.S(6), p.S(5), p.S(6) + p.S(4), p.S(5) + p.S(3));
      dest = Rect(p.S(10), p.S(9), p.S(10) + p.S(8), p.S(9) + p.S(7));
      // The usage word after the raster operation pushes the fields and the DIB one word further
      // than in META_DIBSTRETCHBLT.
      dibAt = 11;
      break;
    case META_SETDIBTODEV: {
      usage = p.W(0);
      const std::uint16_t scans = p.W(1), startScan = p.W(2);
      const TPoint src{p.S(4), p.S(3)};
      const TSize size{p.S(6), p.S(5)};
      const TPoint to{p.S(8), p.S(7)};
      const TWmfDib dib = PackedDibFrom(p.Record(), 9);
      TEmfRecordBuilder r(EMR_SETDIBITSTODEVICE);
      // The fixed part is 76 bytes: 8 of type and size, 16 of bounds, 24 for the two points and
      // the size, and seven 4-byte fields. Adding a field means changing this offset too.
      const std::uint32_t infoOffset = 76;
      // The bits start on a 4-byte boundary, matching Align4 below: an info block of 46 bytes is
      // padded to 48, which puts the bits at 124.
      const std::uint32_t bitsOffset = infoOffset + static_cast<std::uint32_t>((dib.Info.Size() + 3) / 4 * 4);
      const TRect bounds = Rect(to.X, to.Y, to.X + size.cx - 1, to.Y + size.cy - 1);
      r.Rect(bounds).Point(to).Point(src).Size(size);
      r.U32(infoOffset).U32(static_cast<std::uint32_t>(dib.Info.Size())).U32(bitsOffset);
      r.U32(static_cast<std::uint32_t>(dib.Bits.Size())).U32(usage).U32(startScan).U32(scans);
      r.Bytes(dib.Info.Span()).Align4().Bytes(dib.Bits.Span());
      return FWriter.Add(std::move(r), bounds);
    }
  }
  if (!hasBitmap || dibAt == 0) return BrushTransfer(dest, rop);
  const TWmfDib dib = PackedDibFrom(p.Record(), dibAt);
  FWriter.StretchDIBits(dest, source, dib.Info.Span(), dib.Bits.Span(), rop, usage);
}

}  // namespace

// A quick test on the first bytes only; the record chain is not looked at, so conversion may still
// fail. A placeable file is known by its key alone. Without one, type, header size and version all
// have to match, as a leading 1 or 2 would fit much other data.
bool IsWindowsMetafile(std::span<const std::uint8_t> data) {
  const TByteView bytes(data);
  if (bytes.Contains(0, 4) && bytes.U32(0) == kPlaceableKey) return true;
  return bytes.Contains(0, 6) && (bytes.U16(0) == 1 || bytes.U16(0) == 2) && bytes.U16(2) == kHeaderWords &&
         (bytes.U16(4) == 0x0100 || bytes.U16(4) == 0x0300);
}

TWmfConversion ConvertWmfToEmf(std::span<const std::uint8_t> wmf) { return TConverter(TByteView(wmf)).Run(); }

}  // namespace seitenwerk
