/*
 * Tests what a conversion run leaves in its output folder when it succeeds, fails, is refused at
 * the start or is killed. Most tests run the converter inside the test process through Convert,
 * which turns an exception into a message, and then compare the folder's file names and contents
 * with what was there before. The signal test starts the built program as a child process instead,
 * since the signal has to end a whole process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "app/ConversionProgress.h"
#include "app/ConversionRun.h"
#include "app/ConverterEngine.h"
#include "app/OutputFiles.h"
#include "pdf/kvPDFEng.h"
#include "platform/imaging/Bitmap.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// the test's own environment.
extern char** environ;

namespace seitenwerk {

namespace {

namespace fs = std::filesystem;
using app_fixtures::CopyExample;
using app_fixtures::FilesIn;
using testing_support::TempDir;

// Started is not reset between runs, so a test that expects zero needs a new object for each run.
class TCountingProgress : public TConversionProgress {
public:
  int Started = 0;
  void Start(int) override { ++Started; }
  void Step() override {}
  void Finish() override {}
};

// A file that cannot be opened reads as an empty string, so compare with text that is not empty.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the text is on file when the
// function returns.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs the job on a converter engine; returns the message of the failure, empty on success.
std::string Convert(const TConversionJob& job, TCountingProgress& progress) {
  // A new engine for each call, so that nothing from a failed run reaches the next one.
  const auto engine = CreateConverterEngine();
  try {
    RunConversion(*engine, job, progress);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

TEST(OutputFilesTest, AFailedRunKeepsTheOldPdfAndLeavesNoTemporaryFile) {
  TempDir pictures, out;
  const std::string good = CopyExample(pictures.Path(), "sunset.bmp", "good.bmp");
  const std::string broken = app_fixtures::WriteJunk(pictures.Path(), "broken.bmp");
  WriteText(out.File("album.pdf"), "the old album");
  TCountingProgress progress;
  // The good picture comes first, so the run meets the failure with a picture ahead of it that
  // could have gone into the album.
  EXPECT_NE(Convert({{good, broken}, TOutputMode::omOneDocument, false, out.File("album")}, progress), "");
  EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>{"album.pdf"});
  EXPECT_EQ(ReadAll(out.File("album.pdf")), "the old album");
  // A run that succeeds replaces it.
  EXPECT_EQ(Convert({{good}, TOutputMode::omOneDocument, false, out.File("album")}, progress), "");
  EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>{"album.pdf"});
  EXPECT_TRUE(testing_support::QpdfCheck(out.File("album.pdf")));
}

// Every case fails before the first page: no progress, nothing written, nothing removed.
TEST(OutputFilesTest, NamesThatCannotWorkFailBeforeAnyWork) {
  TempDir pictures, out;
  const std::string good = CopyExample(pictures.Path(), "sunset.bmp", "good.bmp");
  fs::create_directories(pictures.Path() / "other");
  // Another picture with the same file name in a different folder: with one PDF per picture, both
  // would become album_good.bmp.pdf.
  const std::string twin = CopyExample(pictures.Path() / "other", "rings.jpg", "good.bmp");
  const std::string fifo = (pictures.Path() / "pipe.bmp").string();
  // Opening a FIFO for reading normally blocks until a writer appears, so a run that tried to load
  // this one would hang rather than fail.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(out.Path() / "folder.pdf");
  WriteText(out.File("locked.pdf"), "locked");
  // Replaces the whole mode, which leaves 0440: nobody has write permission.
  fs::permissions(out.File("locked.pdf"), fs::perms::owner_read | fs::perms::group_read);
  const struct {
    const char* what;
    TConversionJob job;
    std::string messagePart;
  } cases[] = {
      {"a name ending in a slash", {{good}, TOutputMode::omOneDocument, false, out.Path().string() + "/"}, "names a folder"},
      {"a folder named like the PDF", {{good}, TOutputMode::omOneDocument, false, out.File("folder")}, "is a folder"},
      {"a read-only PDF", {{good}, TOutputMode::omOneDocument, false, out.File("locked")}, "read-only"},
      {"two pictures of one name", {{good, twin}, TOutputMode::omOnePerPicture, false, out.File("album")}, "both be written"},
      {"a FIFO named like a picture", {{good, good, fifo}, TOutputMode::omOneDocument, false, out.File("album")}, "Not a regular file"},
      {"a missing picture last", {{good, good, pictures.File("gone.bmp")}, TOutputMode::omOneDocument, false, out.File("album")}, "gone.bmp"},
      {"an unknown extension last", {{good, pictures.File("notes.txt")}, TOutputMode::omOnePerPicture, false, out.File("album")}, "extension"},
  };
  // Several cases put the bad picture last, so a run that checked each picture only on reaching it
  // would already have called Start.
  for (const auto& c : cases) {
    TCountingProgress progress;
    const std::string message = Convert(c.job, progress);
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(progress.Started, 0) << c.what;
    // folder.pdf exists as well but is not expected here, because FilesIn does not report folders;
    // it is checked after the loop.
    EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>{"locked.pdf"}) << c.what;
  }
  EXPECT_TRUE(fs::is_directory(out.Path() / "folder.pdf"));
  EXPECT_EQ(ReadAll(out.File("locked.pdf")), "locked");
}

// The real program, stopped by a signal while it writes: neither the PDF nor its temporary file
// stays.
TEST(OutputFilesTest, ASignalDuringTheRunLeavesNoPdf) {
  TempDir pictures, out;
  // At 3 bytes per pixel this is 6.75 million bytes of pixels. Listed 200 times below, it gives
  // the run 1.35 billion bytes to work through, so that it is still busy when the signal comes.
  TBitmap big(1500, 1500, TPixelFormat::pf24bit);
  for (int y = 0; y < big.Height(); ++y)
    for (int x = 0; x < big.Width(); ++x) big.SetPixel(x, y, TColor((x * 7 + y * 13) & 0xFFFFFF));
  const std::string picture = pictures.File("big.bmp");
  big.SaveToFile(picture);
  const std::string program = (fs::path(SEITENWERK_BINARY_DIR) / "seitenwerk").string();
  const std::string target = out.File("album");
  std::vector<std::string> args = {program};
  for (int i = 0; i < 200; ++i) args.push_back(picture);
  args.insert(args.end(), {"-o", target});
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here until the child
  // is started. The list has to end with a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  // Waits until the temporary file holds data, so the signal falls into the writing.
  bool writing = false;
  // Gives up after 2000 rounds of 5 ms, about ten seconds. The child is killed and waited for even
  // then, and the missing data is reported only afterwards, so no child outlives the test.
  for (int i = 0; i < 2000 && !writing; ++i) {
    for (const auto& entry : fs::directory_iterator(out.Path()))
      if (entry.is_regular_file() && entry.file_size() > 0) writing = true;
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  // Once this returns the child has ended, so the folder can no longer change while it is checked.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(writing);
  // True only if the signal itself ended the process. A program that cleaned up and then called
  // exit would fail here, so after its cleanup it still has to die of SIGTERM.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(FilesIn(out.Path()).empty());
}

}  // namespace

}  // namespace seitenwerk
