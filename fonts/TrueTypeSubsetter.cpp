#include "fonts/TrueTypeSubsetter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace seitenwerk {

namespace {
// Composite glyph component flags.
constexpr std::uint16_t ARG_1_AND_2_ARE_WORDS = 1;
constexpr std::uint16_t WE_HAVE_A_SCALE = 8;
constexpr std::uint16_t MORE_COMPONENTS = 32;
constexpr std::uint16_t WE_HAVE_AN_X_AND_Y_SCALE = 64;
constexpr std::uint16_t WE_HAVE_A_TWO_BY_TWO = 128;

constexpr std::uint32_t ChecksumMagic = 0xB1B0AFBA;
constexpr std::uint32_t HeadChecksumAdjustmentOffset = 8;
constexpr std::uint32_t StandardHeadLength = 54;

// Raises EFontFormatError unless count bytes from offset lie inside the stream.
void Require(TStream& stream, std::uint64_t offset, std::uint64_t count, const std::string& what) {
  const auto size = static_cast<std::uint64_t>(stream.Size());
  if (offset > size || count > size - offset)
    throw EFontFormatError("TrueType data: " + what + " (" + std::to_string(count) + " bytes at offset " +
                           std::to_string(offset) + ") lies beyond the end of the " + std::to_string(size) +
                           " bytes of font data");
}

std::uint16_t UShortAt(TkvExtMemStream& stream, std::uint64_t offset) {
  stream.SetPosition(static_cast<std::int64_t>(offset));
  return stream.ReadUShort();
}

// Sum of the data as big-endian 32-bit words, the last word filled up with zeros.
std::uint32_t Checksum(const std::uint8_t* data, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4; ++j) word = (word << 8) | (i + j < length ? data[i + j] : 0);
    sum += word;
  }
  return sum;
}

bool ParseGlyphId(const std::string& text, int& glyph) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, glyph);
  return ec == std::errc() && ptr == end && !text.empty();
}

WideString DecodeNameString(std::uint16_t platformId, const std::string& bytes) {
  WideString text;
  if (platformId == 0 || platformId == 3) {
    // Unicode platforms store UTF-16BE.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>((static_cast<std::uint8_t>(bytes[i]) << 8) |
                                           static_cast<std::uint8_t>(bytes[i + 1])));
  } else {
    for (char c : bytes) text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(c)));
  }
  return text;
}
}  // namespace

TkvTrueTypeSubsetter::TkvTrueTypeSubsetter(const WideString& faceName, bool bold, bool italic)
    : FFaceName(faceName), FBold(bold), FItalic(italic) {
  // Tags and glyph ids are compared exactly ("cvt " and "CVT " are different tables).
  FAvailableTables.SetCaseSensitive(true);
  FUsedGlyphs.SetCaseSensitive(true);
}

TFontFileData TkvTrueTypeSubsetter::FontFileData() { return GetFontFileData(FFaceName, FBold, FItalic); }

void TkvTrueTypeSubsetter::GetFontFile2(TMemoryStream& AStream) {
  AStream.Clear();
  const TFontFileData data = FontFileData();
  AStream.WriteBuffer(data.Bytes.data(), data.Bytes.size());
  FOffset = 0;
  if (data.IsCollection) {
    TkvExtMemStream collection;
    collection.WriteBuffer(data.Bytes.data(), data.Bytes.size());
    FOffset = CollectionMemberOffset(collection, data.FaceIndex);
  }
  AStream.SetPosition(0);
}

