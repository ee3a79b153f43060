// Every metafile of the shared corpora plays through the processor; corrupt files end with a
// clear error or with what was sound, never with a crash or a read outside a record.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/Exceptions.h"
#include "platform/pictures/Metafile.h"
#include "tests/metafile/ProcessorHarness.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

using namespace metafile_test;
namespace fs = std::filesystem;

using testing_support::CorpusFiles;

TEST(MetafileCorpus, EveryGoodFilePlaysToItsEnd) {
  const std::pair<const char*, const char*> folders[] = {
      {"emf", ".emf"}, {"emf-uemf", ".emf"}, {"emf-written", ".emf"}, {"emf-plus", ".emf"}, {"wmf", ".wmf"}};
  std::size_t files = 0;
  for (const auto& [folder, extension] : folders) {
    for (const fs::path& path : CorpusFiles(folder, extension)) {
      SCOPED_TRACE(path.string());
      ++files;
      TMetafile metafile;
      ASSERT_NO_THROW(metafile.LoadFromFile(path.string()));
      ProcessorHarness h;
      // Each file gets a harness of its own, so no state carries over, and the processor must be
      // set up before Execute.
      h.NewProcessor();
      ASSERT_NO_THROW(h.Processor().Execute(metafile, 0, 0));
      // Calling back() on an empty list is undefined, so this check has to end the test first.
      ASSERT_FALSE(h.AllItems().empty());
      EXPECT_NE(dynamic_cast<TkvEOFItem*>(h.AllItems().back()), nullptr) << "the run ends with its EOF item";
      EXPECT_GT(h.Processor().CurrentRecord(), 1);
    }
  }
  // Without a lower limit, missing or empty folders would let the loop pass with nothing played.
  EXPECT_GT(files, 100u) << "the corpora were found";
}

// Both outcomes pass: a file plays up to its EOF item, or loading or playing throws EMetafileError
// with a message. An exception of another type leaves the loop and fails the test.
TEST(MetafileCorpus, CorruptFilesGiveAClearErrorOrWhatWasSound) {
  std::size_t refused = 0, played = 0;
  for (const fs::path& path : CorpusFiles("emf-bad", ".emf")) {
    SCOPED_TRACE(path.string());
    try {
      TMetafile metafile;
      metafile.LoadFromFile(path.string());
      ProcessorHarness h;
      h.NewProcessor();
      h.Processor().Execute(metafile, 0, 0);
      ASSERT_FALSE(h.AllItems().empty());
      EXPECT_NE(dynamic_cast<TkvEOFItem*>(h.AllItems().back()), nullptr);
      // Counted last, so that a file which throws while playing counts as refused and not twice.
      ++played;
    } catch (const EMetafileError& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
      ++refused;
    }
  }
  EXPECT_GT(refused + played, 5u);
}

}  // namespace seitenwerk
