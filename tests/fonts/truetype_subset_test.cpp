#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/fonts/TrueTypeFixtures.h"

namespace seitenwerk {

using namespace truetype_fixtures;

namespace {

const std::set<std::string> KeptTags = {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};

std::set<int> GlyphsOf(const FreeTypeFace& face, std::u32string text) {
  std::set<int> glyphs;
  for (char32_t c : text) glyphs.insert(static_cast<int>(face.GlyphOf(c)));
  return glyphs;
}

// Glyph ids whose data the subset holds (non-empty location ranges).
std::set<int> GlyphsWithData(const Bytes& font) {
  const auto directory = TableDirectory(font);
  const bool isLong = U16(font, Table(directory, "head").Offset + 50) == 1;
  const std::size_t loca = Table(directory, "loca").Offset;
  const int numGlyphs = U16(font, Table(directory, "maxp").Offset + 4);
  auto location = [&](int g) {
    return isLong ? U32(font, loca + 4 * static_cast<std::size_t>(g)) : 2u * U16(font, loca + 2 * static_cast<std::size_t>(g));
  };
  std::set<int> out;
  for (int g = 0; g < numGlyphs; ++g)
    if (location(g + 1) > location(g)) out.insert(g);
  return out;
}

// Checks that every kept glyph keeps its outline and every other glyph is empty; the subset's
// glyphs end with the highest one kept.
void ExpectSameOutlines(const Bytes& full, const Bytes& subset, const std::set<int>& kept, long fullFaceIndex = 0) {
  FreeTypeFace source(full, fullFaceIndex);
  FreeTypeFace result(subset);
  ASSERT_TRUE(result.Loaded());
  ASSERT_EQ(result.NumGlyphs(), *kept.rbegin() + 1);
  EXPECT_EQ(GlyphsWithData(subset), kept);
  for (int g : kept) EXPECT_EQ(result.GlyphOutline(static_cast<unsigned>(g)), source.GlyphOutline(static_cast<unsigned>(g))) << "glyph " << g;
}

TEST(TrueTypeSubset, ShortTextKeepsItsOutlinesAndTheComponentsOfComposites) {
  const Bytes full = InstalledFont("Liberation Sans");
  FreeTypeFace face(full);
  const unsigned aUmlaut = face.GlyphOf(U'\u00C4');
  const std::vector<unsigned> components = face.Components(aUmlaut);
  ASSERT_FALSE(components.empty()) << "Ä is expected to be a composite glyph";
  const int last = face.NumGlyphs() - 1;
  std::set<int> used = GlyphsOf(face, U"Hallo \u00C4rger");
  used.insert(last);  // the last glyph's length comes from the final location entry

  const Bytes subset = Subset(full, used);
  EXPECT_LT(subset.size(), full.size() / 4);
  std::set<int> kept = used;
  kept.insert(components.begin(), components.end());
  kept.erase(static_cast<int>(face.GlyphOf(U' ')));  // the space glyph has no outline
  ExpectSameOutlines(full, subset, kept);
  for (unsigned c : components) EXPECT_TRUE(GlyphsWithData(subset).count(static_cast<int>(c))) << c;
}

TEST(TrueTypeSubset, ComponentsOfComponentsAreKept) {
  const Bytes full = InstalledFont("DejaVu Sans");
  FreeTypeFace face(full);
  // Find a composite glyph with a composite component.
  unsigned outer = 0, inner = 0;
  for (unsigned g = 0; g < static_cast<unsigned>(face.NumGlyphs()) && inner == 0; ++g)
    for (unsigned c : face.Components(g))
      if (!face.Components(c).empty()) {
        outer = g;
        inner = c;
        break;
      }
  ASSERT_NE(inner, 0u) << "DejaVu Sans is expected to hold nested composite glyphs";

  const Bytes subset = Subset(full, {static_cast<int>(outer)});
  std::set<int> kept = {static_cast<int>(outer)};
  for (unsigned c : face.Components(outer)) {
    kept.insert(static_cast<int>(c));
    for (unsigned cc : face.Components(c)) kept.insert(static_cast<int>(cc));
  }
  FreeTypeFace result(subset);
  EXPECT_EQ(result.GlyphOutline(outer), face.GlyphOutline(outer));
  EXPECT_EQ(GlyphsWithData(subset), kept);
}

TEST(TrueTypeSubset, DirectoryChecksumsAndLayoutVerify) {
  const Bytes full = InstalledFont("Liberation Sans");
  const Bytes subset = Subset(full, {36, 37, 68});
  const auto source = TableDirectory(full);
  const auto directory = TableDirectory(subset);

  // Offset table for the table count.
  const std::size_t n = directory.size();
  EXPECT_EQ(U32(subset, 0), 0x00010000u);
  EXPECT_EQ(U16(subset, 6), 16 * 8);  // searchRange for 10 tables
  EXPECT_EQ(U16(subset, 8), 3);
  EXPECT_EQ(U16(subset, 10), 16 * n - 128);

  // The kept tables in the source's order, each on a word boundary, zero padded, checksums right.
  std::vector<std::string> expectedOrder, order;
  for (const TableRecord& r : source)
    if (KeptTags.count(r.Tag)) expectedOrder.push_back(r.Tag);
  std::size_t next = 12 + 16 * n;
  for (const TableRecord& r : directory) {
    order.push_back(r.Tag);
    EXPECT_EQ(r.Offset, next) << r.Tag;
    next = r.Offset + ((r.Length + 3) & ~3u);
    for (std::size_t i = r.Offset + r.Length; i < next; ++i) EXPECT_EQ(subset.at(i), 0) << r.Tag;
    Bytes table(subset.begin() + r.Offset, subset.begin() + r.Offset + r.Length);
    if (r.Tag == "head") PutU32(table, 8, 0);
    EXPECT_EQ(Checksum(table, 0, table.size()), r.Checksum) << r.Tag;
    const TableRecord& from = Table(source, r.Tag);
    const Bytes original(full.begin() + from.Offset, full.begin() + from.Offset + from.Length);
    if (r.Tag == "maxp" || r.Tag == "hhea") {
      // The same table but for the glyph count (glyphs 0 … 68) and the full metrics among them.
      const std::size_t field = r.Tag == "maxp" ? 4 : 34;
      Bytes expected = original;
      PutU16(expected, field, r.Tag == "maxp" ? 69 : std::min<std::uint16_t>(69, U16(original, field)));
      EXPECT_EQ(table, expected) << r.Tag;
    } else if (r.Tag == "hmtx") {
      // The metrics of the first 69 glyphs.
      const std::size_t longMetrics = std::min<std::size_t>(69, U16(full, Table(source, "hhea").Offset + 34));
      EXPECT_EQ(table, Bytes(original.begin(), original.begin() + static_cast<long>(4 * longMetrics + 2 * (69 - longMetrics))));
    } else if (r.Tag != "glyf" && r.Tag != "loca" && r.Tag != "head") {
      EXPECT_EQ(original, table) << r.Tag;
    }
  }
  EXPECT_EQ(order, expectedOrder);
  EXPECT_EQ(next, subset.size());
  // Whole-file checksum through head.checkSumAdjustment.
  EXPECT_EQ(Checksum(subset, 0, subset.size()), 0xB1B0AFBAu);
  // head keeps the glyph location format and everything but the adjustment.
  const TableRecord& head = Table(directory, "head");
  const TableRecord& sourceHead = Table(source, "head");
  for (std::size_t i = 0; i < head.Length; ++i) {
    if (i >= 8 && i < 12) continue;  // checkSumAdjustment
    EXPECT_EQ(subset[head.Offset + i], full[sourceHead.Offset + i]) << "head byte " << i;
  }
  // A location for each glyph up to the highest one kept, and one for the end.
  EXPECT_EQ(Table(directory, "loca").Length, 4u * (68 + 1 + 1));
}

// A copy of a small long-format font with its loca table rewritten in the short format.
Bytes WithShortLocations(Bytes font) {
  const auto directory = TableDirectory(font);
  const TableRecord& loca = Table(directory, "loca");
  const TableRecord& head = Table(directory, "head");
  const int numGlyphs = U16(font, Table(directory, "maxp").Offset + 4);
  for (int g = 0; g <= numGlyphs; ++g) {
    const std::uint32_t location = U32(font, loca.Offset + 4 * static_cast<std::size_t>(g));
    EXPECT_EQ(location % 2, 0u);
    PutU16(font, loca.Offset + 2 * static_cast<std::size_t>(g), static_cast<std::uint16_t>(location / 2));
  }
  PutU32(font, loca.RecordOffset + 12, 2u * static_cast<std::uint32_t>(numGlyphs + 1));
  PutU16(font, head.Offset + 50, 0);
  return font;
}

TEST(TrueTypeSubset, ShortGlyphLocationsStayShort) {
  const Bytes full = InstalledFont("Liberation Sans");
  const Bytes source = WithShortLocations(Subset(full, {36, 37, 38, 68, 69}));
  const Bytes subset = Subset(source, {37, 69});
  const auto directory = TableDirectory(subset);
  EXPECT_EQ(U16(subset, Table(directory, "head").Offset + 50), 0);
  EXPECT_EQ(Table(directory, "loca").Length, 2u * (69 + 1 + 1));
  ExpectSameOutlines(source, subset, {37, 69});
}

TEST(TrueTypeSubset, ResultNoSmallerThanTheSourceLeavesTheSource) {
  const Bytes full = InstalledFont("Liberation Sans");
  const Bytes small = Subset(full, {36, 37});
  // The same glyphs again give a subset exactly as large: the source stays.
  EXPECT_EQ(Subset(small, {36, 37}), small);
  // Fewer glyphs make it smaller.
  EXPECT_LT(Subset(small, {36}).size(), small.size());
}

TEST(TrueTypeSubset, FontsWithoutGlyphOutlinesOrDataStayWhole) {
  const Bytes full = InstalledFont("Liberation Sans");
  Bytes noGlyf = Subset(full, {36});
  noGlyf.at(Table(TableDirectory(noGlyf), "glyf").RecordOffset + 3) = '_';
  EXPECT_EQ(Subset(noGlyf, {36}), noGlyf);
  EXPECT_TRUE(Subset(Bytes{}, {36}).empty());
}

TEST(TrueTypeSubset, WithoutHorizontalHeaderTheGlyphCountStays) {
  // Without hhea the metrics cannot be cut to fewer glyphs, so every glyph keeps its place.
  const Bytes full = InstalledFont("Liberation Sans");
  Bytes noHhea = full;
  noHhea.at(Table(TableDirectory(noHhea), "hhea").RecordOffset + 3) = '_';
  const Bytes subset = Subset(noHhea, {36, 68});
  EXPECT_EQ(U16(subset, Table(TableDirectory(subset), "maxp").Offset + 4), FreeTypeFace(full).NumGlyphs());
  EXPECT_EQ(GlyphsWithData(subset), (std::set<int>{36, 68}));
}

TEST(TrueTypeSubset, UnknownAndOutOfRangeGlyphEntriesAreIgnored) {
  const Bytes full = InstalledFont("Liberation Sans");
  TFontFileData data;
  data.Bytes = full;
  TGivenFontSubsetter subsetter(u"Given", data);
  for (const char* entry : {"36", "abc", "-5", "99999", "7x", "", "36"}) subsetter.UsedGlyphs().Add(entry);
  TkvExtMemStream out;
  subsetter.GetFontFile2Subset(out);
  EXPECT_EQ(GlyphsWithData(out.Bytes()), (std::set<int>{36}));
}

TEST(TrueTypeSubset, FaceOfACollectionIsFoundByItsPostScriptName) {
  const Bytes regular = InstalledFont("Liberation Sans");
  const Bytes bold = InstalledFont("Liberation Sans", true);
  ASSERT_EQ(FreeTypeFace(bold).PostScriptName(), "LiberationSans-Bold");
  const Bytes collection = BuildCollection({regular, bold});
  const auto members = CollectionMembers(collection);

  struct Case {
    WideString face;
    int fontSystemIndex;
    std::size_t member;
  };
  for (const Case& c : {Case{u"LiberationSans Bold", 0, 1}, Case{u"LiberationSans", 1, 0},
                        Case{u"LiberationSans-Bold", 0, 0}, Case{u"Not There", 1, 1}, Case{u"Not There", 7, 0}}) {
    TFontFileData data{collection, true, c.fontSystemIndex};
    TGivenFontSubsetter subsetter(c.face, data);
    TMemoryStream whole;
    subsetter.GetFontFile2(whole);
    EXPECT_EQ(whole.Bytes(), collection);
    EXPECT_EQ(subsetter.Offset(), static_cast<std::int32_t>(members[c.member])) << WideToUtf8(c.face);
  }

  // Without its Macintosh records the bold member is known by its Windows (UTF-16BE) name.
  Bytes windowsNames = collection;
  const std::size_t name = Table(TableDirectory(windowsNames, members[1]), "name").Offset;
  for (std::size_t r = 0; r < U16(windowsNames, name + 2); ++r) {
    const std::size_t record = name + 6 + 12 * r;
    if (U16(windowsNames, record) == 1 && U16(windowsNames, record + 6) == 6) PutU16(windowsNames, record + 6, 0xFF06);
  }
  TGivenFontSubsetter byWindowsName(u"LiberationSans Bold", TFontFileData{windowsNames, true, 0});
  TMemoryStream ignored;
  byWindowsName.GetFontFile2(ignored);
  EXPECT_EQ(byWindowsName.Offset(), static_cast<std::int32_t>(members[1]));

  // The subset of the bold member is a single font with the bold outlines.
  TGivenFontSubsetter subsetter(u"LiberationSans Bold", TFontFileData{collection, true, 0});
  subsetter.UsedGlyphs().Add("36");
  subsetter.UsedGlyphs().Add("134");
  TkvExtMemStream out;
  subsetter.GetFontFile2Subset(out);
  FreeTypeFace boldFace(bold);
  std::set<int> kept = {36, 134};
  for (unsigned c : boldFace.Components(134)) kept.insert(static_cast<int>(c));
  ExpectSameOutlines(collection, out.Bytes(), kept, 1);
  EXPECT_EQ(Checksum(out.Bytes(), 0, out.Bytes().size()), 0xB1B0AFBAu);
}

TEST(TrueTypeSubset, InstalledFaceThroughTheFontSystem) {
  // Arial is not installed; fontconfig substitutes Liberation Sans, whose file is read whole.
  TkvTrueTypeSubsetter subsetter(u"Arial", true, true);
  TMemoryStream whole;
  subsetter.GetFontFile2(whole);
  FreeTypeFace face(whole.Bytes());
  EXPECT_EQ(face.PostScriptName(), "LiberationSans-BoldItalic");
  EXPECT_EQ(subsetter.Offset(), 0);
}

}  // namespace

}  // namespace seitenwerk
