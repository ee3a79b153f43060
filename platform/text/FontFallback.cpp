#include "platform/text/FontFallback.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <set>

#include "platform/text/FontAnswers.h"
#include "platform/text/Fontconfig.h"

namespace seitenwerk {

namespace {

// The characters a face must draw: blanks and controls have no visible glyph in any face.
std::set<char32_t> VisibleCharacters(std::u16string_view text) {
  std::set<char32_t> characters;
  const auto* units = reinterpret_cast<const UChar*>(text.data());
  const int length = static_cast<int>(text.size());
  for (int i = 0; i < length;) {
    UChar32 character = 0;
    U16_NEXT(units, i, length, character);
    // Advances i by one or two units; an unpaired surrogate comes out as itself and is dropped by
    // the test below.
    if (U16_IS_SURROGATE(character) || u_isUWhiteSpace(character) || u_iscntrl(character) ||
        u_hasBinaryProperty(character, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
      continue;
    characters.insert(static_cast<char32_t>(character));
  }
  return characters;
}

// Called in a fontconfig session.
WideString FindFamily(const std::set<char32_t>& characters, const TFont& font) {
  TFcCharSetPtr wanted(FcCharSetCreate());
  for (const char32_t character : characters) FcCharSetAddChar(wanted.get(), character);
  TFcPatternPtr pattern(FcPatternCreate());
  const std::string family = WideToUtf8(font.Name());
  if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
  FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                      font.Style().Contains(TFontStyle::fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT,
                      font.Style().Contains(TFontStyle::fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  // Both substitutions must run before the sort, which expects a completed pattern.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off, so faces that add no character over nearer ones stay in the list.
  TFcFontSetPtr candidates(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (!candidates) return {};
  WideString best;
  std::size_t bestCovered = 0;
  for (int i = 0; i < candidates->nfont; ++i) {
    FcPattern* candidate = candidates->fonts[i];
    FcBool outline = FcFalse;
    if (FcPatternGetBool(candidate, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
    FcCharSet* held = nullptr;
    FcChar8* name = nullptr;
    if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &held) != FcResultMatch ||
        FcPatternGetString(candidate, FC_FAMILY, 0, &name) != FcResultMatch || !name)
      continue;
    // With 5 characters wanted and 2 absent from the face, 5 - 2 = 3 are covered.
    const std::size_t covered = characters.size() - FcCharSetSubtractCount(wanted.get(), held);
    // Strictly more is needed, so the nearer face wins a tie and one that covers nothing is never
    // taken.
    if (covered > bestCovered) {
      bestCovered = covered;
      best = Utf8ToWide(reinterpret_cast<const char*>(name));
      if (covered == characters.size()) break;
    }
  }
  return best;
}
}  // namespace

WideString FallbackFontFamily(std::u16string_view text, const TFont& font) {
  const std::set<char32_t> characters = VisibleCharacters(text);
  if (characters.empty()) return {};
  const TCoverageQuestion question{font.Name(), font.Style().Contains(TFontStyle::fsBold),
                                   font.Style().Contains(TFontStyle::fsItalic), {characters.begin(), characters.end()}};
  return FontAnswers().FontconfigAnswer(&TFontAnswerSet::CoverageFamilies, question,
                                        [&] { return FindFamily(characters, font); });
}

}  // namespace seitenwerk
