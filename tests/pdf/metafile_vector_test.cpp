// Metafiles translated into PDF vector content: every corpus file gives a sound PDF, corrupt
// files give a clear error or a best-effort page.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "pdf/kvPDFEng.h"
#include "platform/Exceptions.h"
#include "platform/Metafile.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// The converter's set-up: a page of the picture's pixel size, the metafile played at its corner.
class VectorEngine : public TkvPDFEngine {
public:
  using TkvPDFEngine::ProcessMetafile;
};

void WriteMetafilePdf(const TMetafile& metafile, const std::string& path) {
  VectorEngine engine;
  engine.Preferences().SetShowSetupDialog(false);
  engine.Preferences().SetOpenAfterCreate(false);
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.Page().SetPaperSize(TkvPaperSize::Custom);
  engine.Page().SetWidth(std::max(1, metafile.Width()));
  engine.Page().SetHeight(std::max(1, metafile.Height()));
  engine.SetFileName(path);
  engine.BeginDoc();
  engine.ProcessMetafile(const_cast<TMetafile&>(metafile), 0, 0);
  engine.EndDoc();
}

std::vector<fs::path> CorpusFiles(const std::string& folder, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(testing_support::CorpusDir() / folder))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(MetafileVectorPdf, EveryCorpusFileGivesASoundPdf) {
  TempDir dir;
  std::size_t files = 0;
  for (const char* folder : {"emf", "emf-uemf", "emf-written"}) {
    for (const fs::path& path : CorpusFiles(folder, ".emf")) {
      SCOPED_TRACE(path.string());
      TMetafile metafile;
      metafile.LoadFromFile(path.string());
      const std::string pdf = dir.File(path.stem().string() + ".pdf");
      ASSERT_NO_THROW(WriteMetafilePdf(metafile, pdf));
      EXPECT_TRUE(testing_support::QpdfCheck(pdf));
      ++files;
    }
  }
  EXPECT_GT(files, 90u);
}

TEST(MetafileVectorPdf, CorruptFilesGiveAClearErrorOrABestEffortPage) {
  TempDir dir;
  for (const fs::path& path : CorpusFiles("emf-bad", ".emf")) {
    SCOPED_TRACE(path.string());
    const std::string pdf = dir.File(path.stem().string() + ".pdf");
    try {
      TMetafile metafile;
      metafile.LoadFromFile(path.string());
      WriteMetafilePdf(metafile, pdf);
      EXPECT_TRUE(testing_support::QpdfCheck(pdf));
    } catch (const EMetafileError& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
      EXPECT_FALSE(fs::exists(pdf)) << "no partial output";
    }
  }
}
