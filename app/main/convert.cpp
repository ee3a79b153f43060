// seitenwerk-convert: the conversion on the command line (seitenwerk --help). The seitenwerk
// program starts it for every command line it does not answer itself.
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/CommandLine.h"
#include "app/OutputFiles.h"

int main(int argc, char** argv) {
  using namespace seitenwerk;
  InstallOutputCleanupOnSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunCommandLine(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
