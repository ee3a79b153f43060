/*
 * Builds fixture locations from a compile-time source folder and gives each TempDir object its own
 * folder under the system's temporary directory.
 */
#include "tests/support/Paths.h"

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace seitenwerk {

namespace testing_support {

std::filesystem::path SourceDir() { return SEITENWERK_SOURCE_DIR; }

std::filesystem::path CorpusDir() { return SourceDir().parent_path() / "shared" / "corpus"; }

std::vector<std::filesystem::path> CorpusFiles(const std::string& folder, const std::string& extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusDir() / folder))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  // Directory iteration has no defined order, so sorting keeps runs comparable.
  std::sort(files.begin(), files.end());
  return files;
}

TempDir::TempDir() {
  // The process id separates concurrent test binaries, the counter separates objects within one.
  static std::atomic<int> counter{0};
  FPath = std::filesystem::temp_directory_path() /
          ("seitenwerk-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(FPath);
  std::filesystem::create_directories(FPath);
}

TempDir::~TempDir() {
  // With an error code, a failed removal doesn't throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

}  // namespace testing_support

}  // namespace seitenwerk
