#pragma once
// A read-only window on bytes with little-endian reads that are checked against the window's end.
// Every parser of binary picture data reads through it, so that no malformed length or offset can
// make it read outside its buffer.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/base/Exceptions.h"

namespace seitenwerk {

static_assert(std::endian::native == std::endian::little, "little-endian host expected");

class TByteView {
public:
  TByteView() = default;
  explicit TByteView(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
  TByteView(const std::uint8_t* data, std::size_t size) : FBytes(data, size) {}

  std::size_t Size() const { return FBytes.size(); }
  const std::uint8_t* Data() const { return FBytes.data(); }
  std::span<const std::uint8_t> Span() const { return FBytes; }

  // True when count bytes from offset lie inside the window (overflow-safe).
  bool Contains(std::size_t offset, std::size_t count) const {
    return offset <= FBytes.size() && count <= FBytes.size() - offset;
  }
  // True when count elements of elementSize bytes from offset lie inside the window.
  bool ContainsArray(std::size_t offset, std::size_t count, std::size_t elementSize) const {
    if (elementSize != 0 && count > SIZE_MAX / elementSize) return false;
    return Contains(offset, count * elementSize);
  }

  std::uint8_t U8(std::size_t offset) const { return Read<std::uint8_t>(offset); }
  std::uint16_t U16(std::size_t offset) const { return Read<std::uint16_t>(offset); }
  std::int16_t I16(std::size_t offset) const { return Read<std::int16_t>(offset); }
  std::uint32_t U32(std::size_t offset) const { return Read<std::uint32_t>(offset); }
  std::int32_t I32(std::size_t offset) const { return Read<std::int32_t>(offset); }
  float F32(std::size_t offset) const { return Read<float>(offset); }

  // A sub-window; raises EMetafileError when it does not fit.
  TByteView Sub(std::size_t offset, std::size_t count) const {
    Require(offset, count);
    return TByteView(FBytes.subspan(offset, count));
  }
  // Raises EMetafileError unless count bytes from offset lie inside the window.
  void Require(std::size_t offset, std::size_t count) const {
    if (!Contains(offset, count))
      throw EMetafileError("Read of " + std::to_string(count) + " bytes at offset " + std::to_string(offset) +
                           " beyond the end of " + std::to_string(FBytes.size()) + " bytes");
  }

  // The host is little-endian (x86-64, AArch64 Linux), so a plain copy decodes the field.
  template <typename T>
  T Read(std::size_t offset) const {
    Require(offset, sizeof(T));
    T value;
    std::memcpy(&value, FBytes.data() + offset, sizeof(T));
    return value;
  }

private:
  std::span<const std::uint8_t> FBytes;
};

}  // namespace seitenwerk
