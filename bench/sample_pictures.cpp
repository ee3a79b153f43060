// The raster workload of bench/targets.sh and its floor, zlib alone:
//   sample_pictures write FOLDER    writes the 50 pictures as picture00.bmp … picture49.bmp
//   sample_pictures deflate THREADS deflates their RGB samples at zlib's default level, the
//                                   pictures shared out over THREADS threads, and prints the seconds
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/SamplePictures.h"

using namespace seitenwerk;

namespace {

int Write(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (int i = 0; i < bench::kPictures; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "picture%02d.bmp", i);
    bench::Picture(i).SaveToFile((folder / name).string());
  }
  return 0;
}

int Deflate(int threads) {
  std::vector<std::vector<std::uint8_t>> samples;
  for (int i = 0; i < bench::kPictures; ++i) samples.push_back(bench::RgbSamples(bench::Picture(i)));
  std::atomic<std::size_t> next{0}, compressed{0};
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
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%.4f %zu\n", seconds.count(), compressed.load());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 2 ? argv[1] : "";
  if (command == "write") return Write(argv[2]);
  if (command == "deflate") return Deflate(std::max(1, std::atoi(argv[2])));
  std::fprintf(stderr, "usage: sample_pictures write FOLDER | deflate THREADS\n");
  return 2;
}
