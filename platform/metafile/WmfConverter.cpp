#include "platform/metafile/WmfConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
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

namespace seitenwerk {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderWords = 9;
constexpr std::size_t kMaxObjects = 0xFFFF;
constexpr std::uint32_t MM_ANISOTROPIC = 8;
constexpr std::uint32_t RGN_COPY = 5;

// Record functions of the published WMF format.
enum : std::uint16_t {
  META_EOF = 0x0000, META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_SETPALENTRIES = 0x0037,
  META_CREATEPALETTE = 0x00F7, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104,
  META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107, META_RESTOREDC = 0x0127,
  META_INVERTREGION = 0x012A, META_PAINTREGION = 0x012B, META_SELECTCLIPREGION = 0x012C,
  META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E, META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0, META_CREATEPATTERNBRUSH = 0x01F9, META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
  META_OFFSETWINDOWORG = 0x020F, META_LINETO = 0x0213, META_MOVETO = 0x0214, META_OFFSETCLIPRGN = 0x0220,
  META_FILLREGION = 0x0228, META_SELECTPALETTE = 0x0234, META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325, META_SCALEWINDOWEXT = 0x0410, META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F,
  META_FRAMEREGION = 0x0429, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_ROUNDRECT = 0x061C,
  META_PATBLT = 0x061D, META_CREATEREGION = 0x06FF, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830,
  META_BITBLT = 0x0922, META_DIBBITBLT = 0x0940, META_EXTTEXTOUT = 0x0A32, META_STRETCHBLT = 0x0B23,
  META_DIBSTRETCHBLT = 0x0B41, META_SETDIBTODEV = 0x0D33, META_STRETCHDIB = 0x0F43,
};

std::int32_t Saturated(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The Windows code page of a font character set; 0 for the symbol set, whose bytes are kept.
int CodePageOfCharset(std::uint8_t charset) {
  switch (charset) {
    case 0: return 1252;
    case 2: return 0;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return AnsiCodePage();
  }
}

WideString DecodeText(const std::string& bytes, std::uint8_t charset) {
  const int codePage = CodePageOfCharset(charset);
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

// The size of a packed DIB's BITMAPINFO (header, masks and colour table) before its pixels.
std::size_t DibInfoSize(const TByteView& dib) {
  const std::uint32_t headerSize = dib.U32(0);
  if (headerSize == 12) {  // core header: three-byte colour entries
    const std::uint16_t bits = dib.U16(10);
    return 12 + (bits <= 8 ? (std::size_t{1} << bits) * 3 : 0);
  }
  if (headerSize < 40) throw EMetafileError("WMF bitmap with an invalid header size");
  const std::uint16_t bits = dib.U16(14);
  const std::uint32_t compression = dib.U32(16);
  const std::uint32_t used = dib.U32(32);
  std::size_t masks = 0;
  if (headerSize == 40 && compression == 3) masks = 12;
  if (headerSize == 40 && compression == 6) masks = 16;
  std::size_t colors = used != 0 ? used : (bits <= 8 ? std::size_t{1} << bits : 0);
  if (colors > 256 && bits <= 8) colors = 256;
  return headerSize + masks + colors * 4;
}

struct TDibViews {
  TByteView Info, Bits;
};

TDibViews SplitDib(const TByteView& dib) {
  const std::size_t info = DibInfoSize(dib);
  dib.Require(0, info);
  return {dib.Sub(0, info), dib.Sub(info, dib.Size() - info)};
}

// A monochrome device-dependent bitmap (a pattern brush's) as a DIB.
std::optional<TDIBParts> MonochromeDib(const TByteView& b) {
  const int width = b.I16(2), height = b.I16(4), widthBytes = b.I16(6);
  if (b.U8(8) != 1 || b.U8(9) != 1 || width <= 0 || height <= 0 || widthBytes <= 0 || width > 256 || height > 256)
    return std::nullopt;
  const std::size_t bitsOffset = 14 + 18;  // header, reserved
  if (!b.ContainsArray(bitsOffset, std::size_t(widthBytes), std::size_t(height))) return std::nullopt;
  TBitmap bitmap(width, height, TPixelFormat::pf1bit);
  bitmap.SetPalette({clBlack, clWhite});
  const std::size_t rowBytes = std::min<std::size_t>(bitmap.BytesPerScanLine(), std::size_t(widthBytes));
  for (int row = 0; row < height; ++row)
    std::memcpy(bitmap.ScanLine(row), b.Data() + bitsOffset + std::size_t(row) * widthBytes, rowBytes);
  return EncodeDIB(bitmap);
}

struct TObject {
  enum Kind { Gdi, Region } kind = Gdi;
  std::uint32_t handle = 0;  // EMF handle of a pen, brush, font or palette
  bool font = false;
  std::uint8_t charset = 0;  // of a font
  std::vector<TRect> rects;  // for regions, logical units
};

class TConverter {
public:
  TConverter(TByteView wmf) : FFile(wmf) {}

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
      offset = kPlaceableSize;
    }
    if (!FFile.Contains(offset, kHeaderWords * 2)) throw EMetafileError("WMF file too short for its header");
    const std::uint16_t type = FFile.U16(offset), headerWords = FFile.U16(offset + 2), version = FFile.U16(offset + 4);
    if ((type != 1 && type != 2) || headerWords < kHeaderWords || (version != 0x0100 && version != 0x0300))
      throw EMetafileError("Not a Windows metafile");
    FObjects.resize(std::min<std::size_t>(FFile.U16(offset + 10), kMaxObjects));
    offset += std::size_t{headerWords} * 2;
    const std::vector<TByteView> records = Records(offset);

    TWmfConversion result;
    if (placeable) {
      if (inch == 0) inch = 1440;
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
    FViewportExt = {result.Width, result.Height};
    FWriter.SetHeaderBounds(Rect(0, 0, result.Width - 1, result.Height - 1));
    FWriter.Value(EMR_SETMAPMODE, MM_ANISOTROPIC);
    FWriter.Point(EMR_SETWINDOWORGEX, FWindowOrg);
    FWriter.Extent(EMR_SETWINDOWEXTEX, FWindowExt);
    FWriter.Point(EMR_SETVIEWPORTORGEX, {0, 0});
    FWriter.Extent(EMR_SETVIEWPORTEXTEX, FViewportExt);

    for (const TByteView& r : records) {
      FRecord = r;
      try {
        Convert(r.U16(4));
      } catch (const EMetafileError&) {
        // A record too short for its parameters is skipped like an unknown one.
      }
    }
    for (TObject* object : LiveObjects())
      if (object->handle != 0) FWriter.DeleteObject(object->handle);
    result.Emf = FWriter.Finish(Rect(0, 0, PixelsToHundredthsOfMillimetre(result.Width) - 1,
                                     PixelsToHundredthsOfMillimetre(result.Height) - 1));
    return result;
  }

private:
  // The record chain up to META_EOF; every record checked against the file.
  std::vector<TByteView> Records(std::size_t offset) const {
    std::vector<TByteView> records;
    while (true) {
      if (!FFile.Contains(offset, 6))
        throw EMetafileError("WMF record chain breaks off at byte " + std::to_string(offset) + " after " +
                             std::to_string(records.size()) + " records, before its end record");
      const std::uint32_t words = FFile.U32(offset);
      if (words < 3 || !FFile.ContainsArray(offset, words, 2))
        throw EMetafileError("WMF record " + std::to_string(records.size()) + " at byte " + std::to_string(offset) +
                             " has an invalid size of " + std::to_string(words) + " words");
      const TByteView record = FFile.Sub(offset, std::size_t{words} * 2);
      if (record.U16(4) == META_EOF) return records;
      records.push_back(record);
      offset += record.Size();
    }
  }

  static std::pair<TPoint, std::optional<TSize>> FirstWindow(const std::vector<TByteView>& records) {
    TPoint org;
    for (const TByteView& r : records) {
      if (r.Size() < 10) continue;
      if (r.U16(4) == META_SETWINDOWORG) org = {r.I16(8), r.I16(6)};
      if (r.U16(4) == META_SETWINDOWEXT) return {org, TSize{r.I16(8), r.I16(6)}};
    }
    return {org, std::nullopt};
  }

  // Parameter words of the current record.
  std::int16_t S(std::size_t i) const { return FRecord.I16(6 + 2 * i); }
  std::uint16_t W(std::size_t i) const { return FRecord.U16(6 + 2 * i); }
  std::uint32_t D(std::size_t i) const { return FRecord.U32(6 + 2 * i); }
  std::size_t ParamWords() const { return (FRecord.Size() - 6) / 2; }
  TPoint P(std::size_t i) const { return {S(i), S(i + 1)}; }          // x, y in that order
  TPoint ReversedP(std::size_t i) const { return {S(i + 1), S(i)}; }  // y, x
  // A rectangle stored bottom, right, top, left.
  TRect ReversedRect(std::size_t i) const { return TRect{S(i + 3), S(i + 2), S(i + 1), S(i)}; }

  std::vector<TObject*> LiveObjects() {
    std::vector<TObject*> live;
    for (auto& o : FObjects) if (o) live.push_back(&*o);
    return live;
  }

  // A new object takes the lowest free slot.
  void AddObject(TObject object) {
    const auto free = std::find_if(FObjects.begin(), FObjects.end(), [](const auto& o) { return !o; });
    if (free != FObjects.end()) {
      *free = std::move(object);
    } else if (FObjects.size() < kMaxObjects) {
      FObjects.push_back(std::move(object));
    } else if (object.handle != 0) {
      FWriter.DeleteObject(object.handle);
    }
  }

  void AddGdiObject(std::uint32_t handle) {
    TObject object;
    object.handle = handle;
    AddObject(std::move(object));
  }

  TObject* Object(std::size_t index) {
    return index < FObjects.size() && FObjects[index] ? &*FObjects[index] : nullptr;
  }

  // Device units of the picture for a logical point, through the window and the picture's viewport.
  TPoint ToDevice(const TPoint& p) const {
    auto map = [](std::int32_t v, std::int32_t org, std::int32_t ext, std::int32_t vext) {
      if (ext == 0) return v;
      const double d = std::nearbyint((double(v) - org) * vext / ext);
      return static_cast<std::int32_t>(std::clamp(d, double(INT32_MIN), double(INT32_MAX)));
    };
    return {map(p.X, FWindowOrg.X, FWindowExt.cx, FViewportExt.cx), map(p.Y, FWindowOrg.Y, FWindowExt.cy, FViewportExt.cy)};
  }

  void SelectRegion(const TObject& region) {
    std::vector<TRect> device;
    for (const TRect& r : region.rects) {
      const TPoint a = ToDevice({r.Left, r.Top}), b = ToDevice({r.Right, r.Bottom});
      device.push_back(TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)});
    }
    FWriter.SelectClipRegion(RGN_COPY, device);
  }

