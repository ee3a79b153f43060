/*
 * Supplies converter tests with input files and reads back what a run produced. CopyExample and
 * WriteJunk put good and bad pictures into a test's folder and return their paths for the command
 * line; FilesIn and PageSizes then inspect the results, the latter through the external pdfinfo
 * program.
 */
#include "tests/app/AppFixtures.h"

#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace app_fixtures {

std::filesystem::path Example(const std::string& name) { return testing_support::SourceDir() / "examples" / name; }

std::string CopyExample(const std::filesystem::path& folder, const std::string& example, const std::string& name) {
  const std::filesystem::path target = folder / name;
  // Lets name contain subfolders that do not exist yet.
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(Example(example), target, std::filesystem::copy_options::overwrite_existing);
  return target.string();
}

std::string WriteJunk(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path target = folder / name;
  std::ofstream(target, std::ios::binary) << "this is not a picture\n";
  return target.string();
}

// Subfolders are neither listed nor entered.
std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  return names;
}

std::vector<std::string> PageSizes(const std::string& pdfPath) {
  // The page range makes pdfinfo print one size line per page, such as "Page    1 size: 240 x 150
  // pts", instead of a single one.
  const auto r = testing_support::RunProgram({"pdfinfo", "-f", "1", "-l", "9999", pdfPath});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  std::vector<std::string> sizes;
  const std::regex line(R"(Page +\d+ size: +([0-9.]+ x [0-9.]+) pts)");
  for (std::sregex_iterator it(r.Output.begin(), r.Output.end(), line), end; it != end; ++it)
    sizes.push_back((*it)[1]);
  return sizes;
}

}  // namespace app_fixtures

}  // namespace seitenwerk
