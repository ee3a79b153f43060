// Peak memory of the raster path: a conversion of 200 bitmaps of 800 x 600 into one PDF, each
// page written and freed as soon as the next begins, against a conversion of one such bitmap.
// The peak is the process's resident high-water mark (VmHWM), reset before each run, minus the
// resident size when the run began.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_BENCH=ON -DSEITENWERK_TESTS=OFF
//   cmake --build build/bench --target raster_memory_bench && build/bench/bench/raster_memory_bench

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ConversionProgress.h"
#include "app/ConversionRun.h"
#include "app/ConverterEngine.h"
#include "bench/ProcessMemory.h"
#include "pdf/kvPDFEng.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

namespace fs = std::filesystem;

namespace {

using bench::ResetPeak;
using bench::StatusKiB;

constexpr int kWidth = 800, kHeight = 600, kDistinctFiles = 10;


struct Fixture {
  fs::path Folder = fs::temp_directory_path() / "seitenwerk-raster-memory-bench";
  std::vector<std::string> Files;
  Fixture() {
    fs::create_directories(Folder);
    for (int i = 0; i < kDistinctFiles; ++i) {
      TBitmap bitmap(kWidth, kHeight, TPixelFormat::pf24bit);
      for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < kWidth * 3; ++x) row[x] = static_cast<std::uint8_t>((x / 7 + y / 5 + i * 31 + (x * y) % 13) & 0xFF);
      }
      Files.push_back((Folder / ("picture" + std::to_string(i) + ".bmp")).string());
      bitmap.SaveToFile(Files.back());
    }
  }
  ~Fixture() { fs::remove_all(Folder); }
};

void BM_PeakMemory(benchmark::State& state) {
  static const Fixture fixture;
  std::vector<std::string> files;
  for (int i = 0; i < state.range(0); ++i) files.push_back(fixture.Files[static_cast<std::size_t>(i % kDistinctFiles)]);
  const auto engine = CreateConverterEngine();
  TSilentProgress progress;
  const std::string output = (fixture.Folder / "album").string();
  double peak = 0;
  for (auto _ : state) {
    const double before = StatusKiB("VmRSS");
    ResetPeak();
    RunConversion(*engine, {files, TOutputMode::omOneDocument, false, output}, progress);
    peak = StatusKiB("VmHWM") - before;
  }
  constexpr double kPictureMiB = kWidth * kHeight * 3 / 1048576.0;
  state.counters["peak_MiB"] = peak / 1024;
  state.counters["pictures_worth"] = peak / 1024 / kPictureMiB;
  state.counters["pdf_MiB"] = static_cast<double>(fs::file_size(output + ".pdf")) / 1048576.0;
}
BENCHMARK(BM_PeakMemory)->Arg(1)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
