#pragma once
// The RC4 (ARCFOUR) stream cipher with keys of 1 to 256 bytes.

#include <array>
#include <cstddef>
#include <cstdint>

namespace seitenwerk {

class TRc4 {
public:
  // Raises EConvertError for an empty key or one longer than 256 bytes.
  TRc4(const std::uint8_t* key, std::size_t keyLength);
  // XORs the next count bytes of the key stream into src and writes them to dest; src and dest
  // may be the same buffer.
  void Apply(const std::uint8_t* src, std::uint8_t* dest, std::size_t count);

private:
  std::array<std::uint8_t, 256> FState;
  std::uint8_t FI = 0, FJ = 0;
};

}  // namespace seitenwerk
