#include "pdf/graphics_style.h"

namespace {

// Square caps and bevel joins with a 0.3 wide line, so that neighbouring cells join seamlessly.
constexpr TkvHatchPattern kHatchPatterns[] = {
    {TBrushStyle::bsHorizontal, "PH", "2 J 2 j 0.3 w 0 2.5 m 5 2.5 l S"},
    {TBrushStyle::bsVertical, "PV", "2 J 2 j 0.3 w 2.5 0 m 2.5 5 l S"},
    {TBrushStyle::bsFDiagonal, "PFD", "2 J 2 j 0.3 w 0 2.5 m 2.5 0 l 5 2.5 m 2.5 5 l S"},
    {TBrushStyle::bsBDiagonal, "PBD", "2 J 2 j 0.3 w 0 2.5 m 2.5 5 l 2.5 0 m 5 2.5 l S"},
    {TBrushStyle::bsCross, "PC", "2 J 2 j 0.3 w 0 2.5 m 5 2.5 l 2.5 0 m 2.5 5 l S"},
    {TBrushStyle::bsDiagCross, "PDC", "2 J 2 j 0.3 w 2.5 0 m 5 2.5 l 2.5 5 l 0 2.5 l s"},
};

}  // namespace

const char* const kHatchPatternDictionary =
    "/Type /Pattern\r\n/Resources << /ProcSet [/PDF ] >>\r\n/PatternType 1\r\n/PaintType 2\r\n"
    "/TilingType 1\r\n/BBox [0 0 5 5]\r\n/XStep 5\r\n/YStep 5\r\n";

std::string DashOperator(TPenStyle style) {
  // Dash lengths are user-space units; they do not grow with the pen width.
  switch (style) {
    case TPenStyle::psSolid: return "[]0 d ";
    case TPenStyle::psDash: return "[16 8]0 d ";
    case TPenStyle::psDot: return "[3 4]0 d ";
    case TPenStyle::psDashDot: return "[8 4 2 4]0 d ";
    case TPenStyle::psDashDotDot: return "[8 4 2 4 2 8]0 d ";
    default: return "";
  }
}

const TkvHatchPattern* FindHatchPattern(TBrushStyle style) {
  for (const auto& p : kHatchPatterns)
    if (p.Style == style) return &p;
  return nullptr;
}

const TkvHatchPattern* FindHatchPattern(const std::string& name) {
  for (const auto& p : kHatchPatterns)
    if (name == p.Name) return &p;
  return nullptr;
}
