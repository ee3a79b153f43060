// Run-length codes of the fax standard: terminating codes 0-63 and make-up codes 64-1728 per
// colour, and the extended make-up codes 1792-2560 that both colours share.

#include <string_view>

#include "pdf/ccitt_bits.h"

namespace seitenwerk {

namespace ccitt {

namespace {

// One code word. Length is kept because leading zeros belong to the code: white run 2, 0111, and
// white run 0, 00110101, could not be written from their values alone.
struct TCode {
  std::uint16_t Bits;
  std::uint8_t Length;
};

// The tables are written as bit strings, as the standard prints them.
constexpr TCode C(std::string_view bits) {
  // Sixteen bits are enough, as the longest code in the tables has 13.
  std::uint16_t value = 0;
  // Each character shifts the value left and adds its bit, so "0111" gives 0, 1, 3, 7 and is
  // stored as value 7, length 4.
  for (char c : bits) value = static_cast<std::uint16_t>((value << 1) | (c == '1' ? 1 : 0));
  return {value, static_cast<std::uint8_t>(bits.size())};
}

// Indexed by run length, so the order of the entries is part of the data: entry 0 is the code for
// an empty white run.
constexpr TCode kWhiteTerminating[64] = {
  C("00110101"), C("000111"), C("0111"), C("1000"), C("1011"), C("1100"), C("1110"), C("1111"),
  C("10011"), C("10100"), C("00111"), C("01000"), C("001000"), C("000011"), C("110100"), C("110101"),
  C("101010"), C("101011"), C("0100111"), C("0001100"), C("0001000"), C("0010111"), C("0000011"), C("0000100"),
  C("0101000"), C("0101011"), C("0010011"), C("0100100"), C("0011000"), C("00000010"), C("00000011"), C("00011010"),
  C("00011011"), C("00010010"), C("00010011"), C("00010100"), C("00010101"), C("00010110"), C("00010111"), C("00101000"),
  C("00101001"), C("00101010"), C("00101011"), C("00101100"), C("00101101"), C("00000100"), C("00000101"), C("00001010"),
  C("00001011"), C("01010010"), C("01010011"), C("01010100"), C("01010101"), C("00100100"), C("00100101"), C("01011000"),
  C("01011001"), C("01011010"), C("01011011"), C("01001010"), C("01001011"), C("00110010"), C("00110011"), C("00110100"),
};

// Same indexing as the white table. PutRun picks the table by colour, and the two must not be
// mixed, because a decoder knows the colour only from the alternation of runs.
constexpr TCode kBlackTerminating[64] = {
  C("0000110111"), C("010"), C("11"), C("10"), C("011"), C("0011"), C("0010"), C("00011"),
  C("000101"), C("000100"), C("0000100"), C("0000101"), C("0000111"), C("00000100"), C("00000111"), C("000011000"),
  C("0000010111"), C("0000011000"), C("0000001000"), C("00001100111"), C("00001101000"), C("00001101100"), C("00000110111"), C("00000101000"),
  C("00000010111"), C("00000011000"), C("000011001010"), C("000011001011"), C("000011001100"), C("000011001101"), C("000001101000"), C("000001101001"),
  C("000001101010"), C("000001101011"), C("000011010010"), C("000011010011"), C("000011010100"), C("000011010101"), C("000011010110"), C("000011010111"),
  C("000001101100"), C("000001101101"), C("000011011010"), C("000011011011"), C("000001010100"), C("000001010101"), C("000001010110"), C("000001010111"),
  C("000001100100"), C("000001100101"), C("000001010010"), C("000001010011"), C("000000100100"), C("000000110111"), C("000000111000"), C("000000100111"),
  C("000000101000"), C("000001011000"), C("000001011001"), C("000000101011"), C("000000101100"), C("000001011010"), C("000001100110"), C("000001100111"),
};

// Index k holds the code for (k + 1) × 64, for k = 0 … 26 (64 … 1728).
constexpr TCode kWhiteMakeUp[27] = {
  C("11011"), C("10010"), C("010111"), C("0110111"), C("00110110"), C("00110111"), C("01100100"), C("01100101"),
  C("01101000"), C("01100111"), C("011001100"), C("011001101"), C("011010010"), C("011010011"), C("011010100"), C("011010101"),
  C("011010110"), C("011010111"), C("011011000"), C("011011001"), C("011011010"), C("011011011"), C("010011000"), C("010011001"),
  C("010011010"), C("011000"), C("010011011"),
};

constexpr TCode kBlackMakeUp[27] = {
  C("0000001111"), C("000011001000"), C("000011001001"), C("000001011011"), C("000000110011"), C("000000110100"), C("000000110101"), C("0000001101100"),
  C("0000001101101"), C("0000001001010"), C("0000001001011"), C("0000001001100"), C("0000001001101"), C("0000001110010"), C("0000001110011"), C("0000001110100"),
  C("0000001110101"), C("0000001110110"), C("0000001110111"), C("0000001010010"), C("0000001010011"), C("0000001010100"), C("0000001010101"), C("0000001011010"),
  C("0000001011011"), C("0000001100100"), C("0000001100101"),
};

// Index k holds the code for 1792 + k × 64, for k = 0 … 12 (1792 … 2560).
constexpr TCode kExtendedMakeUp[13] = {
  C("00000001000"), C("00000001100"), C("00000001101"), C("000000010010"), C("000000010011"), C("000000010100"), C("000000010101"),
  C("000000010110"), C("000000010111"), C("000000011100"), C("000000011101"), C("000000011110"), C("000000011111"),
};

// The largest multiple of 64 with a code, the last entry of kExtendedMakeUp. PutRun splits longer
// runs by it.
constexpr int kLongestMakeUp = 2560;

void PutCode(TBitWriter& out, TCode code) { out.Put(code.Bits, code.Length); }

// The make-up code for a multiple of 64 from 64 to 2560.
TCode MakeUpCode(int multipleOf64, bool black) {
  // 1728 gives k = 27 and the last entry of the colour's table, index 26. 1792 gives k = 28 and
  // extended index 0, and 2560 gives k = 40 and index 12, the last one.
  const int k = multipleOf64 / 64;
  if (k <= 27) return (black ? kBlackMakeUp : kWhiteMakeUp)[k - 1];
  return kExtendedMakeUp[k - 28];
}

}  // namespace

// Bits gather in FPending and move to FBytes once there are eight, so a code may straddle bytes
// and fewer than eight bits are pending between calls.
void TBitWriter::Put(std::uint32_t code, int length) {
  for (int i = length - 1; i >= 0; --i) {
    FPending = (FPending << 1) | ((code >> i) & 1u);
    if (++FPendingBits == 8) {
      FBytes.push_back(static_cast<std::uint8_t>(FPending));
      FPending = 0;
      FPendingBits = 0;
    }
  }
}

std::vector<std::uint8_t> TBitWriter::Finish() {
  if (FPendingBits > 0) {
    // Moves the pending bits to the top of the byte: 101 pending is shifted by 5 and becomes
    // 10100000.
    FBytes.push_back(static_cast<std::uint8_t>(FPending << (8 - FPendingBits)));
    FPending = 0;
    FPendingBits = 0;
  }
  // The bytes are moved out, not copied, so the writer no longer holds them afterwards.
  return std::move(FBytes);
}

// The length must not be negative, since what is left of it indexes the terminating table. A run
// of 1800 becomes the code for 1792 and terminating code 8.
void PutRun(TBitWriter& out, int length, bool black) {
  // A run of 5200 writes the 2560 code twice and leaves 80, which then becomes 64 and 16.
  while (length >= kLongestMakeUp) {
    PutCode(out, MakeUpCode(kLongestMakeUp, black));
    length -= kLongestMakeUp;
  }
  if (length >= 64) {
    PutCode(out, MakeUpCode(length / 64 * 64, black));
    length %= 64;
  }
  // Written even when nothing is left, because the terminating code is what ends the run: 64
  // becomes the make-up code and terminating code 0. An empty run writes only code 0, as happens
  // for the white run of a row that starts with black.
  PutCode(out, (black ? kBlackTerminating : kWhiteTerminating)[length]);
}

}  // namespace ccitt

}  // namespace seitenwerk
