#include "platform/base/ShellOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace seitenwerk {

bool ShellOpen(const std::string& fileName) {
  std::string program = "xdg-open";
  std::string argument = fileName;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reap the child when it ends so that it leaves no zombie; the caller does not wait.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace seitenwerk
