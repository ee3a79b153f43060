#pragma once
// Builds single metafile records byte by byte, for the cases a well-behaved writer never emits
// (short records, counts beyond the record, odd indices).

#include <cstdint>
#include <cstring>
#include <vector>


namespace metafile_test {

class RecordBuilder {
public:
  explicit RecordBuilder(std::uint32_t type) : FType(type) {
    U32(type);
    U32(0);  // size, patched by Bytes()
  }
  RecordBuilder& U32(std::uint32_t v) { return Raw(&v, 4); }
  RecordBuilder& I32(std::int32_t v) { return Raw(&v, 4); }
  RecordBuilder& I16(std::int16_t v) { return Raw(&v, 2); }
  RecordBuilder& U16(std::uint16_t v) { return Raw(&v, 2); }
  RecordBuilder& U8(std::uint8_t v) { return Raw(&v, 1); }
  RecordBuilder& F32(float v) { return Raw(&v, 4); }
  RecordBuilder& Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return I32(l).I32(t).I32(r).I32(b);
  }
  // The record's bytes with its size filled in (padded to a multiple of 4).
  const std::vector<std::uint8_t>& Bytes() {
    while (FBytes.size() % 4) FBytes.push_back(0);
    const auto size = static_cast<std::uint32_t>(FBytes.size());
    std::memcpy(FBytes.data() + 4, &size, 4);
    return FBytes;
  }
  std::uint32_t Type() const { return FType; }

private:
  RecordBuilder& Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    FBytes.insert(FBytes.end(), b, b + n);
    return *this;
  }
  std::uint32_t FType;
  std::vector<std::uint8_t> FBytes;
};

// EMR_HEADER of a metafile recorded against a reference device of the given size.
inline RecordBuilder HeaderRecord(std::int32_t devicePixelsX = 1920, std::int32_t devicePixelsY = 1080,
                                  std::int32_t deviceMmX = 508, std::int32_t deviceMmY = 286) {
  RecordBuilder r(1);
  r.Rect(0, 0, 100, 100);          // rclBounds
  r.Rect(0, 0, 2646, 2646);        // rclFrame
  r.U32(0x464D4520).U32(0x10000);  // signature, version
  r.U32(0).U32(0).U16(0).U16(0);   // nBytes, nRecords, nHandles, reserved
  r.U32(0).U32(0).U32(0);          // nDescription, offDescription, nPalEntries
  r.I32(devicePixelsX).I32(devicePixelsY).I32(deviceMmX).I32(deviceMmY);
  return r;
}

}  // namespace metafile_test
