#pragma once
// Test helpers for TrueType data: an independent reader of the table directory, checksums,
// a collection builder, a subsetter fed with given bytes and FreeType outlines to compare with.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fonts/TrueTypeSubsetter.h"

namespace seitenwerk {

namespace truetype_fixtures {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t U16(const Bytes& b, std::size_t offset);
std::uint32_t U32(const Bytes& b, std::size_t offset);
void PutU16(Bytes& b, std::size_t offset, std::uint16_t value);
void PutU32(Bytes& b, std::size_t offset, std::uint32_t value);

struct TableRecord {
  std::string Tag;
  std::uint32_t Checksum = 0, Offset = 0, Length = 0;
  std::size_t RecordOffset = 0;  // where the directory entry itself stands
};
std::vector<TableRecord> TableDirectory(const Bytes& font, std::size_t directoryOffset = 0);
const TableRecord& Table(const std::vector<TableRecord>& directory, const std::string& tag);
// Sum of big-endian 32-bit words, the last one filled with zeros.
std::uint32_t Checksum(const Bytes& b, std::size_t offset, std::size_t length);

// The installed file fontconfig gives for the family (regular style), read whole.
Bytes InstalledFont(const char* family, bool bold = false);
// A TrueType collection holding the given single fonts in order.
Bytes BuildCollection(const std::vector<Bytes>& fonts);
// Offsets of the members of a collection.
std::vector<std::uint32_t> CollectionMembers(const Bytes& collection);

class TGivenFontSubsetter : public TkvTrueTypeSubsetter {
public:
  TGivenFontSubsetter(const WideString& faceName, TFontFileData data)
      : TkvTrueTypeSubsetter(faceName, false, false), FData(std::move(data)) {}

protected:
  TFontFileData FontFileData() override { return FData; }

private:
  TFontFileData FData;
};

// Runs GetFontFile2Subset over a single font with the given glyph ids in use.
Bytes Subset(const Bytes& font, const std::set<int>& glyphs);

struct Outline {
  int Contours = 0;
  std::vector<short> ContourEnds;
  std::vector<long> Coordinates;  // x, y pairs in font units
  std::vector<char> Tags;
  bool operator==(const Outline&) const = default;
};

// A face loaded from memory; fails the test when FreeType refuses the data.
class FreeTypeFace {
public:
  explicit FreeTypeFace(const Bytes& data, long faceIndex = 0);
  ~FreeTypeFace();
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;
  bool Loaded() const { return FFace != nullptr; }
  int NumGlyphs() const;
  unsigned GlyphOf(char32_t c) const;
  // The unhinted outline in font units, components resolved.
  Outline GlyphOutline(unsigned glyph) const;
  // Glyph ids of the components of a composite glyph (empty for a simple glyph).
  std::vector<unsigned> Components(unsigned glyph) const;
  // Advance width of a character's glyph in 1/1000 em.
  int AdvanceWidth(char32_t c) const;
  std::string PostScriptName() const;

private:
  Bytes FData;
  FT_Library FLibrary = nullptr;
  FT_Face FFace = nullptr;
};

}  // namespace truetype_fixtures

}  // namespace seitenwerk
