#include "platform/text/FontconfigStamp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>

#include "platform/text/Fontconfig.h"

extern char** environ;

namespace seitenwerk {

namespace {
// Besides every FONTCONFIG_* variable: where fontconfig finds the user's folders, the language
// it adds to every pattern it matches, and FreeType's settings, which change the hinted advances
// kept beside fontconfig's answers.
constexpr const char* kNamedVariables[] = {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                           "XDG_DATA_DIRS", "FC_LANG", "LC_ALL", "LC_CTYPE", "LANG", "FREETYPE_PROPERTIES"};

std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The places the usual configuration reads the user's settings from when they exist: fontconfig
// reports only what it read, so a file created there later would go unnoticed.
std::vector<std::string> UserConfigurationPlaces() {
  std::vector<std::string> places;
  const char* home = std::getenv("HOME");
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::string config;
  if (configHome && configHome[0] == '/') {
    config = configHome;
  } else if (home && home[0] == '/') {
    config = std::string(home) + "/.config";
  }
  if (!config.empty()) {
    places.push_back(config + "/fontconfig");
    places.push_back(config + "/fontconfig/conf.d");
  }
  if (home && home[0] == '/') {
    places.push_back(std::string(home) + "/.fonts.conf");
    places.push_back(std::string(home) + "/.fonts.conf.d");
  }
  return places;
}

void AddAll(FcStrList* list, std::vector<std::string>& paths) {
  if (!list) return;
  while (FcChar8* path = FcStrListNext(list)) paths.emplace_back(reinterpret_cast<const char*>(path));
  FcStrListDone(list);
}
}  // namespace

TStampedPath StampPath(const std::string& path) {
  TStampedPath stamped{path};
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return stamped;
  stamped.Exists = true;
  stamped.Seconds = status.st_mtim.tv_sec;
  stamped.Nanoseconds = status.st_mtim.tv_nsec;
  return stamped;
}

std::vector<std::pair<std::string, std::string>> FontconfigEnvironment() {
  std::vector<std::pair<std::string, std::string>> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || !text.starts_with("FONTCONFIG_")) continue;
    variables.emplace_back(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  for (const char* name : kNamedVariables)
    if (const char* value = std::getenv(name)) variables.emplace_back(name, value);
  std::sort(variables.begin(), variables.end());
  return variables;
}

TFontconfigStamp TakeFontconfigStamp() {
  TFontconfigStamp stamp;
  stamp.FontconfigVersion = FcGetVersion();
  stamp.Environment = FontconfigEnvironment();
  FcConfig* config = FcConfigGetCurrent();
  std::vector<std::string> files;
  AddAll(FcConfigGetConfigFiles(config), files);
  std::vector<std::string> paths = files;
  // A file added beside a configuration file (conf.d) changes the folder's time.
  for (const std::string& file : files) paths.push_back(ParentFolder(file));
  AddAll(FcConfigGetConfigDirs(config), paths);
  AddAll(FcConfigGetFontDirs(config), paths);
  AddAll(FcConfigGetCacheDirs(config), paths);
  for (std::string& place : UserConfigurationPlaces()) paths.push_back(std::move(place));
  std::set<std::string> seen;
  for (const std::string& path : paths)
    if (!path.empty() && seen.insert(path).second) stamp.Paths.push_back(StampPath(path));
  return stamp;
}

bool IsStampCurrent(const TFontconfigStamp& stamp) {
  if (stamp.FontconfigVersion != FcGetVersion() || stamp.Environment != FontconfigEnvironment()) return false;
  return std::all_of(stamp.Paths.begin(), stamp.Paths.end(),
                     [](const TStampedPath& path) { return StampPath(path.Path) == path; });
}

}  // namespace seitenwerk
