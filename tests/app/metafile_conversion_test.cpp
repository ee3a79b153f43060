// Every metafile of the shared corpora converts on the command line into vector PDF pages that
// pass qpdf; corrupt metafiles give a clear error or a best-effort page.

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace fs = std::filesystem;
using testing_support::TempDir;

using testing_support::CorpusFiles;

// Converts the whole corpus in a single run and collects the file names beside the arguments, so
// that each expected PDF can be looked up afterwards.
TEST(MetafileConversion, EveryCorpusMetafileBecomesASoundPdf) {
  TempDir out;
  std::vector<std::string> args{"--one-per-picture"};
  std::vector<std::string> names;
  // emf-uemf stands here twice because CorpusFiles is asked for one extension per call.
  const std::pair<const char*, const char*> folders[] = {
      {"emf", ".emf"}, {"emf-uemf", ".emf"}, {"emf-uemf", ".wmf"}, {"emf-written", ".emf"}, {"wmf", ".wmf"}};
  for (const auto& [folder, extension] : folders)
    for (const fs::path& path : CorpusFiles(folder, extension)) {
      args.push_back(path.string());
      names.push_back(path.filename().string());
    }
  // With one PDF per picture the output name is a prefix: cat.wmf becomes page_cat.wmf.pdf.
  args.insert(args.end(), {"-o", out.File("page")});
  std::ostringstream stdOut, stdErr;
  ASSERT_EQ(RunCommandLine(args, stdOut, stdErr, false), ExitSuccess) << stdErr.str();
  // Without this floor, missing corpus files would merely shorten the loop below.
  ASSERT_GT(names.size(), 160u) << "the corpora were found";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string pdf = out.File("page_" + name + ".pdf");
    EXPECT_TRUE(testing_support::QpdfCheck(pdf));
    // The line break after the 1 keeps a count such as 12 from matching.
    EXPECT_TRUE(std::regex_search(testing_support::PdfInfo(pdf), std::regex("Pages: +1\n")));
  }
}

TEST(MetafileConversion, CorruptMetafilesGiveAClearErrorOrABestEffortPage) {
  std::size_t refused = 0, drawn = 0;
  for (const fs::path& path : CorpusFiles("emf-bad", ".emf")) {
    SCOPED_TRACE(path.string());
    // Each metafile gets a new folder, so a bad.pdf drawn from an earlier one cannot be mistaken
    // for its output.
    TempDir out;
    std::ostringstream stdOut, stdErr;
    const int status = RunCommandLine({path.string(), "-o", out.File("bad.pdf")}, stdOut, stdErr, false);
    if (status == ExitSuccess) {
      EXPECT_TRUE(testing_support::QpdfCheck(out.File("bad.pdf")));
      ++drawn;
    } else {
      EXPECT_EQ(status, ExitConversionFailed);
      EXPECT_NE(stdErr.str().find(path.filename().string()), std::string::npos) << stdErr.str();
      EXPECT_FALSE(fs::exists(out.File("bad.pdf"))) << "no partial output";
      ++refused;
    }
  }
  // Counts the files whichever way they went, as an empty folder would otherwise pass without a
  // single check.
  EXPECT_GT(drawn + refused, 5u);
}

}  // namespace seitenwerk
