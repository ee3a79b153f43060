// The security handler's cost: setting up the keys of one document, and encrypting stream data
// and short strings (each call derives its object key first).
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_BENCH=ON -DSEITENWERK_TESTS=OFF
//   cmake --build build/bench --target security_bench && build/bench/bench/security_bench

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "security/kvPDFCrypt3.h"

namespace seitenwerk {

namespace {

TkvPDFEncryptionSettings Settings(TkvPDFEncryptionLevel level) {
  TkvPDFEncryptionSettings s;
  s.SetEnabled(true);
  s.SetLevel(level);
  s.SetOwnerPassword("owner");
  s.SetUserPassword("user");
  return s;
}

void HandlerSetUp(benchmark::State& state) {
  const auto settings = Settings(static_cast<TkvPDFEncryptionLevel>(state.range(0)));
  for (auto _ : state) {
    TkvPDFEncryption handler("/out/docpdf", "D:20261222041500+01'00'", settings);
    benchmark::DoNotOptimize(handler.FileKey());
  }
}
BENCHMARK(HandlerSetUp)->Arg(0)->Arg(1)->ArgNames({"level"});

void EncryptBuffer(benchmark::State& state) {
  const TkvPDFEncryption handler("/out/docpdf", "D:20261222041500+01'00'", Settings(TkvPDFEncryptionLevel::el128bit));
  std::vector<char> data(static_cast<std::size_t>(state.range(0)), 'x');
  int objNo = 6;
  for (auto _ : state) {
    handler.EncryptBuffer(data.data(), data.data(), data.size(), objNo++, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(EncryptBuffer)->Arg(24)->Arg(64 * 1024)->Arg(4 * 1024 * 1024)->ArgNames({"bytes"});

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