  void Convert(std::uint16_t function);
  void SaveDC();
  void RestoreDC();
  void SetWindowOrg(const TPoint& org);
  void SetWindowExt(const TSize& ext);
  void ScaleWindowExt();
  void SetPixel();
  void Poly(std::uint32_t type);
  void PolyPolygon();
  void TextOut();
  void ExtTextOut();
  void SelectObject();
  void DeleteObject();
  void CreateDibPatternBrush();
  void CreatePatternBrush();
  void CreateFontIndirect();
  void CreatePalette();
  void CreateRegion();
  void Text(const TPoint& at, std::uint32_t options, const TRect* rect, const std::string& bytes,
            std::span<const std::int32_t> dx);
  void Region(std::uint32_t type, std::size_t regionParam, std::optional<std::size_t> brushParam);
  void DibTransfer(std::uint16_t function);
  void BrushTransfer(const TRect& dest, std::uint32_t rop);

  TByteView FFile;
  TByteView FRecord;
  TEmfWriter FWriter;
  std::vector<std::optional<TObject>> FObjects;
  std::uint8_t FCharset = 1;
  TPoint FWindowOrg;
  TSize FWindowExt;
  TSize FViewportExt;
  struct TSaved { TPoint org; TSize ext; std::uint8_t charset; };
  std::vector<TSaved> FSaved;
};

