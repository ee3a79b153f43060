#pragma once
// Deflate compression of PDF streams in the zlib format that /FlateDecode reads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base/Streams.h"

namespace seitenwerk {

enum class TkvCompressionLevel { clFastest, clNormal, clMaxCompress };

// The published Compression settings of the PDF engine.
class TkvCompression {
public:
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled) { FEnabled = enabled; }
  TkvCompressionLevel Level() const { return FLevel; }
  void SetLevel(TkvCompressionLevel level) { FLevel = level; }
  // Threads that deflate: 0 (the default) for every core the process may use, otherwise at
  // most that many; 1 deflates on the writing thread.
  int Threads() const { return FThreads; }
  void SetThreads(int threads) { FThreads = threads < 0 ? 0 : threads; }
  // Streams larger than one block are deflated in blocks at the same time and joined into one
  // zlib stream: a few bytes larger, and the same bytes whatever the number of threads. Off,
  // every stream is deflated whole and the file is byte for byte what one thread writes.
  bool ParallelBlocks() const { return FParallelBlocks; }
  void SetParallelBlocks(bool value) { FParallelBlocks = value; }
  void Assign(const TkvCompression& source) { *this = source; }

private:
  bool FEnabled = true;
  TkvCompressionLevel FLevel = TkvCompressionLevel::clMaxCompress;
  int FThreads = 0;
  bool FParallelBlocks = true;
};

// Writes size bytes of a stream's data, starting at offset, to out. The worker threads that
// deflate call it for different ranges at the same time, so it only reads what it owns.
using TkvByteSource = std::function<void(std::size_t offset, std::uint8_t* out, std::size_t size)>;

// The zlib level of a setting: 0, 1 or Z_DEFAULT_COMPRESSION.
int ZlibLevel(TkvCompressionLevel level);

// Deflates the whole of source (from its start) onto dest, or copies it when enabled is false;
// returns the number of bytes added to dest. clFastest stores without compressing (zlib level 0),
// clNormal is level 1 and clMaxCompress zlib's default level. Raises EZCompressionError with
// zlib's message when zlib fails.
std::int64_t CompressStream(TStream& source, TStream& dest, TkvCompressionLevel level, bool enabled);
// The same for bytes in memory, read where they are; returns the number of bytes added to dest.
std::int64_t DeflateBytes(const std::uint8_t* data, std::size_t size, TStream& dest, TkvCompressionLevel level);
// Raw deflate data (no zlib header or trailer) of one block of a longer stream: it ends on a full
// flush, so that blocks deflated apart join into one stream, or, when last, on the final block.
// Returns the number of bytes added to dest.
std::int64_t DeflateRawBlock(const std::uint8_t* data, std::size_t size, bool last, TStream& dest,
                             TkvCompressionLevel level);

// One zlib stream deflated from input given in pieces. At the levels that compress (clNormal,
// clMaxCompress) the bytes are those of DeflateBytes over all the pieces at once; stored output
// (clFastest) depends on how the input is cut, so it must be deflated whole.
class TkvDeflater {
public:
  TkvDeflater(TStream& dest, TkvCompressionLevel level);
  ~TkvDeflater();
  TkvDeflater(const TkvDeflater&) = delete;
  TkvDeflater& operator=(const TkvDeflater&) = delete;
  void Write(const std::uint8_t* data, std::size_t size);
  // Ends the stream; nothing may be written after it.
  void Finish();

private:
  void Run(const std::uint8_t* data, std::size_t size, int flush);

  struct TState;
  std::unique_ptr<TState> FState;
  TStream& FDest;
};

}  // namespace seitenwerk
