/*
 * Turns pens and brushes into PDF operator strings and writes the tiling patterns that those
 * brushes refer to. Line styles are plain text, put together from a dash part and a join and cap
 * part. Brush fills are either a colour or a pattern name; the first use of a pattern reserves an
 * object number and registers the name, while the body is written later by WritePatternObjects.
 * That call therefore belongs after the last brush has been turned into operators, or a name in
 * the page content could be left without its object.
 */
#include "pdf/graphics_style.h"

#include <algorithm>

#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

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

// PaintType 2 makes the cell uncoloured: its content sets no colour, which comes with each scn
// instead, so one object serves a hatch in every colour. XStep and YStep equal the 5 unit cell, so
// cells meet without gap or overlap.
const char* const kHatchPatternDictionary =
    "/Type /Pattern\r\n/Resources << /ProcSet [/PDF ] >>\r\n/PatternType 1\r\n/PaintType 2\r\n"
    "/TilingType 1\r\n/BBox [0 0 5 5]\r\n/XStep 5\r\n/YStep 5\r\n";

std::string DashOperator(TPenStyle style) {
  // Dash lengths are user-space units; they do not grow with the pen width.
  switch (style) {
    // Solid writes an empty dash array rather than nothing, because a dash set earlier in the same
    // graphics state would otherwise stay in force.
    case TPenStyle::psSolid: return "[]0 d ";
    case TPenStyle::psDash: return "[16 8]0 d ";
    case TPenStyle::psDot: return "[3 4]0 d ";
    // Drawn and skipped lengths alternate: 8 drawn, 4 skipped, 2 drawn, 4 skipped, so the pattern
    // repeats every 18 units.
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

// Names outside the table, such as PB1 of a bitmap pattern or PI of the background, give null, and
// WritePatternObjects relies on that to pass over them in its first loop.
const TkvHatchPattern* FindHatchPattern(const std::string& name) {
  for (const auto& p : kHatchPatterns)
    if (name == p.Name) return &p;
  return nullptr;
}

namespace {

// The None values add no operator, so the join or cap already set in the content stays in effect.
std::string JoinAndCapOperators(TkvPenJoinStyle join, TkvPenCapStyle cap) {
  std::string text;
  switch (join) {
    case TkvPenJoinStyle::pjsBevel: text += "2 j "; break;
    case TkvPenJoinStyle::pjsMiter: text += "0 j "; break;
    case TkvPenJoinStyle::pjsRound: text += "1 j "; break;
    case TkvPenJoinStyle::pjsNone: break;
  }
  switch (cap) {
    case TkvPenCapStyle::pcsRound: text += "1 J "; break;
    case TkvPenCapStyle::pcsSquare: text += "2 J "; break;
    case TkvPenCapStyle::pcsFlat: text += "0 J "; break;
    case TkvPenCapStyle::pcsNone: break;
  }
  return text;
}

TkvPenJoinStyle JoinOf(TPenJoin join) {
  switch (join) {
    case TPenJoin::pjRound: return TkvPenJoinStyle::pjsRound;
    case TPenJoin::pjBevel: return TkvPenJoinStyle::pjsBevel;
    case TPenJoin::pjMiter: return TkvPenJoinStyle::pjsMiter;
    case TPenJoin::pjDefault: break;
  }
  return TkvPenJoinStyle::pjsNone;
}

TkvPenCapStyle CapOf(TPenEndCap cap) {
  switch (cap) {
    case TPenEndCap::pecRound: return TkvPenCapStyle::pcsRound;
    case TPenEndCap::pecSquare: return TkvPenCapStyle::pcsSquare;
    case TPenEndCap::pecFlat: return TkvPenCapStyle::pcsFlat;
    case TPenEndCap::pecDefault: break;
  }
  return TkvPenCapStyle::pcsNone;
}

}  // namespace

std::string TkvCustomPDFEngine::GetLineStyleOperators(TPenStyle PenStyle) const {
  return DashOperator(PenStyle) + JoinAndCapOperators(FPenJoin, FPenCap);
}

std::string TkvCustomPDFEngine::GetLineStyleOperators(const TPen& Pen) const {
  std::string text;
  const bool ownDashes = Pen.Style() == TPenStyle::psUserStyle || Pen.Style() == TPenStyle::psAlternate;
  // An empty dash list goes to DashOperator, which has no case for these two styles and returns an
  // empty string.
  if (ownDashes && !Pen.UserDashes().empty()) {
    // The pen's own lengths are native units, scaled to the page like its width.
    text = "[";
    // With a multiplier of 0.75, dashes of 4 and 2 become 3 and 1.5; the blank goes before each
    // entry but the first.
    for (std::size_t i = 0; i < Pen.UserDashes().size(); ++i)
      text += (i ? " " : "") + FormatNumber(Pen.UserDashes()[i] * FPixelToPointMultiplier);
    text += "]0 d ";
  } else {
    text = DashOperator(Pen.Style());
  }
  // The pen's own join and cap; a pen without them takes the shape's.
  const TkvPenJoinStyle join = Pen.Join() != TPenJoin::pjDefault ? JoinOf(Pen.Join()) : FPenJoin;
  const TkvPenCapStyle cap = Pen.EndCap() != TPenEndCap::pecDefault ? CapOf(Pen.EndCap()) : FPenCap;
  return text + JoinAndCapOperators(join, cap);
}

std::string TkvCustomPDFEngine::GetHatchPatternName(TBrushStyle BrushStyle) {
  const TkvHatchPattern* pattern = FindHatchPattern(BrushStyle);
  if (!pattern) return "";
  const bool known = std::any_of(FPattern.begin(), FPattern.end(),
                                 [&](const auto& entry) { return entry.first == pattern->Name; });
  // Only the first use takes an object number; later brushes of the same style reuse the entry,
  // whatever their colour.
  if (!known) AddPatternResource(pattern->Name, GetNewObjNo());
  return pattern->Name;
}

// Bitmaps are matched by identity, not by pixels, so two separate bitmaps with equal content get a
// pattern each. Names follow the length of the list, PB1 first, and stay unique as long as single
// entries are not removed. The bitmap is dereferenced, so it must not be null.
std::string TkvCustomPDFEngine::GetBitmapPatternName(const std::shared_ptr<TBitmap>& Bitmap) {
  for (const TkvBitmapPattern& p : FBitmapPatterns)
    if (p.Bitmap == Bitmap) return p.Name;
  // A pattern is a few exact pixels: its samples are kept as they are.
  TkvBitmapPattern pattern{Bitmap, "PB" + std::to_string(FBitmapPatterns.size() + 1),
                           WritePatternImageObject(*Bitmap, true), GetNewObjNo()};
  AddPatternResource(pattern.Name, pattern.Pattern);
  // The entry shares ownership of the bitmap, so its size can still be read when
  // WritePatternObjects works out the tile.
  FBitmapPatterns.push_back(std::move(pattern));
  return FBitmapPatterns.back().Name;
}

// An empty result means there is nothing to fill with: no brush, a clear one, or a style without a
// hatch. Other results only select the fill colour or pattern and paint nothing themselves.
std::string TkvCustomPDFEngine::BrushFillOperators(const TBrush& brush) {
  if (!IsVisible(&brush)) return "";
  // A pattern bitmap paints instead of the brush's colour and style.
  if (brush.Bitmap() && !brush.Bitmap()->Empty())
    return "/Pattern cs /" + GetBitmapPatternName(brush.Bitmap()) + " scn n";
  if (brush.Style() == TBrushStyle::bsSolid) return FormatColor(brush.Color()) + " rg";
  const std::string name = GetHatchPatternName(brush.Style());
  if (name.empty()) return "";
  // An uncoloured hatch needs its colour components before the pattern name, hence a different
  // colour space from the plain /Pattern that bitmaps use.
  return "/CSP cs " + FormatColor(brush.Color()) + " /" + name + " scn n";
}

void TkvCustomPDFEngine::WritePatternObject(const std::string& dictionary, const std::string& content,
                                            TPdfObjRef obj) {
  // A deflated pattern's length is known only afterwards; a stored one states it directly.
  const bool deflate = Compression().Enabled();
  const TPdfStreamOptions options =
      TPdfStreamOptions::Make(deflate, deflate ? TPdfLengthForm::lfIndirect : TPdfLengthForm::lfDirect);
  // The callback holds references to this function's arguments, so it has to run before they go
  // out of scope.
  WriteStreamObject(obj, PdfBytes(content), options, [&](const TPdfStreamLength& length) {
    TPdfDictionary text(dictionary);
    if (length.Flate)
      text.Add("/Length\r\n", length.Value()).Add("/Filter", "/FlateDecode");
    else
      text.Add("/Length ", length.Value()).EndLine();
    return std::move(text).Text();
  });
}

void TkvCustomPDFEngine::WritePatternObjects() {
  // Other patterns (the background picture) are written by the code that registered them.
  for (const auto& [name, objNo] : FPattern)
    if (const TkvHatchPattern* pattern = FindHatchPattern(name))
      WritePatternObject(kHatchPatternDictionary, pattern->Content, objNo);
  // A pattern bitmap's pixel is a native pixel; its tiles start at the page's corner.
  for (const TkvBitmapPattern& p : FBitmapPatterns) {
    // A bitmap 8 pixels wide gives a tile 6 units wide at a multiplier of 0.75. The same strings
    // serve the box, the steps and the cm matrix that stretches the image's unit square, so
    // neighbouring tiles meet exactly.
    const std::string w = FormatNumber(p.Bitmap->Width() * FPixelToPointMultiplier);
    const std::string h = FormatNumber(p.Bitmap->Height() * FPixelToPointMultiplier);
    const std::string dictionary = "/Type/Pattern/PatternType 1/PaintType 1/Resources << /ProcSet [/PDF /ImageC] /XObject << /Img0 " +
                                   FormatObjRef(p.Image) + " >> \r\n>>/TilingType 1/BBox [0 0 " + w + " " + h + "]/XStep " + w +
                                   "/YStep " + h;
    WritePatternObject(dictionary, "\r\nq\r\n" + w + " 0 0 " + h + " 0 0 cm\r\n/Img0 Do\r\nQ", p.Pattern);
  }
}

}  // namespace seitenwerk
