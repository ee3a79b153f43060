/*
 * Builds small text PDFs for tests and has qpdf check them. WriteTextDocument creates the engine,
 * lets the caller's fill callback draw between BeginDoc and EndDoc, and keeps the result both as
 * bytes and as a file. Font and TextItem make items such a callback can add, and
 * UsePixelPagesWithMargins configures an engine passed in.
 */
#include "tests/pdf/TextDocuments.h"

#include <fstream>

namespace seitenwerk {

namespace text_test {

void UsePixelPagesWithMargins(TkvPDFEngine& engine) {
  engine.Preferences().SetShowSetupDialog(false);
  engine.Preferences().SetOpenAfterCreate(false);
  // The unit is set before the sizes and margins, so that 400, 300 and 10 are given in pixels.
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.Page().SetPaperSize(TkvPaperSize::Custom);
  engine.Page().SetWidth(400);
  engine.Page().SetHeight(300);
  for (auto set : {&TkvPageSettings::SetLeftMargin, &TkvPageSettings::SetTopMargin, &TkvPageSettings::SetRightMargin,
                   &TkvPageSettings::SetBottomMargin})
    (engine.Page().*set)(10);
}

TFont Font(const std::string& face, int points, TFontStyles style) {
  TFont font;
  font.SetName(Utf8ToWide(face));
  font.SetSize(points);
  font.SetColor(clBlack);
  font.SetStyle(style);
  return font;
}

std::unique_ptr<TkvTextItem> TextItem(double x, double y, const WideString& text, const TFont& font) {
  auto item = std::make_unique<TkvTextItem>();
  item->SetX(x);
  item->SetY(y);
  item->Lines().Add(text);
  item->SetFont(font);
  item->Brush().SetStyle(TBrushStyle::bsClear);
  return item;
}

std::unique_ptr<TkvTextItem> TextItem(double x, double y, const std::string& utf8, const TFont& font) {
  return TextItem(x, y, Utf8ToWide(utf8), font);
}

std::unique_ptr<TextDocument> WriteTextDocument(const std::function<void(GraphicsEngine&)>& fill, double width,
                                                double height, bool compress, TkvTTFontEmbedding embedding) {
  auto document = std::make_unique<TextDocument>();
  {
    GraphicsEngine engine(width, height, compress);
    engine.Preferences().SetEmbedTrueTypeFonts(embedding);
    engine.BeginDoc();
    fill(engine);
    engine.EndDoc();
    // Taken while the engine that holds Output still exists; it ends with this block.
    document->Bytes = engine.Output.AsString();
  }
  document->Path = document->Dir.File("text.pdf");
  // The temporary stream closes at the end of the statement, so the whole file is on disk when
  // qpdf reads it.
  std::ofstream(document->Path, std::ios::binary) << document->Bytes;
  EXPECT_TRUE(testing_support::QpdfCheck(document->Path));
  return document;
}

}  // namespace text_test

}  // namespace seitenwerk
