/*
 * Checks the deflate functions against zlib itself. Sample supplies repetitive input, and
 * ZlibCompress and ZlibUncompress are the reference the outputs are compared with, byte for byte
 * or after a round trip. Outputs are compared with EXPECT_TRUE and == where a failure would
 * otherwise print long binary strings.
 */
#include "pdf/Compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace seitenwerk {

namespace {

std::string Sample() {
  std::string text;
  // The number cycles through 0 to 36, so lines repeat without being equal. At 35 or 36 bytes a
  // line the text exceeds 70000 bytes, more than the 65535 a stored deflate block can hold.
  for (int i = 0; i < 2000; ++i) text += "q 1.0000 0 0 1.0000 0 0 cm " + std::to_string(i % 37) + " re f\r\n";
  return text;
}

TMemoryStream StreamOf(const std::string& bytes) {
  TMemoryStream s;
  s.WriteString(bytes);
  return s;
}

std::string ZlibCompress(const std::string& input, int level) {
  // compressBound gives the worst case; compress2 then replaces size with the length really
  // written, which cuts the result.
  uLongf size = compressBound(static_cast<uLong>(input.size()));
  std::vector<Bytef> out(size);
  EXPECT_EQ(compress2(out.data(), &size, reinterpret_cast<const Bytef*>(input.data()),
                      static_cast<uLong>(input.size()), level),
            Z_OK);
  return std::string(out.begin(), out.begin() + static_cast<long>(size));
}

std::string ZlibUncompress(const std::string& data, std::size_t expectedSize) {
  // The spare byte keeps the buffer non-empty for an expected size of 0 and lets output that is
  // one byte too long show up in the caller's comparison; still longer output fails with
  // Z_BUF_ERROR.
  std::vector<Bytef> out(expectedSize + 1);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())),
            Z_OK);
  return std::string(out.begin(), out.begin() + static_cast<long>(size));
}

// Levels 1 and 6 give the same bytes as zlib's one-shot compress2 at that level.
TEST(CompressStream, LevelsMapOntoZlibLevels) {
  const std::string input = Sample();
  const struct {
    TkvCompressionLevel Level;
    int ZlibLevel;
  } cases[] = {
      {TkvCompressionLevel::clNormal, 1},
      {TkvCompressionLevel::clMaxCompress, 6},
  };
  for (const auto& c : cases) {
    TMemoryStream source = StreamOf(input);
    TMemoryStream dest = StreamOf("prefix");
    // The result counts the bytes added, without the 6 of the prefix that dest already holds.
    const std::int64_t n = CompressStream(source, dest, c.Level, true);
    const std::string all = dest.AsString();
    ASSERT_EQ(all.substr(0, 6), "prefix");
    const std::string compressed = all.substr(6);
    EXPECT_EQ(n, static_cast<std::int64_t>(compressed.size()));
    EXPECT_TRUE(compressed == ZlibCompress(input, c.ZlibLevel)) << "differs from zlib level " << c.ZlibLevel;
    EXPECT_TRUE(ZlibUncompress(compressed, input.size()) == input);
  }
}

// Level 0: stored blocks, the input bytes stand in the output as they are.
TEST(CompressStream, FastestStoresTheBytesUncompressed) {
  const std::string input = Sample();
  TMemoryStream source = StreamOf(input);
  TMemoryStream dest;
  const std::int64_t n = CompressStream(source, dest, TkvCompressionLevel::clFastest, true);
  const std::string out = dest.AsString();
  EXPECT_EQ(n, dest.Size());
  // A zlib header: 0x78 is deflate with a 32 KiB window, 0x01 marks the lowest level.
  EXPECT_EQ(out.substr(0, 2), "\x78\x01");
  // Bit 0 of a block's first byte flags the last block; bits 1 and 2 hold its type, where 0 means
  // stored.
  EXPECT_EQ(out[2] & 0x06, 0) << "first block is not a stored block";
  EXPECT_GT(out.size(), input.size());
  // A piece of 1000 bytes is looked for because the headers between stored blocks break up the
  // whole input.
  EXPECT_NE(out.find(input.substr(0, 1000)), std::string::npos);
  EXPECT_TRUE(ZlibUncompress(out, input.size()) == input);
}

TEST(CompressStream, DisabledCopiesTheWholeSource) {
  TMemoryStream source = StreamOf("abc\r\n");
  source.SetPosition(3);  // the whole source counts, not what follows its position
  TMemoryStream dest = StreamOf("x");
  // With compression off the level has no effect: the 5 source bytes are added after the "x" and 5
  // is returned.
  EXPECT_EQ(CompressStream(source, dest, TkvCompressionLevel::clMaxCompress, false), 5);
  EXPECT_EQ(dest.AsString(), "xabc\r\n");
}

TEST(CompressStream, EmptySourceGivesAValidZlibStream) {
  TMemoryStream source;
  TMemoryStream dest;
  const std::int64_t n = CompressStream(source, dest, TkvCompressionLevel::clMaxCompress, true);
  // Even no input yields a header, an empty final block and a checksum, so the output is not
  // empty.
  EXPECT_EQ(dest.AsString(), ZlibCompress("", 6));
  EXPECT_EQ(n, dest.Size());
}

TEST(CompressStream, LargeInputSpansManyOutputChunks) {
  std::string input(3 * 1024 * 1024, '\0');
  // A fixed start value gives the same bytes on each run. The top byte is used because the low
  // bits of such a generator repeat quickly; the result hardly compresses, so the output stays
  // near 3 MiB.
  unsigned state = 12345;
  for (char& ch : input) {
    state = state * 1103515245u + 12345u;
    ch = static_cast<char>(state >> 24);
  }
  TMemoryStream source = StreamOf(input);
  TMemoryStream dest;
  CompressStream(source, dest, TkvCompressionLevel::clNormal, true);
  EXPECT_TRUE(ZlibUncompress(dest.AsString(), input.size()) == input);
}

// Every thread keeps its zlib states between streams. One used before, also for raw blocks and
// on another thread, writes the bytes of a new one.
TEST(CompressStream, AStateUsedBeforeWritesTheBytesOfANewOne) {
  const std::string input = Sample();
  const std::string other(50000, 'z');
  auto check = [&] {
    for (const auto& [level, zlibLevel] : {std::pair{TkvCompressionLevel::clNormal, 1},
                                           std::pair{TkvCompressionLevel::clMaxCompress, 6}}) {
      TMemoryStream scratch;
      DeflateBytes(reinterpret_cast<const std::uint8_t*>(other.data()), other.size(), scratch, level);
      DeflateRawBlock(reinterpret_cast<const std::uint8_t*>(other.data()), other.size(), false, scratch, level);
      // Round 0 follows a raw block, round 1 a complete zlib stream, so both kinds of earlier use
      // are covered.
      for (int round = 0; round < 2; ++round) {
        TMemoryStream dest;
        DeflateBytes(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), dest, level);
        EXPECT_TRUE(dest.AsString() == ZlibCompress(input, zlibLevel)) << "level " << zlibLevel << " round " << round;
      }
    }
  };
  check();
  std::thread(check).join();
}

}  // namespace

}  // namespace seitenwerk
