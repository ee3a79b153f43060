// What a font object records of the text written with it: the characters of a simple font
// (through the face's character-to-glyph map, for subsets) and the glyphs of a Type0 font.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>
#include <string>

#include "fonts/kvPDFFont3.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

namespace {

constexpr std::size_t kGlyphIds = 65536;

// The (3,1) or (3,0) subtable of a cmap table, when it is format 4, as character -> glyph
// pairs in subtable order. A table whose arrays do not fit inside it gives no pairs; no read
// leaves the table. Read in place: a large face's map has tens of thousands of entries.
void ReadFormat4Map(std::span<const std::uint8_t> cmap, std::vector<std::uint16_t>& glyphs,
                    std::vector<char32_t>& chars) {
  const auto fits = [&](std::size_t at, std::size_t count) { return at <= cmap.size() && count <= cmap.size() - at; };
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>((cmap[at] << 8) | cmap[at + 1]); };
  const auto u32 = [&](std::size_t at) { return (std::uint32_t{u16(at)} << 16) | u16(at + 2); };
  if (!fits(0, 4)) return;
  std::optional<std::size_t> subtable;
  for (std::size_t r = 0, records = u16(2); r < records && !subtable; ++r) {
    const std::size_t record = 4 + 8 * r;
    if (!fits(record, 8)) return;
    const std::uint16_t platform = u16(record);
    const std::uint16_t encoding = u16(record + 2);
    if (platform == 3 && (encoding == 1 || encoding == 0)) subtable = u32(record + 4);
  }
  if (!subtable || !fits(*subtable, 14) || u16(*subtable) != 4) return;
  const std::uint16_t length = u16(*subtable + 2);
  const int segCount = u16(*subtable + 6) / 2;
  const int arrayLength = length / 2 - 4 * segCount - 8;
  const auto segments = static_cast<std::size_t>(segCount);
  const std::size_t arrayCount = arrayLength > 0 ? static_cast<std::size_t>(arrayLength) : 0;
  // endCode, reservedPad, startCode, idDelta, idRangeOffset, glyphIdArray
  const std::size_t endCode = *subtable + 14;
  const std::size_t startCode = endCode + 2 * segments + 2;
  const std::size_t idDelta = startCode + 2 * segments;
  const std::size_t idRangeOffset = idDelta + 2 * segments;
  const std::size_t glyphIdArray = idRangeOffset + 2 * segments;
  if (!fits(endCode, glyphIdArray + 2 * arrayCount - endCode)) return;

  for (int i = 0; i < segCount; ++i) {
    const auto at = 2 * static_cast<std::size_t>(i);
    const std::uint16_t start = u16(startCode + at);
    const std::uint16_t end = u16(endCode + at);
    const auto delta = static_cast<std::int16_t>(u16(idDelta + at));
    const std::uint16_t rangeOffset = u16(idRangeOffset + at);
    if (end < start) continue;
    for (std::uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
      std::uint16_t glyph = 0;
      if (rangeOffset == 0) {
        glyph = static_cast<std::uint16_t>(delta + c);
      } else {
        // An index outside the glyph id array maps to the missing glyph.
        const long index = rangeOffset / 2 + static_cast<long>(c - start) + i - segCount;
        if (index >= 0 && static_cast<std::size_t>(index) < arrayCount) {
          const std::uint16_t entry = u16(glyphIdArray + 2 * static_cast<std::size_t>(index));
          if (entry != 0) glyph = static_cast<std::uint16_t>(entry + delta);
        }
      }
      glyphs.push_back(glyph);
      chars.push_back(c);
    }
  }
}

}  // namespace

void TkvPDFFont::LoadCharToGlyphMap() {
  // Read in place: only the directory and the cmap table of a font file are needed here.
  const std::span<const std::uint8_t> font = FontProgram();
  const auto u16 = [&](std::uint64_t at) { return static_cast<std::uint16_t>((font[at] << 8) | font[at + 1]); };
  const auto u32 = [&](std::uint64_t at) { return (std::uint32_t{u16(at)} << 16) | u16(at + 2); };
  const std::uint64_t directory = static_cast<std::uint32_t>(Offset());
  // A cut-off directory has no pairs.
  if (directory + 12 <= font.size()) {
    const std::uint16_t numTables = u16(directory + 4);
    for (std::uint64_t entry = directory + 12, t = 0; t < numTables && entry + 16 <= font.size(); ++t, entry += 16) {
      if (std::memcmp(font.data() + entry, "cmap", 4) != 0) continue;
      const std::uint32_t offset = u32(entry + 8);
      const std::uint32_t length = u32(entry + 12);
      if (offset > font.size() || length > font.size() - offset) break;
      ReadFormat4Map(font.subspan(offset, length), FCID, FCharCode);
      break;
    }
  }
  FCharMapLoaded = true;
  // A well-formed map lists its characters in order already and is searched as it stands; a
  // table for all 65536 characters would cost more to clear than the map to read.
  if (std::is_sorted(FCharCode.begin(), FCharCode.end())) return;
  FCharOrder.resize(FCharCode.size());
  std::iota(FCharOrder.begin(), FCharOrder.end(), 0u);
  std::stable_sort(FCharOrder.begin(), FCharOrder.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return FCharCode[a] < FCharCode[b]; });
}

