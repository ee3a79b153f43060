#pragma once
#include <gtest/gtest.h>
// Runs the real PDF clients (qpdf, poppler's tools, mutool) on files that tests wrote. A missing
// client makes the test fail, never skip.

#include <string>
#include <vector>

namespace seitenwerk {

namespace testing_support {

struct CommandResult {
  int ExitCode = -1;
  std::string Output;  // standard output and standard error together
};

// Runs a program with an argument vector (no shell) and collects its output.
CommandResult RunProgram(const std::vector<std::string>& argv);

// qpdf --check, with the password when one is given; the assertion message carries qpdf's output.
::testing::AssertionResult QpdfCheck(const std::string& pdfPath, const std::string& password = "");
// pdfinfo's output.
std::string PdfInfo(const std::string& pdfPath);
// pdftotext -layout of all pages to standard output.
std::string PdfToText(const std::string& pdfPath);
// pdffonts' table.
std::string PdfFonts(const std::string& pdfPath);
// The number of images pdfimages -list finds.
int ImageCount(const std::string& pdfPath);

// An RGB raster of one rendered page.
struct RenderedPage {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Rgb;  // Width × Height × 3
  // Colour at (x, y) as 0xRRGGBB.
  unsigned Pixel(int x, int y) const;
};
// Renders page (1-based) with mutool draw at the given resolution, with the password when one is
// given.
RenderedPage RenderWithMutool(const std::string& pdfPath, int page = 1, int dpi = 96, const std::string& password = "");
// Reads a binary PPM (P6) file.
RenderedPage ReadPpm(const std::string& path);

}  // namespace testing_support

}  // namespace seitenwerk
