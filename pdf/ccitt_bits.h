#pragma once
// Shared by the fax encoders: an MSB-first bit writer and the run-length code tables.

#include <cstdint>
#include <vector>

namespace seitenwerk {

namespace ccitt {

class TBitWriter {
public:
  // Appends the low `length` bits of `code`, most significant first.
  void Put(std::uint32_t code, int length);
  // Completes the last byte with 0 bits and hands over the bytes.
  std::vector<std::uint8_t> Finish();

private:
  std::vector<std::uint8_t> FBytes;
  std::uint32_t FPending = 0;
  int FPendingBits = 0;
};

// Writes one run of the given colour as make-up codes followed by a terminating code.
void PutRun(TBitWriter& out, int length, bool black);

}  // namespace ccitt

}  // namespace seitenwerk
