#pragma once
// Test input for deflate: compressible but not trivially so, with a little noise that differs
// from byte to byte and from seed to seed.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace seitenwerk::testing_support {

inline std::vector<std::uint8_t> CompressibleBytes(std::size_t size, std::uint32_t seed = 0) {
  std::vector<std::uint8_t> data(size);
  std::uint32_t noise = 2463534242u ^ seed;
  for (std::size_t i = 0; i < size; ++i) {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    data[i] = static_cast<std::uint8_t>(i / 61 + (noise & 7));
  }
  return data;
}

}  // namespace seitenwerk::testing_support
