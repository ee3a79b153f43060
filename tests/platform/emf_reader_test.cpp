#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/metafile/EmfReader.h"
#include "platform/metafile/EmfWriter.h"
#include "tests/support/EmfRecordViews.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

namespace fs = std::filesystem;

using testing_support::CorpusFiles;

using testing_support::ReadThroughViews;

TEST(EmfReaderTest, EveryGoodCorpusFileEnumeratesToItsEofRecord) {
  std::size_t files = 0;
  for (const char* folder : {"emf", "emf-plus", "emf-uemf", "emf-written"}) {
    for (const fs::path& file : CorpusFiles(folder, ".emf")) {
      SCOPED_TRACE(file.string());
      const std::vector<std::uint8_t> bytes = ReadFileBytes(file.string());
      const TEmfReader reader(bytes);
      std::size_t refused = 0;
      std::uint32_t lastType = 0;
      const TEmfEnumeration result = reader.Enumerate([&](const TEmfRecord& r) {
        lastType = r.Type();
        if (!ReadThroughViews(r)) ++refused;
      });
      EXPECT_TRUE(result.Complete()) << result.Error;
      EXPECT_EQ(lastType, EMR_EOF);
      EXPECT_EQ(refused, 0u);
      ++files;
    }
  }
  EXPECT_GT(files, 150u);  // the four folders are there and were read
}

}  // namespace

namespace {

// What the reader makes of each corrupt file. Corruption in values that only a handler can judge
// (a wrong save index, a wrong object handle) leaves a sound record stream; corruption in sizes,
// counts and offsets is caught by the reader or by the record views.
enum class Outcome { Refused, StreamStops, ViewRefuses, SoundStructure };

TEST(EmfReaderTest, CorruptCorpusFilesStopCleanlyOrAreRefused) {
  struct Case { const char* file; Outcome outcome; };
  const Case cases[] = {
      {"bad_corrupted_2014-12-02-215339.emf", Outcome::SoundStructure},  // RESTOREDC index
      {"bad_corrupted_2014-12-02-215400.emf", Outcome::SoundStructure},  // description offset
      {"bad_corrupted_2014-12-02-215428.emf", Outcome::Refused},         // header
      {"bad_corrupted_2014-12-07-160856.emf", Outcome::SoundStructure},  // BEGINPATH
      {"bad_corrupted_2014-12-07-235709.emf", Outcome::ViewRefuses},     // EXTTEXTOUTW string
      {"bad_corrupted_2014-12-13-105759.emf", Outcome::ViewRefuses},
      {"bad_corrupted_2014-12-13-133727.emf", Outcome::SoundStructure},  // CREATEPEN handle
      {"bad_corrupted_2016-02-02-210039.emf", Outcome::SoundStructure},  // empty string
      {"bad_corrupted_2016-02-02-225639.emf", Outcome::StreamStops},
      {"bad_corrupted_2017-02-12-010400.emf", Outcome::SoundStructure},  // inside an EMF+ comment
  };
  EXPECT_EQ(std::size(cases), CorpusFiles("emf-bad", ".emf").size()) << "a corrupt file has no expectation";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = ReadFileBytes((testing_support::CorpusDir() / "emf-bad" / c.file).string());
    if (c.outcome == Outcome::Refused) {
      EXPECT_THROW(TEmfReader{bytes}, EMetafileError);
      continue;
    }
    const TEmfReader reader(bytes);
    std::size_t refused = 0;
    const TEmfEnumeration result = reader.Enumerate([&](const TEmfRecord& r) {
      if (!ReadThroughViews(r)) ++refused;
    });
    EXPECT_EQ(result.Complete(), c.outcome != Outcome::StreamStops) << result.Error;
    EXPECT_EQ(refused > 0, c.outcome == Outcome::ViewRefuses || c.outcome == Outcome::StreamStops);
    if (c.outcome == Outcome::StreamStops) {
      EXPECT_EQ(result.Records, 604u);
      EXPECT_NE(result.Error.find("record 604 at byte 63752"), std::string::npos) << result.Error;
    }
  }
  // The bad description offset is dropped, not trusted.
  const TEmfReader badDescription(ReadFileBytes(
      (testing_support::CorpusDir() / "emf-bad" / "bad_corrupted_2014-12-02-215400.emf").string()));
  EXPECT_TRUE(badDescription.Header().Description.empty());
}

}  // namespace


