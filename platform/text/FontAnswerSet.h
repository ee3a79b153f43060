#pragma once
// The questions the font system puts to fontconfig, and a set of their answers.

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

  bool operator==(const TFontAnswerSet&) const = default;
  std::size_t Count() const;
  // Takes the other set's answers to the questions this set has no answer for.
  void MergeMissing(const TFontAnswerSet& other);
};

}  // namespace seitenwerk
