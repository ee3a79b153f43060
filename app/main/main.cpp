// seitenwerk without arguments opens the converter window; with arguments it converts on the
// command line (seitenwerk --help).
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>

#include "app/CommandLine.h"
#include "app/OutputFiles.h"
#include "app/Unit1.h"

using namespace seitenwerk;

namespace {

// Qt aborts when it finds no display; a converter started from a plain terminal says what to do.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  InstallOutputCleanupOnSignals();
  if (argc > 1) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunCommandLine(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
  }
  if (!HasDisplay()) {
    std::cerr << "seitenwerk: no display: convert on the command line, see --help\n";
    return ExitUsageError;
  }
  QApplication application(argc, argv);
  TForm1 form1;
  form1.show();
  return application.exec();
}
