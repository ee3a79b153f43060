#pragma once
// A PDF file assembled from object bodies, numbered 1, 2, … in order, with object 1 as the
// catalog. Tests use it to show a client data (font programs, fax streams) without the engine.

#include <string>
#include <vector>

namespace seitenwerk {

namespace testing_support {

std::string HandBuiltPdf(const std::vector<std::string>& objects);

}  // namespace testing_support

}  // namespace seitenwerk
