#include "platform/metafile/MetafilePlayback.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Screen.h"
#include "platform/metafile/EmfReader.h"

namespace seitenwerk {

namespace {

constexpr std::uint32_t MM_TEXT = 1;
constexpr std::uint32_t MM_ISOTROPIC = 7;
constexpr std::uint32_t MM_ANISOTROPIC = 8;

// The source's window and viewport state, kept the way a player of the records keeps it: the
// extent ratios follow the extents only in the isotropic and anisotropic modes.
struct TMapping {
  std::uint32_t Mode = 0;
  TPoint WindowOrg, ViewportOrg;
  TSize WindowExt{1, 1}, ViewportExt{1, 1};
  double MulX = 1, MulY = 1;

  bool Scaled() const { return Mode == MM_ISOTROPIC || Mode == MM_ANISOTROPIC; }
  void UpdateFactors() {
    if (!Scaled()) return;
    if (WindowExt.cx != 0) MulX = static_cast<double>(ViewportExt.cx) / WindowExt.cx;
    if (WindowExt.cy != 0) MulY = static_cast<double>(ViewportExt.cy) / WindowExt.cy;
  }
};

std::int32_t ClampToInt32(double v) {
  if (!(v == v)) return 0;
  return static_cast<std::int32_t>(std::nearbyint(std::clamp(v, -2147483647.0, 2147483647.0)));
}

std::int32_t ScaleTruncated(std::int32_t value, std::int32_t num, std::int32_t denom) {
  if (denom == 0) return value;
  const std::int64_t q = static_cast<std::int64_t>(value) * num / denom;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(q, INT32_MIN, INT32_MAX));
}

// Handle fields of the records that create, use or delete objects.
bool CreatesObject(std::uint32_t type) {
  switch (type) {
    case EMR_CREATEPEN: case EMR_CREATEBRUSHINDIRECT: case EMR_EXTCREATEFONTINDIRECTW: case EMR_EXTCREATEPEN:
    case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_CREATEPALETTE:
    case EMR_CREATECOLORSPACE: case EMR_CREATECOLORSPACEW:
      return true;
    default:
      return false;
  }
}

// Offset of the handle a record refers to, or 0 when it refers to none.
std::size_t UsedHandleField(std::uint32_t type) {
  switch (type) {
    case EMR_SELECTOBJECT: case EMR_DELETEOBJECT: case EMR_SELECTPALETTE: case EMR_SETPALETTEENTRIES:
    case EMR_RESIZEPALETTE: case EMR_SETCOLORSPACE: case EMR_DELETECOLORSPACE: case EMR_COLORCORRECTPALETTE:
      return 8;
    case EMR_FILLRGN: case EMR_FRAMERGN:
      return 28;
    default:
      return 0;
  }
}

class TPlayback {
public:
  TPlayback(TEmfWriter& writer, const TEmfHeader& header, const TSize& size, const TRect& dest) : FWriter(writer) {
    // The source's frame, measured in its reference device's pixels, is what lands on dest. Its
    // extent is taken from the picture's size rather than from the frame, whose 0.01 mm
    // rounding would stretch a picture drawn at its own size.
    double perHundredthX = ScreenPixelsPerInch() / 2540.0, perHundredthY = perHundredthX;
    if (header.Device.cx > 0 && header.Device.cy > 0) {
      if (header.HasMicrometers && header.Micrometers.cx > 0 && header.Micrometers.cy > 0) {
        perHundredthX = header.Device.cx * 10.0 / header.Micrometers.cx;
        perHundredthY = header.Device.cy * 10.0 / header.Micrometers.cy;
      } else if (header.Millimeters.cx > 0 && header.Millimeters.cy > 0) {
        perHundredthX = header.Device.cx / (header.Millimeters.cx * 100.0);
        perHundredthY = header.Device.cy / (header.Millimeters.cy * 100.0);
      }
    }
    const TRect& f = header.Frame;
    const double frameLeft = std::min(f.Left, f.Right) * perHundredthX;
    const double frameTop = std::min(f.Top, f.Bottom) * perHundredthY;
    const double screenPerHundredth = ScreenPixelsPerInch() / 2540.0;
    const double frameWidth = std::max(size.cx, 1) * perHundredthX / screenPerHundredth;
    const double frameHeight = std::max(size.cy, 1) * perHundredthY / screenPerHundredth;
    FScaleX = dest.Width() / frameWidth;
    FScaleY = dest.Height() / frameHeight;
    FOffsetX = dest.Left - frameLeft * FScaleX;
    FOffsetY = dest.Top - frameTop * FScaleY;
  }

