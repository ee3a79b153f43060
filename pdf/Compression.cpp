#include "pdf/Compression.h"

#include <zlib.h>

#include <string>
#include <vector>

#include "platform/base/Exceptions.h"

namespace seitenwerk {

int ZlibLevel(TkvCompressionLevel level) {
  switch (level) {
    case TkvCompressionLevel::clFastest: return 0;
    case TkvCompressionLevel::clNormal: return 1;
    case TkvCompressionLevel::clMaxCompress: break;
  }
  return Z_DEFAULT_COMPRESSION;
}

namespace {

[[noreturn]] void RaiseZlibError(const z_stream& z, int code) {
  throw EZCompressionError(z.msg != nullptr ? std::string(z.msg) : std::string(zError(code)));
}

}  // namespace

std::int64_t CompressStream(TStream& source, TStream& dest, TkvCompressionLevel level, bool enabled) {
  if (!enabled) return dest.CopyFrom(source, 0);
  if (auto* memory = dynamic_cast<TMemoryStream*>(&source))
    return DeflateBytes(memory->Memory(), static_cast<std::size_t>(memory->Size()), dest, level);
  std::vector<std::uint8_t> input(static_cast<std::size_t>(source.Size()));
  source.SetPosition(0);
  if (!input.empty()) source.ReadBuffer(input.data(), input.size());
  return DeflateBytes(input.data(), input.size(), dest, level);
}

std::int64_t DeflateBytes(const std::uint8_t* data, std::size_t size, TStream& dest, TkvCompressionLevel level) {
  z_stream z{};
  int code = deflateInit2(&z, ZlibLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  if (code != Z_OK) RaiseZlibError(z, code);

  std::vector<unsigned char> chunk(64 * 1024);
  std::int64_t written = 0;
  // zlib does not write through its input pointer.
  z.next_in = const_cast<std::uint8_t*>(data);
  // zlib counts in 32 bits; feed very large inputs in slices.
  std::size_t remaining = size;
  try {
    do {
      const uInt slice = remaining > 0x40000000u ? 0x40000000u : static_cast<uInt>(remaining);
      z.avail_in = slice;
      remaining -= slice;
      const int flush = remaining == 0 ? Z_FINISH : Z_NO_FLUSH;
      do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        code = deflate(&z, flush);
        if (code == Z_STREAM_ERROR) RaiseZlibError(z, code);
        const std::size_t produced = chunk.size() - z.avail_out;
        dest.WriteBuffer(chunk.data(), produced);
        written += static_cast<std::int64_t>(produced);
      } while (z.avail_out == 0);
    } while (remaining > 0);
    if (code != Z_STREAM_END) RaiseZlibError(z, code);
  } catch (...) {
    deflateEnd(&z);
    throw;
  }
  deflateEnd(&z);
  return written;
}

struct TkvDeflater::TState {
  z_stream Z{};
  std::vector<unsigned char> Chunk = std::vector<unsigned char>(64 * 1024);
};

TkvDeflater::TkvDeflater(TStream& dest, TkvCompressionLevel level) : FState(std::make_unique<TState>()), FDest(dest) {
  const int code = deflateInit2(&FState->Z, ZlibLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  if (code != Z_OK) RaiseZlibError(FState->Z, code);
}

TkvDeflater::~TkvDeflater() { deflateEnd(&FState->Z); }

void TkvDeflater::Run(const std::uint8_t* data, std::size_t size, int flush) {
  z_stream& z = FState->Z;
  // zlib does not write through its input pointer; pieces are far below its 32-bit counts.
  z.next_in = const_cast<std::uint8_t*>(data);
  z.avail_in = static_cast<uInt>(size);
  int code;
  do {
    z.next_out = FState->Chunk.data();
    z.avail_out = static_cast<uInt>(FState->Chunk.size());
    code = deflate(&z, flush);
    if (code == Z_STREAM_ERROR) RaiseZlibError(z, code);
    FDest.WriteBuffer(FState->Chunk.data(), FState->Chunk.size() - z.avail_out);
  } while (z.avail_out == 0);
  if (flush == Z_FINISH && code != Z_STREAM_END) RaiseZlibError(z, code);
}

void TkvDeflater::Write(const std::uint8_t* data, std::size_t size) {
  if (size > 0) Run(data, size, Z_NO_FLUSH);
}

void TkvDeflater::Finish() { Run(nullptr, 0, Z_FINISH); }

}  // namespace seitenwerk
