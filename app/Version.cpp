/*
 * Returns string literals, valid for the program's whole run, never freed.
 */
#include "app/Version.h"

namespace seitenwerk {
const char* ProgramName() { return "Seitenwerk"; }
const char* ProgramVersion() { return "0.1.0"; }
}  // namespace seitenwerk
