/*
 * Hashes bytes block by block: Update gathers them in a 64-byte buffer and hands each full block
 * to Transform, which folds it into the four state words; Final pads the message and writes those
 * words out. The buffer's fill level is not stored but derived from the running byte count, so the
 * two must stay in step. Final sends its padding through Update as well, so it alters count and
 * state and the object cannot go on hashing afterwards.
 */
#include "security/Md5.h"

#include <algorithm>
#include <cstring>

namespace seitenwerk {

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the table below holds 4 to 23.
constexpr std::uint32_t RotateLeft(std::uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

// Per-step shift amounts, four per round.
constexpr unsigned kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// T[i] = floor(2^32 * |sin(i + 1)|).
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

TMd5::TMd5() : FState{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void TMd5::Transform(const std::uint8_t block[64]) {
  std::uint32_t x[16];
  // Assembled low byte first whatever the machine's byte order: bytes 01 02 03 04 give 0x04030201.
  for (int i = 0; i < 16; ++i)
    x[i] = static_cast<std::uint32_t>(block[4 * i]) | static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<std::uint32_t>(block[4 * i + 2]) << 16 | static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
  std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f;
    int k;
    switch (round) {
      case 0: f = (b & c) | (~b & d); k = i; break;
      case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
    }
    const std::uint32_t next = b + RotateLeft(a + f + x[k] + kSine[i], kShift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Adding to the old state, modulo 2^32, is what chains each block to those before it.
  FState[0] += a;
  FState[1] += b;
  FState[2] += c;
  FState[3] += d;
}

void TMd5::Update(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Read before FLength grows: after 70 bytes, 6 are waiting in the buffer.
  std::size_t used = static_cast<std::size_t>(FLength % 64);
  FLength += size;
  while (size > 0) {
    const std::size_t take = std::min<std::size_t>(64 - used, size);
    std::memcpy(FBuffer.data() + used, bytes, take);
    used += take;
    bytes += take;
    size -= take;
    if (used == 64) {
      Transform(FBuffer.data());
      used = 0;
    }
  }
}

// The bit count is taken before padding, because Update counts the padding too. A 3-byte message
// gets 0x80, 52 zeros and 8 length bytes, one block in all; a 56-byte one needs 63 zeros and a
// second block.
TMd5Digest TMd5::Final() {
  // Padding: one 1 bit, zeros up to 56 mod 64, then the message length in bits, low byte first.
  const std::uint64_t bits = FLength * 8;
  const std::uint8_t one = 0x80;
  Update(&one, 1);
  const std::uint8_t zero = 0;
  while (FLength % 64 != 56) Update(&zero, 1);
  std::uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Update(length, 8);
  TMd5Digest digest;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) digest[static_cast<std::size_t>(4 * i + j)] = static_cast<std::uint8_t>(FState[i] >> (8 * j));
  return digest;
}

TMd5Digest Md5(const void* data, std::size_t size) {
  TMd5 md5;
  md5.Update(data, size);
  return md5.Final();
}

}  // namespace seitenwerk