// Every record maps to the EMF records of the same effect; records with more to do than one
// writer call have a handler of their own below, grouped like the cases.
void TConverter::Convert(std::uint16_t function) {
  switch (function) {
    // Device context state
    case META_SAVEDC: return SaveDC();
    case META_RESTOREDC: return RestoreDC();
    case META_SETBKMODE: return FWriter.Value(EMR_SETBKMODE, W(0));
    case META_SETROP2: return FWriter.Value(EMR_SETROP2, W(0));
    case META_SETPOLYFILLMODE: return FWriter.Value(EMR_SETPOLYFILLMODE, W(0));
    case META_SETSTRETCHBLTMODE: return FWriter.Value(EMR_SETSTRETCHBLTMODE, W(0));
    case META_SETTEXTALIGN: return FWriter.Value(EMR_SETTEXTALIGN, W(0));
    case META_SETBKCOLOR: return FWriter.Value(EMR_SETBKCOLOR, D(0));
    case META_SETTEXTCOLOR: return FWriter.Value(EMR_SETTEXTCOLOR, D(0));
    // The placement owns the map mode and the viewport; the metafile's window maps onto it.
    case META_SETMAPMODE: return;
    case META_SETWINDOWORG: return SetWindowOrg(ReversedP(0));
    case META_SETWINDOWEXT: return SetWindowExt({S(1), S(0)});
    case META_OFFSETWINDOWORG:
      return SetWindowOrg({Saturated(std::int64_t{FWindowOrg.X} + S(1)), Saturated(std::int64_t{FWindowOrg.Y} + S(0))});
    case META_SCALEWINDOWEXT: return ScaleWindowExt();
    case META_EXCLUDECLIPRECT: return FWriter.ClipRect(EMR_EXCLUDECLIPRECT, ReversedRect(0));
    case META_INTERSECTCLIPRECT: return FWriter.ClipRect(EMR_INTERSECTCLIPRECT, ReversedRect(0));
    case META_OFFSETCLIPRGN: return FWriter.Point(EMR_OFFSETCLIPRGN, ReversedP(0));
    // Drawing
    case META_MOVETO: return FWriter.Point(EMR_MOVETOEX, ReversedP(0));
    case META_LINETO: return FWriter.Point(EMR_LINETO, ReversedP(0));
    case META_SETPIXEL: return SetPixel();
    case META_RECTANGLE: return FWriter.Box(EMR_RECTANGLE, ReversedRect(0));
    case META_ELLIPSE: return FWriter.Box(EMR_ELLIPSE, ReversedRect(0));
    case META_ROUNDRECT: return FWriter.RoundRect(ReversedRect(2), {S(1), S(0)});
    case META_ARC: return FWriter.Arc(EMR_ARC, ReversedRect(4), ReversedP(2), ReversedP(0));
    case META_PIE: return FWriter.Arc(EMR_PIE, ReversedRect(4), ReversedP(2), ReversedP(0));
    case META_CHORD: return FWriter.Arc(EMR_CHORD, ReversedRect(4), ReversedP(2), ReversedP(0));
    case META_POLYGON: return Poly(EMR_POLYGON);
    case META_POLYLINE: return Poly(EMR_POLYLINE);
    case META_POLYPOLYGON: return PolyPolygon();
    // Text
    case META_TEXTOUT: return TextOut();
    case META_EXTTEXTOUT: return ExtTextOut();
    // Objects
    case META_SELECTOBJECT: return SelectObject();
    case META_SELECTCLIPREGION: {
      if (TObject* o = Object(W(0)); o && o->kind == TObject::Region) SelectRegion(*o);
      return;
    }
    case META_SELECTPALETTE: {
      TObject* o = Object(W(0));
      if (o && o->kind == TObject::Gdi && o->handle != 0) FWriter.Value(EMR_SELECTPALETTE, o->handle);
      return;
    }
    case META_REALIZEPALETTE: return FWriter.Empty(EMR_REALIZEPALETTE);
    case META_DELETEOBJECT: return DeleteObject();
    case META_CREATEPENINDIRECT: return AddGdiObject(FWriter.CreatePen(W(0), S(1), D(3)));
    case META_CREATEBRUSHINDIRECT: return AddGdiObject(FWriter.CreateBrush(W(0), D(1), W(3)));
    case META_DIBCREATEPATTERNBRUSH: return CreateDibPatternBrush();
    case META_CREATEPATTERNBRUSH: return CreatePatternBrush();
    case META_CREATEFONTINDIRECT: return CreateFontIndirect();
    case META_CREATEPALETTE: return CreatePalette();
    case META_CREATEREGION: return CreateRegion();
    // Regions and transfers
    case META_FILLREGION: return Region(EMR_FILLRGN, 0, 1);
    case META_FRAMEREGION: return Region(EMR_FRAMERGN, 0, 1);
    case META_INVERTREGION: return Region(EMR_INVERTRGN, 0, std::nullopt);
    case META_PAINTREGION: return Region(EMR_PAINTRGN, 0, std::nullopt);
    case META_PATBLT: return BrushTransfer(Rect(S(5), S(4), S(5) + S(3), S(4) + S(2)), D(0));
    case META_DIBBITBLT: case META_DIBSTRETCHBLT: case META_STRETCHDIB: case META_SETDIBTODEV:
      return DibTransfer(function);
    // The old transfers carry a device-dependent bitmap, which has no device to be read
    // against; without one they paint with the brush like the DIB forms.
    case META_BITBLT:
      if (FRecord.Size() / 2 == (META_BITBLT >> 8) + 3u) BrushTransfer(Rect(S(8), S(7), S(8) + S(6), S(7) + S(5)), D(0));
      return;
    case META_STRETCHBLT:
      if (FRecord.Size() / 2 == (META_STRETCHBLT >> 8) + 3u)
        BrushTransfer(Rect(S(10), S(9), S(10) + S(8), S(9) + S(7)), D(0));
      return;
    default:
      return;  // escapes, palette animation, flood fills and the rest have no EMF counterpart here
  }
}

