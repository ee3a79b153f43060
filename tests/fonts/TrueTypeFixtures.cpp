/*
 * Reads, builds and checks TrueType data for the font tests without relying on the subsetter under
 * test. The byte helpers carry the rest: the directory reader is built on them, and the collection
 * builder uses that reader to copy tables and patch their offsets. Subset runs the subsetter over
 * given bytes, and FreeTypeFace then opens such bytes with FreeType as a second opinion. Broken
 * input ends in an exception or a recorded test failure.
 */
#include "tests/fonts/TrueTypeFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/base/Streams.h"
#include "platform/text/FontFiles.h"

namespace seitenwerk {

namespace truetype_fixtures {

// TrueType numbers are big-endian: the bytes 0x12 0x34 give 0x1234. Reading past the end throws,
// so truncated data fails the test instead of yielding garbage.
std::uint16_t U16(const Bytes& b, std::size_t offset) {
  if (offset + 2 > b.size()) throw std::out_of_range("U16 beyond the data");
  return static_cast<std::uint16_t>(b[offset] << 8 | b[offset + 1]);
}
std::uint32_t U32(const Bytes& b, std::size_t offset) {
  return std::uint32_t{U16(b, offset)} << 16 | U16(b, offset + 2);
}
// Overwrites bytes that must exist already; the data never grows here.
void PutU16(Bytes& b, std::size_t offset, std::uint16_t value) {
  b.at(offset) = static_cast<std::uint8_t>(value >> 8);
  b.at(offset + 1) = static_cast<std::uint8_t>(value);
}
void PutU32(Bytes& b, std::size_t offset, std::uint32_t value) {
  PutU16(b, offset, static_cast<std::uint16_t>(value >> 16));
  PutU16(b, offset + 2, static_cast<std::uint16_t>(value));
}

// The directory has a 12-byte header, with the table count at 4, followed by 16-byte records of
// tag, checksum, offset and length. Record 2 thus stands 12 + 32 = 44 bytes after the directory's
// start. For a collection member, pass the member's offset.
std::vector<TableRecord> TableDirectory(const Bytes& font, std::size_t directoryOffset) {
  std::vector<TableRecord> out;
  const int numTables = U16(font, directoryOffset + 4);
  for (int i = 0; i < numTables; ++i) {
    const std::size_t at = directoryOffset + 12 + 16 * static_cast<std::size_t>(i);
    TableRecord r;
    r.Tag = std::string(font.begin() + static_cast<long>(at), font.begin() + static_cast<long>(at) + 4);
    r.Checksum = U32(font, at + 4);
    r.Offset = U32(font, at + 8);
    r.Length = U32(font, at + 12);
    r.RecordOffset = at;
    out.push_back(r);
  }
  return out;
}

// The result points into the given directory, which must outlive it; do not pass a temporary.
const TableRecord& Table(const std::vector<TableRecord>& directory, const std::string& tag) {
  for (const TableRecord& r : directory)
    if (r.Tag == tag) return r;
  throw std::out_of_range("no table " + tag);
}

// The sum wraps at 32 bits. With a length of 6, the bytes 1 to 6 give 0x01020304 + 0x05060000 =
// 0x06080304; whatever follows the range is not read.
std::uint32_t Checksum(const Bytes& b, std::size_t offset, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4; ++j) word = word << 8 | (i + j < length ? b.at(offset + i + j) : 0u);
    sum += word;
  }
  return sum;
}

Bytes InstalledFont(const char* family, bool bold) {
  const TFontFileLocation location = MatchFontFile(Utf8ToWide(family), bold, false);
  if (location.FileName.empty()) throw std::runtime_error(std::string("font not installed: ") + family);
  return ReadFileBytes(location.FileName);
}

// Each font must be a single one with its directory at offset 0. Tables are copied for each
// member, even if two members hold the same ones.
Bytes BuildCollection(const std::vector<Bytes>& fonts) {
  Bytes out = {'t', 't', 'c', 'f', 0, 1, 0, 0};
  // Room for the member offsets, which are filled in once each member's position is known. With
  // two fonts the first member starts at 12 + 8 = 20.
  out.resize(12 + 4 * fonts.size());
  PutU32(out, 8, static_cast<std::uint32_t>(fonts.size()));
  for (std::size_t f = 0; f < fonts.size(); ++f) {
    const Bytes& font = fonts[f];
    const auto directory = TableDirectory(font);
    const std::size_t member = out.size();
    PutU32(out, 12 + 4 * f, static_cast<std::uint32_t>(member));
    const std::size_t headerSize = 12 + 16 * directory.size();
    // Header and records are copied first, still with the old table offsets; the loop below
    // corrects each record once its table's new place is known.
    out.insert(out.end(), font.begin(), font.begin() + static_cast<long>(headerSize));
    for (const TableRecord& r : directory) {
      while (out.size() % 4 != 0) out.push_back(0);
      // Table offsets of a collection member count from the start of the collection file.
      PutU32(out, member + (r.RecordOffset) + 8, static_cast<std::uint32_t>(out.size()));
      out.insert(out.end(), font.begin() + r.Offset, font.begin() + r.Offset + r.Length);
    }
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

// Each offset returned can be passed to TableDirectory as the start of that member's directory.
std::vector<std::uint32_t> CollectionMembers(const Bytes& collection) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < U32(collection, 8); ++i) out.push_back(U32(collection, 12 + 4 * i));
  return out;
}

