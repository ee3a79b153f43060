/*
 * Starts external PDF tools as child processes and turns their output into text, counts or pixels
 * that tests can compare. Every tool call goes through RunProgram, which reports failure in its
 * result and leaves it to the callers to fail the test. The text helpers do so with non-fatal
 * expectations and still return what was printed. Rendering takes a detour through a PPM file,
 * which ReadPpm loads into a RenderedPage.
 */
#include "tests/support/PdfClients.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/Paths.h"

extern char** environ;

namespace seitenwerk {

namespace testing_support {

CommandResult RunProgram(const std::vector<std::string>& argv) {
  CommandResult result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both output streams share one pipe, so messages arrive in the order the child writes them.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  // A tool that reads standard input sees end of file at once and can't wait for the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // The parent has to close its own write end as well, or the read loop would never reach end of
  // file after the child exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // posix_spawnp returns the error number directly; ExitCode keeps its initial -1, so callers that
  // expect 0 fail.
  if (rc != 0) {
    ::close(pipeFds[0]);
    result.Output = "cannot start " + argv[0] + " (is it installed?)";
    return result;
  }
  // Drain the pipe before waiting: a child that fills it blocks until someone reads, and waiting
  // first would then hang both processes.
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) result.Output.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and is reported as -1.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

::testing::AssertionResult QpdfCheck(const std::string& pdfPath, const std::string& password) {
  std::vector<std::string> argv = {"qpdf", "--check", pdfPath};
  if (!password.empty()) argv.push_back("--password=" + password);
  const CommandResult r = RunProgram(argv);
  // qpdf exits 0 when clean, 3 for warnings: both are failures for us unless output is clean.
  if (r.ExitCode == 0 && r.Output.find("No syntax or stream encoding errors found") != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "qpdf --check " << pdfPath << " exit " << r.ExitCode << ":\n" << r.Output;
}

std::string PdfInfo(const std::string& pdfPath) {
  const CommandResult r = RunProgram({"pdfinfo", pdfPath});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  return r.Output;
}

std::string PdfToText(const std::string& pdfPath) {
  const CommandResult r = RunProgram({"pdftotext", "-layout", "-enc", "UTF-8", pdfPath, "-"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  return r.Output;
}

std::string PdfFonts(const std::string& pdfPath) {
  const CommandResult r = RunProgram({"pdffonts", pdfPath});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  return r.Output;
}

unsigned RenderedPage::Pixel(int x, int y) const {
  // Outside the raster the result has its top byte set, which no real colour has, so it can't
  // match an expected 0xRRGGBB value.
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0xFFFFFFFFu;
  // Rows are packed without padding: in a page 10 wide, (2, 1) starts at byte (1 * 10 + 2) * 3 =
  // 36.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 3;
  return (static_cast<unsigned>(Rgb[i]) << 16) | (static_cast<unsigned>(Rgb[i + 1]) << 8) | Rgb[i + 2];
}

RenderedPage ReadPpm(const std::string& path) {
  RenderedPage page;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> page.Width >> page.Height >> maxval;
  // Exactly one whitespace byte separates the header from the samples; skipping more could swallow
  // pixel bytes that look like whitespace.
  in.get();
  if (magic != "P6" || maxval != 255 || page.Width <= 0 || page.Height <= 0) {
    ADD_FAILURE() << "not a binary 8-bit PPM: " << path;
    return RenderedPage{};
  }
  page.Rgb.resize(static_cast<std::size_t>(page.Width) * static_cast<std::size_t>(page.Height) * 3);
  in.read(reinterpret_cast<char*>(page.Rgb.data()), static_cast<std::streamsize>(page.Rgb.size()));
  if (!in) ADD_FAILURE() << "truncated PPM: " << path;
  return page;
}

RenderedPage RenderWithMutool(const std::string& pdfPath, int page, int dpi, const std::string& password) {
  // The page number in the name keeps renderings of different pages of one PDF apart.
  const std::string out = pdfPath + ".page" + std::to_string(page) + ".ppm";
  std::vector<std::string> argv = {"mutool", "draw", "-q", "-r", std::to_string(dpi), "-c", "rgb", "-o", out};
  if (!password.empty()) argv.insert(argv.end(), {"-p", password});
  argv.insert(argv.end(), {pdfPath, std::to_string(page)});
  const CommandResult r = RunProgram(argv);
  if (r.ExitCode != 0) {
    ADD_FAILURE() << "mutool draw failed: " << r.Output;
    return RenderedPage{};
  }
  RenderedPage result = ReadPpm(out);
  std::remove(out.c_str());
  return result;
}

int ImageCount(const std::string& pdfPath) {
  const auto r = RunProgram({"pdfimages", "-list", pdfPath});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  // Two header lines, then one line per image.
  std::istringstream lines(r.Output);
  // Starting at -2 cancels the header: five non-empty lines mean three images. Empty output
  // therefore returns -2, not 0.
  int count = -2;
  for (std::string l; std::getline(lines, l);)
    if (!l.empty()) ++count;
  return count;
}

}  // namespace testing_support

}  // namespace seitenwerk
