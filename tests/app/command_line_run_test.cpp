// Conversions on the command line: exit statuses, messages, files and page sizes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "platform/pictures/Picture.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using app_fixtures::FilesIn;
using testing_support::TempDir;

struct Result {
  int Status;
  std::string Out, Err;
};

Result RunSeitenwerk(const std::vector<std::string>& args, bool terminal = false) {
  std::ostringstream out, err;
  const int status = RunCommandLine(args, out, err, terminal);
  return {status, out.str(), err.str()};
}

// The shared libraries the dynamic loader maps for a run of the program, by file name
// (LD_DEBUG=files); none for a program that starts without it.
struct LoadedRun {
  int ExitCode;
  std::set<std::string> Libraries;
};

LoadedRun RunLoggingLibraries(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"env", "LD_DEBUG=files"});
  const auto r = testing_support::RunProgram(argv);
  LoadedRun run{r.ExitCode, {}};
  std::istringstream lines(r.Output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t file = line.find("file=");
    if (file == std::string::npos || line.find(" by ") == std::string::npos) continue;
    const std::string path = line.substr(file + 5, line.find_first_of(" ;", file) - file - 5);
    run.Libraries.insert(path.substr(path.find_last_of('/') + 1));
  }
  return run;
}

bool LoadsAny(const std::set<std::string>& libraries, std::initializer_list<const char*> prefixes,
              std::string& found) {
  for (const std::string& library : libraries)
    for (const char* prefix : prefixes)
      if (library.starts_with(prefix)) found += library + " ";
  return !found.empty();
}

TEST(CommandLineRunTest, ConvertsEveryExampleIntoPagesOfTheirOwnSize) {
  TempDir out;
  std::vector<std::string> args;
  for (const char* name : {"sunset.bmp", "rings.jpg", "bands.bmp", "diagram.emf", "shapes.wmf"})
    args.push_back(app_fixtures::Example(name).string());
  args.insert(args.end(), {"-o", out.File("examples")});
  // A file of the same name is replaced.
  app_fixtures::WriteJunk(out.Path(), "examples.pdf");
  const Result r = RunSeitenwerk(args);
  EXPECT_EQ(r.Status, ExitSuccess) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "");
  ASSERT_TRUE(testing_support::QpdfCheck(out.File("examples.pdf")));
  EXPECT_EQ(app_fixtures::PageSizes(out.File("examples.pdf")),
            (std::vector<std::string>{"240 x 150", "360 x 240", "192 x 96", "360 x 270", "240 x 180"}));
}

TEST(CommandLineRunTest, OnePerPictureNamesEachFileAfterItsPicture) {
  TempDir out;
  const Result r = RunSeitenwerk({"--one-per-picture", app_fixtures::Example("sunset.bmp").string(),
                        app_fixtures::Example("rings.jpg").string(), "-o", out.File("album.pdf")});
  EXPECT_EQ(r.Status, ExitSuccess) << r.Err;
  EXPECT_EQ(FilesIn(out.Path()), (std::set<std::string>{"album.pdf_sunset.bmp.pdf", "album.pdf_rings.jpg.pdf"}));
  EXPECT_EQ(app_fixtures::PageSizes(out.File("album.pdf_rings.jpg.pdf")), std::vector<std::string>{"360 x 240"});
}

TEST(CommandLineRunTest, FailuresExitWithTheMessageAndLeaveNoPartialFile) {
  TempDir out;
  const std::string good = app_fixtures::Example("sunset.bmp").string();
  const std::string missing = out.File("missing.bmp");
  const std::string junk = app_fixtures::WriteJunk(out.Path(), "junk.jpg");
  const std::string text = app_fixtures::WriteJunk(out.Path(), "notes.txt");
  for (const std::string& bad : {missing, junk, text}) {
    SCOPED_TRACE(bad);
    const Result r = RunSeitenwerk({good, bad, "-o", out.File("album")});
    EXPECT_EQ(r.Status, ExitConversionFailed);
    EXPECT_TRUE(r.Err.starts_with("seitenwerk: ")) << r.Err;
    EXPECT_GT(r.Err.size(), std::string("seitenwerk: \n").size());
    EXPECT_FALSE(std::filesystem::exists(out.File("album.pdf")));
  }
  // An output file that cannot be created: the engine's message, with plain line ends.
  const Result r = RunSeitenwerk({good, "-o", out.File("no/such/folder/album")});
  EXPECT_EQ(r.Status, ExitConversionFailed);
  EXPECT_EQ(r.Err,
            "seitenwerk: File could not be created!\n\nPossible cause: It could be in use by some other application\n");
}