std::int32_t TkvTrueTypeSubsetter::CollectionMemberOffset(TkvExtMemStream& collection, int fallbackIndex) const {
  Require(collection, 0, 12, "collection header");
  collection.SetPosition(8);
  const std::uint32_t count = collection.ReadULong();
  Require(collection, 12, std::uint64_t{count} * 4, "collection member offsets");
  if (count == 0) throw EFontFormatError("TrueType data: the collection has no member");
  std::vector<std::uint32_t> members(count);
  for (auto& offset : members) offset = collection.ReadULong();

  for (std::uint32_t member : members) {
    Require(collection, member, 12, "collection member header");
    collection.SetPosition(member + 4);
    const std::uint16_t numTables = collection.ReadUShort();
    collection.SkipBytes(6);
    Require(collection, std::uint64_t{member} + 12, std::uint64_t{numTables} * 16, "collection member directory");
    std::int64_t nameOffset = -1;
    for (int i = 0; i < numTables && nameOffset < 0; ++i) {
      const std::string tag = collection.ReadString(4);
      collection.SkipBytes(4);
      const std::uint32_t offset = collection.ReadULong();
      collection.SkipBytes(4);
      if (tag == "name") nameOffset = offset;
    }
    if (nameOffset < 0) continue;
    const auto nameTable = static_cast<std::uint64_t>(nameOffset);
    Require(collection, nameTable, 6, "name table header");
    collection.SetPosition(nameOffset + 2);
    const std::uint16_t recordCount = collection.ReadUShort();
    const std::uint16_t stringOffset = collection.ReadUShort();
    Require(collection, nameTable + 6, std::uint64_t{recordCount} * 12, "name records");
    for (int r = 0; r < recordCount; ++r) {
      const std::uint16_t platformId = collection.ReadUShort();
      collection.SkipBytes(4);  // encoding and language
      const std::uint16_t nameId = collection.ReadUShort();
      const std::uint16_t length = collection.ReadUShort();
      const std::uint16_t offset = collection.ReadUShort();
      if (nameId != 6) continue;
      const std::uint64_t position = nameTable + stringOffset + offset;
      Require(collection, position, length, "PostScript name");
      collection.SetPosition(static_cast<std::int64_t>(position));
      WideString postScriptName = DecodeNameString(platformId, collection.ReadString(length));
      std::replace(postScriptName.begin(), postScriptName.end(), u'-', u' ');
      if (postScriptName == FFaceName) return static_cast<std::int32_t>(member);
      break;
    }
  }
  // No PostScript name matches (fontconfig may have substituted the family): take the member
  // that the font system chose.
  const bool inRange = fallbackIndex >= 0 && static_cast<std::uint32_t>(fallbackIndex) < count;
  return static_cast<std::int32_t>(members[inRange ? static_cast<std::size_t>(fallbackIndex) : 0]);
}

void TkvTrueTypeSubsetter::GetFontFile2Subset(TkvExtMemStream& AStream) {
  GetFontFile2(AStream);
  FOutFont = std::make_unique<TkvExtMemStream>();
  FGlyfOut = std::make_unique<TkvExtMemStream>();
  FLocaOut = std::make_unique<TkvExtMemStream>();
  FRequiredTables = {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};
  if (AStream.Size() > 0) {
    ReadTableDirectory(AStream);
    // Outlines in another format than glyf/loca have no subset: the whole font is kept.
    const bool hasOutlines =
        TableIndex("glyf") >= 0 && TableIndex("loca") >= 0 && TableIndex("head") >= 0 && TableIndex("maxp") >= 0;
    if (hasOutlines) {
      ReadGlyphLocations(AStream);
      AddCompositeComponents(AStream);
      BuildGlyfAndLoca(AStream);
      if (FTableOutCount > 0) AssembleSubset(AStream);
    }
  }
  if (FOutFont->Size() > 0 && FOutFont->Size() < AStream.Size()) {
    AStream.Clear();
    AStream.CopyFrom(*FOutFont, 0);
  }
  AStream.SetPosition(0);
  FOutFont.reset();
  FGlyfOut.reset();
  FLocaOut.reset();
}

int TkvTrueTypeSubsetter::TableIndex(const std::string& tag) const {
  const int index = FAvailableTables.IndexOf(tag);
  return index < FTableOutCount ? index : -1;
}

void TkvTrueTypeSubsetter::ReadTableDirectory(TkvExtMemStream& font) {
  struct Entry {
    std::string Tag;
    std::uint32_t Checksum, Offset, Length;
  };
  const auto directory = static_cast<std::uint64_t>(static_cast<std::uint32_t>(FOffset));
  Require(font, directory, 12, "offset table");
  font.SetPosition(static_cast<std::int64_t>(directory + 4));
  const std::uint16_t numTables = font.ReadUShort();
  font.SkipBytes(6);
  Require(font, directory + 12, std::uint64_t{numTables} * 16, "table directory");
  std::vector<Entry> entries(numTables);
  for (Entry& e : entries) {
    e.Tag = font.ReadString(4);
    e.Checksum = font.ReadULong();
    e.Offset = font.ReadULong();
    e.Length = font.ReadULong();
  }

  // The kept tables' indexes into the offset, length and checksum arrays must agree with this list.
  FAvailableTables.Clear();
  FTableOutCount = 0;
  for (const Entry& e : entries) {
    if (std::find(FRequiredTables.begin(), FRequiredTables.end(), e.Tag) == FRequiredTables.end()) continue;
    if (FAvailableTables.IndexOf(e.Tag) >= 0)
      throw EFontFormatError("TrueType data: table '" + e.Tag + "' appears twice in the table directory");
    Require(font, e.Offset, e.Length, "table '" + e.Tag + "'");
    const auto k = static_cast<std::size_t>(FTableOutCount);
    FAvailableTables.Add(e.Tag);
    FTableChecksum[k] = e.Checksum;
    FTableOffset[k] = e.Offset;
    FTableLength[k] = e.Length;
    ++FTableOutCount;
    if (e.Tag == "glyf") {
      FGlyfOffset = e.Offset;
    } else if (e.Tag == "loca") {
      FLocaOffset = e.Offset;
    } else if (e.Tag == "head") {
      if (e.Length < StandardHeadLength)
        throw EFontFormatError("TrueType data: the head table is shorter than " + std::to_string(StandardHeadLength) +
                               " bytes");
      FLocaIsLong = UShortAt(font, std::uint64_t{e.Offset} + e.Length - 4) == 1;
    } else if (e.Tag == "maxp") {
      if (e.Length < 6) throw EFontFormatError("TrueType data: the maxp table is shorter than 6 bytes");
      FNumGlyphs = UShortAt(font, std::uint64_t{e.Offset} + 4);
    }
  }
}

