#include "pdf/DeflateReuse.h"

#include <zlib.h>

#include <cstring>

namespace seitenwerk {

namespace {

// Whether output inflates to exactly input.
bool InflatesTo(const std::vector<std::uint8_t>& output, TkvDeflateUnit unit, std::span<const std::uint8_t> input) {
  z_stream z{};
  if (inflateInit2(&z, unit == TkvDeflateUnit::duZlibStream ? 15 : -15) != Z_OK) return false;
  // zlib does not write through its input pointer; outputs are far below its 32-bit counts.
  z.next_in = const_cast<std::uint8_t*>(output.data());
  z.avail_in = static_cast<uInt>(output.size());
  std::uint8_t chunk[16 * 1024];
  std::size_t matched = 0;
  bool equal = true;
  int code = Z_OK;
  while (equal && code == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    code = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - z.avail_out;
    equal = produced <= input.size() - matched &&
            (produced == 0 || std::memcmp(chunk, input.data() + matched, produced) == 0);
    matched += produced;
    if (produced == 0 && code == Z_OK) break;  // all of the output is read
  }
  inflateEnd(&z);
  const bool ended = code == Z_STREAM_END;
  // A block that ends on a full flush leaves the stream open; the others end it.
  const bool complete = unit == TkvDeflateUnit::duRawBlock ? !ended && (code == Z_OK || code == Z_BUF_ERROR) : ended;
  return equal && complete && matched == input.size() && z.avail_in == 0;
}

}  // namespace

std::int64_t DeflateUnit(std::span<const std::uint8_t> input, TkvDeflateUnit unit, TkvCompressionLevel level,
                         TStream& dest) {
  if (unit == TkvDeflateUnit::duZlibStream) return DeflateBytes(input.data(), input.size(), dest, level);
  return DeflateRawBlock(input.data(), input.size(), unit == TkvDeflateUnit::duLastRawBlock, dest, level);
}

std::int64_t TkvDeflateReuse::Deflate(std::span<const std::uint8_t> input, TkvDeflateUnit unit,
                                      TkvCompressionLevel level, TMemoryStream& dest) {
  // The checksum only narrows the search: an earlier output is used after the full comparison.
  const auto checksum = static_cast<std::uint32_t>(crc32_z(0, input.data(), input.size()));
  const TKey key{checksum, input.size(), static_cast<int>(unit), static_cast<int>(level)};
  std::shared_future<TOutput> earlier;
  std::promise<TOutput> made;
  bool owner = false;
  {
    std::lock_guard lock(FMutex);
    const auto found = FOutputs.find(key);
    if (found != FOutputs.end()) {
      earlier = found->second;
    } else if (FKept < kKeptBytes) {
      FOutputs.emplace(key, made.get_future().share());
      owner = true;
    }
  }
  if (earlier.valid()) {
    TOutput output;
    try {
      output = earlier.get();
    } catch (...) {
      // The first one failed; this input fails or succeeds on its own.
    }
    if (output && InflatesTo(*output, unit, input)) {
      dest.WriteBuffer(output->data(), output->size());
      std::lock_guard lock(FMutex);
      ++FReused;
      return static_cast<std::int64_t>(output->size());
    }
  }
  if (!owner) return DeflateUnit(input, unit, level, dest);
  const std::size_t start = dest.Bytes().size();
  std::int64_t written;
  try {
    written = DeflateUnit(input, unit, level, dest);
  } catch (...) {
    {
      std::lock_guard lock(FMutex);
      FOutputs.erase(key);
    }
    made.set_exception(std::current_exception());
    throw;
  }
  TOutput kept;
  {
    std::lock_guard lock(FMutex);
    const auto size = static_cast<std::size_t>(written);
    if (FKept + size <= kKeptBytes) {
      FKept += size;
      kept = std::make_shared<const std::vector<std::uint8_t>>(dest.Bytes().begin() + static_cast<std::ptrdiff_t>(start),
                                                               dest.Bytes().end());
    } else {
      FOutputs.erase(key);
    }
  }
  made.set_value(std::move(kept));
  return written;
}

std::size_t TkvDeflateReuse::Reused() const {
  std::lock_guard lock(FMutex);
  return FReused;
}

}  // namespace seitenwerk
