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
// pairs in subtable order. A table that contradicts itself gives what was read before the
// contradiction was found; no read leaves the table.
void ReadFormat4Map(TkvExtMemStream& cmap, std::vector<std::uint16_t>& glyphs, std::vector<char32_t>& chars) {
  cmap.SetPosition(2);
  const std::uint16_t records = cmap.ReadUShort();
  std::int64_t subtable = -1;
  for (int r = 0; r < records && subtable < 0; ++r) {
    const std::uint16_t platform = cmap.ReadUShort();
    const std::uint16_t encoding = cmap.ReadUShort();
    const std::uint32_t offset = cmap.ReadULong();
    if (platform == 3 && (encoding == 1 || encoding == 0)) subtable = offset;
  }
  if (subtable < 0 || subtable >= cmap.Size()) return;
  cmap.SetPosition(subtable);
  if (cmap.ReadUShort() != 4) return;
  const std::uint16_t length = cmap.ReadUShort();
  cmap.SkipBytes(2);  // language
  const int segCount = cmap.ReadUShort() / 2;
  cmap.SkipBytes(6);  // searchRange, entrySelector, rangeShift
  std::vector<std::uint16_t> endCode(segCount), startCode(segCount), idRangeOffset(segCount);
  std::vector<std::int16_t> idDelta(segCount);
  for (auto& v : endCode) v = cmap.ReadUShort();
  cmap.SkipBytes(2);  // reservedPad
  for (auto& v : startCode) v = cmap.ReadUShort();
  for (auto& v : idDelta) v = cmap.ReadShort();
  for (auto& v : idRangeOffset) v = cmap.ReadUShort();
  const int arrayLength = length / 2 - 4 * segCount - 8;
  std::vector<std::uint16_t> glyphIdArray(arrayLength > 0 ? static_cast<std::size_t>(arrayLength) : 0);
  for (auto& v : glyphIdArray) v = cmap.ReadUShort();

  for (int i = 0; i < segCount; ++i) {
    if (endCode[i] < startCode[i]) continue;
    for (std::uint32_t c = startCode[i]; c <= endCode[i] && c != 0xFFFF; ++c) {
      std::uint16_t glyph = 0;
      if (idRangeOffset[i] == 0) {
        glyph = static_cast<std::uint16_t>(idDelta[i] + c);
      } else {
        // An index outside the glyph id array maps to the missing glyph.
        const long index = idRangeOffset[i] / 2 + static_cast<long>(c - startCode[i]) + i - segCount;
        if (index >= 0 && static_cast<std::size_t>(index) < glyphIdArray.size()) {
          const std::uint16_t entry = glyphIdArray[static_cast<std::size_t>(index)];
          if (entry != 0) glyph = static_cast<std::uint16_t>(entry + idDelta[i]);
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
      TkvExtMemStream cmap;
      cmap.WriteBuffer(font.data() + offset, length);
      try {
        ReadFormat4Map(cmap, FCID, FCharCode);
      } catch (const EReadError&) {
        // keeps the pairs read before the table ended
      }
      break;
    }
  }
  // A well-formed map lists its characters in order already; a table for all 65536 characters
  // would cost more to clear than the map to read.
  FCharOrder.resize(FCharCode.size());
  std::iota(FCharOrder.begin(), FCharOrder.end(), 0u);
  if (!std::is_sorted(FCharCode.begin(), FCharCode.end()))
    std::stable_sort(FCharOrder.begin(), FCharOrder.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return FCharCode[a] < FCharCode[b]; });
}

std::optional<std::uint16_t> TkvPDFFont::MappedGlyphOf(char16_t AChar) const {
  // The first pair of the character, as a table that maps it twice means its first glyph.
  const auto pair = std::lower_bound(FCharOrder.begin(), FCharOrder.end(), AChar,
                                     [this](std::uint32_t index, char16_t c) { return FCharCode[index] < c; });
  if (pair == FCharOrder.end() || FCharCode[*pair] != AChar) return std::nullopt;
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
