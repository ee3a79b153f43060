/*
 * Spreads the deflating of one stream over pool tasks and joins what they give into zlib format.
 * The constructors and AddBlock submit tasks whose handles stand in FParts in stream order,
 * whatever order the tasks finish in. Each task gives a TPart, either a whole zlib stream or a raw
 * block with the Adler-32 and size of its input. Pieces collects the parts in order and, when
 * there are several, puts header and trailer round them; Result joins its pieces into one buffer.
 */
#include "pdf/ParallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"

namespace seitenwerk {

namespace {

// The two header bytes zlib writes for a 32 KiB window at this level.
void WriteZlibHeader(TStream& out, TkvCompressionLevel level) {
  // Z_DEFAULT_COMPRESSION is -1 and would be taken for the fastest level below; zlib itself uses
  // level 6 for it.
  const int zlibLevel = ZlibLevel(level) == Z_DEFAULT_COMPRESSION ? 6 : ZlibLevel(level);
  const unsigned levelFlags = zlibLevel < 2 ? 0 : zlibLevel < 6 ? 1 : zlibLevel == 6 ? 2 : 3;
  unsigned header = (Z_DEFLATED + (7u << 4)) << 8 | levelFlags << 6;
  // Makes the header a multiple of 31, which zlib readers check. Level 6 gives 0x7880, which is 3
  // modulo 31, so 28 is added and the bytes are 78 9C.
  header += 31 - header % 31;
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
  out.WriteBuffer(bytes, 2);
}

}  // namespace

namespace {

std::int64_t Deflate(std::span<const std::uint8_t> input, TkvDeflateUnit unit, TkvCompressionLevel level,
                     TkvDeflateReuse* reuse, TMemoryStream& out) {
  return reuse ? reuse->Deflate(input, unit, level, out) : DeflateUnit(input, unit, level, out);
}

}  // namespace

TkvDeflateJob::TPart TkvDeflateJob::DeflateWhole(std::span<const std::uint8_t> data, TkvCompressionLevel level,
                                                 TkvDeflateReuse* reuse) {
  TPart part;
  Deflate(data, TkvDeflateUnit::duZlibStream, level, reuse, part.Bytes);
  part.InputSize = data.size();
  return part;
}

TkvDeflateJob::TPart TkvDeflateJob::DeflatePart(std::span<const std::uint8_t> block, bool last,
                                                TkvCompressionLevel level, TkvDeflateReuse* reuse) {
  TPart part;
  Deflate(block, last ? TkvDeflateUnit::duLastRawBlock : TkvDeflateUnit::duRawBlock, level, reuse, part.Bytes);
  // Started from 1, the Adler-32 of no data, so that Pieces can combine blocks whose checksums
  // were made independently.
  part.Adler = static_cast<std::uint32_t>(adler32(1, block.data(), static_cast<uInt>(block.size())));
  part.InputSize = block.size();
  return part;
}

TkvDeflateJob::TkvDeflateJob(TkvWorkerPool& pool, TkvCompressionLevel level, TkvDeflateReuse* reuse)
    : FInputSize(0), FLevel(level), FPool(&pool), FReuse(reuse) {}

void TkvDeflateJob::AddBlock(std::vector<std::uint8_t> block, bool last) {
  FInputSize += block.size();
  auto owned = std::make_shared<std::vector<std::uint8_t>>(std::move(block));
  const TkvCompressionLevel level = FLevel;
  TkvDeflateReuse* reuse = FReuse;
  FParts.push_back(FPool->Submit<TPart>([owned, last, level, reuse] {
    TPart part = DeflatePart(*owned, last, level, reuse);
    // The input goes as soon as it is deflated, not when the task is dropped.
    owned->clear();
    owned->shrink_to_fit();
    return part;
  }));
}

// Waits for the oldest blocks first and moves FFirstPending past them, so a later call does not
// look at them again. With 8 blocks added, 3 known to be done and a count of 4, it waits for one
// block.
void TkvDeflateJob::WaitForPending(std::size_t count) {
  while (FParts.size() - FFirstPending > count) FParts[FFirstPending++].Wait();
}

TkvDeflateJob::TkvDeflateJob(TkvWorkerPool& pool, std::span<const std::uint8_t> data,
                             std::shared_ptr<const void> keepAlive, TkvCompressionLevel level, bool blocks,
                             TkvDeflateReuse* reuse)
    : FInputSize(data.size()), FLevel(level), FReuse(reuse) {
  if (!blocks || data.size() <= kDeflateBlockSize) {
    FParts.push_back(pool.Submit<TPart>([data, keepAlive, level, reuse] { return DeflateWhole(data, level, reuse); }));
    return;
  }
  // 600 KiB become blocks of 256, 256 and 88 KiB. The last flag goes to the block that ends where
  // the data ends, also when the size is an exact multiple.
  for (std::size_t start = 0; start < data.size(); start += kDeflateBlockSize) {
    const std::span<const std::uint8_t> block = data.subspan(start, std::min(kDeflateBlockSize, data.size() - start));
    const bool last = start + block.size() == data.size();
    FParts.push_back(
        pool.Submit<TPart>([block, last, keepAlive, level, reuse] { return DeflatePart(block, last, level, reuse); }));
  }
}

TkvDeflateJob::TkvDeflateJob(TkvWorkerPool& pool, std::size_t size, TkvByteSource source, TkvCompressionLevel level,
                             bool blocks, TkvDeflateReuse* reuse)
    : FInputSize(size), FLevel(level), FReuse(reuse) {
  auto shared = std::make_shared<const TkvByteSource>(std::move(source));
  if (!blocks || size <= kDeflateBlockSize) {
    FParts.push_back(pool.Submit<TPart>([shared, size, level, reuse]() mutable {
      std::vector<std::uint8_t> data(size);
      (*shared)(0, data.data(), size);
      // What the source reads goes once its bytes are made, not when the task is dropped.
      shared.reset();
      return DeflateWhole(data, level, reuse);
    }));
    return;
  }
  // Tasks may call the source at the same time and in any order, so it has to make each range
  // independently of the others.
  for (std::size_t start = 0; start < size; start += kDeflateBlockSize) {
    const std::size_t length = std::min(kDeflateBlockSize, size - start);
    const bool last = start + length == size;
    FParts.push_back(pool.Submit<TPart>([shared, start, length, last, level, reuse]() mutable {
      // A block's input stays with its thread between tasks instead of being allocated anew.
      thread_local std::vector<std::uint8_t> input(kDeflateBlockSize);
      (*shared)(start, input.data(), length);
      shared.reset();
      return DeflatePart(std::span<const std::uint8_t>(input.data(), length), last, level, reuse);
    }));
  }
}

bool TkvDeflateJob::Ready() const {
  for (const auto& part : FParts)
    if (!part.Ready()) return false;
  return true;
}

TkvDeflateJob::~TkvDeflateJob() {
  for (auto& part : FParts) part.Cancel();
}

TMemoryStream TkvDeflateJob::Result() {
  std::vector<TMemoryStream> pieces = Pieces();
  if (pieces.size() == 1) return std::move(pieces.front());
  TMemoryStream out;
  for (TMemoryStream& piece : pieces) {
    out.WriteBuffer(piece.Memory(), static_cast<std::size_t>(piece.Size()));
    piece.Clear();
  }
  return out;
}

std::vector<TMemoryStream> TkvDeflateJob::Pieces() {
  // A failed part raises here; the destructor then stops the others before the caller frees the
  // data they read.
  std::vector<TMemoryStream> pieces;
  // A single part is taken for a complete zlib stream, so a job fed through AddBlock needs at
  // least two blocks; BeginStreamObject uses that way for sizes above kDeflateBlockSize.
  if (FParts.size() == 1) {
    pieces.push_back(std::move(FParts.front().Get().Bytes));
    return pieces;
  }
  pieces.emplace_back();
  WriteZlibHeader(pieces.back(), FLevel);
  uLong adler = 1;
  for (auto& task : FParts) {
    TPart part = task.Get();
    // The combination depends on the order and on the length of the block being added, which is
    // why each part carries its InputSize.
    adler = adler32_combine(adler, part.Adler, static_cast<z_off_t>(part.InputSize));
    pieces.push_back(std::move(part.Bytes));
  }
  // The Adler-32 ends a zlib stream with its highest byte first.
  const std::uint8_t trailer[4] = {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                                   static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
  pieces.emplace_back();
  pieces.back().WriteBuffer(trailer, 4);
  return pieces;
}

}  // namespace seitenwerk
