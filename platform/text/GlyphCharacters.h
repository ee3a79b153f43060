#pragma once
// Text recorded as glyph indices of a font (metafile text output with ETO_GLYPH_INDEX) read back
// as the characters those glyphs stand for, so that it can be drawn and searched again.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/GraphicsObjects.h"

namespace seitenwerk {

// The character of each glyph id, 0 where it cannot be told. An installed face reads its glyphs
// back through its own character map (the lowest code point of the Basic Multilingual Plane that
// names a glyph). A face that is not installed is drawn with a substitute whose glyph order is
// its own beyond the printable ASCII block (Liberation Sans has Latin-1 at 98, where Arial
// follows the Macintosh order): only the glyphs 3 to 97, which faces in the standard order
// share, are read back, and only when fontconfig chose the substitute for that name and the
// substitute has the block there too.
std::vector<char16_t> GlyphCharacters(const TFont& font, std::span<const std::uint16_t> glyphs);

}  // namespace seitenwerk
