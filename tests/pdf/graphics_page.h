#pragma once
// A PDF engine on a pixel page that writes to memory, for tests of page graphics: they draw
// through the engine's operations or add items directly, and read back the page's content.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "pdf/kvPDFEng.h"
#include "platform/base/Screen.h"
#include "platform/metafile/EmfWriter.h"
#include "platform/pictures/Metafile.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace graphics_test {

class GraphicsEngine : public TkvPDFEngine {
public:
  GraphicsEngine(double width, double height, bool compress) {
    Preferences().SetShowSetupDialog(false);
    Preferences().SetOpenAfterCreate(false);
    Preferences().SetOutputToUserStream(true);
    SetUserStream(&Output);
    Compression().SetEnabled(compress);
    SetMeasurementUnit(TkvUnitType::muPixels);
    SetReferencePoint(TkvReferencePoint::rpPage);
    Page().SetPaperSize(TkvPaperSize::Custom);
    Page().SetWidth(width);
    Page().SetHeight(height);
  }

  template <typename Item>
  Item& Add(std::unique_ptr<Item> item) {
    Item& ref = *item;
    AddDocumentItem(std::move(item));
    return ref;
  }

  TMemoryStream Output;
};

// The text of each page's content stream (uncompressed files only), in page order.
inline std::vector<std::string> PageContents(const std::string& file) {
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

// Writes a document of a width × height pixel page, lets draw fill it, checks the file with
// qpdf and returns it. More pages come from NewPage calls inside draw.
inline std::string WriteDocument(const std::function<void(GraphicsEngine&)>& draw, double width = 100,
                                 double height = 100, bool compress = false) {
  GraphicsEngine engine(width, height, compress);
  engine.BeginDoc();
  draw(engine);
  engine.EndDoc();
  const std::string file = engine.Output.AsString();
  testing_support::TempDir dir;
  const std::string path = dir.File("graphics.pdf");
  std::ofstream(path, std::ios::binary) << file;
  EXPECT_TRUE(testing_support::QpdfCheck(path));
  return file;
}

// The "Q" that closes the page's own "q … cm" at the very end of every page's content.
inline const std::string kPageRestore = "Q\r\n";

// What the drawing put on page 1: its content without the coordinate set-up and background
// that every page starts with, up to and including the closing text of what was drawn; the
// page's own restore that follows is checked and left out.
inline std::string Drawn(const std::function<void(GraphicsEngine&)>& draw, double width = 100,
                         double height = 100) {
  const std::string empty = PageContents(WriteDocument([](GraphicsEngine&) {}, width, height)).at(0);
  std::string page = PageContents(WriteDocument(draw, width, height)).at(0);
  // An empty page ends "\r\n\r\n" and the restore.
  const std::string start = empty.substr(0, empty.size() - 4 - kPageRestore.size());
  EXPECT_EQ(page.substr(0, start.size()), start);
  EXPECT_TRUE(page.ends_with(kPageRestore)) << page;
  page.resize(page.size() - kPageRestore.size());
  return page.substr(start.size());
}

// Balance of q and Q operators in a content stream.
inline int GraphicsStateDepth(const std::string& content) {
  int depth = 0;
  const std::regex op("(^|[ \r\n])([qQ])(?=[ \r\n]|$)");
  for (auto it = std::sregex_iterator(content.begin(), content.end(), op); it != std::sregex_iterator(); ++it)
    depth += (*it)[2].str() == "q" ? 1 : -1;
  return depth;
}

// A width × height page of a metafile drawn on the EMF writer and played at its corner, written
// to path and checked with qpdf; returns the page's content.
inline std::string WriteMetafilePage(const std::function<void(TEmfWriter&)>& draw, const std::string& path,
                                     int width = 100, int height = 40) {
  TEmfWriter writer;
  draw(writer);
  TMetafile metafile;
  metafile.LoadFromEmfData(
      writer.Finish(Rect(0, 0, PixelsToHundredthsOfMillimetre(width), PixelsToHundredthsOfMillimetre(height))));
  GraphicsEngine engine(width, height, false);
  engine.BeginDoc();
  engine.PlayMetafile(0, 0, metafile);
  engine.EndDoc();
  const std::string file = engine.Output.AsString();
  std::ofstream(path, std::ios::binary) << file;
  EXPECT_TRUE(testing_support::QpdfCheck(path));
  return PageContents(file).at(0);
}

}  // namespace graphics_test

}  // namespace seitenwerk
