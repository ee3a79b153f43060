// Small metafiles that ask for much work: many objects, deep saves, many clips, one region
// selected over and over. Each should take time in proportion to its records; the ranges show
// how the time grows with the count.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_BENCH=ON -DSEITENWERK_TESTS=OFF
//   cmake --build build/bench --target hostile_metafile_bench && build/bench/bench/hostile_metafile_bench

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/kvCstPlnEng.h"
#include "metafile/kvMetafileProcessor.h"
#include "platform/base/Screen.h"
#include "platform/imaging/Bitmap.h"
#include "platform/metafile/EmfWriter.h"
#include "platform/metafile/WmfConverter.h"
#include "platform/raster/EmfPlayer.h"

namespace seitenwerk {

namespace {

// A Windows metafile of parameter-word records, with a placeable header of 1000 x 1000 units.
class TWmfWords {
public:
  TWmfWords() {
    Words({0xCDD7, 0x9AC6, 0, 0, 0, 1000, 1000, 1000, 0, 0, 0});
    Words({1, 9, 0x0300, 0, 0, 0, 0, 0, 0});
  }
  void Record(std::uint16_t function, const std::vector<std::uint16_t>& params) {
    const auto words = static_cast<std::uint32_t>(3 + params.size());
    Words({static_cast<std::uint16_t>(words), static_cast<std::uint16_t>(words >> 16), function});
    Words(params);
  }
  std::vector<std::uint8_t> Finish() {
    Record(0, {});
    return FBytes;
  }

private:
  void Words(const std::vector<std::uint16_t>& words) {
    for (const std::uint16_t w : words) FBytes.insert(FBytes.end(), {std::uint8_t(w), std::uint8_t(w >> 8)});
  }
  std::vector<std::uint8_t> FBytes;
};

std::vector<std::uint8_t> Emf(TEmfWriter& w) {
  return w.Finish(Rect(0, 0, PixelsToHundredthsOfMillimetre(200) - 1, PixelsToHundredthsOfMillimetre(200) - 1));
}

// n pens created and never deleted: each takes the next free slot.
void BM_WmfObjectSlots(benchmark::State& state) {
  TWmfWords wmf;
  for (std::int64_t i = 0; i < state.range(0); ++i) wmf.Record(0x02FA, {0, 1, 0, 0x00FF, 0});
  const std::vector<std::uint8_t> bytes = wmf.Finish();
  for (auto _ : state) benchmark::DoNotOptimize(ConvertWmfToEmf(bytes).Emf.size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WmfObjectSlots)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

// A region of 400 rectangles selected n times between drawings.
void BM_WmfRegionSelects(benchmark::State& state) {
  TWmfWords wmf;
  std::vector<std::uint16_t> region = {0, 6, 0, 0, 0, 400, 0, 0, 1000, 1000};
  for (std::uint16_t s = 0; s < 400; ++s) region.insert(region.end(), {2, std::uint16_t(2 * s), std::uint16_t(2 * s + 1), 0, 500, 2});
  wmf.Record(0x06FF, region);
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    wmf.Record(0x012D, {0});
    wmf.Record(0x041B, {40, 30, 20, 10});
  }
  const std::vector<std::uint8_t> bytes = wmf.Finish();
  for (auto _ : state) benchmark::DoNotOptimize(ConvertWmfToEmf(bytes).Emf.size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WmfRegionSelects)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// n saves, then n restores of the newest state, through the translator.
void BM_ProcessorSaveRestore(benchmark::State& state) {
  TEmfWriter w;
  for (std::int64_t i = 0; i < state.range(0); ++i) w.Empty(EMR_SAVEDC);
  for (std::int64_t i = 0; i < state.range(0); ++i) w.RestoreDC(-1);
  const std::vector<std::uint8_t> bytes = Emf(w);
  TkvCustomPlainSheetEngine engine;
  engine.Preferences().SetShowSetupDialog(false);
  engine.Preferences().SetOpenAfterCreate(false);
  engine.Preferences().SetProcessAfterEachPage(true);
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.SetPagesToRender("0");
  engine.BeginDoc();
  for (auto _ : state) {
    TkvMetafileProcessor processor(engine);
    processor.Execute(bytes, 0, 0);
    engine.NewPage();
  }
  engine.EndDoc();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProcessorSaveRestore)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

// n rounds of a clip rectangle, a saved state and a filled rectangle, played into a bitmap.
void BM_PlayerClipsAndSaves(benchmark::State& state) {
  TEmfWriter w;
  w.Value(EMR_SELECTOBJECT, w.CreateBrush(BS_SOLID, 0xFF0000, 0));
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    w.ClipRect(EMR_INTERSECTCLIPRECT, Rect(0, 0, 200, 200));
    w.Empty(EMR_SAVEDC);
    w.Box(EMR_RECTANGLE, Rect(10, 10, 20, 20));
  }
  const std::vector<std::uint8_t> bytes = Emf(w);
  for (auto _ : state) {
    TBitmap target(200, 200, TPixelFormat::pf24bit);
    benchmark::DoNotOptimize(PlayEnhancedMetafile(bytes, target, Rect(0, 0, 200, 200)).Records);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlayerClipsAndSaves)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