  void Begin() {
    FWriter.Empty(EMR_SAVEDC);
    EmitMapping();
  }

  void Record(const TEmfRecord& r) {
    const std::uint32_t type = r.Type();
    switch (type) {
      case EMR_HEADER: case EMR_EOF: return;
      case EMR_SETMAPMODE:
        FMap.Mode = TEmrValue(r).Value();
        if (FMap.Mode == MM_TEXT) {
          FMap = TMapping{};
          FMap.Mode = MM_TEXT;
        }
        return EmitMapping();
      case EMR_SETWINDOWEXTEX: FMap.WindowExt = TEmrExtent(r).Extent(); FMap.UpdateFactors(); return EmitMapping();
      case EMR_SETVIEWPORTEXTEX: FMap.ViewportExt = TEmrExtent(r).Extent(); FMap.UpdateFactors(); return EmitMapping();
      case EMR_SETWINDOWORGEX: FMap.WindowOrg = TEmrPoint(r).Point(); return EmitMapping();
      case EMR_SETVIEWPORTORGEX: FMap.ViewportOrg = TEmrPoint(r).Point(); return EmitMapping();
      case EMR_SCALEWINDOWEXTEX: case EMR_SCALEVIEWPORTEXTEX: {
        const TEmrScaleExtent s(r);
        TSize& ext = type == EMR_SCALEWINDOWEXTEX ? FMap.WindowExt : FMap.ViewportExt;
        ext = {ScaleTruncated(ext.cx, s.XNum(), s.XDenom()), ScaleTruncated(ext.cy, s.YNum(), s.YDenom())};
        FMap.UpdateFactors();
        return EmitMapping();
      }
      case EMR_SAVEDC:
        FSaved.emplace_back(std::to_string(FSaved.size()), FMap);
        FWriter.AddRaw(r.Bytes().Span());
        return;
      case EMR_RESTOREDC:
        Restore(TEmrRestoreDC(r).Relative());
        FWriter.AddRaw(r.Bytes().Span());
        return EmitMapping();
      case EMR_EXTSELECTCLIPRGN: return MoveClipRegion(r);
      default: break;
    }
    if (CreatesObject(type)) return Create(r);
    if (const std::size_t field = UsedHandleField(type)) return Use(r, field);
    FWriter.AddRaw(r.Bytes().Span());
  }

  void End() {
    // Unbalanced saves of the source are dropped together with the placement's own.
    FWriter.RestoreDC(-1 - static_cast<std::int32_t>(std::min<std::size_t>(FSaved.size(), INT32_MAX - 1)));
    for (const auto& [source, own] : FHandles) FWriter.DeleteObject(own);
    FHandles.clear();
  }

private:
  // The source's mapping followed by the placement, as window and viewport records.
  void EmitMapping() {
    const double fx = FScaleX * (FMap.Scaled() ? FMap.MulX : 1.0);
    const double fy = FScaleY * (FMap.Scaled() ? FMap.MulY : 1.0);
    // Large window extents keep the ratio's precision in integer extents.
    auto base = [](double f) {
      const double a = std::max(std::fabs(f), 1.0);
      return static_cast<std::int32_t>(std::clamp(std::floor((1 << 30) / a), 1.0, double(1 << 20)));
    };
    const std::int32_t kx = base(fx), ky = base(fy);
    FWriter.Value(EMR_SETMAPMODE, MM_ANISOTROPIC);
    FWriter.Extent(EMR_SETWINDOWEXTEX, {kx, ky});
    FWriter.Extent(EMR_SETVIEWPORTEXTEX, {ClampToInt32(fx * kx), ClampToInt32(fy * ky)});
    FWriter.Point(EMR_SETWINDOWORGEX, FMap.WindowOrg);
    FWriter.Point(EMR_SETVIEWPORTORGEX, {ClampToInt32(FMap.ViewportOrg.X * FScaleX + FOffsetX),
                                         ClampToInt32(FMap.ViewportOrg.Y * FScaleY + FOffsetY)});
  }

