// seitenwerk: with arguments it converts on the command line (seitenwerk --help), without them it
// opens the converter window. Both are programs of their own, started in its place, so that this
// one loads no library beyond the C library: "seitenwerk --version" answers at once, converting
// never loads Qt and the window does not wait for the converter's libraries.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "app/Version.h"

namespace {

// The exit statuses of the command line (app/CommandLine.h), which this program does not link.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The window needs a display; a converter started from a plain terminal says what to do.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// A program of the converter: beside this one in a build tree, in ../libexec/seitenwerk once
// installed.
std::string HelperProgram(const char* name) {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
  folder.erase(folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/'));
  const std::string beside = folder + "/" + name;
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  folder.erase(folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/'));
  return folder + "/libexec/seitenwerk/" + name;
}

// Starts the program in this one's place with the same arguments; returns only on failure.
int Become(const char* name, const char* what, char** argv) {
  const std::string program = HelperProgram(name);
  argv[0] = const_cast<char*>(program.c_str());
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "seitenwerk: the %s program %s cannot be started: %s\n", what, program.c_str(),
               std::strerror(errno));
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", seitenwerk::ProgramName(), seitenwerk::ProgramVersion());
    return 0;
  }
  if (argc > 1) return Become("seitenwerk-convert", "converter", argv);
  if (!HasDisplay()) {
    std::fputs("seitenwerk: no display: convert on the command line, see --help\n", stderr);
    return kExitUsage;
  }
  return Become("seitenwerk-window", "window", argv);
}
