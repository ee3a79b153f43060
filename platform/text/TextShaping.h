#pragma once
// Script analysis and shaping of one line, for text written as glyphs: the line's bidirectional
// embedding levels and its items (runs of one level and one script) from ICU, the visual order of
// the items, whether an item needs script processing, and an item's glyphs, clusters, advances,
// offsets and ABC widths from HarfBuzz over the font system's faces. Advances follow the text
// measurement's rules: hinted at the font's pixel size and rounded to whole pixels per glyph.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/GraphicsObjects.h"
#include "platform/base/Unicode.h"
#include "platform/text/TextMetrics.h"

namespace seitenwerk {

struct TScriptAnalysis {
  std::uint8_t Level = 0;  // bidirectional embedding level; odd levels read right to left
  int Script = 0;          // ICU script code of the item's letters (0, common, when it has none)
  bool RightToLeft() const { return (Level & 1) != 0; }
};

struct TScriptItem {
  int CharPos = 0;  // first UTF-16 unit of the item
  TScriptAnalysis Analysis;
};

// The items of a line in logical order. Characters that belong to no script (spaces,
// punctuation, digits) and combining marks join the item of the letters around them; kana and
// ideographs form one item. Digits keep their European shapes. Items longer than 8192 units are
// cut after a blank (text without blanks at twice that, where a cluster starts). Empty for an empty text.
std::vector<TScriptItem> ItemizeText(std::u16string_view text, bool rightToLeftParagraph);

// Visual order of items from their embedding levels: element p is the logical index of the item
// shown at visual position p, counted from the left.
std::vector<int> LayoutItems(const std::vector<std::uint8_t>& levels);

// True when the text needs script processing to be shown right: right-to-left letters, Arabic
// digits, combining marks, joiners and bidirectional controls, or letters of scripts whose
// glyphs change with their neighbours (Arabic, the Indic scripts, Thai, ...). Latin, Greek,
// Cyrillic and CJK text without such characters is not complex.
bool IsComplexText(std::u16string_view text);

struct TShapedGlyph {
  std::uint16_t Id = 0;
  int Advance = 0;  // pixels
  int OffsetX = 0;  // pixels, to the right
  int OffsetY = 0;  // pixels, upwards
  TABC ABC;         // the glyph's own widths in pixels
  bool ClusterStart = false;  // first glyph of its cluster in reading order
  bool Diacritic = false;     // a mark glyph
  bool ZeroWidth = false;
};

struct TShapedText {
  std::vector<TShapedGlyph> Glyphs;  // in visual order, from the left
  // One entry per UTF-16 unit: the index of the glyph that starts the unit's cluster.
  std::vector<std::uint16_t> LogClust;
  bool MissingGlyphs = false;  // the face has no glyph for some character
  WideString FamilyName;       // the face that shaped the text
  TABC ABC;                    // of the whole text: A of its first glyph, C of its last
};

// Shapes an item's text in the face the font resolves to, at the font's size. Text that is not
// complex is not kerned, so that its advances are the measured character widths. Control
// characters become invisible glyphs of no width; unpaired surrogates stand for U+FFFD.
TShapedText ShapeText(std::u16string_view text, const TScriptAnalysis& analysis, const TFont& font);

// The characters of a text that ShapeText shows with a glyph of no outline (id 0) in every face
// whose character map lacks them, in order, one entry per occurrence. Left out are those that
// shaping may still show otherwise: through a canonical decomposition, composed with a following
// mark, mirrored, as a space or hyphen substitute, hidden as default-ignorable, or rewritten by
// the shaper of a complex script. Their count in a face is thus a lower bound of its missing
// glyphs, found from the character map alone (CountCharactersWithoutGlyph).
std::vector<char32_t> CharactersOnlyTheirGlyphShows(std::u16string_view text);

}  // namespace seitenwerk
