// Holds every #include "..." of the libraries to the one-way order of their folders, as the
// top-level CMakeLists.txt links them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

namespace fs = std::filesystem;

// Folder is matched from the start of a path written with forward slashes, and the entries of
// MayInclude are compared with it as whole strings. The lists are not followed further: a layer
// reached through another one has to be listed here too.
struct TLayer {
  std::string Folder;
  std::vector<std::string> MayInclude;  // besides itself
};

// Shared by the layers above the platform. A new platform folder needs an entry here to be open to
// them and one in Layers() to be a layer itself.
const std::vector<std::string> kPlatform = {"platform/pictures", "platform/raster", "platform/metafile",
                                            "platform/text", "platform/imaging", "platform/base"};

std::vector<std::string> WithPlatform(std::vector<std::string> folders) {
  folders.insert(folders.end(), kPlatform.begin(), kPlatform.end());
  return folders;
}

// app -> pdf -> {engine, metafile, fonts, security} -> platform, where metafile also uses engine;
// inside the platform pictures -> raster -> {metafile, text} -> imaging -> base, text on base only.
// The public headers give the engine, not the application.
const std::vector<TLayer>& Layers() {
  // Built once and kept for the whole run, because LayerOf() hands out pointers into it and
  // LayeringFaults() compares layers by those pointers.
  static const std::vector<TLayer> layers = {
      {"include/seitenwerk", WithPlatform({"pdf", "engine", "metafile", "fonts", "security"})},
      {"app", WithPlatform({"pdf", "engine", "metafile", "fonts", "security"})},
      {"pdf", WithPlatform({"engine", "metafile", "fonts", "security"})},
      {"metafile", WithPlatform({"engine"})},
      {"engine", kPlatform},
      {"fonts", kPlatform},
      {"security", kPlatform},
      {"platform/pictures", {"platform/raster", "platform/metafile", "platform/text", "platform/imaging",
                             "platform/base"}},
      {"platform/raster", {"platform/metafile", "platform/text", "platform/imaging", "platform/base"}},
      {"platform/metafile", {"platform/imaging", "platform/base"}},
      {"platform/text", {"platform/base"}},
      {"platform/imaging", {"platform/base"}},
      {"platform/base", {}},
  };
  return layers;
}

// The folders whose files are checked; a file below them that belongs to no layer is a fault too.
const std::vector<std::string> kCheckedFolders = {"include", "app", "pdf", "metafile", "engine", "fonts",
                                                  "security", "platform"};

bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// No folder of the table lies below another, so at most one layer fits and the order of the table
// does not matter. Null means that the path belongs to no layer.
const TLayer* LayerOf(const std::string& path) {
  for (const TLayer& layer : Layers())
    if (IsBelow(path, layer.Folder)) return &layer;
  return nullptr;
}

// Wider than LayerOf(): platform/shaping/Shaper.h is checked because of platform but has no layer,
// which is how stray folders are noticed.
bool IsChecked(const std::string& path) {
  return std::any_of(kCheckedFolders.begin(), kCheckedFolders.end(),
                     [&](const std::string& folder) { return IsBelow(path, folder); });
}

bool IsSource(const fs::path& file) {
  const std::string extension = file.extension().string();
  return extension == ".h" || extension == ".cpp" || extension == ".hpp" || extension == ".cc";
}

// The project path an include names: a name starting with "." or one that exists beside the
// including file is taken from there, any other from the project root, as the libraries spell them.
std::string IncludedPath(const fs::path& root, const std::string& includer, const std::string& name) {
  // Normalising works on the text alone, so ../pictures/Picture.h named in
  // platform/raster/player.cpp becomes platform/pictures/Picture.h whether or not that file
  // exists.
  const fs::path besides = (fs::path(includer).parent_path() / name).lexically_normal();
  if (name.starts_with('.') || fs::exists(root / besides)) return besides.generic_string();
  return fs::path(name).lexically_normal().generic_string();
}

// One line per include that the layer order does not allow, naming the file and the include.
std::vector<std::string> LayeringFaults(const fs::path& root) {
  // The anchor lets only whitespace stand before the # sign, so an include behind // does not
  // match, nor does one in angle brackets. Group 1 is the name between the quotes.
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> faults;
  for (const std::string& folder : kCheckedFolders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      // Relative to the root and with forward slashes on every platform, the form the tables and
      // IsBelow() work with.
      const std::string file = entry.path().lexically_relative(root).generic_string();
      const TLayer* from = LayerOf(file);
      if (!from) {
        // One fault stands for the whole file; its includes are not read, since there is no list
        // to hold them to.
        faults.push_back(file + ": lies in no layer of the library order");
        continue;
      }
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (line.find("include") == std::string::npos || !std::regex_search(line, match, include)) continue;
        const std::string target = IncludedPath(root, file, match[1].str());
        if (!IsChecked(target)) continue;  // a header of a dependency, not ours
        // Layers are compared by address below, so an include within the same layer passes without
        // the layer being in its own list.
        const TLayer* to = LayerOf(target);
        const std::string where = file + ":" + std::to_string(number) + ": #include \"" + match[1].str() + "\"";
        if (!to) {
          faults.push_back(where + " names a file in no layer");
        } else if (to != from && std::find(from->MayInclude.begin(), from->MayInclude.end(), to->Folder) ==
                                     from->MayInclude.end()) {
          faults.push_back(where + ": " + from->Folder + " may not use " + to->Folder);
        }
      }
    }
  }
  std::sort(faults.begin(), faults.end());
  return faults;
}