std::uint32_t TkvTrueTypeSubsetter::GlyphLocation(int glyph) const {
  const std::uint32_t entry = FLocaTable[static_cast<std::size_t>(glyph)];
  return FLocaIsLong ? entry : entry * 2;
}

void TkvTrueTypeSubsetter::ReadGlyphLocations(TkvExtMemStream& font) {
  const std::size_t count = std::size_t{FNumGlyphs} + 1;
  const std::uint32_t entrySize = FLocaIsLong ? 4 : 2;
  const auto locaLength = FTableLength[static_cast<std::size_t>(TableIndex("loca"))];
  if (locaLength < count * entrySize)
    throw EFontFormatError("TrueType data: the loca table holds fewer than numGlyphs + 1 (" + std::to_string(count) +
                           ") entries");
  const auto glyfLength = FTableLength[static_cast<std::size_t>(TableIndex("glyf"))];
  FLocaTable.assign(count, 0);
  font.SetPosition(FLocaOffset);
  for (std::size_t g = 0; g < count; ++g) {
    FLocaTable[g] = FLocaIsLong ? font.ReadULong() : font.ReadUShort();
    const std::uint32_t location = GlyphLocation(static_cast<int>(g));
    if (g > 0 && location < GlyphLocation(static_cast<int>(g) - 1))
      throw EFontFormatError("TrueType data: glyph locations out of order at glyph " + std::to_string(g));
    if (location > glyfLength)
      throw EFontFormatError("TrueType data: glyph " + std::to_string(g) + " lies beyond the end of the glyf table");
  }
}

void TkvTrueTypeSubsetter::AddCompositeComponents(TkvExtMemStream& font) {
  // Components added to the list are examined in turn, so that components of components are kept
  // too; a component already listed is not added again, which also ends cycles. Appending keeps the
  // indexes of the entries still to be examined.
  FUsedGlyphs.SetSorted(false);
  for (int i = 0; i < FUsedGlyphs.Count(); ++i) {
    int glyph = 0;
    if (!ParseGlyphId(FUsedGlyphs.Strings(i), glyph) || glyph < 0 || glyph >= FNumGlyphs) continue;
    const std::uint64_t start = std::uint64_t{FGlyfOffset} + GlyphLocation(glyph);
    const std::uint64_t end = std::uint64_t{FGlyfOffset} + GlyphLocation(glyph + 1);
    if (start == end) continue;  // an empty glyph has no header
    if (end - start < 10)
      throw EFontFormatError("TrueType data: glyph " + std::to_string(glyph) + " is shorter than its header");
    font.SetPosition(static_cast<std::int64_t>(start));
    if (font.ReadShort() != -1) continue;
    std::uint64_t position = start + 10;  // past numberOfContours and the bounding box
    for (;;) {
      if (position + 4 > end)
        throw EFontFormatError("TrueType data: a component of glyph " + std::to_string(glyph) +
                               " runs past the end of the glyph");
      font.SetPosition(static_cast<std::int64_t>(position));
      const std::uint16_t flags = font.ReadUShort();
      const std::string component = std::to_string(font.ReadUShort());
      if (FUsedGlyphs.IndexOf(component) < 0) FUsedGlyphs.Add(component);
      if ((flags & MORE_COMPONENTS) == 0) break;
      position += 4 + ((flags & ARG_1_AND_2_ARE_WORDS) ? 4 : 2);
      if (flags & WE_HAVE_A_SCALE)
        position += 2;
      else if (flags & WE_HAVE_AN_X_AND_Y_SCALE)
        position += 4;
      else if (flags & WE_HAVE_A_TWO_BY_TWO)
        position += 8;
    }
  }
  // Sorted, the list is searched by halving while the glyph table is rebuilt.
  FUsedGlyphs.SetSorted(true);
}