std::optional<std::uint16_t> TkvPDFFont::MappedGlyphOf(char16_t AChar) const {
  if (!FCharMapLoaded) return std::nullopt;
  // The first pair of the character: a map that has it twice gives it its first glyph.
  std::optional<std::size_t> pair;
  if (FCharOrder.empty()) {
    const auto found = std::lower_bound(FCharCode.begin(), FCharCode.end(), char32_t{AChar});
    if (found != FCharCode.end() && *found == AChar) pair = static_cast<std::size_t>(found - FCharCode.begin());
  } else {
    const auto found = std::lower_bound(FCharOrder.begin(), FCharOrder.end(), AChar,
                                        [this](std::uint32_t index, char16_t c) { return FCharCode[index] < c; });
    if (found != FCharOrder.end() && FCharCode[*found] == AChar) pair = *found;
  }
  if (!pair) return std::nullopt;
  return FCID[*pair];
}

void TkvPDFFont::AddUsedGlyphID(std::uint16_t AGlyphID) {
  if (FUsedGlyph.empty()) FUsedGlyph.assign(kGlyphIds, false);
  if (FUsedGlyph[AGlyphID]) return;
  FUsedGlyph[AGlyphID] = true;
  UsedGlyphs().Add(std::to_string(AGlyphID));
}

void TkvPDFFont::AddUsedCharacters(const WideString& AText) {
  if (!FSubset || FFontInfo->FfiType != TkvFontType::ftTrueType) return;
  if (FIncludedChar.empty()) FIncludedChar.assign(kGlyphIds, false);
  for (const char16_t ch : AText) {
    if (ch == u' ' || FIncludedChar[ch]) continue;
    FIncludedChar[ch] = true;
    FIncludedCharCode.push_back(ch);
    if (const std::optional<std::uint16_t> glyph = MappedGlyphOf(ch)) AddUsedGlyphID(*glyph);
  }
}

void TkvPDFFont::AddUsedGlyph(std::uint16_t AGlyphID, char32_t AChar, int AAdvWidth) {
  if (FRecordedGlyph.empty()) FRecordedGlyph.assign(kGlyphIds, false);
  if (FRecordedGlyph[AGlyphID]) return;
  FRecordedGlyph[AGlyphID] = true;
  FCID.push_back(AGlyphID);
  AddUsedGlyphID(AGlyphID);
  FCharCode.push_back(AChar);
  if (FSubset && AChar < kNoCharacter && AChar != U' ') {
    if (FIncludedChar.empty()) FIncludedChar.assign(kGlyphIds, false);
    if (!FIncludedChar[AChar]) {
      FIncludedChar[AChar] = true;
      FIncludedCharCode.push_back(static_cast<char16_t>(AChar));
    }
  }
  FWidths.push_back(static_cast<int>(std::nearbyint(static_cast<double>(AAdvWidth) / ScreenPixelsPerInch() * 72)));
  FFirstGlyph = std::min<std::int32_t>(FFirstGlyph, AGlyphID);
  FLastGlyph = std::max<std::int32_t>(FLastGlyph, AGlyphID);
}

void TkvPDFFont::AddUsedGlyphs(const WideString& AText, const TkvGlyphInfoList& AGlyphList) {
  if (FFontInfo->FfiType != TkvFontType::ftTrueType) return;
  std::vector<char32_t> chars(AText.begin(), AText.end());
  const std::vector<char32_t> codePoints = CodePoints(AText);
  // Pairing glyphs with code units would give a surrogate pair's glyph half a character and
  // every later glyph its neighbour's.
  if (codePoints.size() != chars.size() && codePoints.size() == static_cast<std::size_t>(AGlyphList.Count()))
    chars = codePoints;
  for (int i = 0; i < AGlyphList.Count(); ++i) {
    const TkvGlyphInfo& glyph = *AGlyphList.Items(i);
    const auto index = static_cast<std::size_t>(i);
    AddUsedGlyph(glyph.ID(), index < chars.size() ? chars[index] : kNoCharacter, glyph.AdvWidth());
  }
}

}  // namespace seitenwerk
