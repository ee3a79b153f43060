#include "platform/text/GlyphCharacters.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/base/Unicode.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {

using TGlyphTable = std::unordered_map<std::uint16_t, char16_t>;

// The glyphs of the printable ASCII block in the standard Macintosh order: space at 3.
constexpr std::uint16_t kAsciiGlyphOffset = 3;

// The glyph-to-character table of a face file; empty when FreeType cannot read it.
TGlyphTable ReadGlyphTable(FT_Library library, const TFontFace& face) {
  TGlyphTable table;
  FT_Face ft = nullptr;
  if (FT_New_Face(library, face.FileName.c_str(), face.FaceIndex, &ft) != 0) return table;
  if (FT_Select_Charmap(ft, FT_ENCODING_UNICODE) == 0) {
    FT_UInt glyph = 0;
    // Ascending code points: the first that names a glyph is the lowest.
    for (FT_ULong c = FT_Get_First_Char(ft, &glyph); glyph != 0 && c <= 0xFFFF; c = FT_Get_Next_Char(ft, c, &glyph))
      if (glyph <= 0xFFFF && c != 0) table.emplace(static_cast<std::uint16_t>(glyph), static_cast<char16_t>(c));
  }
  FT_Done_Face(ft);
  return table;
}

bool SameFile(const TFontFace& a, const TFontFace& b) { return a.FileName == b.FileName && a.FaceIndex == b.FaceIndex; }

TFont Named(const TFont& font, const WideString& name) {
  TFont copy = font;
  copy.SetName(name);
  return copy;
}

// What can be told of the glyphs of a font: all of an installed face, the ASCII block of a
// substitute chosen for the name, nothing of a face drawn with the default.
TGlyphTable TableFor(FT_Library library, const TFont& font) {
  const TFontFace face = ResolveFontFace(font);
  TGlyphTable table = ReadGlyphTable(library, face);
  if (WideCompareText(face.FamilyName, font.Name()) == 0) return table;
  if (SameFile(face, ResolveFontFace(Named(font, u"sans-serif"))) ||
      SameFile(face, ResolveFontFace(Named(font, u"monospace"))))
    return {};
  TGlyphTable ascii;
  for (char16_t c = u' '; c <= u'~'; ++c) {
    const auto glyph = static_cast<std::uint16_t>(c - u' ' + kAsciiGlyphOffset);
    const auto found = table.find(glyph);
    if (found == table.end() || found->second != c) return {};
    ascii.emplace(glyph, c);
  }
  return ascii;
}

class TGlyphTables {
public:
  TGlyphTables() {
    if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
  }
  ~TGlyphTables() {
    if (FLibrary) FT_Done_FreeType(FLibrary);
  }
  TGlyphTables(const TGlyphTables&) = delete;
  TGlyphTables& operator=(const TGlyphTables&) = delete;

  std::vector<char16_t> Characters(const TFont& font, std::span<const std::uint16_t> glyphs) {
    std::vector<char16_t> characters(glyphs.size(), 0);
    if (!FLibrary) return characters;
    const std::lock_guard<std::mutex> lock(FLock);
    const TKey key{font.Name(), font.Style().Contains(TFontStyle::fsBold), font.Style().Contains(TFontStyle::fsItalic),
                   font.Pitch() == TFontPitch::fpFixed};
    auto found = FTables.find(key);
    if (found == FTables.end()) found = FTables.emplace(key, TableFor(FLibrary, font)).first;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
      if (const auto it = found->second.find(glyphs[i]); it != found->second.end()) characters[i] = it->second;
    return characters;
  }

private:
  using TKey = std::tuple<WideString, bool, bool, bool>;
  std::mutex FLock;
  FT_Library FLibrary = nullptr;
  std::map<TKey, TGlyphTable> FTables;
};

}  // namespace

std::vector<char16_t> GlyphCharacters(const TFont& font, std::span<const std::uint16_t> glyphs) {
  static TGlyphTables tables;
  return tables.Characters(font, glyphs);
}

}  // namespace seitenwerk