void TkvTrueTypeSubsetter::BuildGlyfAndLoca(TkvExtMemStream& font) {
  for (int g = 0; g <= FNumGlyphs; ++g) {
    const auto size = static_cast<std::uint32_t>(FGlyfOut->Size());
    if (FLocaIsLong)
      FLocaOut->WriteULong(size);
    else
      FLocaOut->WriteUShort(static_cast<std::uint16_t>(size / 2));
    if (g == FNumGlyphs) break;
    const int index = FUsedGlyphs.IndexOf(std::to_string(g));
    if (index < 0) continue;
    FUsedGlyphs.Delete(index);
    const std::uint32_t location = GlyphLocation(g);
    const std::uint32_t length = GlyphLocation(g + 1) - location;
    FGlyfOut->WriteBuffer(font.Memory() + FGlyfOffset + location, length);
  }
}

void TkvTrueTypeSubsetter::AssembleSubset(TkvExtMemStream& font) {
  const int n = FTableOutCount;
  int entrySelector = 0;
  while ((2 << entrySelector) <= n) ++entrySelector;
  const int searchRange = 16 * (1 << entrySelector);
  FOutFont->WriteULong(0x00010000);
  FOutFont->WriteUShort(static_cast<std::uint16_t>(n));
  FOutFont->WriteUShort(static_cast<std::uint16_t>(searchRange));
  FOutFont->WriteUShort(static_cast<std::uint16_t>(entrySelector));
  FOutFont->WriteUShort(static_cast<std::uint16_t>(16 * n - searchRange));

  // The rebuilt tables are summed anew: their source checksums describe other bytes.
  FGlyfOut->PadTo4Bytes();
  const auto glyfLength = static_cast<std::uint32_t>(FGlyfOut->Size() - FGlyfOut->PadSize());
  FLocaOut->PadTo4Bytes();
  const auto locaLength = static_cast<std::uint32_t>(FLocaOut->Size() - FLocaOut->PadSize());

  std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(n);
  std::int64_t headOffset = -1;
  for (int k = 0; k < n; ++k) {
    const std::string& tag = FAvailableTables.Strings(k);
    const auto i = static_cast<std::size_t>(k);
    std::uint32_t checksum = FTableChecksum[i];
    std::uint32_t length = FTableLength[i];
    if (tag == "glyf") {
      length = glyfLength;
      checksum = Checksum(FGlyfOut->Memory(), static_cast<std::size_t>(FGlyfOut->Size()));
    } else if (tag == "loca") {
      length = locaLength;
      checksum = Checksum(FLocaOut->Memory(), static_cast<std::size_t>(FLocaOut->Size()));
    } else if (tag == "head") {
      headOffset = offset;
    }
    FOutFont->WriteString(tag);
    FOutFont->WriteULong(checksum);
    FOutFont->WriteULong(offset);
    FOutFont->WriteULong(length);
    offset += (length + 3) & ~std::uint32_t{3};
  }

  for (int k = 0; k < n; ++k) {
    const std::string& tag = FAvailableTables.Strings(k);
    const auto i = static_cast<std::size_t>(k);
    if (tag == "glyf") {
      FOutFont->WriteBuffer(FGlyfOut->Memory(), static_cast<std::size_t>(FGlyfOut->Size()));
    } else if (tag == "loca") {
      FOutFont->WriteBuffer(FLocaOut->Memory(), static_cast<std::size_t>(FLocaOut->Size()));
    } else {
      FOutFont->WriteBuffer(font.Memory() + FTableOffset[i], FTableLength[i]);
      FOutFont->PadTo4Bytes();
    }
  }

  // The whole-file checksum goes into head.checkSumAdjustment, computed with that field at zero.
  if (headOffset >= 0) {
    std::uint8_t* adjustment = FOutFont->Memory() + headOffset + HeadChecksumAdjustmentOffset;
    std::memset(adjustment, 0, 4);
    const std::uint32_t value =
        ChecksumMagic - Checksum(FOutFont->Memory(), static_cast<std::size_t>(FOutFont->Size()));
    for (int b = 0; b < 4; ++b) adjustment[b] = static_cast<std::uint8_t>(value >> (24 - 8 * b));
  }
}

}  // namespace seitenwerk
