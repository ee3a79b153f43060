#pragma once
// Integer points and sizes of device and logical coordinates (canvases, metafiles); rectangles
// are in platform/base/Rect.h.

#include <cstdint>

#include "platform/base/Rect.h"

namespace seitenwerk {

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  bool operator==(const TSize&) const = default;
};

}  // namespace seitenwerk
