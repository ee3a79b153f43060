#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include "app/ConversionProgress.h"
#include "app/ConversionRun.h"
#include "app/ConverterEngine.h"
#include "pdf/WorkerPool.h"
#include "pdf/kvPDFEng.h"
#include "platform/base/Clock.h"
#include "platform/imaging/Bitmap.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

extern char** environ;

namespace seitenwerk {

namespace {

namespace fs = std::filesystem;
using app_fixtures::CopyExample;
using app_fixtures::FilesIn;
using testing_support::TempDir;

bool IsTemporary(const std::string& name) { return !name.empty() && name[0] == '.'; }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records every progress call with the PDFs in place at that moment, so that a PDF put in place
// before the step of an earlier picture shows. The run starts once every name is checked: then
// OnStart may spoil a target.
class TPlacementProgress : public TConversionProgress {
public:
  explicit TPlacementProgress(fs::path folder) : FFolder(std::move(folder)) {}
  std::vector<std::string> Calls;
  std::function<void()> OnStart;
  void Start(int count) override {
    if (OnStart) OnStart();
    Calls.push_back("start " + std::to_string(count) + Placed());
  }
  void Step() override { Calls.push_back("step" + Placed()); }
  void Finish() override { Calls.push_back("finish" + Placed()); }

private:
  std::string Placed() const {
    std::string names;
    for (const std::string& name : FilesIn(FFolder))
      if (!IsTemporary(name)) names += " " + name;
    return names;
  }
  fs::path FFolder;
};

// What a run shows its user.
struct TRunRecord {
  std::vector<std::string> Progress;
  std::vector<std::string> Skipped;
  std::string Failure;
  std::map<std::string, std::string> Files;  // every file left in the folder, with its bytes
};

// Runs one PDF per picture into out (emptied first) on at most threads threads, with engines that
// embed font subsets, so that text goes through the font system on every thread.
// The target named blocked becomes a folder once the names are checked, so that only putting that
// PDF in place fails.
TRunRecord RunOnePerPicture(const std::vector<std::string>& pictures, bool keepGoing, int threads, const fs::path& out,
               const std::string& blocked, std::atomic<int>& enginesMade) {
  fs::remove_all(out);
  fs::create_directory(out);
  auto makeEngine = [&](int deflateThreads) -> std::unique_ptr<TkvCustomDocumentEngine> {
    auto engine = CreateConverterEngine();
    engine->Preferences().SetEmbedTrueTypeFonts(TkvTTFontEmbedding::etfSubset);
    engine->Compression().SetThreads(deflateThreads);
    ++enginesMade;
    return engine;
  };
  TConversionJob job{pictures, TOutputMode::omOnePerPicture, false, (out / "album").string()};
  job.KeepGoing = keepGoing;
  job.Threads = threads;
  TPlacementProgress progress(out);
  progress.OnStart = [&] { fs::create_directory(out / blocked); };
  TRunRecord record;
  try {
    const auto engine = makeEngine(threads);
    for (const TConversionFailure& failure : RunConversion(*engine, job, progress, makeEngine).Skipped)
      record.Skipped.push_back(failure.Picture + ": " + failure.Message);
  } catch (const Exception& e) {
    record.Failure = e.Message();
  }
  record.Progress = progress.Calls;
  fs::remove(out / blocked);
  for (const std::string& name : FilesIn(out)) record.Files[name] = ReadAll(out / name);
  return record;
}

// A list long enough for every thread to have several pictures, with pictures that fail in the
// middle: one that does not load and one whose PDF cannot be put in place.
TEST(ParallelRunTest, ManyThreadsShowWhatOneThreadShows) {
  ASSERT_GT(UsableCores(), 1) << "the run on several threads needs more than one core";
  SetFixedClock(TLocalTime{2026, 12, 25, 10, 30, 0, 60});
  TempDir pictures, out;
  std::vector<std::string> list;
  const char* examples[] = {"diagram.emf", "sunset.bmp", "shapes.wmf", "rings.jpg", "bands.bmp"};
  for (int i = 0; i < 15; ++i) {
    const std::string example = examples[i % 5];
    list.push_back(CopyExample(pictures.Path(), example, std::to_string(i) + "-" + example));
  }
  list.insert(list.begin() + 6, app_fixtures::WriteJunk(pictures.Path(), "broken.bmp"));
  const std::string blocked = CopyExample(pictures.Path(), "rings.jpg", "blocked.jpg");
  list.insert(list.begin() + 10, blocked);
  for (const bool keepGoing : {true, false}) {
    SCOPED_TRACE(keepGoing ? "keep going" : "stop at the first failure");
    std::atomic<int> made{0};
    const TRunRecord alone = RunOnePerPicture(list, keepGoing, 1, out.Path(), "album_blocked.jpg.pdf", made);
    EXPECT_EQ(made, 1) << "one thread uses the run's engine only";
    const TRunRecord many = RunOnePerPicture(list, keepGoing, 4, out.Path(), "album_blocked.jpg.pdf", made);
    EXPECT_GT(made, 2) << "the pictures were converted on several engines";
    for (const std::string& name : FilesIn(out.Path()))
      EXPECT_TRUE(testing_support::QpdfCheck(out.File(name))) << name;

    EXPECT_FALSE(alone.Files.empty());
    for (const auto& [name, bytes] : alone.Files) EXPECT_FALSE(IsTemporary(name)) << name;
    EXPECT_EQ(many.Progress, alone.Progress);
    EXPECT_EQ(many.Skipped, alone.Skipped);
    EXPECT_EQ(many.Failure, alone.Failure);
    ASSERT_EQ(many.Files.size(), alone.Files.size());
    for (const auto& [name, bytes] : alone.Files) {
      EXPECT_TRUE(many.Files.count(name) && many.Files.at(name) == bytes) << name << " differs";
    }
    if (keepGoing) {
      ASSERT_EQ(alone.Skipped.size(), 2u);
      EXPECT_EQ(alone.Skipped[0].rfind(list[6] + ": ", 0), 0u) << alone.Skipped[0];
      EXPECT_EQ(alone.Skipped[1].rfind(blocked + ": ", 0), 0u) << alone.Skipped[1];
      EXPECT_EQ(alone.Files.size(), list.size() - 2);
    } else {
      EXPECT_FALSE(alone.Failure.empty());
      EXPECT_EQ(alone.Files.size(), 6u) << "the PDFs of the pictures before the broken one";
    }
  }
  SetFixedClock(std::nullopt);
}

// The largest pictures start first, two per thread, so that none of them starts late and keeps
// the run going alone; the others follow in list order. A file that cannot be read counts as empty.
TEST(ParallelRunTest, TheLargestPicturesStartFirst) {
  TempDir pictures;
  const std::vector<std::size_t> sizes = {10, 500, 20, 700, 30, 500, 40};
  std::vector<std::string> list;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    list.push_back(pictures.File(std::to_string(i) + ".emf"));
    std::ofstream(list.back(), std::ios::binary) << std::string(sizes[i], 'x');
  }
  list.push_back(pictures.File("missing.emf"));
  struct TCase {
    int Threads;
    std::vector<std::size_t> Order;
  };
  const TCase cases[] = {
      {1, {3, 1, 0, 2, 4, 5, 6, 7}},
      {2, {3, 1, 5, 6, 0, 2, 4, 7}},  // equal sizes keep list order
      {3, {3, 1, 5, 6, 4, 2, 0, 7}},
      {20, {3, 1, 5, 6, 4, 2, 0, 7}},
  };
  for (const TCase& c : cases) EXPECT_EQ(PictureStartOrder(list, c.Threads), c.Order) << c.Threads << " threads";
  // Beyond 32 threads, 32 more than the threads: the temporary files stay within what the signal
  // handlers track.
  EXPECT_EQ(PicturesStartedAhead(64), 96u);
}

// The real program, stopped by a signal while several threads write: no temporary file stays,
// and what was put in place is complete.
TEST(ParallelRunTest, ASignalLeavesNoTemporaryFileOfAnyThread) {
  ASSERT_GT(UsableCores(), 1) << "the run on several threads needs more than one core";
  TempDir pictures, out;
  TBitmap big(1200, 1200, TPixelFormat::pf24bit);
  for (int y = 0; y < big.Height(); ++y)
    for (int x = 0; x < big.Width(); ++x) big.SetPixel(x, y, TColor((x * 7 + y * 13) & 0xFFFFFF));
  const std::string program = (fs::path(SEITENWERK_BINARY_DIR) / "seitenwerk").string();
  std::vector<std::string> args = {program, "--one-per-picture", "--threads", "4"};
  for (int i = 0; i < 60; ++i) {
    const std::string picture = pictures.File("big" + std::to_string(i) + ".bmp");
    if (i == 0)
      big.SaveToFile(picture);
    else
      fs::copy_file(pictures.File("big0.bmp"), picture);
    args.push_back(picture);
  }
  args.insert(args.end(), {"-o", out.File("album")});
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // Waits until two temporary files hold data at once, so the signal falls into the writing
    // of several threads.
    int writing = 0;
    for (int i = 0; i < 4000 && writing < 2; ++i) {
      writing = 0;
      for (const auto& entry : fs::directory_iterator(out.Path()))
        if (IsTemporary(entry.path().filename().string()) && entry.is_regular_file() && entry.file_size() > 0)
          ++writing;
      if (writing < 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_GE(writing, 2);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    for (const std::string& name : FilesIn(out.Path())) {
      EXPECT_FALSE(IsTemporary(name)) << name;
      if (!IsTemporary(name)) {
        EXPECT_TRUE(testing_support::QpdfCheck(out.File(name))) << name;
      }
    }
    for (const auto& entry : fs::directory_iterator(out.Path())) fs::remove(entry.path());
  }
}

}  // namespace

}  // namespace seitenwerk
