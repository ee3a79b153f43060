/*
 * Compares the header's bounds with the frame, first by size and then by overlap, to choose which
 * of the two is the shown area.
 */
#include "platform/metafile/ShownArea.h"

#include <algorithm>
#include <cmath>

namespace seitenwerk {

TDeviceArea ShownArea(const TDeviceArea& frame, const TRect& bounds) {
  // Bounds are inclusive: Left 0 and Right 99 make a width of 100, hence the + 1.
  const double width = static_cast<double>(bounds.Right) - bounds.Left + 1;
  const double height = static_cast<double>(bounds.Bottom) - bounds.Top + 1;
  auto sameSize = [](double a, double b) { return b > 0 && std::fabs(a - b) <= b * 0.05; };
  if (!sameSize(width, frame.Width) || !sameSize(height, frame.Height)) return frame;
  const double inX = std::min(bounds.Right + 1.0, frame.Left + frame.Width) - std::max<double>(bounds.Left, frame.Left);
  const double inY = std::min(bounds.Bottom + 1.0, frame.Top + frame.Height) - std::max<double>(bounds.Top, frame.Top);
  // Bounds overlapping the frame by half their area or more still count as inside it.
  if (inX > 0 && inY > 0 && inX * inY >= width * height / 2) return frame;
  return {static_cast<double>(bounds.Left), static_cast<double>(bounds.Top), width, height};
}

}  // namespace seitenwerk
