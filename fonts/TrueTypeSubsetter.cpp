/*
 * Cuts a TrueType font down to the outlines of the glyphs in use, or hands out the whole file.
 * FontProgram supplies the bytes and the offset of the face; the subset run then reads the table
 * directory, then the glyph locations, marks the wanted glyphs and the components they draw on,
 * and only then rebuilds glyf and loca and writes a new file. These steps share member state such
 * as the kept tables' arrays, FLocaTable and FGlyphKept, so their order is fixed. Table bounds are
 * checked while reading, which lets the later steps index without checking again.
 */
#include "fonts/TrueTypeSubsetter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace seitenwerk {

namespace {
// Composite glyph component flags.
constexpr std::uint16_t ARG_1_AND_2_ARE_WORDS = 1;
// The three transform flags decide how many bytes follow a component's arguments: 2 for one scale,
// 4 for separate x and y scales, 8 for a two-by-two matrix.
constexpr std::uint16_t WE_HAVE_A_SCALE = 8;
constexpr std::uint16_t MORE_COMPONENTS = 32;
constexpr std::uint16_t WE_HAVE_AN_X_AND_Y_SCALE = 64;
constexpr std::uint16_t WE_HAVE_A_TWO_BY_TWO = 128;

constexpr std::uint32_t ChecksumMagic = 0xB1B0AFBA;
// This and the offsets below count bytes from the start of the table concerned, not from the start
// of the file.
constexpr std::uint32_t HeadChecksumAdjustmentOffset = 8;
constexpr std::uint32_t StandardHeadLength = 54;
constexpr std::uint32_t MaxpNumGlyphsOffset = 4;
constexpr std::uint32_t HheaLength = 36;
constexpr std::uint32_t NumberOfHMetricsOffset = 34;

using TFontBytes = std::span<const std::uint8_t>;

// Raises EFontFormatError unless count bytes from offset lie inside the data.
void Require(TFontBytes data, std::uint64_t offset, std::uint64_t count, const char* what,
             const std::string& tag = {}) {
  const std::uint64_t size = data.size();
  // Comparing count with size - offset avoids a sum that could wrap, and the first test keeps that
  // subtraction from going below zero. With 100 bytes of data and offset 90, a count of 10 passes
  // and 11 raises.
  if (offset > size || count > size - offset)
    throw EFontFormatError("TrueType data: " + std::string(what) + (tag.empty() ? "" : " '" + tag + "'") + " (" +
                           std::to_string(count) + " bytes at offset " + std::to_string(offset) +
                           ") lies beyond the end of the " + std::to_string(size) + " bytes of font data");
}

// Big-endian values at an offset that a Require has checked.
std::uint16_t U16(TFontBytes data, std::uint64_t offset) {
  return static_cast<std::uint16_t>((data[offset] << 8) | data[offset + 1]);
}
std::uint32_t U32(TFontBytes data, std::uint64_t offset) {
  // The bytes are widened to unsigned 32 bits before the shift; as plain int, a top byte of 128 or
  // more shifted by 24 would not fit.
  return (std::uint32_t{data[offset]} << 24) | (std::uint32_t{data[offset + 1]} << 16) |
         (std::uint32_t{data[offset + 2]} << 8) | data[offset + 3];
}
// The length of 4 is given explicitly because a tag in the file has no terminating zero. Trailing
// blanks stay part of it, as in "cvt ".
std::string Tag(TFontBytes data, std::uint64_t offset) {
  return std::string(reinterpret_cast<const char*>(data.data() + offset), 4);
}

// Sum of the data as big-endian 32-bit words, the last word filled up with zeros.
std::uint32_t Checksum(const std::uint8_t* data, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    std::uint32_t word = 0;
    // Bytes past the end count as zero, so the sum is the same whether or not the caller's data is
    // padded. Five bytes 1, 2, 3, 4, 5 give 0x01020304 + 0x05000000.
    for (std::size_t j = 0; j < 4; ++j) word = (word << 8) | (i + j < length ? data[i + j] : 0);
    // The sum wraps modulo 2^32, which is how TrueType defines its checksums.
    sum += word;
  }
  return sum;
}