// Device context state

void TConverter::SaveDC() {
  FSaved.push_back({FWindowOrg, FWindowExt, FCharset});
  FWriter.Empty(EMR_SAVEDC);
}

void TConverter::RestoreDC() {
  const std::int16_t n = S(0);
  // Negative: relative to the newest saved state; positive: the n-th saved state.
  const std::int64_t keep = n < 0 ? std::int64_t(FSaved.size()) + n : std::int64_t(n) - 1;
  if (keep >= 0 && keep < std::int64_t(FSaved.size())) {
    FWindowOrg = FSaved[keep].org;
    FWindowExt = FSaved[keep].ext;
    FCharset = FSaved[keep].charset;
    FSaved.resize(keep);
  }
  FWriter.RestoreDC(n);
}

void TConverter::SetWindowOrg(const TPoint& org) {
  FWindowOrg = org;
  FWriter.Point(EMR_SETWINDOWORGEX, FWindowOrg);
}

void TConverter::SetWindowExt(const TSize& ext) {
  FWindowExt = ext;
  FWriter.Extent(EMR_SETWINDOWEXTEX, FWindowExt);
}

void TConverter::ScaleWindowExt() {
  const std::int16_t yDenom = S(0), yNum = S(1), xDenom = S(2), xNum = S(3);
  TSize ext = FWindowExt;
  if (xDenom != 0) ext.cx = Saturated(std::int64_t{ext.cx} * xNum / xDenom);
  if (yDenom != 0) ext.cy = Saturated(std::int64_t{ext.cy} * yNum / yDenom);
  SetWindowExt(ext);
}

