// The raster path for metafiles: corpus drawings played into bitmaps by the metafile player, at
// their own size and at four times their area, as pixels per second.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_BENCH=ON -DSEITENWERK_TESTS=OFF
//   cmake --build build/bench --target metafile_raster_bench && build/bench/bench/metafile_raster_bench

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/pictures/Metafile.h"
#include "platform/raster/EmfPlayer.h"

namespace seitenwerk {

namespace {

const TMetafile& Drawing(const std::string& name) {
  static std::map<std::string, TMetafile> loaded;
  auto found = loaded.find(name);
  if (found == loaded.end()) {
    const auto path = std::filesystem::path(SEITENWERK_SOURCE_DIR).parent_path() / "shared" / "corpus" / name;
    found = loaded.emplace(name, TMetafile()).first;
    found->second.LoadFromFile(path.string());
  }
  return found->second;
}

void RenderCorpusDrawing(benchmark::State& state, const std::string& name) {
  const TMetafile& metafile = Drawing(name);
  const int scale = static_cast<int>(state.range(0));
  const int width = metafile.Width() * scale, height = metafile.Height() * scale;
  for (auto _ : state) {
    auto bitmap = RenderMetafileToBitmap(metafile.EmfData(), width, height);
    benchmark::DoNotOptimize(bitmap->ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * width * height);
  state.SetLabel(std::to_string(width) + " x " + std::to_string(height) + " pixels");
}

}  // namespace

BENCHMARK_CAPTURE(RenderCorpusDrawing, text_as_paths, std::string("emf-written/07-text-fonts.inkscape-textpath.emf"))
    ->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCorpusDrawing, text, std::string("emf-written/07-text-fonts.inkscape.emf"))
    ->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCorpusDrawing, raster_images, std::string("emf-written/09-raster-image.libreoffice.emf"))
    ->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCorpusDrawing, shapes, std::string("emf-written/14-lo-native-shapes.libreoffice.emf"))
    ->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace seitenwerk

BENCHMARK_MAIN();
