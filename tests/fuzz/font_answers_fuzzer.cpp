// Reads arbitrary bytes as the body of a kept font answers file, framed with the file's header and
// a valid checksum so that the fuzzer reaches the fields rather than the checksum. A body reads as
// no answers or as answers that encode and read back as the same.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/FontAnswersFile.h"

using namespace seitenwerk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The magic line and the format version of the files this build writes.
  static const std::string header = [] {
    const std::string empty = EncodeFontAnswers({});
    return empty.substr(0, empty.find('\n') + 1 + 4);
  }();
  std::vector<std::uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), data, data + size);
  const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), file.data(), static_cast<uInt>(file.size())));
  for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<std::uint8_t>(crc >> shift));

  const std::optional<TKeptFontAnswers> kept = DecodeFontAnswers(file);
  if (!kept) return 0;
  const std::string again = EncodeFontAnswers(*kept);
  if (DecodeFontAnswers(std::vector<std::uint8_t>(again.begin(), again.end())) != kept) std::abort();
  return 0;
}
