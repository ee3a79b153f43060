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
#include "platform/metafile/WindowViewport.h"

namespace seitenwerk {

namespace {

std::int32_t ClampToInt32(double v) {
  if (!(v == v)) return 0;
  return static_cast<std::int32_t>(std::nearbyint(std::clamp(v, -2147483647.0, 2147483647.0)));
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
    FDevicePerMmX = perHundredthX * 100;
    FDevicePerMmY = perHundredthY * 100;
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
    // The source's mapping records are replaced by its mapping composed with the placement.
    if (FMap.Apply(r, FDevicePerMmX, FDevicePerMmY)) return EmitMapping();
    switch (type) {
      case EMR_HEADER: case EMR_EOF: return;
      case EMR_SAVEDC:
        FSaved.push_back(FMap);
        FWriter.AddRaw(r.Bytes().Span());
        return;
      case EMR_RESTOREDC:
        Restore(TEmrRestoreDC(r).Relative());
        FWriter.AddRaw(r.Bytes().Span());
        return EmitMapping();
      case EMR_EXTSELECTCLIPRGN: return MoveClipRegion(r);
      default: break;
    }
    if (TEmrObjectRef::CreatesObject(type)) return Create(TEmrObjectRef(r));
    if (TEmrObjectRef::HandleOffset(type) != 0) return Use(TEmrObjectRef(r));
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
    const TExtentScale scale = FMap.Scale();
    const double fx = FScaleX * scale.X;
    const double fy = FScaleY * scale.Y;
    // Large window extents keep the ratio's precision in integer extents.
    auto base = [](double f) {
      const double a = std::max(std::fabs(f), 1.0);
      return static_cast<std::int32_t>(std::clamp(std::floor((1 << 30) / a), 1.0, double(1 << 20)));
    };
    const std::int32_t kx = base(fx), ky = base(fy);
    FWriter.Value(EMR_SETMAPMODE, MM_ANISOTROPIC);
    FWriter.Extent(EMR_SETWINDOWEXTEX, {kx, ky});
    FWriter.Extent(EMR_SETVIEWPORTEXTEX, {ClampToInt32(fx * kx), ClampToInt32(fy * ky)});
    FWriter.Point(EMR_SETWINDOWORGEX, {ClampToInt32(FMap.WindowOrgX), ClampToInt32(FMap.WindowOrgY)});
    FWriter.Point(EMR_SETVIEWPORTORGEX, {ClampToInt32(FMap.ViewportOrgX * FScaleX + FOffsetX),
                                         ClampToInt32(FMap.ViewportOrgY * FScaleY + FOffsetY)});
  }

  // Restoring a state drops it and every state saved after it, as a device context does.
  void Restore(std::int32_t relative) {
    const auto count = static_cast<std::int64_t>(FSaved.size());
    const std::int64_t index = relative < 0 ? count + relative : std::int64_t{relative} - 1;
    if (relative == 0 || index < 0 || index >= count) return;
    FMap = FSaved[static_cast<std::size_t>(index)];
    FSaved.resize(static_cast<std::size_t>(index));
  }

  // The record's bytes with another handle in its handle field.
  std::vector<std::uint8_t> Patched(const TEmfRecord& r, std::uint32_t handle) {
    std::vector<std::uint8_t> bytes(r.Bytes().Data(), r.Bytes().Data() + r.Size());
    std::memcpy(bytes.data() + TEmrObjectRef::HandleOffset(r.Type()), &handle, 4);
    return bytes;
  }

  void Create(const TEmrObjectRef& ref) {
    const TEmfRecord& r = ref.Record();
    const std::uint32_t source = ref.Handle();
    if (const auto old = FHandles.find(source); old != FHandles.end()) {
      FWriter.DeleteObject(old->second);
      FHandles.erase(old);
    }
    const std::uint32_t own = FWriter.NewHandle();
    FHandles[source] = own;
    FWriter.AddRaw(Patched(r, own));
  }

  void Use(const TEmrObjectRef& ref) {
    const TEmfRecord& r = ref.Record();
    const std::uint32_t source = ref.Handle();
    if (source & ENHMETA_STOCK_OBJECT) return FWriter.AddRaw(r.Bytes().Span());
    const auto it = FHandles.find(source);
    if (it == FHandles.end()) return;  // an object the source never created: nothing to use
    const std::uint32_t own = it->second;
    if (r.Type() == EMR_DELETEOBJECT) {
      FHandles.erase(it);
      FWriter.DeleteObject(own);
      return;
    }
    FWriter.AddRaw(Patched(r, own));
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
  double FDevicePerMmX = 1, FDevicePerMmY = 1;
  TWindowViewport FMap;
  std::vector<TWindowViewport> FSaved;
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
