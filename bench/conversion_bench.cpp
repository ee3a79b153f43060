// The lossless raster path end to end: 50 bitmaps of 800 x 600 converted into one PDF, against
// the floor that no such converter can beat, zlib alone deflating the same raw RGB samples at
// the level the PDF writer uses (zlib's default), on one core. The conversion runs with 1 and 4
// deflating threads, with large streams deflated whole or in blocks.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_BENCH=ON -DSEITENWERK_TESTS=OFF
//   cmake --build build/bench --target conversion_bench && build/bench/bench/conversion_bench

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ConversionProgress.h"
#include "app/ConversionRun.h"
#include "app/ConverterEngine.h"
#include "bench/SamplePictures.h"
#include "pdf/kvPDFEng.h"

namespace seitenwerk {

namespace fs = std::filesystem;

namespace {

using bench::kPictures;
using bench::Picture;
using bench::RgbSamples;

struct Fixture {
  fs::path Folder = fs::temp_directory_path() / "seitenwerk-conversion-bench";
  std::vector<std::string> Files;
  std::vector<std::vector<std::uint8_t>> Rgb;  // the same pixels as PDF samples: R, G, B per pixel
  Fixture() {
    fs::create_directories(Folder);
    for (int i = 0; i < kPictures; ++i) {
      const TBitmap bitmap = Picture(i);
      Files.push_back((Folder / ("picture" + std::to_string(i) + ".bmp")).string());
      bitmap.SaveToFile(Files.back());
      Rgb.push_back(RgbSamples(bitmap));
    }
  }
  ~Fixture() { fs::remove_all(Folder); }
};

const Fixture& Pictures() {
  static const Fixture fixture;
  return fixture;
}

// Arguments: the number of deflating threads, and whether large streams are deflated in blocks
// (0: every stream whole, the bytes one thread writes).
void BM_FiftyBitmapsIntoOnePdf(benchmark::State& state) {
  const Fixture& f = Pictures();
  const auto engine = CreateConverterEngine();
  engine->Compression().SetThreads(static_cast<int>(state.range(0)));
  engine->Compression().SetParallelBlocks(state.range(1) != 0);
  TSilentProgress progress;
  const std::string output = (f.Folder / "album").string();
  for (auto _ : state) RunConversion(*engine, {f.Files, TOutputMode::omOneDocument, false, output}, progress);
  state.counters["bytes"] = static_cast<double>(fs::file_size(output + ".pdf"));
}
BENCHMARK(BM_FiftyBitmapsIntoOnePdf)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"threads", "blocks"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One picture of 3000 x 2000: only blocks let more than one thread deflate it.
void BM_OneLargeBitmap(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "seitenwerk-large-bitmap-bench";
  fs::create_directories(folder);
  const std::string file = (folder / "large.bmp").string();
  Picture(0, 3000, 2000).SaveToFile(file);
  const auto engine = CreateConverterEngine();
  engine->Compression().SetThreads(static_cast<int>(state.range(0)));
  engine->Compression().SetParallelBlocks(state.range(1) != 0);
  TSilentProgress progress;
  const std::string output = (folder / "large").string();
  for (auto _ : state) RunConversion(*engine, {{file}, TOutputMode::omOneDocument, false, output}, progress);
  state.counters["bytes"] = static_cast<double>(fs::file_size(output + ".pdf"));
  fs::remove_all(folder);
}
BENCHMARK(BM_OneLargeBitmap)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"threads", "blocks"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ZlibFloor(benchmark::State& state) {
  const Fixture& f = Pictures();
  std::vector<Bytef> out(compressBound(static_cast<uLong>(f.Rgb.front().size())));
  double bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& rgb : f.Rgb) {
      uLongf size = static_cast<uLongf>(out.size());
      compress2(out.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()), Z_DEFAULT_COMPRESSION);
      bytes += static_cast<double>(size);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = bytes;
}
BENCHMARK(BM_ZlibFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