// Drawing

void TConverter::SetPixel() {
  TEmfRecordBuilder r(EMR_SETPIXELV);
  r.Point(ReversedP(2)).U32(D(0));
  FWriter.Add(std::move(r));
}

void TConverter::Poly(std::uint32_t type) {
  const std::int16_t count = S(0);
  if (count < 0 || !FRecord.ContainsArray(8, std::size_t(count), 4)) return;
  std::vector<TPoint> points(count);
  for (int i = 0; i < count; ++i) points[i] = P(1 + 2 * std::size_t(i));
  FWriter.Poly(type, points);
}

void TConverter::PolyPolygon() {
  const std::uint16_t polygons = W(0);
  std::vector<std::vector<TPoint>> figures(polygons);
  std::size_t next = 1 + polygons;
  for (std::size_t f = 0; f < polygons; ++f) {
    const std::uint16_t count = W(1 + f);
    if (!FRecord.ContainsArray(6 + 2 * next, count, 4)) return;
    for (std::size_t i = 0; i < count; ++i, next += 2) figures[f].push_back(P(next));
  }
  FWriter.PolyPoly(EMR_POLYPOLYGON, figures);
}

// Text

void TConverter::TextOut() {
  const std::int16_t length = S(0);
  if (length < 0) return;
  const std::size_t words = (std::size_t(length) + 1) / 2;
  const TByteView bytes = FRecord.Sub(8, std::size_t(length));
  const TPoint at = ReversedP(1 + words);
  Text(at, 0, nullptr, std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()), {});
}

