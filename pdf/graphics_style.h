#pragma once
// Line styles and hatch patterns as data: the dash operator of each pen style and the six
// uncoloured tiling patterns that hatch brushes fill with.

#include <string>

#include "platform/base/GraphicsObjects.h"

namespace seitenwerk {

// A pen draws unless its style is clear; a brush fills when present and not clear. A missing
// pen (a path item without one) draws nothing.
inline bool IsVisible(const TPen& pen) { return pen.Style() != TPenStyle::psClear; }
inline bool IsVisible(const TPen* pen) { return pen && IsVisible(*pen); }
inline bool IsVisible(const TBrush* brush) { return brush && brush->Style() != TBrushStyle::bsClear; }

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

}  // namespace seitenwerk
