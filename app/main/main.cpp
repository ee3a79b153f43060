// seitenwerk with arguments converts on the command line (seitenwerk --help); without arguments
// it starts the converter window, a program of its own, so that converting never loads Qt.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "app/CommandLine.h"
#include "app/OutputFiles.h"

using namespace seitenwerk;

namespace {

// The window needs a display; a converter started from a plain terminal says what to do.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The window program: beside this one in a build tree, in ../libexec/seitenwerk once installed.
std::filesystem::path WindowProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path folder = self.parent_path();
  const std::filesystem::path beside = folder / "seitenwerk-window";
  if (std::filesystem::exists(beside, error)) return beside;
  return folder.parent_path() / "libexec" / "seitenwerk" / "seitenwerk-window";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    InstallOutputCleanupOnSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunCommandLine(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
  }
  if (!HasDisplay()) {
    std::cerr << "seitenwerk: no display: convert on the command line, see --help\n";
    return ExitUsageError;
  }
  const std::string window = WindowProgram().string();
  char* const windowArgs[] = {const_cast<char*>(window.c_str()), nullptr};
  ::execv(window.c_str(), windowArgs);
  std::cerr << "seitenwerk: the window program " << window << " cannot be started: " << std::strerror(errno) << '\n';
  return ExitConversionFailed;
}