// One string instead of a list lets gtest show a failed comparison line by line; no faults give
// the empty string.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // tree is scanned.
  std::ofstream(path) << text;
}

TEST(LayeringTest, NamesEveryEdgeAgainstTheOrder) {
  testing_support::TempDir tree;
  const fs::path root = tree.Path();
  // The first include stays in its layer, the second goes down, and the third breaks the order in
  // spite of its odd spacing. gtest/gtest.h stands in quotes but lies below no checked folder.
  WriteFile(root / "engine/items.cpp",
            "#include \"engine/kvCstDocEng.h\"\n"
            "#include \"platform/raster/EmfPlayer.h\"\n"
            "  #  include \"pdf/kvPDFEng.h\"\n"
            "#include <zlib.h>\n"
            "#include \"gtest/gtest.h\"\n"
            "// #include \"app/Unit1.h\" is only mentioned\n");
  WriteFile(root / "engine/kvCstDocEng.h", "#include \"metafile/kvMetafileProcessor.h\"\n");
  WriteFile(root / "metafile/processor.cpp", "#include \"engine/kvCstDocEng.h\"\n");
  WriteFile(root / "fonts/mapping.cpp", "#include \"security/kvPDFCrypt3.h\"\n");
  WriteFile(root / "platform/text/FontSystem.cpp",
            "#include \"platform/base/Unicode.h\"\n"
            "#include \"platform/imaging/Bitmap.h\"\n");
  WriteFile(root / "platform/metafile/EmfReader.cpp", "#include \"platform/text/TextMetrics.h\"\n");
  WriteFile(root / "platform/raster/Context.h", "");
  // Beside the file first, then from the project root.
  WriteFile(root / "platform/raster/player.cpp",
            "#include \"Context.h\"\n"
            "#include \"../metafile/EmfRecords.h\"\n"
            "#include \"../pictures/Picture.h\"\n");
  // This file brings two faults: one for itself, as it has no layer, and one for the include in
  // platform/base/Streams.h that names it.
  WriteFile(root / "platform/shaping/Shaper.h", "");
  WriteFile(root / "platform/base/Streams.h", "#include \"platform/shaping/Shaper.h\"\n");
  WriteFile(root / "include/seitenwerk/seitenwerk.h",
            "#include \"pdf/kvPDFEng.h\"\n"
            "#include \"app/ConversionRun.h\"\n");
  WriteFile(root / "app/Unit1.cpp",
            "#include \"pdf/kvPDFEng.h\"\n"
            "#include \"platform/pictures/Picture.h\"\n"
            "#include \"metafile/kvMetafileProcessor.h\"\n");

  EXPECT_EQ(Lines(LayeringFaults(root)),
            Lines({
                "engine/items.cpp:3: #include \"pdf/kvPDFEng.h\": engine may not use pdf",
                "engine/kvCstDocEng.h:1: #include \"metafile/kvMetafileProcessor.h\": engine may not use metafile",
                "fonts/mapping.cpp:1: #include \"security/kvPDFCrypt3.h\": fonts may not use security",
                "include/seitenwerk/seitenwerk.h:2: #include \"app/ConversionRun.h\": include/seitenwerk may not use "
                "app",
                "platform/base/Streams.h:1: #include \"platform/shaping/Shaper.h\" names a file in no layer",
                "platform/metafile/EmfReader.cpp:1: #include \"platform/text/TextMetrics.h\": platform/metafile "
                "may not use platform/text",
                "platform/raster/player.cpp:3: #include \"../pictures/Picture.h\": platform/raster may not use "
                "platform/pictures",
                "platform/shaping/Shaper.h: lies in no layer of the library order",
                "platform/text/FontSystem.cpp:2: #include \"platform/imaging/Bitmap.h\": platform/text may not "
                "use platform/imaging",
            }));
}

TEST(LayeringTest, ProjectSourcesFollowTheOrder) {
  const fs::path root = testing_support::SourceDir();
  // Without this a wrong root would pass, since missing folders are skipped and yield no faults.
  ASSERT_TRUE(fs::is_directory(root / "platform/base")) << root;
  EXPECT_EQ(Lines(LayeringFaults(root)), "");
}

}  // namespace

}  // namespace seitenwerk
