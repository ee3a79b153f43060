#pragma once
// Opening a file with the desktop's default application.

#include <string>

namespace seitenwerk {

// Starts xdg-open for the file (found on PATH, given as a plain argument: no shell reads the
// name) without waiting for it. False when the program could not be started.
bool ShellOpen(const std::string& fileName);

}  // namespace seitenwerk
