/*
 * Turns the text of one item into positioned glyphs with HarfBuzz and, separately, tells from the
 * characters alone which ones must come out as glyph 0 when a face lacks them. ShapeText fills one
 * buffer, shapes it while the font's face is at hand, then reads the same buffer again to map
 * UTF-16 units to glyphs. Both parts rely on IsComplexText: it decides about kerning in the first
 * and rules characters out in the second.
 */
#include <hb-ot.h>
#include <hb.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/text/FontSystem.h"
#include "platform/text/TextShaping.h"

namespace seitenwerk {

namespace {
struct TBufferDeleter {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

// Rounds in the current floating-point mode, by default halves to even: 2.5 gives 2 and 3.5 gives
// 4.
int RoundToInt(double value) { return static_cast<int>(std::nearbyint(value)); }
// Positions count 64 units to the pixel, so 96 is 1.5 pixels and becomes 2.
int PixelsOf(hb_position_t position) { return RoundToInt(position / 64.0); }

bool IsControl(char16_t unit) { return unit < 0x20 || (unit >= 0x7F && unit < 0xA0); }

// Control characters have no glyph in any face; they are shaped as a zero-width space, which
// HarfBuzz turns into an invisible glyph without advance.
std::u16string WithoutControls(std::u16string_view text) {
  // One unit replaces one unit, so cluster numbers from the shaped copy still index the caller's
  // text.
  std::u16string result(text);
  for (char16_t& unit : result)
    if (IsControl(unit)) unit = 0x200B;
  return result;
}

// ICU's four-letter script name, such as Latn, is the bridge between the two libraries' script
// codes; -1 marks it as zero-terminated.
hb_script_t HarfBuzzScript(int script) {
  const char* name = uscript_getShortName(static_cast<UScriptCode>(script));
  return name ? hb_script_from_string(name, -1) : HB_SCRIPT_COMMON;
}

bool IsMarkOrIgnorable(char32_t character) {
  return (U_GET_GC_MASK(character) & U_GC_M_MASK) != 0 ||
         u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool HasCanonicalDecomposition(char32_t character) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposition;
  // Without the normaliser nothing is certain: every character counts as decomposable.
  return U_FAILURE(status) || nfd->getRawDecomposition(static_cast<UChar32>(character), decomposition);
}

// Conjoining jamo may be composed into a syllable that has a glyph of its own.
bool IsHangulJamo(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}

// Whether HarfBuzz shows the character with the glyph id 0 whenever the character map lacks it.
bool OnlyItsGlyphShows(char32_t character, char32_t next) {
  // A following mark matters too: e before U+0301 may be shown as the single glyph of U+00E9.
  if (IsMarkOrIgnorable(character) || IsMarkOrIgnorable(next)) return false;
  if ((U_GET_GC_MASK(character) & (U_GC_ZS_MASK | U_GC_CC_MASK | U_GC_CF_MASK)) != 0) return false;
  // U+2011 may be drawn with the ordinary hyphen's glyph, and a mirrored character with its
  // partner's in right-to-left text.
  if (character == 0x2011 || IsHangulJamo(character) || u_isMirrored(static_cast<UChar32>(character))) return false;
  if (HasCanonicalDecomposition(character)) return false;
  std::u16string unit;
  if (character > 0xFFFF) {
    unit = {U16_LEAD(character), U16_TRAIL(character)};
  } else {
    unit = {static_cast<char16_t>(character)};
  }
  return !IsComplexText(unit);
}

}  // namespace

std::vector<char32_t> CharactersOnlyTheirGlyphShows(std::u16string_view text) {
  std::vector<char32_t> points;
  const auto* units = reinterpret_cast<const UChar*>(text.data());
  const int length = static_cast<int>(text.size());
  for (int i = 0; i < length;) {
    UChar32 c = 0;
    U16_NEXT(units, i, length, c);
    points.push_back(U_IS_SURROGATE(c) ? char32_t{0xFFFD} : static_cast<char32_t>(c));  // as HarfBuzz reads it
  }
  std::vector<char32_t> characters;
  // The last character gets 0 as its successor, which is neither a mark nor ignorable and so
  // excludes nothing.
  for (std::size_t i = 0; i < points.size(); ++i)
    if (OnlyItsGlyphShows(points[i], i + 1 < points.size() ? points[i + 1] : 0)) characters.push_back(points[i]);
  return characters;
}

TShapedText ShapeText(std::u16string_view text, const TScriptAnalysis& analysis, const TFont& font) {
  TShapedText shaped;
  // Sized before the early return, so there is one entry per unit for an empty text as well.
  shaped.LogClust.assign(text.size(), 0);
  if (text.empty()) return shaped;
  const std::u16string input = WithoutControls(text);
  std::unique_ptr<hb_buffer_t, TBufferDeleter> buffer(hb_buffer_create());
  hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const std::uint16_t*>(input.data()), static_cast<int>(input.size()),
                      0, static_cast<int>(input.size()));
  hb_buffer_set_direction(buffer.get(), analysis.RightToLeft() ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer.get(), HarfBuzzScript(analysis.Script));
  hb_buffer_set_language(buffer.get(), hb_language_get_default());

