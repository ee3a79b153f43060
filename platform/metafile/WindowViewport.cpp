/*
 * Tracks window, viewport and map mode as mapping records change them, and derives the scale from
 * the extents. Apply decodes a record and passes map modes and extents to the setters, which
 * ignore what the mode in force does not allow, so a mode has to be set before the extents that go
 * with it. Scale computes the ratio afresh on each call, so there is no cached value to update.
 */
#include "platform/metafile/WindowViewport.h"

#include <algorithm>
#include <cmath>

namespace seitenwerk {

bool IsScaledMapMode(std::uint32_t mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

std::optional<TMapModeUnits> FixedMapModeUnits(std::uint32_t mode) {
  switch (mode) {
    case MM_LOMETRIC: return TMapModeUnits{254.0, 10};
    case MM_HIMETRIC: return TMapModeUnits{2540.0, 100};
    case MM_LOENGLISH: return TMapModeUnits{100.0, 100 / 25.4};
    case MM_HIENGLISH: return TMapModeUnits{1000.0, 1000 / 25.4};
    case MM_TWIPS: return TMapModeUnits{1440.0, 1440 / 25.4};
    default: return std::nullopt;
  }
}

TExtentScale ScaleOfExtents(std::uint32_t mode, double windowX, double windowY, double viewportX, double viewportY,
                            TExtentScale previous) {
  TExtentScale s = previous;
  if (windowX != 0) s.X = viewportX / windowX;
  if (windowY != 0) s.Y = viewportY / windowY;
  if (mode == MM_ISOTROPIC) {
    // Scales of 2 and -3 become 2 and -2: the magnitude is shared, while copysign keeps an axis
    // that runs backwards running backwards.
    const double m = std::min(std::fabs(s.X), std::fabs(s.Y));
    s.X = std::copysign(m, s.X);
    s.Y = std::copysign(m, s.Y);
  }
  return s;
}

void TWindowViewport::SetMapMode(std::uint32_t mode, double devicePerMmX, double devicePerMmY) {
  // Extents of the fixed modes: window in the mode's physical unit, viewport in device pixels,
  // y growing upwards.
  auto physical = [&](double unitsPerMm) {
    // The factor 1000 cancels out in the ratio. With 10 units and 4 pixels per millimetre the
    // extents are 10000 and 4000, a scale of 0.4 on x and -0.4 on y.
    WindowExtX = 1000 * unitsPerMm;
    WindowExtY = 1000 * unitsPerMm;
    ViewportExtX = 1000 * devicePerMmX;
    ViewportExtY = -1000 * devicePerMmY;
  };
  if (const auto units = FixedMapModeUnits(mode)) {
    physical(units->PerMillimetre);
  } else if (mode == MM_TEXT) {
    WindowExtX = WindowExtY = ViewportExtX = ViewportExtY = 1;
  } else if (mode == MM_ISOTROPIC) {
    // Starts from the extents of the metric mode.
    if (MapMode != MM_ISOTROPIC) physical(10);
  } else if (mode != MM_ANISOTROPIC) {
    return;  // no map mode: the one in force stays
  }
  // MM_ANISOTROPIC keeps the extents in force.
  MapMode = mode;
}

void TWindowViewport::SetWindowExt(double cx, double cy) {
  // A zero on one axis rejects the pair, so the other axis keeps its old extent too.
  if (!IsScaledMapMode(MapMode) || cx == 0 || cy == 0) return;
  WindowExtX = cx;
  WindowExtY = cy;
}

void TWindowViewport::SetViewportExt(double cx, double cy) {
  if (!IsScaledMapMode(MapMode) || cx == 0 || cy == 0) return;
  ViewportExtX = cx;
  ViewportExtY = cy;
}

void TWindowViewport::ScaleWindowExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom) {
  if (xDenom == 0 || yDenom == 0) return;
  // Truncation may give zero, which the setter refuses: an extent of 1 scaled by 1/2 stays 1.
  SetWindowExt(std::trunc(WindowExtX * xNum / xDenom), std::trunc(WindowExtY * yNum / yDenom));
}

void TWindowViewport::ScaleViewportExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom) {
  if (xDenom == 0 || yDenom == 0) return;
  SetViewportExt(std::trunc(ViewportExtX * xNum / xDenom), std::trunc(ViewportExtY * yNum / yDenom));
}

bool TWindowViewport::Apply(const TEmfRecord& r, double devicePerMmX, double devicePerMmY) {
  // The mapping cases return true even when a setter ignored the values, so a caller still treats
  // the record as dealt with.
  switch (r.Type()) {
    case EMR_SETMAPMODE: SetMapMode(TEmrValue(r).Value(), devicePerMmX, devicePerMmY); return true;
    case EMR_SETWINDOWEXTEX: {
      const TSize e = TEmrExtent(r).Extent();
      SetWindowExt(e.cx, e.cy);
      return true;
    }
    case EMR_SETVIEWPORTEXTEX: {
      const TSize e = TEmrExtent(r).Extent();
      SetViewportExt(e.cx, e.cy);
      return true;
    }
    case EMR_SETWINDOWORGEX: {
      const TPoint p = TEmrPoint(r).Point();
      WindowOrgX = p.X;
      WindowOrgY = p.Y;
      return true;
    }
    case EMR_SETVIEWPORTORGEX: {
      const TPoint p = TEmrPoint(r).Point();
      ViewportOrgX = p.X;
      ViewportOrgY = p.Y;
      return true;
    }
    case EMR_SCALEWINDOWEXTEX: {
      const TEmrScaleExtent s(r);
      ScaleWindowExt(s.XNum(), s.XDenom(), s.YNum(), s.YDenom());
      return true;
    }
    case EMR_SCALEVIEWPORTEXTEX: {
      const TEmrScaleExtent s(r);
      ScaleViewportExt(s.XNum(), s.XDenom(), s.YNum(), s.YDenom());
      return true;
    }
    default: return false;
  }
}

TExtentScale TWindowViewport::Scale() const {
  return ScaleOfExtents(MapMode, WindowExtX, WindowExtY, ViewportExtX, ViewportExtY);
}

}  // namespace seitenwerk
