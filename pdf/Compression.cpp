#include "pdf/Compression.h"

#include <sys/mman.h>
#include <zlib.h>

#include <cstdlib>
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

namespace {

// zlib allocates some 270 KB of state for every stream, fresh pages each time once the heap has
// given them back. Each thread keeps one state per level and format and resets it between
// streams; a reset state writes the bytes a new one writes. A state's memory is one mapping whose
// pages are made when it is mapped: touched one by one by zlib, each page would cost a fault.
class TThreadDeflateStates {
public:
  TThreadDeflateStates() = default;
  TThreadDeflateStates(const TThreadDeflateStates&) = delete;
  TThreadDeflateStates& operator=(const TThreadDeflateStates&) = delete;
  ~TThreadDeflateStates() {
    for (TState& state : FStates) {
      if (state.Ready) deflateEnd(&state.Z);
      if (state.Arena) munmap(state.Arena, kArenaBytes);
    }
  }

  // A state at the start of a stream: the zlib format, or raw deflate data.
  z_stream& Start(TkvCompressionLevel level, bool raw) {
    TState& state = FStates[static_cast<std::size_t>(level) * 2 + (raw ? 1 : 0)];
    if (state.Ready && deflateReset(&state.Z) == Z_OK) return state.Z;
    if (state.Ready) deflateEnd(&state.Z);
    state.Ready = false;
    if (!state.Arena) {
      void* arena = mmap(nullptr, kArenaBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
      // Without the mapping zlib's memory comes from the heap.
      state.Arena = arena == MAP_FAILED ? nullptr : static_cast<unsigned char*>(arena);
    }
    state.Used = 0;
    state.Z = z_stream{};
    state.Z.zalloc = &Allocate;
    state.Z.zfree = &Free;
    state.Z.opaque = &state;
    const int code = deflateInit2(&state.Z, ZlibLevel(level), Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY);
    if (code != Z_OK) RaiseZlibError(state.Z, code);
    state.Ready = true;
    return state.Z;
  }

  // Where deflate writes before the output goes to its stream: chunks of a whole stream, and
  // all of a block's output at once. Stored output (level 0) is cut by the room deflate has, so
  // each keeps its size.
  std::vector<unsigned char>& Chunk() { return FChunk; }
  std::vector<unsigned char>& BlockRoom() { return FBlockRoom; }

private:
  // Room for a state at window 15 and memory level 8 (four buffers of 64 KB and the state).
  static constexpr std::size_t kArenaBytes = 320 * 1024;

  struct TState {
    z_stream Z{};
    bool Ready = false;
    unsigned char* Arena = nullptr;
    std::size_t Used = 0;
  };

  static voidpf Allocate(voidpf opaque, uInt items, uInt size) {
    TState& state = *static_cast<TState*>(opaque);
    const std::size_t bytes = (static_cast<std::size_t>(items) * size + 63) & ~std::size_t{63};
    if (state.Arena && bytes <= kArenaBytes - state.Used) {
      void* memory = state.Arena + state.Used;
      state.Used += bytes;
      return memory;
    }
    return std::calloc(items, size);
  }
  // Memory of the mapping is used again by the state's next start.
  static void Free(voidpf opaque, voidpf address) {
    const TState& state = *static_cast<const TState*>(opaque);
    const auto* memory = static_cast<const unsigned char*>(address);
    if (state.Arena && memory >= state.Arena && memory < state.Arena + kArenaBytes) return;
    std::free(address);
  }

  TState FStates[6];
  std::vector<unsigned char> FChunk = std::vector<unsigned char>(64 * 1024);
  std::vector<unsigned char> FBlockRoom;
};

thread_local TThreadDeflateStates tDeflateStates;

// Deflates size bytes with a state that Start gave, up to endFlush at the end of the input,
// through chunk.
std::int64_t Deflate(z_stream& z, const std::uint8_t* data, std::size_t size, int endFlush,
                     std::vector<unsigned char>& chunk, TStream& dest) {
  std::int64_t written = 0;
  // zlib does not write through its input pointer.
  z.next_in = const_cast<std::uint8_t*>(data);
  // zlib counts in 32 bits; feed very large inputs in slices.
  std::size_t remaining = size;
  int code;
  do {
    const uInt slice = remaining > 0x40000000u ? 0x40000000u : static_cast<uInt>(remaining);
    z.avail_in = slice;
    remaining -= slice;
    const int flush = remaining == 0 ? endFlush : Z_NO_FLUSH;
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
  if (endFlush == Z_FINISH && code != Z_STREAM_END) RaiseZlibError(z, code);
  return written;
}

}  // namespace

std::int64_t DeflateBytes(const std::uint8_t* data, std::size_t size, TStream& dest, TkvCompressionLevel level) {
  return Deflate(tDeflateStates.Start(level, false), data, size, Z_FINISH, tDeflateStates.Chunk(), dest);
}

std::int64_t DeflateRawBlock(const std::uint8_t* data, std::size_t size, bool last, TStream& dest,
                             TkvCompressionLevel level) {
  z_stream& z = tDeflateStates.Start(level, true);
  std::vector<unsigned char>& room = tDeflateStates.BlockRoom();
  room.resize(deflateBound(&z, static_cast<uLong>(size)) + 64);
  return Deflate(z, data, size, last ? Z_FINISH : Z_FULL_FLUSH, room, dest);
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
