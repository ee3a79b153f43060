#pragma once
// Pictures and PDF facts the converter tests share: the example pictures copied under any name,
// the files a run left in a folder, and the page sizes of a PDF.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace app_fixtures {

// examples/<name> in the source tree.
std::filesystem::path Example(const std::string& name);
// Copies examples/<example> to folder/<name> and returns the new path.
std::string CopyExample(const std::filesystem::path& folder, const std::string& example, const std::string& name);
// Writes bytes that are no picture under the given name.
std::string WriteJunk(const std::filesystem::path& folder, const std::string& name);
// The names of the files in a folder.
std::set<std::string> FilesIn(const std::filesystem::path& folder);
// Every page's size as pdfinfo prints it, e.g. "240 x 150".
std::vector<std::string> PageSizes(const std::string& pdfPath);
using testing_support::ImageCount;

}  // namespace app_fixtures

}  // namespace seitenwerk
