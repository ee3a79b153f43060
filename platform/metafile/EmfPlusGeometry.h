#pragma once
// Figures that EMF+ records imply and that every player draws the same way: the ellipse in a
// box, and line caps placed on the ends of a path's open figures.

#include <functional>
#include <optional>

#include "platform/metafile/EmfPlusRecords.h"

namespace seitenwerk {

// An ellipse inside a box as four Bézier quarters from its right-most point, clockwise on screen.
TEmfPlusPath EmfPlusEllipsePath(const TEmfPlusRectF& box);

// Each cap's figure (in pen widths, scaled by width) turned to the direction of the last stretch
// of an open figure and placed on its end point, end cap before start cap; closed figures and
// figures of a single spot get none.
void PlaceEmfPlusLineCaps(const TEmfPlusPath& path, const std::optional<TEmfPlusLineCap>& startCap,
                          const std::optional<TEmfPlusLineCap>& endCap, double width,
                          const std::function<void(const TEmfPlusPath& placed, bool filled)>& draw);

}  // namespace seitenwerk
