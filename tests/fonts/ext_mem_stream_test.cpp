/*
 * Checks a byte stream held in memory: values go out with the most significant byte first and come
 * back unchanged, and reads and skips stay within the bytes written. Writing and reading share one
 * position, so a test sets it back before it reads.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fonts/kvClasses3.h"
#include "platform/base/Exceptions.h"

namespace seitenwerk {

namespace {

std::vector<std::uint8_t> Bytes(const TkvExtMemStream& s) { return s.Bytes(); }

TEST(ExtMemStream, WritesBigEndianAndReadsBack) {
  TkvExtMemStream s;
  s.WriteByte(0xAB);
  s.WriteShort(-2);
  s.WriteUShort(0x1234);
  // This is minus 0x12345678, stored as the two's complement 0xEDCBA988, so sign and byte order
  // both show in the bytes.
  s.WriteLong(-305419896);
  s.WriteULong(0xDEADBEEF);
  s.WriteString("ab");
  const std::uint8_t raw[] = {7, 8};
  s.WriteByteArray(raw);
  const std::uint16_t shorts[] = {0x0102, 0xFFFE};
  s.WriteUShortArray(shorts);
  const std::uint32_t longs[] = {0x01020304};
  s.WriteULongArray(longs);
  EXPECT_EQ(Bytes(s), (std::vector<std::uint8_t>{0xAB, 0xFF, 0xFE, 0x12, 0x34, 0xED, 0xCB, 0xA9, 0x88, 0xDE, 0xAD,
                                                 0xBE, 0xEF, 'a', 'b', 7, 8, 1, 2, 0xFF, 0xFE, 1, 2, 3, 4}));

  s.SetPosition(0);
  EXPECT_EQ(s.ReadByte(), 0xAB);
  EXPECT_EQ(s.ReadShort(), -2);
  EXPECT_EQ(s.ReadUShort(), 0x1234);
  EXPECT_EQ(s.ReadLong(), -305419896);
  EXPECT_EQ(s.ReadULong(), 0xDEADBEEFu);
  EXPECT_EQ(s.ReadString(2), "ab");
  // The reads took 1 + 2 + 2 + 4 + 4 + 2 bytes; the ten bytes of the three arrays stay unread.
  EXPECT_EQ(s.Position(), 15);
}

TEST(ExtMemStream, ReadPastTheEndRaisesAndReadsNothingOutside) {
  TkvExtMemStream s;
  s.WriteUShort(0x0102);
  s.WriteByte(3);
  s.SetPosition(1);
  // From position 1 only two of the three bytes are left, and four are needed.
  EXPECT_THROW(s.ReadULong(), EReadError);
  s.SetPosition(2);
  EXPECT_THROW(s.ReadUShort(), EReadError);
  s.SetPosition(0);
  EXPECT_THROW(s.ReadString(4), EReadError);
}

TEST(ExtMemStream, SkipBytesStaysInsideTheStream) {
  struct Case {
    std::int64_t start, skip, expected;
  };
  // The extreme skips need a clamp that does not overflow: 9 + INT64_MAX does not fit in 64 bits.
  for (const Case& c : {Case{2, 3, 5}, Case{2, 100, 10}, Case{2, -5, 0}, Case{4, -1, 3},
                        Case{9, INT64_MAX, 10}, Case{1, INT64_MIN + 1, 0}}) {
    TkvExtMemStream s;
    s.WriteString(std::string(10, 'x'));
    s.SetPosition(c.start);
    s.SkipBytes(c.skip);
    EXPECT_EQ(s.Position(), c.expected) << "start " << c.start << " skip " << c.skip;
  }
}

TEST(ExtMemStream, PadTo4BytesAppendsZerosUpToAWholeWord) {
  for (int size = 0; size <= 8; ++size) {
    TkvExtMemStream s;
    s.WriteString(std::string(static_cast<std::size_t>(size), '\xFF'));
    // Padding has to go to the end even when the position is elsewhere.
    s.SetPosition(0);
    s.PadTo4Bytes();
    // The outer remainder turns 4 into 0 for whole words; size 5 gives 3.
    const int expectedPad = (4 - size % 4) % 4;
    EXPECT_EQ(s.PadSize(), expectedPad) << size;
    ASSERT_EQ(s.Size(), size + expectedPad) << size;
    EXPECT_EQ(s.Position(), s.Size());
    for (int i = size; i < s.Size(); ++i) EXPECT_EQ(s.Bytes()[static_cast<std::size_t>(i)], 0) << size;
  }
}

}  // namespace

}  // namespace seitenwerk
