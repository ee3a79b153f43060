#pragma once
// Text lines in PDF documents for tests: items added straight to a pixel page of a PDF engine
// that writes to memory, written to a file the PDF clients can read.

#include <memory>
#include <string>

#include "engine/DocumentItems.h"
#include "tests/pdf/graphics_page.h"

namespace seitenwerk {

namespace text_test {

using graphics_test::GraphicsEngine;

// Pages of 400 × 300 pixels with margins of 10, measured in pixels, without set-up dialog or
// opening the file afterwards.
void UsePixelPagesWithMargins(TkvPDFEngine& engine);

// A font of a face at a size in points.
TFont Font(const std::string& face, int points, TFontStyles style = {});

// A text item with its top-left corner at (x, y) pixels.
std::unique_ptr<TkvTextItem> TextItem(double x, double y, const std::string& utf8, const TFont& font);
std::unique_ptr<TkvTextItem> TextItem(double x, double y, const WideString& text, const TFont& font);

// A written document on disk, checked by qpdf.
struct TextDocument {
  testing_support::TempDir Dir;
  std::string Path;
  std::string Bytes;
};
// Writes a width × height pixel page that fill fills; compressed or not.
std::unique_ptr<TextDocument> WriteTextDocument(const std::function<void(GraphicsEngine&)>& fill, double width = 400,
                                                double height = 100, bool compress = false,
                                                TkvTTFontEmbedding embedding = TkvTTFontEmbedding::etfNone);

}  // namespace text_test

}  // namespace seitenwerk
