#pragma once
// Where tests find the project's own fixtures, the shared corpora and a scratch folder.

#include <filesystem>
#include <string>
#include <vector>

namespace seitenwerk {

namespace testing_support {

std::filesystem::path SourceDir();
// ../shared/corpus beside the project root.
std::filesystem::path CorpusDir();
// The files of a corpus folder whose extension (with its dot) matches exactly, sorted by name.
std::vector<std::filesystem::path> CorpusFiles(const std::string& folder, const std::string& extension);
// A fresh empty folder for the running test, removed when the object goes out of scope.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

}  // namespace testing_support

}  // namespace seitenwerk
