#pragma once

namespace seitenwerk {
// The program's name and version as the command line and the window show them.
const char* ProgramName();
const char* ProgramVersion();
}  // namespace seitenwerk
