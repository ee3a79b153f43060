#pragma once
// The window, the viewport and the map mode of a device context, and the rules that turn them
// into a scale from logical to device units. The raster player and the re-recorder keep their
// mapping in a TWindowViewport; the translator keeps its own state but takes the map-mode rules
// from here.

#include <cstdint>
#include <optional>

#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

// True for MM_ISOTROPIC and MM_ANISOTROPIC, whose extents the records choose.
bool IsScaledMapMode(std::uint32_t mode);

// Logical units of the fixed map modes MM_LOMETRIC … MM_TWIPS; none for the others.
struct TMapModeUnits {
  double PerInch;
  double PerMillimetre;
};
std::optional<TMapModeUnits> FixedMapModeUnits(std::uint32_t mode);

// Viewport units per window unit on each axis.
struct TExtentScale {
  double X = 1, Y = 1;
};

// The scale of the given extents: an axis with a zero window extent has no ratio and keeps the
// previous one; in MM_ISOTROPIC both axes take the smaller magnitude, each keeping its direction.
TExtentScale ScaleOfExtents(std::uint32_t mode, double windowX, double windowY, double viewportX, double viewportY,
                            TExtentScale previous = {});

// Window and viewport with device-context semantics: extents change only in the scaled modes and
// never to zero; the fixed modes set extents from the reference device's pixels per millimetre.
class TWindowViewport {
public:
  std::uint32_t MapMode = MM_TEXT;
  double WindowOrgX = 0, WindowOrgY = 0, WindowExtX = 1, WindowExtY = 1;
  double ViewportOrgX = 0, ViewportOrgY = 0, ViewportExtX = 1, ViewportExtY = 1;

  void SetMapMode(std::uint32_t mode, double devicePerMmX, double devicePerMmY);
  void SetWindowExt(double cx, double cy);
  void SetViewportExt(double cx, double cy);
  // Extents times num / denom, truncated; a zero denominator leaves them as they are.
  void ScaleWindowExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom);
  void ScaleViewportExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom);
  // Applies a mapping record (map mode, window and viewport origins and extents, their scaling);
  // false for every other record.
  bool Apply(const TEmfRecord& r, double devicePerMmX, double devicePerMmY);

  // Device units per logical unit (before the world transform).
  TExtentScale Scale() const;
};

}  // namespace seitenwerk
