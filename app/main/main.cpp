#include <cstring>
#include <iostream>

#include "app/Version.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << seitenwerk::ProgramName() << " " << seitenwerk::ProgramVersion() << "\n";
    return 0;
  }
  std::cout << seitenwerk::ProgramName() << " " << seitenwerk::ProgramVersion()
            << ": picture conversion is being built; this build converts nothing yet.\n";
  return 0;
}
