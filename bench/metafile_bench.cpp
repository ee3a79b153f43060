// The vector path for metafiles: records per second through the metafile processor alone, and
// pages per second from metafile to finished PDF page (processor and PDF writer).
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_BENCH=ON -DSEITENWERK_TESTS=OFF
//   cmake --build build/bench --target metafile_bench && build/bench/bench/metafile_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/kvCstPlnEng.h"
#include "metafile/kvMetafileProcessor.h"
#include "pdf/kvPDFEng.h"
#include "platform/base/Streams.h"
#include "platform/pictures/Metafile.h"

namespace seitenwerk {

namespace fs = std::filesystem;

namespace {

struct TCorpusFile {
  std::string Name;
  TMetafile Metafile;
};

const std::vector<TCorpusFile>& Corpus() {
  static const std::vector<TCorpusFile> files = [] {
    std::vector<TCorpusFile> result;
    const fs::path corpus = fs::path(SEITENWERK_SOURCE_DIR).parent_path() / "shared" / "corpus";
    for (const char* folder : {"emf", "emf-uemf", "emf-written"})
      for (const auto& entry : fs::directory_iterator(corpus / folder))
        if (entry.path().extension() == ".emf") {
          TCorpusFile f;
          f.Name = entry.path().filename().string();
          f.Metafile.LoadFromFile(entry.path().string());
          result.push_back(std::move(f));
        }
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    return result;
  }();
  return files;
}

// An engine without output that frees each page unrendered when the next one starts, so that
// only the translation into items is measured (the base engine would rasterise every shape).
class ItemsOnlyEngine : public TkvCustomPlainSheetEngine {
public:
  ItemsOnlyEngine() {
    Preferences().SetShowSetupDialog(false);
    Preferences().SetOpenAfterCreate(false);
    Preferences().SetProcessAfterEachPage(true);
    SetMeasurementUnit(TkvUnitType::muPixels);
    SetPagesToRender("0");
  }
};

class VectorEngine : public TkvPDFEngine {
public:
  VectorEngine() {
    Preferences().SetShowSetupDialog(false);
    Preferences().SetOpenAfterCreate(false);
    Preferences().SetProcessAfterEachPage(true);
    Preferences().SetOutputToUserStream(true);
    SetMeasurementUnit(TkvUnitType::muPixels);
    Page().SetPaperSize(TkvPaperSize::Custom);
  }
  using TkvPDFEngine::ProcessMetafile;
};

void BM_ProcessorRecords(benchmark::State& state) {
  const auto& corpus = Corpus();
  ItemsOnlyEngine engine;
  engine.BeginDoc();
  std::int64_t records = 0, bytes = 0;
  for (auto _ : state) {
    for (const auto& f : corpus) {
      TkvMetafileProcessor processor(engine);
      processor.Execute(f.Metafile, 0, 0);
      records += processor.CurrentRecord();
      bytes += static_cast<std::int64_t>(f.Metafile.EmfData().size());
      engine.NewPage();
    }
  }
  engine.EndDoc();
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.counters["files"] = static_cast<double>(corpus.size());
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ProcessorRecords)->Unit(benchmark::kMillisecond);

// Metafile pages into one PDF in memory; range 0 selects the whole corpus (-1) or one file.
void RunVectorPdf(benchmark::State& state, const std::vector<const TCorpusFile*>& files) {
  std::int64_t pages = 0, bytes = 0;
  for (auto _ : state) {
    TMemoryStream out;
    VectorEngine engine;
    engine.SetUserStream(&out);
    bool first = true;
    for (const TCorpusFile* f : files) {
      engine.Page().SetWidth(std::max(1, f->Metafile.Width()));
      engine.Page().SetHeight(std::max(1, f->Metafile.Height()));
      if (first)
        engine.BeginDoc();
      else
        engine.NewPage();
      first = false;
      engine.ProcessMetafile(const_cast<TMetafile&>(f->Metafile), 0, 0);
      bytes += static_cast<std::int64_t>(f->Metafile.EmfData().size());
      ++pages;
    }
    engine.EndDoc();
    benchmark::DoNotOptimize(out.Size());
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(bytes);
}

void BM_VectorPdfCorpus(benchmark::State& state) {
  std::vector<const TCorpusFile*> files;
  for (const auto& f : Corpus()) files.push_back(&f);
  RunVectorPdf(state, files);
}
BENCHMARK(BM_VectorPdfCorpus)->Unit(benchmark::kMillisecond);

// The corpus drawings with the most bitmap transfers: pictures, masks and bands of scan lines.
void BM_VectorPdfBitmapHeavy(benchmark::State& state) {
  std::vector<const TCorpusFile*> files;
  for (const auto& f : Corpus())
    for (const char* name : {"test-031.emf", "test-040.emf", "test-068.emf", "test-142.emf", "test-164.emf",
                             "09-raster-image.libreoffice.emf", "09-raster-image.inkscape.emf"})
      if (f.Name == name) files.push_back(&f);
  if (files.size() != 7) return state.SkipWithError("bitmap-heavy corpus files not found");
  RunVectorPdf(state, files);
}
BENCHMARK(BM_VectorPdfBitmapHeavy)->Unit(benchmark::kMillisecond);

// A typical real-world drawing of about 50 KB.
void BM_VectorPdfTypical50KB(benchmark::State& state) {
  for (const auto& f : Corpus())
    if (f.Name == "test-044.emf") return RunVectorPdf(state, {&f});
  state.SkipWithError("test-044.emf not found");
}
BENCHMARK(BM_VectorPdfTypical50KB)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
