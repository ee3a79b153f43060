#pragma once
// TkvRecordView: the bytes of one metafile record with field reads that never leave the record.
// Offsets count from the record's first byte (its type), as the record layouts give them.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

class TkvRecordView {
public:
  TkvRecordView(std::uint32_t type, const std::uint8_t* data, std::size_t size)
      : FType(type), FData(data), FSize(data ? size : 0) {}

  std::uint32_t Type() const { return FType; }
  std::size_t Size() const { return FSize; }
  const std::uint8_t* Data() const { return FData; }
  // True when the record holds count bytes from offset on.
  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= FSize && count <= FSize - offset;
  }
  // How many elements of elementSize bytes from offset on fit into the record, up to wanted.
  std::size_t Fitting(std::size_t offset, std::size_t elementSize, std::uint64_t wanted) const {
    if (offset > FSize || elementSize == 0) return 0;
    const std::uint64_t room = (FSize - offset) / elementSize;
    return static_cast<std::size_t>(wanted < room ? wanted : room);
  }

  // Reads a field; outside the record they give 0.
  std::uint32_t U32(std::size_t offset) const { return Read<std::uint32_t>(offset); }
  std::int32_t I32(std::size_t offset) const { return Read<std::int32_t>(offset); }
  std::uint16_t U16(std::size_t offset) const { return Read<std::uint16_t>(offset); }
  std::int16_t I16(std::size_t offset) const { return Read<std::int16_t>(offset); }
  std::uint8_t U8(std::size_t offset) const { return Has(offset, 1) ? FData[offset] : 0; }
  float F32(std::size_t offset) const { return Read<float>(offset); }

private:
  // The records are little-endian, like the machines this runs on.
  static_assert(std::endian::native == std::endian::little);
  template <typename T>
  T Read(std::size_t offset) const {
    T value{};
    if (Has(offset, sizeof(T))) std::memcpy(&value, FData + offset, sizeof(T));
    return value;
  }

  std::uint32_t FType;
  const std::uint8_t* FData;
  std::size_t FSize;
};