// Every good picture of the corpora converts into one page of its pixel size (W x H pixels:
// 0.75·W x 0.75·H points, whatever density the file declares); a questionable bitmap converts the
// same way or fails cleanly; a bad JPEG fails cleanly. Nothing crashes.
TEST(CommandLineRunTest, CorpusPicturesBecomePagesOfTheirPixelSize) {
  enum class Expect { Convert, ConvertOrFail, Fail };
  const auto expectation = [](const std::string& folder, const std::string& name) {
    if (folder == "bmp/q") return Expect::ConvertOrFail;
    if (name.starts_with("bad-")) return Expect::Fail;
    return Expect::Convert;
  };
  for (const std::string folder : {"bmp/g", "bmp/q", "bmp-extra", "jpeg"}) {
    for (const auto& entry : std::filesystem::directory_iterator(testing_support::CorpusDir() / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".bmp" && extension != ".jpg") continue;
      SCOPED_TRACE(entry.path().string());
      const Expect expect = expectation(folder, entry.path().filename().string());
      TempDir out;
      const Result r = RunSeitenwerk({entry.path().string(), "-o", out.File("page")});
      if (expect == Expect::Fail || (expect == Expect::ConvertOrFail && r.Status == ExitConversionFailed)) {
        EXPECT_EQ(r.Status, ExitConversionFailed);
        EXPECT_TRUE(r.Err.starts_with("seitenwerk: ")) << r.Err;
        EXPECT_TRUE(FilesIn(out.Path()).empty());
        continue;
      }
      ASSERT_EQ(r.Status, ExitSuccess) << r.Err;
      const std::string pdf = out.File("page.pdf");
      EXPECT_TRUE(testing_support::QpdfCheck(pdf));
      TPicture picture;
      picture.LoadFromFile(entry.path().string());
      char expected[64];
      std::snprintf(expected, sizeof expected, "%g x %g", picture.Width() * 0.75, picture.Height() * 0.75);
      EXPECT_EQ(app_fixtures::PageSizes(pdf), std::vector<std::string>{expected});
    }
  }
}

// Pages follow the pixels: a declared density changes nothing, and odd shapes keep their size.
TEST(CommandLineRunTest, PageSizesFollowThePixelsWhateverTheDensityOrShape) {
  const std::pair<const char*, const char*> cases[] = {
      {"jpeg/density-300dpi.jpg", "240 x 180"},
      {"bmp-extra/bmp-300dpi-24bit.bmp", "37.5 x 22.5"},
      {"jpeg/size-4000x3.jpg", "3000 x 2.25"},
  };
  for (const auto& [file, size] : cases) {
    TempDir out;
    ASSERT_EQ(RunSeitenwerk({(testing_support::CorpusDir() / file).string(), "-o", out.File("p")}).Status,
              ExitSuccess);
    EXPECT_EQ(app_fixtures::PageSizes(out.File("p.pdf")), std::vector<std::string>{size}) << file;
  }
}

TEST(CommandLineRunTest, EveryBadCorpusBitmapFailsCleanly) {
  TempDir out;
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testing_support::CorpusDir() / "bmp" / "b")) {
    if (entry.path().extension() != ".bmp") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const Result r = RunSeitenwerk({entry.path().string(), "-o", out.File("bad")});
    EXPECT_EQ(r.Status, ExitConversionFailed);
    EXPECT_TRUE(r.Err.starts_with("seitenwerk: ")) << r.Err;
    EXPECT_TRUE(FilesIn(out.Path()).empty());
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no bad bitmaps found";
}

