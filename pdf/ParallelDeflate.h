#pragma once
// Deflate of one stream on a worker pool. Small streams, and every stream when blocks are off,
// are deflated whole by one task: the bytes are exactly those of DeflateBytes. A larger stream
// is cut into blocks that are deflated at the same time, each ending on a full flush, and joined
// into one zlib stream: one header, the blocks in order, one Adler-32 combined from theirs. The
// cut depends only on the size, so the bytes do not depend on the number of threads. With a
// TkvDeflateReuse, stream and block inputs deflated before in the document take the earlier
// output (the same bytes).

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <vector>

#include "pdf/Compression.h"
#include "pdf/DeflateReuse.h"
#include "pdf/WorkerPool.h"
#include "platform/base/Streams.h"

namespace seitenwerk {

// Input of one block; streams up to this size stay whole.
inline constexpr std::size_t kDeflateBlockSize = 256 * 1024;

class TkvDeflateJob {
public:
  // Starts deflating data, which keepAlive keeps valid until the tasks are done (null when the
  // caller waits for the result itself).
  TkvDeflateJob(TkvWorkerPool& pool, std::span<const std::uint8_t> data, std::shared_ptr<const void> keepAlive,
                TkvCompressionLevel level, bool blocks, TkvDeflateReuse* reuse = nullptr);
  // Starts deflating size bytes that source makes: each task makes its own block and deflates it,
  // so the data is never whole in memory and the caller's thread does not touch it. The bytes
  // are those of the job over all the data at once.
  TkvDeflateJob(TkvWorkerPool& pool, std::size_t size, TkvByteSource source, TkvCompressionLevel level, bool blocks,
                TkvDeflateReuse* reuse = nullptr);
  // A job whose blocks are handed over one by one (AddBlock) as the data is made: the bytes are
  // those of the job over all the data at once.
  TkvDeflateJob(TkvWorkerPool& pool, TkvCompressionLevel level, TkvDeflateReuse* reuse = nullptr);
  // Waits for the tasks that threads run and drops those not started: the data is no longer
  // read when it returns.
  ~TkvDeflateJob();
  TkvDeflateJob(const TkvDeflateJob&) = delete;
  TkvDeflateJob& operator=(const TkvDeflateJob&) = delete;

  std::size_t InputSize() const { return FInputSize; }
  // The next block: kDeflateBlockSize bytes, or fewer for the last one.
  void AddBlock(std::vector<std::uint8_t> block, bool last);
  // Waits until no more than count blocks are still being deflated, so that blocks made faster
  // than they are deflated do not pile up.
  void WaitForPending(std::size_t count);
  // Whether every part is deflated (Result then does not wait).
  bool Ready() const;
  // Waits for the parts and returns the zlib stream; raises the error of a part that failed.
  TMemoryStream Result();
  // The same stream as the pieces it is made of, in order, without joining them into one
  // buffer: a large stream is not held twice.
  std::vector<TMemoryStream> Pieces();

private:
  struct TPart {
    TMemoryStream Bytes;
    std::uint32_t Adler = 1;
    std::size_t InputSize = 0;
  };
  // Raw deflate data of one block of the cut, with its Adler-32.
  static TPart DeflatePart(std::span<const std::uint8_t> block, bool last, TkvCompressionLevel level,
                           TkvDeflateReuse* reuse);
  // The zlib stream of all the data, as one part.
  static TPart DeflateWhole(std::span<const std::uint8_t> data, TkvCompressionLevel level, TkvDeflateReuse* reuse);

  std::vector<TkvTask<TPart>> FParts;
  std::size_t FInputSize;
  TkvCompressionLevel FLevel;
  TkvWorkerPool* FPool = nullptr;  // for blocks handed over later
  TkvDeflateReuse* FReuse = nullptr;
  std::size_t FFirstPending = 0;   // blocks before this one are known to be done
};

}  // namespace seitenwerk
