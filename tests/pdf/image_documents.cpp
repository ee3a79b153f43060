/*
 * Searches written PDF files as plain text and compares rendered pages with bitmaps for the image
 * tests. The text helpers look for exact line endings and object headers in the raw bytes, so they
 * depend on how the engine lays out a file. The raster helpers bring a TBitmap and a Ghostscript
 * render into the same order of RGB samples, which FirstDifference then walks with a single index.
 */
#include "tests/pdf/image_documents.h"

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <regex>

namespace seitenwerk {

namespace image_test {

// Follows the /Contents references in the order they stand in the file. The line break before the
// number keeps object 7 from matching inside "17 0 obj".
std::vector<std::string> PageContents(const std::string& file) {
  std::vector<std::string> contents;
  const std::regex ref("/Contents ([0-9]+) 0 R");
  for (auto it = std::sregex_iterator(file.begin(), file.end(), ref); it != std::sregex_iterator(); ++it) {
    const std::string header = "\r\n" + (*it)[1].str() + " 0 obj\r\n";
    const std::size_t obj = file.find(header);
    const std::size_t start = file.find("stream\r\n", obj) + 8;
    contents.push_back(file.substr(start, file.find("\r\nendstream", start) - start));
  }
  return contents;
}

std::string ObjectText(const std::string& file, int objNo) {
  const std::string header = "\n" + std::to_string(objNo) + " 0 obj\r\n";
  const std::size_t start = file.find(header);
  if (start == std::string::npos) return "";
  const std::size_t body = start + header.size();
  // npos is the largest value, so the minimum picks whichever end mark exists.
  const std::size_t end = std::min(file.find("endobj", body), file.find("stream\r\n", body));
  return file.substr(body, end - body);
}

int Count(const std::string& file, const std::string& text) {
  int n = 0;
  for (std::size_t at = file.find(text); at != std::string::npos; at = file.find(text, at + text.size())) ++n;
  return n;
}

// An empty result means equal, so a failed comparison with "" prints the message. Sizes are
// checked first because one index must fit both rasters. A channel may differ by exactly the
// tolerance.
std::string FirstDifference(const testing_support::RenderedPage& expected, const testing_support::RenderedPage& actual,
                            int tolerance) {
  if (expected.Width != actual.Width || expected.Height != actual.Height)
    return "size " + std::to_string(actual.Width) + "x" + std::to_string(actual.Height) + " instead of " +
           std::to_string(expected.Width) + "x" + std::to_string(expected.Height);
  for (std::size_t i = 0; i < expected.Rgb.size(); ++i)
    if (std::abs(int(expected.Rgb[i]) - int(actual.Rgb[i])) > tolerance) {
      // Three samples make a pixel: with width 10, sample 37 belongs to pixel 12, which lies at
      // 2,1.
      const std::size_t pixel = i / 3;
      const int x = static_cast<int>(pixel % static_cast<std::size_t>(expected.Width));
      const int y = static_cast<int>(pixel / static_cast<std::size_t>(expected.Width));
      char text[80];
      std::snprintf(text, sizeof text, "at %d,%d: %06X instead of %06X", x, y, actual.Pixel(x, y),
                    expected.Pixel(x, y));
      return text;
    }
  return "";
}

testing_support::RenderedPage RasterOf(const TBitmap& bitmap) {
  testing_support::RenderedPage page;
  page.Width = bitmap.Width();
  page.Height = bitmap.Height();
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) {
      const std::uint32_t rgb = ColorToRGB(bitmap.Pixel(x, y));
      page.Rgb.push_back(GetRValue(rgb));
      page.Rgb.push_back(GetGValue(rgb));
      page.Rgb.push_back(GetBValue(rgb));
    }
  return page;
}

testing_support::RenderedPage RenderWithGhostscript(const std::string& pdfPath) {
  const std::string out = pdfPath + ".gs.ppm";
  const auto r = testing_support::RunProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw",
                                              "-r96", "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=" + out, pdfPath});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  // Ghostscript puts a comment line into the header.
  std::ifstream in(out, std::ios::binary);
  std::string magic, comment;
  std::getline(in, magic);
  if (in.peek() == '#') std::getline(in, comment);
  testing_support::RenderedPage page;
  int maxval = 0;
  in >> page.Width >> page.Height >> maxval;
  // A single whitespace byte ends the header. Skipping more could swallow samples that look like
  // blanks.
  in.get();
  page.Rgb.resize(static_cast<std::size_t>(page.Width) * static_cast<std::size_t>(page.Height) * 3);
  in.read(reinterpret_cast<char*>(page.Rgb.data()), static_cast<std::streamsize>(page.Rgb.size()));
  EXPECT_TRUE(magic == "P6" && maxval == 255 && in) << "unreadable Ghostscript output " << out;
  std::remove(out.c_str());
  return page;
}

// The max keeps a side of one pixel from dividing by zero. With 800 columns red is still 0 at x =
// 1, but blue has risen by 7 and tells the two columns apart.
TBitmap Gradient(int width, int height) {
  TBitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, RGB(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), (x * 7 + y * 13) & 0xFF));
  return b;
}

}  // namespace image_test

}  // namespace seitenwerk
