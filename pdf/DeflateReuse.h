#pragma once
// Deflated data of inputs already deflated in the same document, so that a picture a metafile
// draws again and again is deflated once. An input is found by its size and the CRC-32 of its
// bytes; before an earlier output stands for a new input it is inflated and compared with the
// whole input, so the bytes are always those of deflating the input itself. The threads that
// deflate share one object.

#include <cstddef>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <tuple>
#include <vector>

#include "pdf/Compression.h"
#include "platform/base/Streams.h"

namespace seitenwerk {

// What is deflated: a whole zlib stream, or one raw block of a longer stream (DeflateRawBlock).
enum class TkvDeflateUnit { duZlibStream, duRawBlock, duLastRawBlock };

class TkvDeflateReuse {
public:
  // Earlier outputs are kept up to this many bytes in all; later inputs are still found among
  // them, but their own outputs are not kept.
  static constexpr std::size_t kKeptBytes = 2u << 20;

  // Adds the deflated input to dest: the output of an equal input deflated before, or a new one,
  // which is then kept for the inputs that follow. An input that is being deflated on another
  // thread is waited for instead of deflated twice. Returns the number of bytes added to dest.
  std::int64_t Deflate(std::span<const std::uint8_t> input, TkvDeflateUnit unit, TkvCompressionLevel level,
                       TMemoryStream& dest);

  // Inputs whose output was reused, for tests and benchmarks.
  std::size_t Reused() const;

private:
  using TOutput = std::shared_ptr<const std::vector<std::uint8_t>>;
  // CRC-32, size, unit, level.
  using TKey = std::tuple<std::uint32_t, std::size_t, int, int>;

  mutable std::mutex FMutex;
  std::map<TKey, std::shared_future<TOutput>> FOutputs;
  std::size_t FKept = 0;
  std::size_t FReused = 0;
};

// Deflates input as unit without looking for earlier outputs.
std::int64_t DeflateUnit(std::span<const std::uint8_t> input, TkvDeflateUnit unit, TkvCompressionLevel level,
                         TStream& dest);

}  // namespace seitenwerk