void TConverter::ExtTextOut() {
  const TPoint at = ReversedP(0);
  const std::int16_t length = S(2);
  const std::uint16_t options = W(3);
  if (length < 0) return;
  std::size_t at8 = 6 + 8;
  std::optional<TRect> rect;
  if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
    rect = TRect{FRecord.I16(at8), FRecord.I16(at8 + 2), FRecord.I16(at8 + 4), FRecord.I16(at8 + 6)};
    at8 += 8;
  }
  const TByteView bytes = FRecord.Sub(at8, std::size_t(length));
  std::vector<std::int32_t> dx;
  const std::size_t dxAt = at8 + (std::size_t(length) + 1) / 2 * 2;
  if (FRecord.ContainsArray(dxAt, std::size_t(length), 2) && length > 0)
    for (std::size_t i = 0; i < std::size_t(length); ++i) dx.push_back(FRecord.I16(dxAt + 2 * i));
  Text(at, options & (ETO_OPAQUE | ETO_CLIPPED | ETO_GLYPH_INDEX), rect ? &*rect : nullptr,
       std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()), dx);
}

// Objects

void TConverter::SelectObject() {
  TObject* o = Object(W(0));
  if (!o) return;
  if (o->kind == TObject::Region) return SelectRegion(*o);
  if (o->handle == 0) return;
  if (o->font) FCharset = o->charset;
  FWriter.Value(EMR_SELECTOBJECT, o->handle);
}

void TConverter::DeleteObject() {
  const std::size_t index = W(0);
  TObject* o = Object(index);
  if (!o) return;
  if (o->handle != 0) FWriter.DeleteObject(o->handle);
  FObjects[index].reset();
}

void TConverter::CreateDibPatternBrush() {
  const TDibViews dib = SplitDib(FRecord.Sub(10, FRecord.Size() - 10));
  // A BS_PATTERN brush's DIB is in RGB colours whatever the usage field says.
  const std::uint32_t usage = W(0) == 3 ? 0 : W(1);
  AddGdiObject(FWriter.CreateDibPatternBrush(EMR_CREATEDIBPATTERNBRUSHPT, usage, dib.Info.Span(), dib.Bits.Span()));
}

void TConverter::CreatePatternBrush() {
  const auto dib = MonochromeDib(FRecord.Sub(6, FRecord.Size() - 6));
  // Colour device bitmaps have no device to be read against: they paint as a grey brush.
  AddGdiObject(dib ? FWriter.CreateDibPatternBrush(EMR_CREATEMONOBRUSH, 0, dib->Info, dib->Bits)
                   : FWriter.CreateBrush(0, 0x808080, 0));
}