  void Restore(std::int32_t relative) {
    if (FSaved.empty() || relative == 0) return;
    std::int64_t n = relative;
    if (n < 0) n += static_cast<std::int64_t>(FSaved.size());
    const std::string key = std::to_string(n);
    const auto it = std::find_if(FSaved.begin(), FSaved.end(), [&](const auto& e) { return e.first == key; });
    if (it == FSaved.end()) return;
    FMap = it->second;
    FMap.UpdateFactors();
    FSaved.erase(it);
  }

  std::vector<std::uint8_t> Patched(const TEmfRecord& r, std::size_t field, std::uint32_t value) {
    std::vector<std::uint8_t> bytes(r.Bytes().Data(), r.Bytes().Data() + r.Size());
    std::memcpy(bytes.data() + field, &value, 4);
    return bytes;
  }

  void Create(const TEmfRecord& r) {
    const std::uint32_t source = r.U32(8);
    if (const auto old = FHandles.find(source); old != FHandles.end()) {
      FWriter.DeleteObject(old->second);
      FHandles.erase(old);
    }
    const std::uint32_t own = FWriter.NewHandle();
    FHandles[source] = own;
    FWriter.AddRaw(Patched(r, 8, own));
  }

  void Use(const TEmfRecord& r, std::size_t field) {
    const std::uint32_t source = r.U32(field);
    if (source & ENHMETA_STOCK_OBJECT) return FWriter.AddRaw(r.Bytes().Span());
    const auto it = FHandles.find(source);
    if (it == FHandles.end()) return;  // an object the source never created: nothing to use
    const std::uint32_t own = it->second;
    if (r.Type() == EMR_DELETEOBJECT) {
      FHandles.erase(it);
      FWriter.DeleteObject(own);
      return;
    }
    FWriter.AddRaw(Patched(r, field, own));
  }

  // Clip regions are in device units: they move and scale with the placement.
  void MoveClipRegion(const TEmfRecord& r) {
    const TEmrRegion view(r);
    const TEmfRegion region = view.Region();
    std::vector<TRect> rects;
    rects.reserve(region.Rects.size());
    for (const TRect& x : region.Rects) {
      TRect m{ClampToInt32(x.Left * FScaleX + FOffsetX), ClampToInt32(x.Top * FScaleY + FOffsetY),
              ClampToInt32(x.Right * FScaleX + FOffsetX), ClampToInt32(x.Bottom * FScaleY + FOffsetY)};
      if (m.Left > m.Right) std::swap(m.Left, m.Right);
      if (m.Top > m.Bottom) std::swap(m.Top, m.Bottom);
      rects.push_back(m);
    }
    FWriter.SelectClipRegion(view.Mode(), rects);
  }

  TEmfWriter& FWriter;
  double FScaleX = 1, FScaleY = 1, FOffsetX = 0, FOffsetY = 0;
  TMapping FMap;
  std::vector<std::pair<std::string, TMapping>> FSaved;
  std::map<std::uint32_t, std::uint32_t> FHandles;  // source handle -> own handle
};

}  // namespace

void PlayMetafileInto(TEmfWriter& writer, std::span<const std::uint8_t> source, const TSize& sourceSize,
                      const TRect& dest) {
  const TEmfReader reader(source);
  TPlayback playback(writer, reader.Header(), sourceSize, dest);
  playback.Begin();
  std::string recordError;
  const TEmfEnumeration result = reader.Enumerate([&](const TEmfRecord& r) {
    // A record whose fields do not fit is left out and reported once the rest has played.
    try {
      playback.Record(r);
    } catch (const EMetafileError& e) {
      if (recordError.empty()) recordError = e.what();
    }
  });
  playback.End();
  if (!result.Error.empty()) throw EMetafileError(result.Error);
  if (!recordError.empty()) throw EMetafileError(recordError);
}

}  // namespace seitenwerk