// Accepts a string only if the whole of it is one decimal number that fits an int: "12" passes,
// while "12a", "+5" and an empty string fail. A negative number parses, so the caller has to check
// the range.
bool ParseGlyphId(const std::string& text, int& glyph) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, glyph);
  return ec == std::errc() && ptr == end && !text.empty();
}

WideString DecodeNameString(std::uint16_t platformId, TFontBytes bytes) {
  WideString text;
  if (platformId == 0 || platformId == 3) {
    // Unicode platforms store UTF-16BE.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(static_cast<char16_t>(U16(bytes, i)));
  } else {
    // Other platforms are read as one byte per character, with the byte value taken as the code
    // unit. That is enough for PostScript names, which are plain ASCII.
    for (const std::uint8_t c : bytes) text.push_back(static_cast<char16_t>(c));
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

const TFontFileData& TkvTrueTypeSubsetter::FontData() {
  // A subset run resets FFontData when it finishes, so the next request after it calls
  // FontFileData again.
  if (!FFontData) FFontData = std::make_unique<TFontFileData>(FontFileData());
  return *FFontData;
}

TFontBytes TkvTrueTypeSubsetter::FontProgram() {
  const TFontFileData& data = FontData();
  // A single font has its table directory at the very start of the file, hence 0. For a
  // collection, the bytes returned are still those of the whole file, and FOffset alone tells
  // which member is meant.
  FOffset = data.IsCollection ? CollectionMemberOffset(data.Bytes, data.FaceIndex) : 0;
  return data.Bytes;
}

void TkvTrueTypeSubsetter::GetFontFile2(TMemoryStream& AStream) {
  AStream.Clear();
  const TFontBytes program = FontProgram();
  AStream.WriteBuffer(program.data(), program.size());
  AStream.SetPosition(0);
}

// Finds the directory offset of the member whose PostScript name, with hyphens turned into blanks,
// equals FFaceName: "Sample-Bold" matches a face called "Sample Bold". If no member matches, the
// fallback index decides, and an index out of range selects the first member.
std::int32_t TkvTrueTypeSubsetter::CollectionMemberOffset(TFontBytes collection, int fallbackIndex) const {
  Require(collection, 0, 12, "collection header");
  const std::uint32_t count = U32(collection, 8);
  // The count comes from the file and can be any 32-bit value, so the product is formed in 64 bits
  // and checked before a vector of that size is allocated.
  Require(collection, 12, std::uint64_t{count} * 4, "collection member offsets");
  // The fallback at the end reads members[0], so an empty collection has to be refused here.
  if (count == 0) throw EFontFormatError("TrueType data: the collection has no member");
  std::vector<std::uint32_t> members(count);
  for (std::uint32_t i = 0; i < count; ++i) members[i] = U32(collection, 12 + 4 * std::uint64_t{i});

  for (const std::uint32_t member : members) {
    Require(collection, member, 12, "collection member header");
    const std::uint16_t numTables = U16(collection, std::uint64_t{member} + 4);
    Require(collection, std::uint64_t{member} + 12, std::uint64_t{numTables} * 16, "collection member directory");
    std::int64_t nameOffset = -1;
    for (std::uint64_t entry = std::uint64_t{member} + 12, i = 0; i < numTables; ++i, entry += 16)
      if (Tag(collection, entry) == "name") {
        // Table offsets in a collection count from the start of the file, not from the member's
        // header, so this value is used without adding member.
        nameOffset = U32(collection, entry + 8);
        break;
      }
    // A member without a name table cannot match by name, but the fallback can still pick it
    // through its index.
    if (nameOffset < 0) continue;
    const auto nameTable = static_cast<std::uint64_t>(nameOffset);
    Require(collection, nameTable, 6, "name table header");
    const std::uint16_t recordCount = U16(collection, nameTable + 2);
    const std::uint16_t stringOffset = U16(collection, nameTable + 4);
    Require(collection, nameTable + 6, std::uint64_t{recordCount} * 12, "name records");
    for (std::uint64_t record = nameTable + 6, r = 0; r < recordCount; ++r, record += 12) {
      if (U16(collection, record + 6) != 6) continue;  // not the PostScript name
      const std::uint16_t length = U16(collection, record + 8);
      // String positions are relative to the table's string storage: the table start, plus the
      // storage offset from the header, plus the record's own offset.
      const std::uint64_t position = nameTable + stringOffset + U16(collection, record + 10);
      Require(collection, position, length, "PostScript name");
      WideString postScriptName = DecodeNameString(U16(collection, record), collection.subspan(position, length));
      std::replace(postScriptName.begin(), postScriptName.end(), u'-', u' ');
      if (postScriptName == FFaceName) return static_cast<std::int32_t>(member);
      // Only the first PostScript name record of a member is compared; when it differs, the search
      // goes on with the next member.
      break;
    }
  }
  // No PostScript name matches (fontconfig may have substituted the family): take the member
  // that the font system chose.
  const bool inRange = fallbackIndex >= 0 && static_cast<std::uint32_t>(fallbackIndex) < count;
  return static_cast<std::int32_t>(members[inRange ? static_cast<std::size_t>(fallbackIndex) : 0]);
}

void TkvTrueTypeSubsetter::GetFontFile2Subset(TkvExtMemStream& AStream) {
  AStream.Clear();
  // FFont is a view into the bytes FFontData owns. It must not be used once FFontData is reset,
  // which is why both are dropped together after the output is written.
  FFont = FontProgram();
  FOutFont = std::make_unique<TkvExtMemStream>();
  FGlyfOut = std::make_unique<TkvExtMemStream>();
  FLocaOut = std::make_unique<TkvExtMemStream>();
  // The list has exactly MaxTables entries, the size of the offset, length and checksum arrays. A
  // tag added here needs MaxTables raised as well.
  FRequiredTables = {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};
  if (!FFont.empty()) {
    ReadTableDirectory();
    // Outlines in another format than glyf/loca have no subset: the whole font is kept.
    const bool hasOutlines =
        TableIndex("glyf") >= 0 && TableIndex("loca") >= 0 && TableIndex("head") >= 0 && TableIndex("maxp") >= 0;
    // Each step needs the results of the one before: locations need the directory, components need
    // the marks and the locations, the glyph count needs the complete set of kept glyphs, and the
    // rebuilt tables need that count.
    if (hasOutlines) {
      ReadGlyphLocations();
      MarkUsedGlyphs();
      AddCompositeComponents();
      FSubsetGlyphs = SubsetGlyphCount();
      BuildGlyfAndLoca();
      if (FTableOutCount > 0) AssembleSubset();
    }
  }
  const auto outSize = static_cast<std::size_t>(FOutFont->Size());
  // FOutFont is still empty when no subset was assembled, so a size of zero also leads to the
  // whole font being written.
  if (outSize > 0 && outSize < FFont.size())
    AStream.WriteBuffer(FOutFont->Memory(), outSize);
  else
    AStream.WriteBuffer(FFont.data(), FFont.size());
  AStream.SetPosition(0);
  FFont = {};
  FFontData.reset();
  FGlyphKept.clear();
  FOutFont.reset();
  FGlyfOut.reset();
  FLocaOut.reset();
}

// Returns the position of a table in the list of kept tables, which is also its index into
// FTableOffset, FTableLength and FTableChecksum, or -1 if the font lacks it. Callers must rule out
// -1 before using it as an index.
int TkvTrueTypeSubsetter::TableIndex(const std::string& tag) const {
  const int index = FAvailableTables.IndexOf(tag);
  return index < FTableOutCount ? index : -1;
}

void TkvTrueTypeSubsetter::ReadTableDirectory() {
  // FOffset is signed, so it goes through an unsigned 32-bit value first; widening it directly
  // would turn an offset above 2^31 - 1 into a huge 64-bit number.
  const auto directory = static_cast<std::uint64_t>(static_cast<std::uint32_t>(FOffset));
  Require(FFont, directory, 12, "offset table");
  const std::uint16_t numTables = U16(FFont, directory + 4);
  Require(FFont, directory + 12, std::uint64_t{numTables} * 16, "table directory");

  // The kept tables' indexes into the offset, length and checksum arrays must agree with this list.
  FAvailableTables.Clear();
  FTableOutCount = 0;
  for (std::uint64_t entry = directory + 12, i = 0; i < numTables; ++i, entry += 16) {
    const std::string tag = Tag(FFont, entry);
    if (std::find(FRequiredTables.begin(), FRequiredTables.end(), tag) == FRequiredTables.end()) continue;
    // Refusing duplicates also bounds the arrays: at most ten different tags can be accepted, so k
    // stays below MaxTables.
    if (FAvailableTables.IndexOf(tag) >= 0)
      throw EFontFormatError("TrueType data: table '" + tag + "' appears twice in the table directory");
    const std::uint32_t checksum = U32(FFont, entry + 4);
    const std::uint32_t offset = U32(FFont, entry + 8);
    const std::uint32_t length = U32(FFont, entry + 12);
    Require(FFont, offset, length, "table", tag);
    const auto k = static_cast<std::size_t>(FTableOutCount);
    FAvailableTables.Add(tag);
    FTableChecksum[k] = checksum;
    FTableOffset[k] = offset;
    FTableLength[k] = length;
    ++FTableOutCount;
    // Directory entries may come in any order, so only facts from the table itself are noted here.
    // Work that combines tables, such as reading loca with the format from head, waits for
    // ReadGlyphLocations.
    if (tag == "glyf") {
      FGlyfOffset = offset;
    } else if (tag == "loca") {
      FLocaOffset = offset;
    } else if (tag == "head") {
      if (length < StandardHeadLength)
        throw EFontFormatError("TrueType data: the head table is shorter than " + std::to_string(StandardHeadLength) +
                               " bytes");
      FLocaIsLong = U16(FFont, std::uint64_t{offset} + length - 4) == 1;
    } else if (tag == "maxp") {
      if (length < 6) throw EFontFormatError("TrueType data: the maxp table is shorter than 6 bytes");
      FNumGlyphs = U16(FFont, std::uint64_t{offset} + 4);
    }
  }
}

std::uint32_t TkvTrueTypeSubsetter::GlyphLocation(int glyph) const {
  const std::uint32_t entry = FLocaTable[static_cast<std::size_t>(glyph)];
  // The short format stores half the byte offset, so an entry of 100 means byte 200 of glyf.
  return FLocaIsLong ? entry : entry * 2;
}

void TkvTrueTypeSubsetter::ReadGlyphLocations() {
  // One entry more than there are glyphs: the length of glyph g is entry g + 1 minus entry g, and
  // the last glyph needs an end too.
  const std::size_t count = std::size_t{FNumGlyphs} + 1;
  const std::uint32_t entrySize = FLocaIsLong ? 4 : 2;
  const auto locaLength = FTableLength[static_cast<std::size_t>(TableIndex("loca"))];
  if (locaLength < count * entrySize)
    throw EFontFormatError("TrueType data: the loca table holds fewer than numGlyphs + 1 (" + std::to_string(count) +
                           ") entries");
  const auto glyfLength = FTableLength[static_cast<std::size_t>(TableIndex("glyf"))];
  // The directory check put the whole loca table inside the data.
  const TFontBytes loca = FFont.subspan(FLocaOffset, count * entrySize);
  FLocaTable.resize(count);
  std::uint32_t previous = 0;
  for (std::size_t g = 0; g < count; ++g) {
    FLocaTable[g] = FLocaIsLong ? U32(loca, 4 * g) : U16(loca, 2 * g);
    const std::uint32_t location = GlyphLocation(static_cast<int>(g));
    // Ascending locations that stay within glyf are the rule the later steps rely on: they
    // subtract neighbouring locations as unsigned numbers and copy the range without another
    // check. Equal neighbours are allowed and mean an empty glyph.
    if (location < previous)
      throw EFontFormatError("TrueType data: glyph locations out of order at glyph " + std::to_string(g));
    if (location > glyfLength)
      throw EFontFormatError("TrueType data: glyph " + std::to_string(g) + " lies beyond the end of the glyf table");
    previous = location;
  }
}

void TkvTrueTypeSubsetter::MarkUsedGlyphs() {
  FGlyphKept.assign(FNumGlyphs, false);
  // Entries that don't parse or lie outside the face are collected here and put back after the
  // list is cleared, so the caller can see which ones were not used.
  TStringList others;
  others.SetCaseSensitive(true);
  for (int i = 0; i < FUsedGlyphs.Count(); ++i) {
    int glyph = 0;
    if (ParseGlyphId(FUsedGlyphs.Strings(i), glyph) && glyph >= 0 && glyph < FNumGlyphs)
      FGlyphKept[static_cast<std::size_t>(glyph)] = true;
    else
      others.Add(FUsedGlyphs.Strings(i));
  }
  // The list is consumed: what remains names no glyph of the face.
  FUsedGlyphs.Clear();
  for (int i = 0; i < others.Count(); ++i) FUsedGlyphs.Add(others.Strings(i));
}

void TkvTrueTypeSubsetter::AddCompositeComponents() {
  // Components found are examined in turn, so that components of components are kept too; a glyph
  // already kept is not examined again, which also ends cycles.
  std::vector<int> pending;
  // Pushing from the highest id down makes the lowest id come off the stack first. The final set
  // of kept glyphs does not depend on this order.
  for (int g = FNumGlyphs - 1; g >= 0; --g)
    if (FGlyphKept[static_cast<std::size_t>(g)]) pending.push_back(g);
  while (!pending.empty()) {
    const int glyph = pending.back();
    pending.pop_back();
    const std::uint64_t start = std::uint64_t{FGlyfOffset} + GlyphLocation(glyph);
    const std::uint64_t end = std::uint64_t{FGlyfOffset} + GlyphLocation(glyph + 1);
    if (start == end) continue;  // an empty glyph has no header
    if (end - start < 10)
      throw EFontFormatError("TrueType data: glyph " + std::to_string(glyph) + " is shorter than its header");
    // A contour count of -1 marks a composite glyph; other glyphs refer to no components and need
    // no further look.
    if (static_cast<std::int16_t>(U16(FFont, start)) != -1) continue;
    std::uint64_t position = start + 10;  // past numberOfContours and the bounding box
    for (;;) {
      if (position + 4 > end)
        throw EFontFormatError("TrueType data: a component of glyph " + std::to_string(glyph) +
                               " runs past the end of the glyph");
      const std::uint16_t flags = U16(FFont, position);
      const std::uint16_t component = U16(FFont, position + 2);
      // The glyph is marked before it is pushed, so it enters the stack at most once. A component
      // id outside the face is passed over, since FGlyphKept has no entry for it.
      if (component < FNumGlyphs && !FGlyphKept[component]) {
        FGlyphKept[component] = true;
        pending.push_back(component);
      }
      if ((flags & MORE_COMPONENTS) == 0) break;
      // Skips flags and component id (4 bytes) plus the two arguments, as words or as bytes. With
      // word arguments and a single scale the step is 4 + 4 + 2 = 10 bytes. The check at the top
      // of the loop then tests the new position against the glyph's end.
      position += 4 + ((flags & ARG_1_AND_2_ARE_WORDS) ? 4 : 2);
      if (flags & WE_HAVE_A_SCALE)
        position += 2;
      else if (flags & WE_HAVE_AN_X_AND_Y_SCALE)
        position += 4;
      else if (flags & WE_HAVE_A_TWO_BY_TWO)
        position += 8;
    }
  }
}

int TkvTrueTypeSubsetter::SubsetGlyphCount() const {
  // Starts at 1 so that glyph 0 has an entry even when no higher glyph is kept. If the highest
  // kept glyph is 40, the count becomes 41.
  int count = 1;
  for (int g = FNumGlyphs - 1; g > 0; --g)
    if (FGlyphKept[static_cast<std::size_t>(g)]) {
      count = g + 1;
      break;
    }
  // Fewer glyphs need fewer horizontal metrics, which only a sound hhea and hmtx can give.
  const int hhea = TableIndex("hhea"), hmtx = TableIndex("hmtx");
  // This test must come before MetricsLength, which reads hhea through LongMetrics without
  // checking that the table exists or is long enough.
  if (hhea < 0 || hmtx < 0 || FTableLength[static_cast<std::size_t>(hhea)] < HheaLength) return FNumGlyphs;
  if (FTableLength[static_cast<std::size_t>(hmtx)] < MetricsLength(count)) return FNumGlyphs;
  // The minimum matters for a face with no glyphs, where the starting count of 1 would exceed the
  // source.
  return std::min<int>(count, FNumGlyphs);
}

// Requires an hhea table of at least HheaLength bytes. SubsetGlyphCount establishes this, and
// AssembleSubset calls it only when that function has returned fewer glyphs than the source has.
std::uint32_t TkvTrueTypeSubsetter::LongMetrics() const {
  const auto hhea = static_cast<std::size_t>(TableIndex("hhea"));
  return U16(FFont, std::uint64_t{FTableOffset[hhea]} + NumberOfHMetricsOffset);
}

std::uint32_t TkvTrueTypeSubsetter::MetricsLength(int glyphs) const {
  // An advance and a side bearing for each of the first numberOfHMetrics glyphs, a side bearing
  // alone for each glyph after them.
  const auto count = static_cast<std::uint32_t>(glyphs);
  const std::uint32_t longMetrics = std::min(LongMetrics(), count);
  // With 3 full metrics in the source, 5 glyphs take 4 * 3 + 2 * 2 = 16 bytes, and 2 glyphs take 4
  // * 2 = 8.
  return 4 * longMetrics + 2 * (count - longMetrics);
}

// Packs the kept outlines one after another and writes a location for each glyph id plus the final
// end. If glyphs 0 and 2 are kept with 20 and 12 bytes, the locations are 0, 20, 20, 32, so glyph
// 1 is empty and the ids do not shift.
void TkvTrueTypeSubsetter::BuildGlyfAndLoca() {
  const std::size_t count = static_cast<std::size_t>(FSubsetGlyphs) + 1;
  std::size_t glyfSize = 0;
  for (int g = 0; g < FSubsetGlyphs; ++g)
    if (FGlyphKept[static_cast<std::size_t>(g)]) glyfSize += GlyphLocation(g + 1) - GlyphLocation(g);
  // Both streams get their final size first, because the loop below writes through raw pointers
  // into their memory.
  FGlyfOut->SetSize(static_cast<std::int64_t>(glyfSize));
  FLocaOut->SetSize(static_cast<std::int64_t>(count * (FLocaIsLong ? 4 : 2)));
  std::uint8_t* glyf = FGlyfOut->Memory();
  std::uint8_t* loca = FLocaOut->Memory();
  std::uint32_t size = 0;
  for (std::size_t g = 0; g < count; ++g) {
    if (FLocaIsLong) {
      for (int b = 0; b < 4; ++b) *loca++ = static_cast<std::uint8_t>(size >> (24 - 8 * b));
    } else {
      // Halving loses nothing: short source locations are all even, so the lengths and their sum
      // are even too. The sum can't exceed the source's last location, so the half fits into 16
      // bits.
      const auto half = static_cast<std::uint16_t>(size / 2);
      *loca++ = static_cast<std::uint8_t>(half >> 8);
      *loca++ = static_cast<std::uint8_t>(half);
    }
    // The last pass writes only the end location; there is no glyph at that index to copy.
    if (g + 1 == count || !FGlyphKept[g]) continue;
    const std::uint32_t location = GlyphLocation(static_cast<int>(g));
    const std::uint32_t length = GlyphLocation(static_cast<int>(g) + 1) - location;
    if (length > 0) std::memcpy(glyf + size, FFont.data() + FGlyfOffset + location, length);
    size += length;
  }
}

void TkvTrueTypeSubsetter::AssembleSubset() {
  const int n = FTableOutCount;
  int entrySelector = 0;
  while ((2 << entrySelector) <= n) ++entrySelector;
  // The directory's search fields come from the largest power of two not above n. For 10 tables
  // that is 8, so entrySelector is 3, searchRange 128 and the range shift 160 - 128 = 32.
  const int searchRange = 16 * (1 << entrySelector);
  FOutFont->WriteULong(0x00010000);
  FOutFont->WriteUShort(static_cast<std::uint16_t>(n));
  FOutFont->WriteUShort(static_cast<std::uint16_t>(searchRange));
  FOutFont->WriteUShort(static_cast<std::uint16_t>(entrySelector));
  FOutFont->WriteUShort(static_cast<std::uint16_t>(16 * n - searchRange));

  // The rebuilt tables are summed anew: their source checksums describe other bytes.
  FGlyfOut->PadTo4Bytes();
  // The directory must state the length without padding, so the padding just added is taken off
  // again.
  const auto glyfLength = static_cast<std::uint32_t>(FGlyfOut->Size() - FGlyfOut->PadSize());
  FLocaOut->PadTo4Bytes();
  const auto locaLength = static_cast<std::uint32_t>(FLocaOut->Size() - FLocaOut->PadSize());

  // With fewer glyphs than the source, maxp counts them, hmtx keeps their metrics only and hhea
  // says how many of those are full metrics; all three are summed anew.
  const bool fewerGlyphs = FSubsetGlyphs < FNumGlyphs;
  // The spans in tables point into these two vectors, so they have to live until the last table is
  // written.
  std::vector<std::uint8_t> maxp, hhea;
  // Copies a source table and overwrites one big-endian 16-bit field, leaving the font data itself
  // untouched.
  auto patched = [&](std::vector<std::uint8_t>& copy, const std::string& tag, std::size_t field, std::uint32_t value) {
    const auto i = static_cast<std::size_t>(TableIndex(tag));
    copy.assign(FFont.begin() + FTableOffset[i], FFont.begin() + FTableOffset[i] + FTableLength[i]);
    copy[field] = static_cast<std::uint8_t>(value >> 8);
    copy[field + 1] = static_cast<std::uint8_t>(value);
  };
  if (fewerGlyphs) {
    patched(maxp, "maxp", MaxpNumGlyphsOffset, static_cast<std::uint32_t>(FSubsetGlyphs));
    patched(hhea, "hhea", NumberOfHMetricsOffset,
            std::min(LongMetrics(), static_cast<std::uint32_t>(FSubsetGlyphs)));
  }

  // What each table of the subset holds (length without padding), in directory order.
  std::vector<TFontBytes> tables(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const std::string& tag = FAvailableTables.Strings(k);
    const auto i = static_cast<std::size_t>(k);
    TFontBytes& table = tables[i];
    table = FFont.subspan(FTableOffset[i], FTableLength[i]);
    if (tag == "glyf")
      table = TFontBytes(FGlyfOut->Memory(), glyfLength);
    else if (tag == "loca")
      table = TFontBytes(FLocaOut->Memory(), locaLength);
    else if (fewerGlyphs && tag == "maxp")
      table = maxp;
    else if (fewerGlyphs && tag == "hhea")
      table = hhea;
    else if (fewerGlyphs && tag == "hmtx")
      table = table.first(MetricsLength(FSubsetGlyphs));
  }

  // The first table follows the 12-byte header and n directory entries of 16 bytes each: with 10
  // tables it starts at 172.
  std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(n);
  std::int64_t headOffset = -1;
  for (int k = 0; k < n; ++k) {
    const std::string& tag = FAvailableTables.Strings(k);
    const auto i = static_cast<std::size_t>(k);
    const auto length = static_cast<std::uint32_t>(tables[i].size());
    const bool rebuilt =
        tag == "glyf" || tag == "loca" || (fewerGlyphs && (tag == "maxp" || tag == "hhea" || tag == "hmtx"));
    if (tag == "head") headOffset = offset;
    FOutFont->WriteString(tag);
    // Tables copied unchanged keep the checksum from the source directory.
    FOutFont->WriteULong(rebuilt ? Checksum(tables[i].data(), tables[i].size()) : FTableChecksum[i]);
    FOutFont->WriteULong(offset);
    FOutFont->WriteULong(length);
    // Rounds up to a multiple of 4, so a table of 5 bytes advances the offset by 8. The writing
    // loop below pads in the same way and in the same order; otherwise the offsets would point to
    // the wrong places.
    offset += (length + 3) & ~std::uint32_t{3};
  }

  for (const TFontBytes& table : tables) {
    FOutFont->WriteBuffer(table.data(), table.size());
    FOutFont->PadTo4Bytes();
  }

  // The whole-file checksum goes into head.checkSumAdjustment, computed with that field at zero.
  if (headOffset >= 0) {
    std::uint8_t* adjustment = FOutFont->Memory() + headOffset + HeadChecksumAdjustmentOffset;
    std::memset(adjustment, 0, 4);
    // The subtraction wraps modulo 2^32. Since the field lies on a 4-byte boundary, storing the
    // value there brings the checksum of the whole file to exactly ChecksumMagic. This has to be
    // the last change to the output.
    const std::uint32_t value =
        ChecksumMagic - Checksum(FOutFont->Memory(), static_cast<std::size_t>(FOutFont->Size()));
    for (int b = 0; b < 4; ++b) adjustment[b] = static_cast<std::uint8_t>(value >> (24 - 8 * b));
  }
}

}  // namespace seitenwerk
