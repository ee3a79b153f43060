// The raster workload of bench/targets.sh and its floor, zlib alone:
//   sample_pictures write FOLDER    writes the 50 pictures as picture00.bmp … picture49.bmp
//   sample_pictures large FILE      writes the 6000 x 4000 picture of bench/picture_memory_bench
//   sample_pictures deflate THREADS deflates their RGB samples at zlib's default level, the
//                                   pictures shared out over THREADS threads, and prints the seconds,
//                                   the compressed bytes and the processor seconds of all threads
//   sample_pictures blocks THREADS  the same, each picture cut into the PDF writer's deflate blocks
//                                   (full flushes, one Adler-32) on its pool of THREADS threads
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/SamplePictures.h"
#include "pdf/ParallelDeflate.h"
#include "pdf/WorkerPool.h"

using namespace seitenwerk;

namespace {

int WriteLarge(const std::string& file) {
  bench::Picture(1, 6000, 4000, 4).SaveToFile(file);
  return 0;
}

int Write(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (int i = 0; i < bench::kPictures; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "picture%02d.bmp", i);
    bench::Picture(i).SaveToFile((folder / name).string());
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> AllSamples() {
  std::vector<std::vector<std::uint8_t>> samples;
  for (int i = 0; i < bench::kPictures; ++i) samples.push_back(bench::RgbSamples(bench::Picture(i)));
  return samples;
}

// Processor seconds of the whole process: beside the wall time, what a busy machine does not
// stretch.
double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void Print(std::chrono::steady_clock::time_point start, double processorStart, std::size_t compressed) {
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%.4f %zu %.4f\n", seconds.count(), compressed, ProcessorSeconds() - processorStart);
}

int Deflate(int threads) {
  const std::vector<std::vector<std::uint8_t>> samples = AllSamples();
  std::atomic<std::size_t> next{0}, compressed{0};
  const double processorStart = ProcessorSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      std::vector<Bytef> out(compressBound(static_cast<uLong>(samples.front().size())));
      for (std::size_t i; (i = next++) < samples.size();) {
        uLongf size = static_cast<uLongf>(out.size());
        if (compress2(out.data(), &size, samples[i].data(), static_cast<uLong>(samples[i].size()),
                      Z_DEFAULT_COMPRESSION) == Z_OK)
          compressed += size;
      }
    });
  for (std::thread& w : workers) w.join();
  Print(start, processorStart, compressed);
  return 0;
}

int DeflateBlocks(int threads) {
  const std::vector<std::vector<std::uint8_t>> samples = AllSamples();
  // A pool of one thread would still hand the work over; none runs it here, as the writer does.
  TkvWorkerPool pool(threads > 1 ? threads : 0);
  std::size_t compressed = 0;
  const double processorStart = ProcessorSeconds();
  const auto start = std::chrono::steady_clock::now();
  // All jobs at once, as the writer keeps several pages in flight.
  std::vector<std::unique_ptr<TkvDeflateJob>> jobs;
  for (const auto& picture : samples)
    jobs.push_back(std::make_unique<TkvDeflateJob>(pool, picture, nullptr, TkvCompressionLevel::clMaxCompress, true));
  for (auto& job : jobs)
    for (const TMemoryStream& piece : job->Pieces()) compressed += piece.Bytes().size();
  Print(start, processorStart, compressed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 2 ? argv[1] : "";
  if (command == "write") return Write(argv[2]);
  if (command == "large") return WriteLarge(argv[2]);
  if (command == "deflate") return Deflate(std::max(1, std::atoi(argv[2])));
  if (command == "blocks") return DeflateBlocks(std::max(1, std::atoi(argv[2])));
  std::fprintf(stderr, "usage: sample_pictures write FOLDER | large FILE | deflate THREADS | blocks THREADS\n");
  return 2;
}
