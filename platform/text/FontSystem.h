#pragma once
// The font system behind text measurement: which installed face draws a font, and that face's
// metrics and text extents with the desktop platform's semantics. A negative font height is the
// em height in pixels, a positive one the cell height (winAscent + winDescent scaled); a height
// of 0 stands for the default size. Faces and per-size metrics are cached for the life of the
// program, so measuring many texts in a few fonts is cheap. Safe to call from any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Unicode.h"
#include "platform/text/TextMetrics.h"

struct hb_font_t;

namespace seitenwerk {

// The installed face that draws a font.
struct TFontFace {
  std::string FileName;
  int FaceIndex = 0;
  WideString FamilyName;
  WideString StyleName;
  bool operator==(const TFontFace&) const = default;
};

// Face name, bold and italic go through fontconfig's matching and substitution (Arial -> Liberation
// Sans). A name nothing stands for falls back to the default sans-serif face, or to the default
// monospace face when the font asks for fixed pitch. Never raises for a missing face.
TFontFace ResolveFontFace(const TFont& font);

// The families of the installed outline faces, sorted case-insensitively, each once. This and the
// three below are answered once per process, or from the kept answers (FontAnswers.h); the lists
// stay valid for the life of the process.
const std::vector<WideString>& InstalledFontFamilies();
// The entry of InstalledFontFamilies() that equals the name case-insensitively, null when none
// does, found by binary search.
const WideString* InstalledFamilySpelling(const WideString& name);
// The first family names of the installed faces that carry a TrueType program (outlines in a
// glyf table, as PDF embedding needs), sorted case-insensitively, each once.
const std::vector<WideString>& InstalledTrueTypeFamilies();
// The character sets of all installed faces of the family (no substitution); empty when the
// family is not installed.
std::vector<TFontCharset> FontFamilyCharsets(const WideString& family);
// True when the installed family exists only in the symbol character set.
bool IsSymbolOnlyFamily(const WideString& family);

// Text metrics in pixels at the font's size.
TTextMetric GetTextMetrics(const TFont& font);
TOutlineTextMetric GetOutlineTextMetrics(const TFont& font);
// The resolved face's Unicode and code page ranges.
TFontSignature GetFontSignature(const TFont& font);
// The character sets the resolved face covers.
std::vector<TFontCharset> GetFontCharsets(const TFont& font);

// Width: the sum of the characters' advances, each the hinted advance at the font's size rounded
// to whole pixels; height: the cell height. Surrogate pairs count as one character.
TSize GetTextExtent(const WideString& text, const TFont& font);
// The rounded hinted advance of one character, and its ABC widths.
int GetCharWidth(const TFont& font, char32_t character);
TABC GetCharABCWidths(const TFont& font, char32_t character);
// GetCharWidth of every character first..last, in order; empty when last < first. Kept with the
// font answers (FontAnswers.h), so that a later run measures the same face and size again
// without loading a glyph.
std::vector<int> GetCharWidths(const TFont& font, char16_t first, char16_t last);
// How many glyphs this process has loaded and hinted so far.
int HintedGlyphLoads();

// The resolved face of a font prepared for shaping: a HarfBuzz font that reads the font system's
// FreeType face, at the font's em size in 1/64 pixel, whose glyph advances are the hinted ones
// rounded to whole pixels. `use` runs under the font system's lock and must neither keep the
// font nor call back into the font system.
struct TShapingFace {
  hb_font_t* Font = nullptr;
  double EmPixels = 0;
  WideString FamilyName;
  // A glyph's hinted ABC widths in whole pixels at the size, measured once per glyph.
  std::function<TABC(std::uint16_t glyph)> GlyphABC;
};
void WithShapingFace(const TFont& font, const std::function<void(const TShapingFace&)>& use);

// How many of the characters the resolved face's character map has no glyph for, looked up as
// shaping looks up a character's nominal glyph. Cheap: the face is not prepared at a size.
int CountCharactersWithoutGlyph(const std::vector<char32_t>& characters, const TFont& font);

}  // namespace seitenwerk
