/*
 * Damages a sound font or font collection in one way at a time and expects EFontFormatError in
 * answer. Each case edits a fresh copy of the bytes, so no damage carries over to the next. Single
 * fonts go through Subset, where the message is checked too; collections go through GetFontFile2.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "tests/fonts/TrueTypeFixtures.h"

namespace seitenwerk {

using namespace truetype_fixtures;

namespace {

struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
};

// Entry g is where glyph g starts within glyf and entry g + 1 where it ends, so equal neighbours
// mean an empty glyph. The factor 4 fits the long format only.
std::uint32_t LocaEntry(const Bytes& font, int g) {
  return U32(font, Table(TableDirectory(font), "loca").Offset + 4 * static_cast<std::size_t>(g));
}
void SetLocaEntry(Bytes& font, int g, std::uint32_t value) {
  PutU32(font, Table(TableDirectory(font), "loca").Offset + 4 * static_cast<std::size_t>(g), value);
}
// The field is a byte position in the table's directory record: checksum at 4, offset at 8, length
// at 12.
void SetTableField(Bytes& font, const char* tag, std::size_t field, std::uint32_t value) {
  PutU32(font, Table(TableDirectory(font), tag).RecordOffset + field, value);
}

// A small, sound font (long glyph locations) holding A (36) and the composite Ä (134) with its parts.
const Bytes& SoundFont() {
  static const Bytes font = Subset(InstalledFont("Liberation Sans"), {36, 134});
  return font;
}

TEST(TrueTypeMalformed, DamagedFontDataRaisesAClearError) {
  // An offset of 0xFFFFFFF0 plus a maxp length of 32 wraps to 0x10 in 32 bits, which a bounds
  // check on that sum would accept. The composite cut to 12 bytes keeps its 10-byte header and
  // just the flags of the first component.
  const Damage damages[] = {
      {"truncated in the middle", [](Bytes& f) { f.resize(f.size() / 2); }},
      {"truncated inside the directory", [](Bytes& f) { f.resize(40); }},
      {"shorter than the offset table", [](Bytes& f) { f.resize(6); }},
      {"more tables than the data holds", [](Bytes& f) { PutU16(f, 4, 0xFFFF); }},
      {"glyf offset past the end", [](Bytes& f) { SetTableField(f, "glyf", 8, static_cast<std::uint32_t>(f.size())); }},
      {"loca length past the end", [](Bytes& f) { SetTableField(f, "loca", 12, 0xFFFFFFF0u); }},
      {"table offset and length overflow", [](Bytes& f) { SetTableField(f, "maxp", 8, 0xFFFFFFF0u); }},
      {"loca shorter than numGlyphs + 1", [](Bytes& f) { SetTableField(f, "loca", 12, 8); }},
      {"loca out of order", [](Bytes& f) { SetLocaEntry(f, 36, LocaEntry(f, 37) + 2); }},
      {"glyph beyond the glyf table", [](Bytes& f) {
         const auto directory = TableDirectory(f);
         // Entry numGlyphs is the final location, the end of the last glyph; it now lies 4 bytes
         // past glyf.
         SetLocaEntry(f, U16(f, Table(directory, "maxp").Offset + 4), Table(directory, "glyf").Length + 4);
       }},
      {"composite glyph cut inside its components", [](Bytes& f) { SetLocaEntry(f, 135, LocaEntry(f, 134) + 12); }},
      {"glyph shorter than its header", [](Bytes& f) { SetLocaEntry(f, 37, LocaEntry(f, 36) + 4); }},
      {"head table too short", [](Bytes& f) { SetTableField(f, "head", 12, 20); }},
      {"maxp table too short", [](Bytes& f) { SetTableField(f, "maxp", 12, 4); }},
      {"table listed twice", [](Bytes& f) {
         const auto directory = TableDirectory(f);
         const TableRecord& cvt = Table(directory, "cvt ");
         std::copy(cvt.Tag.begin(), cvt.Tag.end(), f.begin() + static_cast<long>(Table(directory, "fpgm").RecordOffset));
       }},
  };
  ASSERT_EQ(LocaEntry(SoundFont(), 37), LocaEntry(SoundFont(), 134)) << "glyphs 37..133 are empty in the fixture";
  for (const Damage& d : damages) {
    Bytes font = SoundFont();
    d.apply(font);
    try {
      Subset(font, {36, 134});
      ADD_FAILURE() << d.name << ": no error";
    } catch (const EFontFormatError& e) {
      EXPECT_NE(std::string(e.what()).find("TrueType data"), std::string::npos) << d.name;
    }
  }
}

TEST(TrueTypeMalformed, DamagedCollectionRaisesAClearError) {
  const Bytes collection = BuildCollection({InstalledFont("Liberation Sans"), InstalledFont("Liberation Sans", true)});
  // The member count sits at byte 8, the member offsets from byte 12 on. A count of 0x40000000
  // times 4 bytes wraps to 0 in 32 bits.
  const Damage damages[] = {
      {"header cut", [](Bytes& c) { c.resize(10); }},
      {"more members than offsets", [](Bytes& c) { PutU32(c, 8, 0x40000000u); }},
      {"no member", [](Bytes& c) { PutU32(c, 8, 0); }},
      {"member past the end", [](Bytes& c) { PutU32(c, 16, static_cast<std::uint32_t>(c.size() - 4)); }},
      {"member directory past the end", [](Bytes& c) { PutU16(c, U32(c, 12) + 4, 0xFFFF); }},
      {"name table past the end", [](Bytes& c) {
         PutU32(c, Table(TableDirectory(c, U32(c, 12)), "name").RecordOffset + 8, static_cast<std::uint32_t>(c.size()));
       }},
  };
  for (const Damage& d : damages) {
    Bytes damaged = collection;
    d.apply(damaged);
    // The name matches neither member, so the search cannot stop at the first and meets the second
    // one's bad offset too.
    TGivenFontSubsetter subsetter(u"Other", TFontFileData{damaged, true, 0});
    TMemoryStream out;
    EXPECT_THROW(subsetter.GetFontFile2(out), EFontFormatError) << d.name;
  }
}

}  // namespace

}  // namespace seitenwerk
