#pragma once
// The TrueType program of a font object: the whole font file of the face, or a subset that keeps
// only the outlines of the glyphs a document uses. Glyph ids stay unchanged; unused glyphs become
// empty entries, so CIDs (= glyph ids) and the face's own cmap remain valid.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fonts/kvClasses3.h"
#include "platform/base/Exceptions.h"
#include "platform/base/StringList.h"
#include "platform/text/FontFiles.h"

namespace seitenwerk {

// Font data whose structure contradicts itself (tables or glyphs outside the file, glyph locations
// out of order) — raised instead of reading outside the data.
class EFontFormatError : public Exception {
public:
  using Exception::Exception;
};

class TkvTrueTypeSubsetter {
public:
  TkvTrueTypeSubsetter(const WideString& faceName, bool bold, bool italic);
  virtual ~TkvTrueTypeSubsetter() = default;
  TkvTrueTypeSubsetter(const TkvTrueTypeSubsetter&) = delete;
  TkvTrueTypeSubsetter& operator=(const TkvTrueTypeSubsetter&) = delete;

  // The face's font file (for a face of a collection the whole collection); sets Offset().
  void GetFontFile2(TMemoryStream& AStream);
  // The subset, or the whole font file when the subset would not be smaller.
  void GetFontFile2Subset(TkvExtMemStream& AStream);

  // Glyph ids (decimal text) a subset keeps; consumed by GetFontFile2Subset.
  TStringList& UsedGlyphs() { return FUsedGlyphs; }
  // Offset of the face's table directory inside the font file.
  std::int32_t Offset() const { return FOffset; }

protected:
  // The platform's font data for the face; a seam for fonts that do not come from the system.
  virtual TFontFileData FontFileData();
  // The face's font file (the whole collection for a member face), read in place where the
  // platform holds it; sets Offset(). Valid until a subset is made.
  std::span<const std::uint8_t> FontProgram();

private:
  static constexpr int MaxTables = 10;

  // The face's font data, asked of the platform once: the character map read at the start and
  // the program written at the end come from the same bytes. A subset releases them.
  const TFontFileData& FontData();
  std::int32_t CollectionMemberOffset(std::span<const std::uint8_t> collection, int fallbackIndex) const;
  void ReadTableDirectory();
  void ReadGlyphLocations();
  // Turns the decimal entries of FUsedGlyphs into FGlyphKept; entries that are no glyph id of the
  // face stay in the list.
  void MarkUsedGlyphs();
  void AddCompositeComponents();
  // The glyph count of the subset: up to the highest glyph kept, so that glyph ids stay valid,
  // or the source's count where the metrics cannot be cut.
  int SubsetGlyphCount() const;
  std::uint32_t LongMetrics() const;                // numberOfHMetrics of the source
  std::uint32_t MetricsLength(int glyphs) const;    // bytes of hmtx for the first glyphs
  void BuildGlyfAndLoca();
  void AssembleSubset();
  std::uint32_t GlyphLocation(int glyph) const;
  int TableIndex(const std::string& tag) const;

  WideString FFaceName;
  bool FBold;
  bool FItalic;

  std::array<std::string, MaxTables> FRequiredTables;
  TStringList FAvailableTables;
  std::vector<std::uint32_t> FLocaTable;
  std::unique_ptr<TkvExtMemStream> FOutFont;
  std::unique_ptr<TkvExtMemStream> FGlyfOut;
  std::unique_ptr<TkvExtMemStream> FLocaOut;
  std::int32_t FTableOutCount = 0;
  std::array<std::uint32_t, MaxTables> FTableOffset{};
  std::array<std::uint32_t, MaxTables> FTableLength{};
  std::array<std::uint32_t, MaxTables> FTableChecksum{};
  std::uint32_t FLocaOffset = 0;
  std::uint32_t FGlyfOffset = 0;
  std::uint16_t FNumGlyphs = 0;
  bool FLocaIsLong = false;
  std::int32_t FOffset = 0;
  TStringList FUsedGlyphs;

  std::unique_ptr<TFontFileData> FFontData;  // null until first asked for
  std::span<const std::uint8_t> FFont;        // the face's font data while a subset is made
  std::vector<bool> FGlyphKept;               // per glyph id: its outline goes into the subset
  int FSubsetGlyphs = 0;                      // numGlyphs of the subset
};

}  // namespace seitenwerk