void TConverter::CreateFontIndirect() {
  TEmfWriter::TLogFont font;
  font.Height = S(0);
  font.Width = S(1);
  font.Escapement = S(2);
  font.Orientation = S(3);
  font.Weight = S(4);
  font.Italic = FRecord.U8(16);
  font.Underline = FRecord.U8(17);
  font.StrikeOut = FRecord.U8(18);
  font.CharSet = FRecord.U8(19);
  font.OutPrecision = FRecord.U8(20);
  font.ClipPrecision = FRecord.U8(21);
  font.Quality = FRecord.U8(22);
  font.PitchAndFamily = FRecord.U8(23);
  std::string face;
  for (std::size_t i = 24; i < 24 + 32 && FRecord.Contains(i, 1) && FRecord.U8(i) != 0; ++i)
    face.push_back(static_cast<char>(FRecord.U8(i)));
  font.FaceName = DecodeText(face, font.CharSet == 2 ? 0 : font.CharSet);
  TObject o;
  o.font = true;
  o.charset = font.CharSet;
  o.handle = FWriter.CreateFont(font);
  AddObject(std::move(o));
}

void TConverter::CreatePalette() {
  const std::uint16_t count = W(1);
  if (!FRecord.ContainsArray(10, count, 4)) return AddObject(TObject{});
  TObject o;
  o.handle = FWriter.NewHandle();
  TEmfRecordBuilder r(EMR_CREATEPALETTE);
  r.U32(o.handle).U16(0x0300).U16(count);
  for (std::size_t i = 0; i < count; ++i) r.U32(FRecord.U32(10 + 4 * i));
  FWriter.Add(std::move(r));
  AddObject(std::move(o));
}

void TConverter::CreateRegion() {
  // Region: a header of ten words, then scans (count, top, bottom, count/2 x-pairs, count).
  TObject o;
  o.kind = TObject::Region;
  const std::uint16_t scans = W(5);
  std::size_t at = 6 + 22;
  for (std::size_t s = 0; s < scans; ++s) {
    const std::uint16_t count = FRecord.U16(at);
    const std::int16_t top = FRecord.I16(at + 2), bottom = FRecord.I16(at + 4);
    for (std::size_t i = 0; i + 1 < count; i += 2)
      o.rects.push_back(TRect{FRecord.I16(at + 6 + 2 * i), top, FRecord.I16(at + 8 + 2 * i), bottom});
    at += 6 + 2 * std::size_t{count} + 2;
  }
  AddObject(std::move(o));
}

// Regions and transfers

// A transfer without a source bitmap: it paints dest with the brush.
void TConverter::BrushTransfer(const TRect& dest, std::uint32_t rop) {
  TEmfRecordBuilder r(EMR_BITBLT);
  const TRect bounds = Rect(dest.Left, dest.Top, dest.Right - 1, dest.Bottom - 1);
  r.Rect(bounds).I32(dest.Left).I32(dest.Top).I32(dest.Width()).I32(dest.Height()).U32(rop);
  r.I32(0).I32(0).XForm(TXForm{}).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  FWriter.Add(std::move(r), bounds);
}

void TConverter::Text(const TPoint& at, std::uint32_t options, const TRect* rect, const std::string& bytes,
                      std::span<const std::int32_t> dx) {
  const WideString text = DecodeText(bytes, FCharset);
  // Advances are per byte; they fit the text only where each character is one byte.
  const bool dxFits = dx.size() == text.size();
  FWriter.ExtTextOutW(at, options, rect, text, dxFits ? dx : std::span<const std::int32_t>{});
}