TEST(CommandLineRunTest, ATerminalGetsAProgressBarThatIsClearedAtTheEnd) {
  TempDir out;
  const std::string good = app_fixtures::Example("sunset.bmp").string();
  const Result r = RunSeitenwerk({good, good, "-o", out.File("bar")}, true);
  EXPECT_EQ(r.Status, ExitSuccess);
  EXPECT_NE(r.Err.find("] 0/2"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("] 2/2"), std::string::npos) << r.Err;
  EXPECT_TRUE(r.Err.ends_with("\r")) << r.Err;
}

// The installed program: the exit status and standard error of main.
TEST(CommandLineRunTest, TheProgramReportsThroughItsExitStatus) {
  TempDir out;
  const std::string program = (std::filesystem::path(SEITENWERK_BINARY_DIR) / "seitenwerk").string();
  auto r = testing_support::RunProgram({program, app_fixtures::Example("rings.jpg").string(), "-o", out.File("p")});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_TRUE(testing_support::QpdfCheck(out.File("p.pdf")));
  r = testing_support::RunProgram({program, out.File("nothing.bmp"), "-o", out.File("q")});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(r.Output.starts_with("seitenwerk: ")) << r.Output;
  EXPECT_FALSE(std::filesystem::exists(out.File("q.pdf")));
  r = testing_support::RunProgram({program, "--nonsense"});
  EXPECT_EQ(r.ExitCode, 2);
}

// Converting never loads Qt: the window is a program of its own, which needs a display. The
// program users start loads neither: it answers --version alone and starts the converter or the
// window in its place.
TEST(CommandLineRunTest, TheProgramLoadsNoQtAndWithoutDisplaySaysHowToConvert) {
  const std::filesystem::path build(SEITENWERK_BINARY_DIR);
  const std::string program = (build / "seitenwerk").string();
  const auto converter = testing_support::RunProgram({"ldd", (build / "seitenwerk-convert").string()});
  ASSERT_EQ(converter.ExitCode, 0) << converter.Output;
  EXPECT_NE(converter.Output.find("libz"), std::string::npos) << converter.Output;
  EXPECT_EQ(converter.Output.find("libQt"), std::string::npos) << converter.Output;
  const LoadedRun launcher = RunLoggingLibraries({program, "--version"});
  EXPECT_EQ(launcher.ExitCode, 0);
  std::string found;
  EXPECT_FALSE(LoadsAny(launcher.Libraries, {"libz", "libQt", "libfontconfig", "libicu", "libcairo"}, found))
      << found;
  const auto version = testing_support::RunProgram({program, "--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Output, "Seitenwerk 0.1.0\n");

  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
  for (const auto& [name, value] : saved) ::unsetenv(name.c_str());
  const auto r = testing_support::RunProgram({program});
  for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Output, "seitenwerk: no display: convert on the command line, see --help\n");
}

// The programs carry cairo, pixman and libjpeg in themselves: a conversion, vector or raster, maps
// none of the libraries that come with the shared ones (the X11 and xcb chain among them), and a
// raster page is still drawn.
TEST(CommandLineRunTest, AConversionLoadsNoneOfTheRasterLibraries) {
#if !SEITENWERK_PROGRAMS_CARRY_LIBRARIES
  GTEST_SKIP() << "configured with the shared cairo and libjpeg";
#endif
  const std::string program = (std::filesystem::path(SEITENWERK_BINARY_DIR) / "seitenwerk").string();
  const std::vector<std::vector<std::string>> runs = {
      {app_fixtures::Example("diagram.emf").string()},
      {"--metafiles-as-raster", app_fixtures::Example("diagram.emf").string()},
      {app_fixtures::Example("rings.jpg").string(), app_fixtures::Example("shapes.wmf").string()},
  };
  for (const auto& pictures : runs) {
    SCOPED_TRACE(pictures.front());
    TempDir out;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), pictures.begin(), pictures.end());
    argv.insert(argv.end(), {"-o", out.File("p")});
    const LoadedRun run = RunLoggingLibraries(argv);
    ASSERT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(testing_support::QpdfCheck(out.File("p.pdf")));
    // The log is read: the converter's own libraries are in it.
    EXPECT_TRUE(run.Libraries.contains("libz.so.1")) << testing::PrintToString(run.Libraries);
    std::string found;
    EXPECT_FALSE(LoadsAny(run.Libraries, {"libcairo", "libpixman", "libjpeg", "libX", "libxcb"}, found))
        << found;
  }
}

}  // namespace

}  // namespace seitenwerk
