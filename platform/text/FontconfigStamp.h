#pragma once
// What fontconfig's answers depend on, taken when the answers are kept and checked cheaply before
// they are trusted again: the environment variables that steer fontconfig, the language it
// matches for and FreeType's hinting, and the configuration files, configuration folders, font folders and cache
// folders fontconfig reports, each with its modification time (a font added to or removed from a
// folder changes the folder's time, as fontconfig's own cache relies on).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace seitenwerk {

struct TStampedPath {
  std::string Path;
  bool Exists = false;
  std::int64_t Seconds = 0;      // modification time
  std::int64_t Nanoseconds = 0;
  bool operator==(const TStampedPath&) const = default;
};

struct TFontconfigStamp {
  int FontconfigVersion = 0;
  std::vector<std::pair<std::string, std::string>> Environment;  // the variables that are set, by name
  std::vector<TStampedPath> Paths;
  bool operator==(const TFontconfigStamp&) const = default;
};

// The stamp of the loaded configuration, as fontconfig reports it. Needs a fontconfig session.
TFontconfigStamp TakeFontconfigStamp();
// True while nothing the stamp names has changed: the same variables with the same values and
// every path as it was. Asks fontconfig nothing.
bool IsStampCurrent(const TFontconfigStamp& stamp);

// The path as it is now.
TStampedPath StampPath(const std::string& path);
// The variables of the process that fontconfig's answers depend on, by name.
std::vector<std::pair<std::string, std::string>> FontconfigEnvironment();

}  // namespace seitenwerk
