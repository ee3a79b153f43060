// seitenwerk-convert: the conversion on the command line (seitenwerk --help). The seitenwerk
// program starts it for every command line it does not answer itself.
#include <iostream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/OutputFiles.h"

namespace {

// Pictures come one after another on each thread, each allocating and freeing buffers of a few
// megabytes. By default malloc hands such buffers back to the kernel when they are freed and the
// next picture faults the pages in again, which costs more than the work on them on a loaded
// machine. Kept by malloc instead, a thread reuses what its last picture freed. Buffers beyond
// the mmap threshold (a large bitmap) still go back at once, so the peak stays the same.
void KeepFreedMemoryForTheNextPicture() {
  constexpr int kTrimThreshold = 64 << 20;
  constexpr int kMmapThreshold = 32 << 20;
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace seitenwerk;
  KeepFreedMemoryForTheNextPicture();
  InstallOutputCleanupOnSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunCommandLine(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
