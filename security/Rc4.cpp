/*
 * The constructor shuffles a 256-byte table under the key, and Apply keeps stirring it to draw the
 * key stream. Table and indices persist between calls, so successive calls continue one stream;
 * decrypting takes a new object with the same key.
 */
#include "security/Rc4.h"

#include <utility>

#include "platform/base/Exceptions.h"

namespace seitenwerk {

TRc4::TRc4(const std::uint8_t* key, std::size_t keyLength) {
  if (keyLength == 0 || keyLength > 256) throw EConvertError("RC4 key must be 1 to 256 bytes long");
  for (std::size_t i = 0; i < 256; ++i) FState[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    // Byte arithmetic wraps modulo 256, which keeps j inside the table.
    j = static_cast<std::uint8_t>(j + FState[i] + key[i % keyLength]);
    std::swap(FState[i], FState[j]);
  }
}

void TRc4::Apply(const std::uint8_t* src, std::uint8_t* dest, std::size_t count) {
  for (std::size_t n = 0; n < count; ++n) {
    FI = static_cast<std::uint8_t>(FI + 1);
    FJ = static_cast<std::uint8_t>(FJ + FState[FI]);
    std::swap(FState[FI], FState[FJ]);
    dest[n] = static_cast<std::uint8_t>(src[n] ^ FState[static_cast<std::uint8_t>(FState[FI] + FState[FJ])]);
  }
}

}  // namespace seitenwerk
