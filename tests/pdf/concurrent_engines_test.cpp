/*
 * Checks that PDF engines running at the same time do not disturb one another. WriteDocument
 * produces one document in memory; the test runs it once alone for the expected bytes, then three
 * times on each of four threads, and compares. The clock is fixed before the first run and
 * released after the threads have ended, since the file's dates would otherwise differ.
 */
#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pdf/kvPDFEng.h"
#include "platform/base/Clock.h"
#include "platform/imaging/Bitmap.h"
#include "platform/pictures/MetafileCanvas.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

// Three pages of shapes, a bitmap and canvas drawing (text included), so that one document goes
// through the metafile translation, the font system, the screen resolution and the code page.
std::string WriteDocument() {
  TkvPDFEngine engine;
  engine.Preferences().SetShowSetupDialog(false);
  engine.Preferences().SetOpenAfterCreate(false);
  engine.Preferences().SetOutputToUserStream(true);
  TMemoryStream output;
  engine.SetUserStream(&output);
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.DocInfo().SetTitle(u"Grüße");
  TBitmap bitmap;
  bitmap.SetSize(16, 8);
  // Fills whole scan lines from row and byte index, so the picture is the same in each run; row 2
  // starts at 60.
  for (int row = 0; row < 8; ++row)
    for (int i = 0; i < bitmap.BytesPerScanLine(); ++i) bitmap.ScanLine(row)[i] = static_cast<std::uint8_t>(row * 30 + i);
  engine.BeginDoc();
  for (int page = 1; page <= 3; ++page) {
    // BeginDoc has already opened page 1, so two NewPage calls give three pages.
    if (page > 1) engine.NewPage();
    engine.Brush().SetColor(clRed);
    // The page number changes the shape, so the pages differ in content.
    engine.Rectangle(10, 10, 100 + page, 60, true);
    engine.Ellipse(20, 80, 120, 140, false);
    engine.DrawImage(200, 20, bitmap);
    engine.Canvas()->Font().SetName(u"Arial");
    engine.Canvas()->Font().SetHeight(-16);
    engine.Canvas()->TextOut(30, 200, u"Seite " + Utf8ToWide(std::to_string(page)));
    engine.Canvas()->MoveTo(0, 300);
    engine.Canvas()->LineTo(400, 320);
  }
  engine.EndDoc();
  return std::string(reinterpret_cast<const char*>(output.Memory()), static_cast<std::size_t>(output.Size()));
}

TEST(ConcurrentEngines, FourEnginesOnFourThreadsWriteWhatOneWritesAlone) {
  SetFixedClock(TLocalTime{2026, 12, 22, 4, 15, 0, 60});
  const std::string expected = WriteDocument();
  // Makes sure the reference has its pages and image before other outputs are measured against it.
  ASSERT_NE(expected.find("/Count 3"), std::string::npos);
  ASSERT_NE(expected.find("/Subtype/Image"), std::string::npos);
  // Sized beforehand: each thread writes to its own element and nothing is reallocated, so no lock
  // is needed.
  std::vector<std::string> written(4);
  std::vector<std::exception_ptr> failures(4);
  {
    // The jthreads join when this block ends, before the results are read.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < written.size(); ++i)
      threads.emplace_back([&, i] {
        // An exception leaving a thread's function would end the process, so it is kept for the
        // main thread to report.
        try {
          for (int round = 0; round < 3; ++round) written[i] = WriteDocument();
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
  }
  SetFixedClock(std::nullopt);
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_FALSE(failures[i]) << "thread " << i;
    EXPECT_EQ(written[i], expected) << "thread " << i;
  }
  testing_support::TempDir dir;
  const std::string path = dir.File("concurrent.pdf");
  std::ofstream(path, std::ios::binary) << expected;
  // Checking the reference is enough, as the others were compared with it.
  EXPECT_TRUE(testing_support::QpdfCheck(path));
}

}  // namespace

}  // namespace seitenwerk
