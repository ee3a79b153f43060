#include "tests/support/Paths.h"

#include <atomic>
#include <unistd.h>

namespace testing_support {

std::filesystem::path SourceDir() { return SEITENWERK_SOURCE_DIR; }

std::filesystem::path CorpusDir() { return SourceDir().parent_path() / "shared" / "corpus"; }

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  FPath = std::filesystem::temp_directory_path() /
          ("seitenwerk-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(FPath);
  std::filesystem::create_directories(FPath);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

}  // namespace testing_support