Bytes Subset(const Bytes& font, const std::set<int>& glyphs) {
  TFontFileData data;
  data.Bytes = font;
  TGivenFontSubsetter subsetter(u"Given", data);
  // The subsetter takes glyph ids as decimal strings.
  for (int g : glyphs) subsetter.UsedGlyphs().Add(std::to_string(g));
  TkvExtMemStream out;
  subsetter.GetFontFile2Subset(out);
  // The stream must come back rewound, so that a reader starts at the first byte.
  EXPECT_EQ(out.Position(), 0);
  return out.Bytes();
}

// FreeType reads from the caller's buffer for as long as the face is open, hence the copy in
// FData. Refused data records a failure but does not throw; the face stays null and the other
// methods return zero or empty results.
FreeTypeFace::FreeTypeFace(const Bytes& data, long faceIndex) : FData(data) {
  if (FT_Init_FreeType(&FLibrary) != 0) throw std::runtime_error("FreeType did not start");
  const FT_Error error = FT_New_Memory_Face(FLibrary, FData.data(), static_cast<FT_Long>(FData.size()), faceIndex, &FFace);
  if (error != 0) {
    ADD_FAILURE() << "FreeType refuses the font data: error " << error;
    FFace = nullptr;
  }
}

FreeTypeFace::~FreeTypeFace() {
  // The face belongs to the library and has to go first.
  if (FFace != nullptr) FT_Done_Face(FFace);
  FT_Done_FreeType(FLibrary);
}

int FreeTypeFace::NumGlyphs() const { return FFace ? static_cast<int>(FFace->num_glyphs) : 0; }

// 0 is the missing glyph, returned for a character the font does not map and also when no face is
// loaded.
unsigned FreeTypeFace::GlyphOf(char32_t c) const { return FFace ? FT_Get_Char_Index(FFace, c) : 0; }

Outline FreeTypeFace::GlyphOutline(unsigned glyph) const {
  Outline o;
  if (!FFace || FT_Load_Glyph(FFace, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
    ADD_FAILURE() << "glyph " << glyph << " does not load";
    return o;
  }
  // The outline lives in the face's glyph slot, which the next load overwrites, so everything is
  // copied out.
  const FT_Outline& outline = FFace->glyph->outline;
  o.Contours = outline.n_contours;
  o.ContourEnds.assign(outline.contours, outline.contours + outline.n_contours);
  for (int i = 0; i < outline.n_points; ++i) {
    o.Coordinates.push_back(outline.points[i].x);
    o.Coordinates.push_back(outline.points[i].y);
  }
  o.Tags.assign(outline.tags, outline.tags + outline.n_points);
  return o;
}

std::vector<unsigned> FreeTypeFace::Components(unsigned glyph) const {
  std::vector<unsigned> out;
  // Without recursion FreeType leaves a composite glyph unresolved and lists only its direct
  // components. A glyph that fails to load gives an empty list too, without a test failure.
  if (!FFace || FT_Load_Glyph(FFace, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0) return out;
  if (FFace->glyph->format != FT_GLYPH_FORMAT_COMPOSITE) return out;
  for (FT_UInt i = 0; i < FFace->glyph->num_subglyphs; ++i) {
    FT_Int index = 0, arg1 = 0, arg2 = 0;
    FT_UInt flags = 0;
    FT_Matrix transform;
    FT_Get_SubGlyph_Info(FFace->glyph, i, &index, &flags, &arg1, &arg2, &transform);
    out.push_back(static_cast<unsigned>(index));
  }
  return out;
}

int FreeTypeFace::AdvanceWidth(char32_t c) const {
  if (!FFace || FT_Load_Glyph(FFace, GlyphOf(c), FT_LOAD_NO_SCALE) != 0) return 0;
  // Multiplied before the division, which cuts off the fraction: 1229 units at 2048 per em give
  // 600.
  return static_cast<int>(FFace->glyph->metrics.horiAdvance * 1000 / FFace->units_per_EM);
}

std::string FreeTypeFace::PostScriptName() const {
  const char* name = FFace ? FT_Get_Postscript_Name(FFace) : nullptr;
  // FreeType returns null for a font without such a name, and a std::string must not be built from
  // null.
  return name ? name : "";
}

}  // namespace truetype_fixtures

}  // namespace seitenwerk
