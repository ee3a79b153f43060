#pragma once
// The questions the font system puts to fontconfig, the measurements it keeps beside them, and a
// set of their answers.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/GraphicsObjects.h"
#include "platform/base/Unicode.h"
#include "platform/text/FontFiles.h"

namespace seitenwerk {

// The best face for a family name and style (MatchFontFile).
struct TFaceMatchQuestion {
  std::string Family;
  bool Bold = false;
  bool Italic = false;
  auto operator<=>(const TFaceMatchQuestion&) const = default;
};

// The installed face nearest a font that has glyphs for the characters (FallbackFontFamily).
struct TCoverageQuestion {
  WideString Family;
  bool Bold = false;
  bool Italic = false;
  std::vector<char32_t> Characters{};  // ascending, each once
  auto operator<=>(const TCoverageQuestion&) const = default;
};

// The TrueType face for a font that covers one of the code pages and has the character (font
// linking).
struct TCodePageQuestion {
  WideString Family;
  bool Bold = false;
  bool Italic = false;
  std::uint32_t CodePages = 0;
  char16_t Character = 0;
  auto operator<=>(const TCodePageQuestion&) const = default;
};

// The hinted advances of the characters First..Last in a face at an em size in 1/64 pixel, as
// this FreeType measures them (GetCharWidths): loading and hinting a glyph costs far more than
// reading its answer.
struct TAdvancesQuestion {
  TFontFileLocation Face;
  std::int32_t EmSize = 0;
  char16_t First = 0;
  char16_t Last = 0;
  std::uint32_t FreeTypeVersion = 0;  // major * 10000 + minor * 100 + patch
  auto operator<=>(const TAdvancesQuestion&) const = default;
};

enum class TFamilyList : std::uint8_t {
  flOutline,   // the families of the installed outline faces
  flTrueType,  // the first families of the installed faces with a TrueType program
};

struct TFontAnswerSet {
  std::map<TFaceMatchQuestion, TFontFileLocation> Matches;
  // The installed outline faces of a family name, in fontconfig's order; "" stands for all.
  std::map<std::string, std::vector<TFontFileLocation>> FamilyFaces;
  // The character sets of a family's faces, ascending.
  std::map<WideString, std::vector<TFontCharset>> FamilyCharsets;
  // Sorted case-insensitively, each once.
  std::map<TFamilyList, std::vector<WideString>> FamilyLists;
  std::map<TCoverageQuestion, WideString> CoverageFamilies;  // empty: no face has any character
  std::map<TCodePageQuestion, WideString> CodePageFaces;     // empty: no face qualifies
  // One rounded advance in whole pixels per character, First first.
  std::map<TAdvancesQuestion, std::vector<int>> HintedAdvances;

  bool operator==(const TFontAnswerSet&) const = default;
  std::size_t Count() const;
  // Takes the other set's answers to the questions this set has no answer for.
  void MergeMissing(const TFontAnswerSet& other);
};

}  // namespace seitenwerk
