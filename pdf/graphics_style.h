#pragma once
// Line styles and hatch patterns as data: the dash operator of each pen style and the six
// uncoloured tiling patterns that hatch brushes fill with.

#include <string>

#include "platform/GraphicsObjects.h"

// "[…]0 d " for the dashed and solid pen styles; empty for styles that draw no dash of their own.
std::string DashOperator(TPenStyle style);

struct TkvHatchPattern {
  TBrushStyle Style;
  const char* Name;     // resource name under /Pattern
  const char* Content;  // the stream that draws one 5 × 5 cell
};
// The pattern of a hatch brush style, or null for solid, clear and other styles.
const TkvHatchPattern* FindHatchPattern(TBrushStyle style);
// The hatch pattern with that resource name, or null.
const TkvHatchPattern* FindHatchPattern(const std::string& name);

// The dictionary entries shared by every hatch pattern object, without its /Length entries.
extern const char* const kHatchPatternDictionary;
