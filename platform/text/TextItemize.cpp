#include "platform/text/TextShaping.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <memory>

namespace seitenwerk {

namespace {
// Items are cut after a blank once they reach this length, so that a shaped item's glyph
// indices stay far below the 16-bit cluster entries even when a character takes several glyphs;
// text without blanks is cut at twice the length where no mark continues a cluster.
constexpr int kMaxItemLength = 8192;

bool ContinuesCluster(UChar32 character) {
  const int8_t category = u_charType(character);
  return category == U_NON_SPACING_MARK || category == U_COMBINING_SPACING_MARK || category == U_ENCLOSING_MARK ||
         character == 0x200C || character == 0x200D;
}

struct TBiDiDeleter {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

// The script a character gives its item; USCRIPT_COMMON for characters that take their
// neighbours' script. Kana and bopomofo are written in one item with ideographs.
int ItemScriptOf(UChar32 character) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(character, &status);
  if (U_FAILURE(status)) return USCRIPT_COMMON;
  switch (script) {
    case USCRIPT_INHERITED:
    case USCRIPT_UNKNOWN:
      return USCRIPT_COMMON;
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
    case USCRIPT_BOPOMOFO:
      return USCRIPT_HAN;
    default:
      return script;
  }
}

// Scripts whose letters are shown one glyph per character in logical order.
bool IsSimpleScript(int script) {
  switch (script) {
    case USCRIPT_COMMON:
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_ARMENIAN:
    case USCRIPT_GEORGIAN:
    case USCRIPT_HAN:
    case USCRIPT_HANGUL:
    case USCRIPT_YI:
    case USCRIPT_CHEROKEE:
    case USCRIPT_ETHIOPIC:
      return true;
    default:
      return false;
  }
}
}  // namespace

std::vector<TScriptItem> ItemizeText(std::u16string_view text, bool rightToLeftParagraph) {
  std::vector<TScriptItem> items;
  if (text.empty()) return items;
  const int length = static_cast<int>(text.size());
  const UBiDiLevel paragraphLevel = rightToLeftParagraph ? 1 : 0;
  std::vector<UBiDiLevel> levels(text.size(), paragraphLevel);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, TBiDiDeleter> bidi(ubidi_openSized(length, 0, &status));
  if (U_SUCCESS(status)) {
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.data()), length, paragraphLevel, nullptr, &status);
    const UBiDiLevel* resolved = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
    // Without the bidirectional analysis the whole line keeps the paragraph's level.
    if (resolved && U_SUCCESS(status)) levels.assign(resolved, resolved + length);
  }

  const auto* units = reinterpret_cast<const UChar*>(text.data());
  bool afterBlank = false;
  for (int i = 0; i < length;) {
    const int start = i;
    UChar32 character = 0;
    U16_NEXT(units, i, length, character);
    const std::uint8_t level = levels[static_cast<std::size_t>(start)];
    const int script = ItemScriptOf(character);
    const int itemLength = items.empty() ? 0 : start - items.back().CharPos;
    const bool tooLong = (itemLength >= kMaxItemLength && afterBlank) ||
                         (itemLength >= 2 * kMaxItemLength && !ContinuesCluster(character));
    afterBlank = u_isUWhiteSpace(character);
    if (items.empty() || items.back().Analysis.Level != level || tooLong) {
      items.push_back({start, {level, script}});
    } else if (script != USCRIPT_COMMON) {
      int& itemScript = items.back().Analysis.Script;
      if (itemScript == USCRIPT_COMMON)
        itemScript = script;
      else if (itemScript != script)
        items.push_back({start, {level, script}});
    }
  }
  return items;
}

std::vector<int> LayoutItems(const std::vector<std::uint8_t>& levels) {
  std::vector<int> order(levels.size());
  if (levels.empty()) return order;
  ubidi_reorderVisual(levels.data(), static_cast<int>(levels.size()), order.data());
  return order;
}

bool IsComplexText(std::u16string_view text) {
  const auto* units = reinterpret_cast<const UChar*>(text.data());
  const int length = static_cast<int>(text.size());
  for (int i = 0; i < length;) {
    UChar32 character = 0;
    U16_NEXT(units, i, length, character);
    switch (u_charDirection(character)) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_ARABIC_NUMBER:
      case U_LEFT_TO_RIGHT_EMBEDDING:
      case U_LEFT_TO_RIGHT_OVERRIDE:
      case U_RIGHT_TO_LEFT_EMBEDDING:
      case U_RIGHT_TO_LEFT_OVERRIDE:
      case U_POP_DIRECTIONAL_FORMAT:
      case U_LEFT_TO_RIGHT_ISOLATE:
      case U_RIGHT_TO_LEFT_ISOLATE:
      case U_FIRST_STRONG_ISOLATE:
      case U_POP_DIRECTIONAL_ISOLATE:
        return true;
      default:
        break;
    }
    const int8_t category = u_charType(character);
    if (category == U_NON_SPACING_MARK || category == U_COMBINING_SPACING_MARK || category == U_ENCLOSING_MARK)
      return true;
    if (character == 0x200C || character == 0x200D) return true;
    if (!IsSimpleScript(ItemScriptOf(character))) return true;
  }
  return false;
}

}  // namespace seitenwerk
