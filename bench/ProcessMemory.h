#pragma once
// The process's own memory figures for the memory benchmarks: a line of /proc/self/status, and a
// reset of the resident high-water mark so that VmHWM measures from then on.

#include <malloc.h>

#include <fstream>
#include <string>

namespace seitenwerk::bench {

// Kibibytes of a line "Name:   1234 kB" of /proc/self/status.
inline double StatusKiB(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1));
  return 0;
}

// Hands freed memory back to the system and lets the kernel forget the resident high-water mark,
// so that VmHWM measures from now on and the run before does not hide in the allocator's pool.
inline void ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace seitenwerk::bench