  // The callback has to finish before this call returns, because the cluster code below needs the
  // shaped buffer and the filled glyph list.
  WithShapingFace(font, [&](const TShapingFace& face) {
    shaped.FamilyName = face.FamilyName;
    // Text that needs no script processing keeps the platform's measured widths: no kerning.
    const hb_feature_t noKerning{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    const bool complex = IsComplexText(text);
    hb_shape(face.Font, buffer.get(), complex ? nullptr : &noKerning, complex ? 0 : 1);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    hb_face_t* hbFace = hb_font_get_face(face.Font);
    shaped.Glyphs.resize(count);
    for (unsigned g = 0; g < count; ++g) {
      TShapedGlyph& glyph = shaped.Glyphs[g];
      glyph.Id = static_cast<std::uint16_t>(infos[g].codepoint);
      glyph.Advance = PixelsOf(positions[g].x_advance);
      glyph.OffsetX = PixelsOf(positions[g].x_offset);
      glyph.OffsetY = PixelsOf(positions[g].y_offset);
      glyph.ABC = face.GlyphABC(glyph.Id);
      glyph.Diacritic = hb_ot_layout_get_glyph_class(hbFace, infos[g].codepoint) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
      // Tested after rounding, so an advance of 30/64 pixel counts as zero width too.
      glyph.ZeroWidth = glyph.Advance == 0;
      if (glyph.Id == 0) shaped.MissingGlyphs = true;
    }
  });

  // Clusters: HarfBuzz numbers each glyph with the first UTF-16 unit of its cluster. Glyphs come
  // in visual order, so a right-to-left cluster starts (in reading order) at its rightmost glyph.
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const bool rtl = analysis.RightToLeft();
  // -1 marks units at which no cluster starts.
  std::vector<int> clusterStartGlyph(text.size(), -1);
  for (unsigned n = 0; n < count; ++n) {
    // Walks in reading order, so the first glyph met for a cluster is its start; later ones leave
    // the entry alone.
    const unsigned g = rtl ? count - 1 - n : n;
    const std::size_t cluster = std::min<std::size_t>(infos[g].cluster, text.size() - 1);
    if (clusterStartGlyph[cluster] < 0) {
      clusterStartGlyph[cluster] = static_cast<int>(g);
      shaped.Glyphs[g].ClusterStart = true;
    }
  }
  // Units inside a cluster inherit the glyph of the unit before them. If the first two of three
  // left-to-right units form a ligature, the starts 0, -1, 1 become 0, 0, 1.
  int current = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (clusterStartGlyph[i] >= 0) current = clusterStartGlyph[i];
    shaped.LogClust[i] = static_cast<std::uint16_t>(current);
  }

  if (!shaped.Glyphs.empty()) {
    int total = 0;
    for (const TShapedGlyph& glyph : shaped.Glyphs) total += glyph.Advance;
    shaped.ABC.abcA = shaped.Glyphs.front().ABC.abcA;
    shaped.ABC.abcC = shaped.Glyphs.back().ABC.abcC;
    // B is what remains of the summed advances, so that A + B + C gives the total: advances 7 and
    // 8 with A 1 and C -1 give B 15. The floor of 0 keeps a negative rest from wrapping in the
    // unsigned field.
    shaped.ABC.abcB = static_cast<unsigned>(std::max(0, total - shaped.ABC.abcA - shaped.ABC.abcC));
  }
  return shaped;
}

}  // namespace seitenwerk
