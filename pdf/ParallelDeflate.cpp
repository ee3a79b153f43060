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
  const int zlibLevel = ZlibLevel(level) == Z_DEFAULT_COMPRESSION ? 6 : ZlibLevel(level);
  const unsigned levelFlags = zlibLevel < 2 ? 0 : zlibLevel < 6 ? 1 : zlibLevel == 6 ? 2 : 3;
  unsigned header = (Z_DEFLATED + (7u << 4)) << 8 | levelFlags << 6;
  header += 31 - header % 31;
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
  out.WriteBuffer(bytes, 2);
}

// Raw deflate data of one block: it ends on a full flush, the last one on the final block.
void DeflateBlock(const std::uint8_t* data, std::size_t size, bool last, TkvCompressionLevel level, TStream& out) {
  z_stream z{};
  int code = deflateInit2(&z, ZlibLevel(level), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  if (code != Z_OK) throw EZCompressionError(zError(code));
  // Blocks are far below zlib's 32-bit counts.
  z.next_in = const_cast<std::uint8_t*>(data);
  z.avail_in = static_cast<uInt>(size);
  // Room for all of the block's output, kept by the thread: the output goes to out once, at its
  // size, instead of growing it chunk by chunk.
  thread_local std::vector<std::uint8_t> room;
  room.resize(deflateBound(&z, static_cast<uLong>(size)) + 64);
  const int flush = last ? Z_FINISH : Z_FULL_FLUSH;
  do {
    z.next_out = room.data();
    z.avail_out = static_cast<uInt>(room.size());
    code = deflate(&z, flush);
    if (code == Z_STREAM_ERROR) {
      const std::string message = z.msg != nullptr ? z.msg : zError(code);
      deflateEnd(&z);
      throw EZCompressionError(message);
    }
    out.WriteBuffer(room.data(), room.size() - z.avail_out);
  } while (z.avail_out == 0);
  deflateEnd(&z);
}

}  // namespace

TkvDeflateJob::TPart TkvDeflateJob::DeflatePart(std::span<const std::uint8_t> block, bool last,
                                                TkvCompressionLevel level) {
  TPart part;
  DeflateBlock(block.data(), block.size(), last, level, part.Bytes);
  part.Adler = static_cast<std::uint32_t>(adler32(1, block.data(), static_cast<uInt>(block.size())));
  part.InputSize = block.size();
  return part;
}

TkvDeflateJob::TkvDeflateJob(TkvWorkerPool& pool, TkvCompressionLevel level)
    : FInputSize(0), FLevel(level), FPool(&pool) {}

void TkvDeflateJob::AddBlock(std::vector<std::uint8_t> block, bool last) {
  FInputSize += block.size();
  auto owned = std::make_shared<std::vector<std::uint8_t>>(std::move(block));
  const TkvCompressionLevel level = FLevel;
  FParts.push_back(FPool->Submit<TPart>([owned, last, level] {
    TPart part = DeflatePart(*owned, last, level);
    // The input goes as soon as it is deflated, not when the task is dropped.
    owned->clear();
    owned->shrink_to_fit();
    return part;
  }));
}

void TkvDeflateJob::WaitForPending(std::size_t count) {
  while (FParts.size() - FFirstPending > count) FParts[FFirstPending++].wait();
}

TkvDeflateJob::TkvDeflateJob(TkvWorkerPool& pool, std::span<const std::uint8_t> data,
                             std::shared_ptr<const void> keepAlive, TkvCompressionLevel level, bool blocks)
    : FInputSize(data.size()), FLevel(level) {
  if (!blocks || data.size() <= kDeflateBlockSize) {
    FParts.push_back(pool.Submit<TPart>([data, keepAlive, level] {
      TPart part;
      DeflateBytes(data.data(), data.size(), part.Bytes, level);
      part.InputSize = data.size();
      return part;
    }));
    return;
  }
  for (std::size_t start = 0; start < data.size(); start += kDeflateBlockSize) {
    const std::span<const std::uint8_t> block = data.subspan(start, std::min(kDeflateBlockSize, data.size() - start));
    const bool last = start + block.size() == data.size();
    FParts.push_back(pool.Submit<TPart>([block, last, keepAlive, level] { return DeflatePart(block, last, level); }));
  }
}

TkvDeflateJob::TkvDeflateJob(TkvWorkerPool& pool, std::size_t size, TkvByteSource source, TkvCompressionLevel level,
                             bool blocks)
    : FInputSize(size), FLevel(level) {
  auto shared = std::make_shared<const TkvByteSource>(std::move(source));
  if (!blocks || size <= kDeflateBlockSize) {
    FParts.push_back(pool.Submit<TPart>([shared, size, level]() mutable {
      std::vector<std::uint8_t> data(size);
      (*shared)(0, data.data(), size);
      // What the source reads goes once its bytes are made, not when the task is dropped.
      shared.reset();
      TPart part;
      DeflateBytes(data.data(), size, part.Bytes, level);
      part.InputSize = size;
      return part;
    }));
    return;
  }
  for (std::size_t start = 0; start < size; start += kDeflateBlockSize) {
    const std::size_t length = std::min(kDeflateBlockSize, size - start);
    const bool last = start + length == size;
    FParts.push_back(pool.Submit<TPart>([shared, start, length, last, level]() mutable {
      // A block's input stays with its thread between tasks instead of being allocated anew.
      thread_local std::vector<std::uint8_t> input(kDeflateBlockSize);
      (*shared)(start, input.data(), length);
      shared.reset();
      return DeflatePart(std::span<const std::uint8_t>(input.data(), length), last, level);
    }));
  }
}

bool TkvDeflateJob::Ready() const {
  for (const auto& part : FParts)
    if (part.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  return true;
}

TkvDeflateJob::~TkvDeflateJob() { WaitForAll(); }

void TkvDeflateJob::WaitForAll() {
  for (const auto& part : FParts)
    if (part.valid()) part.wait();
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
  // A failed block must not leave others reading data the caller frees as the error unwinds.
  WaitForAll();
  std::vector<TMemoryStream> pieces;
  if (FParts.size() == 1) {
    pieces.push_back(std::move(FParts.front().get().Bytes));
    return pieces;
  }
  pieces.emplace_back();
  WriteZlibHeader(pieces.back(), FLevel);
  uLong adler = 1;
  for (auto& future : FParts) {
    TPart part = future.get();
    adler = adler32_combine(adler, part.Adler, static_cast<z_off_t>(part.InputSize));
    pieces.push_back(std::move(part.Bytes));
  }
  const std::uint8_t trailer[4] = {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                                   static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
  pieces.emplace_back();
  pieces.back().WriteBuffer(trailer, 4);
  return pieces;
}

}  // namespace seitenwerk