void TConverter::Region(std::uint32_t type, std::size_t regionParam, std::optional<std::size_t> brushParam) {
  TObject* region = Object(W(regionParam));
  if (!region || region->kind != TObject::Region) return;
  std::uint32_t brush = 0;
  if (brushParam) {
    TObject* b = Object(W(*brushParam));
    if (!b || b->kind != TObject::Gdi) return;
    brush = b->handle;
  }
  TRect bounds{0, 0, -1, -1};
  for (const TRect& r : region->rects) {
    if (bounds.Right < bounds.Left) bounds = r;
    bounds = TRect{std::min(bounds.Left, r.Left), std::min(bounds.Top, r.Top), std::max(bounds.Right, r.Right),
                   std::max(bounds.Bottom, r.Bottom)};
  }
  TEmfRecordBuilder r(type);
  r.Rect(bounds);
  const auto count = static_cast<std::uint32_t>(region->rects.size());
  r.U32(32 + 16 * count);
  if (brushParam) r.U32(brush);
  if (type == EMR_FRAMERGN) r.I32(S(3)).I32(S(2));
  r.U32(32).U32(1).U32(count).U32(16 * count).Rect(bounds);
  for (const TRect& x : region->rects) r.Rect(x);
  FWriter.Add(std::move(r), bounds);
}

void TConverter::DibTransfer(std::uint16_t function) {
  // A transfer without a bitmap is one word shorter than its fixed part plus a DIB would be: it
  // has a reserved word instead and paints with the brush.
  const bool hasBitmap = FRecord.Size() / 2 != std::size_t{(function >> 8) + 3u};
  TRect dest, source;
  std::uint32_t rop = 0x00CC0020, usage = 0;
  std::size_t dibAt = 0;
  switch (function) {
    case META_DIBBITBLT:
      rop = D(0);
      if (hasBitmap) {
        dest = Rect(S(7), S(6), S(7) + S(5), S(6) + S(4));
        source = Rect(S(3), S(2), S(3) + S(5), S(2) + S(4));
        dibAt = 6 + 16;
      } else {
        dest = Rect(S(8), S(7), S(8) + S(6), S(7) + S(5));
      }
      break;
    case META_DIBSTRETCHBLT:
      rop = D(0);
      if (hasBitmap) {
        source = Rect(S(5), S(4), S(5) + S(3), S(4) + S(2));
        dest = Rect(S(9), S(8), S(9) + S(7), S(8) + S(6));
        dibAt = 6 + 20;
      } else {
        dest = Rect(S(10), S(9), S(10) + S(8), S(9) + S(7));
      }
      break;
    case META_STRETCHDIB:
      rop = D(0);
      usage = W(2);
      source = Rect(S(6), S(5), S(6) + S(4), S(5) + S(3));
      dest = Rect(S(10), S(9), S(10) + S(8), S(9) + S(7));
      dibAt = 6 + 22;
      break;
    case META_SETDIBTODEV: {
      usage = W(0);
      const std::uint16_t scans = W(1), startScan = W(2);
      const TPoint src{S(4), S(3)};
      const TSize size{S(6), S(5)};
      const TPoint to{S(8), S(7)};
      const TDibViews dib = SplitDib(FRecord.Sub(6 + 18, FRecord.Size() - 6 - 18));
      TEmfRecordBuilder r(EMR_SETDIBITSTODEVICE);
      const std::uint32_t infoOffset = 76;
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
  const TDibViews dib = SplitDib(FRecord.Sub(dibAt, FRecord.Size() - dibAt));
  FWriter.StretchDIBits(dest, source, dib.Info.Span(), dib.Bits.Span(), rop, usage);
}

}  // namespace

bool IsWindowsMetafile(std::span<const std::uint8_t> data) {
  const TByteView bytes(data);
  if (bytes.Contains(0, 4) && bytes.U32(0) == kPlaceableKey) return true;
  return bytes.Contains(0, 6) && (bytes.U16(0) == 1 || bytes.U16(0) == 2) && bytes.U16(2) == kHeaderWords &&
         (bytes.U16(4) == 0x0100 || bytes.U16(4) == 0x0300);
}

TWmfConversion ConvertWmfToEmf(std::span<const std::uint8_t> wmf) { return TConverter(TByteView(wmf)).Run(); }

}  // namespace seitenwerk
