/*
 * Decodes a PNG through libpng into the same RenderedPage that the PDF renderer helpers produce,
 * so that both can be compared. ReadPng owns the file handle and reports failures to the test,
 * while DecodeRgb has libpng convert every input to four bytes per pixel and then splits colour
 * from alpha.
 */
#include "tests/support/Png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace seitenwerk {

namespace testing_support {

namespace {

// The low-level API, because the simplified one colour-manages and treats transparent pixels
// specially; references are compared sample by sample.
bool DecodeRgb(std::FILE* file, RenderedPage& page, std::vector<unsigned char>* alpha, std::string& error) {
  // Without custom handlers, libpng reports a fatal error by jumping to the setjmp point below, so
  // that branch must release both structs.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "out of memory";
    return false;
  }
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "corrupt PNG";
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_set_expand(png);  // palette and low-depth grey to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // opaque where the file has no alpha
  // Applies the requested conversions to info; only afterwards does the row size describe the
  // converted pixels.
  png_read_update_info(png, info);
  page.Width = static_cast<int>(png_get_image_width(png, info));
  page.Height = static_cast<int>(png_get_image_height(png, info));
  const std::size_t stride = png_get_rowbytes(png, info);
  const std::size_t pixels = static_cast<std::size_t>(page.Width) * static_cast<std::size_t>(page.Height);
  std::vector<unsigned char> rgba(stride * static_cast<std::size_t>(page.Height), 0);
  for (int y = 0; y < page.Height; ++y) rows.push_back(rgba.data() + stride * static_cast<std::size_t>(y));
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  // The split below assumes four bytes per pixel and unpadded rows, so any other stride is
  // refused.
  if (stride != static_cast<std::size_t>(page.Width) * 4) {
    error = "unexpected row layout";
    return false;
  }
  page.Rgb.resize(pixels * 3);
  if (alpha) alpha->resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    // Pixel 2 takes its colour from bytes 8 to 10 and its alpha from byte 11, and lands at bytes 6
    // to 8 of Rgb.
    std::copy_n(&rgba[4 * i], 3, &page.Rgb[3 * i]);
    if (alpha) (*alpha)[i] = rgba[4 * i + 3];
  }
  return true;
}

}  // namespace

RenderedPage ReadPng(const std::string& path, std::vector<unsigned char>* alpha) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  RenderedPage page;
  std::string error;
  if (!file) {
    ADD_FAILURE() << "cannot open PNG " << path;
  } else if (!DecodeRgb(file.get(), page, alpha, error)) {
    ADD_FAILURE() << "cannot decode PNG " << path << ": " << error;
    // Decoding may fail after the size was set, so the page is reset; alpha is resized only after
    // the last check and keeps its old contents.
    page = RenderedPage{};
  }
  return page;
}

}  // namespace testing_support

}  // namespace seitenwerk
