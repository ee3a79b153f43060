// Peak memory and wall time of converting single large pictures, each through the whole
// conversion run on four deflating threads: a 6000 x 4000 bitmap, ten 3000 x 2000 JPEGs, one
// 13000 x 13000 JPEG, a 1-bit 20000 x 20000 bitmap and a raster page of a 12047 x 15591
// metafile drawing. The inputs are made here, in a scratch folder, before the measured runs.
// The peak is the process's resident high-water mark (VmHWM), reset before each run, minus the
// resident size when the run began; every run converts anew (one iteration each).
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_BENCH=ON -DSEITENWERK_TESTS=OFF
//   cmake --build build/bench --target picture_memory_bench && build/bench/bench/picture_memory_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ConversionProgress.h"
#include "app/ConversionRun.h"
#include "app/ConverterEngine.h"
#include "bench/ProcessMemory.h"
#include "bench/SamplePictures.h"
#include "pdf/kvPDFEng.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/JpegImage.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/MetafileCanvas.h"

namespace seitenwerk {

namespace fs = std::filesystem;

namespace {

using bench::Picture;
using bench::ResetPeak;
using bench::StatusKiB;

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / "seitenwerk-picture-memory-bench";
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

std::string Jpeg(const std::string& name, int width, int height, int seed, int quality) {
  const std::string file = (Folder() / name).string();
  if (!fs::exists(file)) {
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(quality);
    jpeg.Compress(Picture(seed, width, height, 4));
    jpeg.SaveToFile(file);
  }
  return file;
}

std::string PhotoBmp() {
  const std::string file = (Folder() / "photo-6000x4000.bmp").string();
  if (!fs::exists(file)) Picture(1, 6000, 4000, 4).SaveToFile(file);
  return file;
}

// Black and white stripes and circles, one bit per pixel.
std::string MonochromeBmp() {
  const std::string file = (Folder() / "mono-20000x20000.bmp").string();
  if (!fs::exists(file)) {
    TBitmap bitmap(20000, 20000, TPixelFormat::pf1bit);
    for (int y = 0; y < bitmap.Height(); ++y) {
      std::uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); x += 8) {
        const int dx = x - 10000, dy = y - 10000;
        row[x / 8] = ((dx * dx + dy * dy) / 4000000 + y / 64) % 2 ? 0xF0 : 0x0F;
      }
    }
    bitmap.SaveToFile(file);
  }
  return file;
}

// A technical drawing of 12047 x 15591 pixels: a grid, filled and hatched shapes, text.
std::string LargeDrawing() {
  const std::string file = (Folder() / "drawing-12047x15591.emf").string();
  if (!fs::exists(file)) {
    TMetafile metafile;
    metafile.SetWidth(12047);
    metafile.SetHeight(15591);
    {
      TMetafileCanvas canvas(metafile);
      canvas.Pen().SetColor(clGray);
      for (int x = 0; x < 12047; x += 200) {
        canvas.MoveTo(x, 0);
        canvas.LineTo(x, 15591);
      }
      for (int y = 0; y < 15591; y += 200) {
        canvas.MoveTo(0, y);
        canvas.LineTo(12047, y);
      }
      canvas.Pen().SetColor(clNavy);
      canvas.Pen().SetWidth(5);
      for (int i = 0; i < 400; ++i) {
        const int x = (i * 7919) % 11000, y = (i * 104729) % 14500;
        canvas.Brush().SetStyle(i % 3 == 0 ? TBrushStyle::bsDiagCross : TBrushStyle::bsSolid);
        canvas.Brush().SetColor(static_cast<TColor>(RGB((i * 37) & 0xFF, (i * 91) & 0xFF, 200)));
        if (i % 2) canvas.Ellipse(x, y, x + 900, y + 600);
        else canvas.Rectangle(x, y, x + 800, y + 700);
        canvas.TextOut(x + 20, y + 20, u"Teil " + Utf8ToWide(std::to_string(i)));
      }
      canvas.Close();
    }
    metafile.SaveToFile(file);
  }
  return file;
}

void Convert(benchmark::State& state, const std::vector<std::string>& pictures, bool metafilesAsRaster,
             double pictureMiB) {
  const auto engine = CreateConverterEngine();
  engine->Compression().SetThreads(4);
  TSilentProgress progress;
  const std::string output = (Folder() / "out").string();
  double peak = 0, seconds = 0;
  for (auto _ : state) {
    ResetPeak();
    const double before = StatusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    RunConversion(*engine, {pictures, TOutputMode::omOneDocument, metafilesAsRaster, output}, progress);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = StatusKiB("VmHWM") - before;
  }
  state.counters["peak_MB"] = peak * 1024 / 1e6;
  state.counters["wall_s"] = seconds;
  state.counters["decoded_MB"] = pictureMiB;
  state.counters["pdf_MB"] = static_cast<double>(fs::file_size(output + ".pdf")) / 1e6;
}

void BM_Bmp6000x4000(benchmark::State& state) { Convert(state, {PhotoBmp()}, false, 6000.0 * 4000 * 3 / 1e6); }
void BM_TenJpegs3000x2000(benchmark::State& state) {
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) files.push_back(Jpeg("photo" + std::to_string(i) + ".jpg", 3000, 2000, i, 90));
  Convert(state, files, false, 3000.0 * 2000 * 3 / 1e6);
}
void BM_Jpeg13000x13000(benchmark::State& state) {
  Convert(state, {Jpeg("photo-13000.jpg", 13000, 13000, 7, 75)}, false, 13000.0 * 13000 * 3 / 1e6);
}
void BM_MonochromeBmp20000x20000(benchmark::State& state) {
  Convert(state, {MonochromeBmp()}, false, 20000.0 * 20000 / 8 / 1e6);
}
void BM_MetafileRasterPage12047x15591(benchmark::State& state) {
  Convert(state, {LargeDrawing()}, true, 12047.0 * 15591 * 3 / 1e6);
}

BENCHMARK(BM_Bmp6000x4000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenJpegs3000x2000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg13000x13000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonochromeBmp20000x20000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetafileRasterPage12047x15591)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
