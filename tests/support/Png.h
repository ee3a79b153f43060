#pragma once
// Reads PNG files (reference renderings of the corpora) as 8-bit RGB, alpha dropped.

#include <string>
#include <vector>

#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace testing_support {

// Any PNG colour type and depth, converted to 8-bit RGB with the alpha channel dropped
// (colours are not premultiplied). Adds a test failure and returns an empty raster on error.
// When alpha is given, it receives one alpha sample per pixel.
RenderedPage ReadPng(const std::string& path, std::vector<unsigned char>* alpha = nullptr);

}  // namespace testing_support

}  // namespace seitenwerk
