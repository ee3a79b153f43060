// seitenwerk without arguments opens the converter window; with arguments it converts on the
// command line (seitenwerk --help).
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>

#include "app/CommandLine.h"
#include "app/Unit1.h"

using namespace seitenwerk;

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunCommandLine(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
  }
  QApplication application(argc, argv);
  TForm1 form1;
  form1.show();
  return application.exec();
}
