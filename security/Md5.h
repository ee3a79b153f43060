#pragma once
// MD5 message digest (RFC 1321), used by the standard PDF security handler for key derivation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace seitenwerk {

using TMd5Digest = std::array<std::uint8_t, 16>;

// Incremental digest: Update any number of times, then Final once.
class TMd5 {
public:
  TMd5();
  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  TMd5Digest Final();

private:
  void Transform(const std::uint8_t block[64]);

  std::array<std::uint32_t, 4> FState;
  std::uint64_t FLength = 0;  // bytes hashed so far
  std::array<std::uint8_t, 64> FBuffer{};
};

TMd5Digest Md5(const void* data, std::size_t size);
inline TMd5Digest Md5(std::string_view bytes) { return Md5(bytes.data(), bytes.size()); }

}  // namespace seitenwerk