namespace {

// A small sound file: header, MOVETO, POLYGON16 (three points), LINETO, EOF.
std::vector<std::uint8_t> SmallFile() {
  TEmfWriter w;
  w.Point(EMR_MOVETOEX, {1, 2});
  const TPoint triangle[] = {{0, 0}, {10, 0}, {5, 8}};
  w.Poly(EMR_POLYGON, triangle);
  w.Point(EMR_LINETO, {3, 4});
  return w.Finish(Rect(0, 0, 99, 99));
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t v) {
  std::memcpy(bytes.data() + offset, &v, 4);
}

TEST(EmfReaderTest, BrokenRecordStreamsGiveTheSoundRecordsAndAnError) {
  const std::vector<std::uint8_t> good = SmallFile();
  const std::size_t header = TEmfReader(good).Header().HeaderSize;
  const std::size_t polygon = header + 16;  // after the 16-byte MOVETO record
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::size_t soundRecords;
    const char* error;
  };
  const Case cases[] = {
      {"cut inside a record", [&](auto& b) { b.resize(polygon + 20); }, 2, "runs past the end of the file"},
      {"cut inside a record's size", [&](auto& b) { b.resize(polygon + 6); }, 2, "truncated record"},
      {"size not a multiple of four", [&](auto& b) { PutU32(b, polygon + 4, 41); }, 2, "invalid record size 41"},
      {"size below eight", [&](auto& b) { PutU32(b, polygon + 4, 4); }, 2, "invalid record size 4"},
      {"size beyond the file", [&](auto& b) { PutU32(b, polygon + 4, 0xFFFFFFF0u); }, 2, "runs past the end"},
      {"no EOF record", [&](auto& b) { b.resize(b.size() - 20); }, 4, "without an EOF record"},
      {"a second header", [&](auto& b) { PutU32(b, polygon, EMR_HEADER); }, 2, "a second header record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    std::vector<std::uint32_t> types;
    const TEmfEnumeration result = TEmfReader(bytes).Enumerate([&](const TEmfRecord& r) { types.push_back(r.Type()); });
    EXPECT_FALSE(result.Complete());
    EXPECT_FALSE(result.ReachedEof);
    EXPECT_EQ(result.Records, c.soundRecords);
    EXPECT_EQ(types.size(), c.soundRecords);
    EXPECT_NE(result.Error.find(c.error), std::string::npos) << result.Error;
  }
}

TEST(EmfReaderTest, HeadersThatAreNoEmfAreRefused) {
  const std::vector<std::uint8_t> good = SmallFile();
  const std::function<void(std::vector<std::uint8_t>&)> damages[] = {
      [](auto& b) { b.resize(60); },                    // shorter than a header
      [](auto& b) { PutU32(b, 0, EMR_EOF); },           // not a header record
      [](auto& b) { PutU32(b, 40, 0x12345678); },       // no signature
      [](auto& b) { PutU32(b, 4, 84); },                // header below its fixed size
      [](auto& b) { PutU32(b, 4, 0x7FFFFFF0); },        // header beyond the file
  };
  for (const auto& damage : damages) {
    std::vector<std::uint8_t> bytes = good;
    damage(bytes);
    EXPECT_THROW(TEmfReader{bytes}, EMetafileError);
  }
}

// Builds one record from 32-bit words (type and size first) for the view tests.
TEmfRecord RecordOf(const std::vector<std::uint32_t>& words, std::vector<std::uint8_t>& storage) {
  storage.resize(words.size() * 4);
  std::memcpy(storage.data(), words.data(), storage.size());
  PutU32(storage, 4, static_cast<std::uint32_t>(storage.size()));
  return TEmfRecord(TByteView(storage), 7, 1000);
}

TEST(EmfReaderTest, ViewsRefuseFieldsBeyondTheirRecord) {
  std::vector<std::uint8_t> s;
  // A POLYGON16 that claims 1000 points but holds one.
  EXPECT_THROW(TEmrPoly(RecordOf({EMR_POLYGON16, 0, 0, 0, 0, 0, 1000, 0x00020001}, s)), EMetafileError);
  // A poly-polygon whose figures need more points than the record has.
  EXPECT_THROW(TEmrPolyPoly(RecordOf({EMR_POLYPOLYGON16, 0, 0, 0, 0, 0, 1, 1, 2, 0x00010001}, s)), EMetafileError);
  // A record too short for its fixed part.
  EXPECT_THROW(TEmrArc(RecordOf({EMR_ARC, 0, 1, 2, 3}, s)), EMetafileError);
  // A text whose string offset points past the record, and one whose count does.
  std::vector<std::uint32_t> text(19, 0);
  text[0] = EMR_EXTTEXTOUTW;
  text[11] = 2;           // two characters
  text[12] = 72;          // at offset 72: the last word
  text[13] = ETO_NO_RECT;
  const TEmrExtTextOut fits(RecordOf(text, s));
  EXPECT_EQ(fits.WideText().size(), 2u);
  text[11] = 3;
  std::vector<std::uint8_t> s2;
  const TEmrExtTextOut tooLong(RecordOf(text, s2));
  try {
    (void)tooLong.WideText();
    ADD_FAILURE() << "no error";
  } catch (const EMetafileError& e) {
    // The message names the record, its place in the file and the field.
    EXPECT_NE(std::string(e.what()).find("EMF record 7 (type 84, 76 bytes at file offset 1000): string of 6 bytes"),
              std::string::npos) << e.what();
  }
  text[11] = 1;
  text[12] = 0xFFFFFFFE;
  std::vector<std::uint8_t> s3;
  EXPECT_THROW((void)TEmrExtTextOut(RecordOf(text, s3)).WideText(), EMetafileError);
  // A region whose rectangle count exceeds its data.
  EXPECT_THROW((void)TEmrRegion(RecordOf({EMR_EXTSELECTCLIPRGN, 0, 48, 5, 32, 1, 9, 144, 0, 0, 1, 1, 0, 0, 1, 1}, s))
                   .Region(),
               EMetafileError);
}

// Held, a view cuts its arrays to the elements the record really holds, where a whole view refuses
// the record.
TEST(EmfReaderTest, HeldViewsCutArraysToWhatTheRecordHolds) {
  std::vector<std::uint8_t> s;
  // POLYGON16 claiming 1000 points, holding one.
  const TEmfRecord poly = RecordOf({EMR_POLYGON16, 0, 0, 0, 0, 0, 1000, 0x00020001}, s);
  const TEmrPoly heldPoly(poly, TEmfArrays::kHeld);
  ASSERT_EQ(heldPoly.Count(), 1u);
  EXPECT_EQ(heldPoly.Point(0).X, 1);
  EXPECT_EQ(heldPoly.Point(0).Y, 2);

  // POLYPOLYGON16 of two figures (2 and 5 points) claiming 9 points, holding 3: the second
  // figure keeps the one point left.
  std::vector<std::uint8_t> s2;
  const TEmfRecord polyPoly =
      RecordOf({EMR_POLYPOLYGON16, 0, 0, 0, 0, 0, 2, 9, 2, 5, 0x00010001, 0x00020002, 0x00030003}, s2);
  EXPECT_THROW(TEmrPolyPoly{polyPoly}, EMetafileError);
  const auto figures = TEmrPolyPoly(polyPoly, TEmfArrays::kHeld).Figures();
  ASSERT_EQ(figures.size(), 2u);
  EXPECT_EQ(figures[0].size(), 2u);
  ASSERT_EQ(figures[1].size(), 1u);
  EXPECT_EQ(figures[1][0].X, 3);

  // POLYDRAW16 claiming 6 points: all six points are there, but only four type bytes.
  std::vector<std::uint8_t> s3;
  const TEmfRecord polyDraw = RecordOf({EMR_POLYDRAW16, 0, 0, 0, 0, 0, 6, 1, 2, 3, 4, 5, 6, 0x02020206}, s3);
  EXPECT_THROW(TEmrPolyDraw{polyDraw}, EMetafileError);
  const TEmrPolyDraw heldDraw(polyDraw, TEmfArrays::kHeld);
  ASSERT_EQ(heldDraw.Count(), 4u);
  EXPECT_EQ(heldDraw.PointType(0), PT_MOVETO);
  EXPECT_EQ(heldDraw.PointType(3), PT_LINETO);

  // A clip region announcing three rectangles in more data than the record has, holding one.
  std::vector<std::uint8_t> s4;
  const TEmfRecord clip =
      RecordOf({EMR_EXTSELECTCLIPRGN, 0, 4096, RGN_AND, 32, 1, 3, 48, 0, 0, 9, 9, 1, 2, 3, 4}, s4);
  EXPECT_THROW((void)TEmrRegion(clip).Region(), EMetafileError);
  const TEmfRegion region = TEmrRegion(clip).Region(TEmfArrays::kHeld);
  EXPECT_TRUE(region.HasHeader);
  EXPECT_EQ(region.Declared, 3u);
  EXPECT_EQ(region.Bounds.Right, 9);
  ASSERT_EQ(region.Rects.size(), 1u);
  EXPECT_EQ(region.Rects[0].Bottom, 4);
}

TEST(EmfReaderTest, GradientViewChecksItsVerticesAndParts) {
  // Two vertices and one horizontal rectangle between them.
  std::vector<std::uint32_t> words = {EMR_GRADIENTFILL, 0, 0, 0, 0, 0, 2, 1, GRADIENT_FILL_RECT_H,
                                      10, 20, 0xFFFF0000, 0, 30, 40, 0x0000FFFF, 0x0000FFFF, 0, 1};
  std::vector<std::uint8_t> s;
  const TEmrGradientFill fill(RecordOf(words, s));
  const TEmfGradientVertex second = fill.Vertex(fill.PartVertex(0, 1));
  EXPECT_EQ(second.Point.X, 30);
  EXPECT_EQ(second.Red, 0xFFFF);
  EXPECT_EQ(second.Blue, 0xFFFF);
  // A part naming a vertex the record does not have.
  words.back() = 2;
  std::vector<std::uint8_t> s2;
  const TEmrGradientFill lying(RecordOf(words, s2));
  EXPECT_THROW((void)lying.Vertex(lying.PartVertex(0, 1)), EMetafileError);
  // Parts beyond the record.
  words[7] = 2;
  std::vector<std::uint8_t> s3;
  EXPECT_THROW(TEmrGradientFill{RecordOf(words, s3)}, EMetafileError);
}

}  // namespace

}  // namespace seitenwerk
