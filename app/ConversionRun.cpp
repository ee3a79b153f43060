#include "app/ConversionRun.h"

#include <filesystem>
#include <system_error>

#include "app/ConversionProgress.h"
#include "engine/kvCstDocEng.h"
#include "platform/base/Unicode.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/Picture.h"

namespace seitenwerk {

namespace {

void ConfigureEngine(TkvCustomDocumentEngine& engine) {
  engine.Preferences().SetProcessAfterEachPage(true);
  engine.Preferences().SetOpenAfterCreate(false);
  engine.Preferences().SetShowSetupDialog(false);
  // No picture is drawn on more than one page, so each copy can go with its page; kept until the
  // document's end, the copies of all pictures would pile up in memory.
  engine.Preferences().SetUseImagesAsResources(false);
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
}

// Loads the picture and makes the page settings for the next page match its pixel size. The
// paper size goes first: width and height are ignored for any other paper size.
void LoadPicture(TkvCustomDocumentEngine& engine, TPicture& picture, const std::string& fileName) {
  picture.LoadFromFile(fileName);
  engine.Page().SetPaperSize(TkvPaperSize::Custom);
  engine.Page().SetWidth(static_cast<double>(picture.Width()));
  engine.Page().SetHeight(static_cast<double>(picture.Height()));
}

void DrawPicture(TkvCustomDocumentEngine& engine, TPicture& picture, const std::string& fileName,
                 bool metafilesAsRaster) {
  // The picture holder chose its class by the same extension, so a metafile name holds a metafile.
  TMetafile* metafile = picture.Metafile();
  if (metafile && IsMetafileName(fileName) && !metafilesAsRaster)
    engine.PlayMetafile(*metafile);
  else
    engine.DrawImage(0, 0, *picture.Graphic());
}

// Ends a document that a failure left open. An aborted document makes the engine delete the file
// it was writing, so no partial PDF stays behind; the removal afterwards covers an abort that
// failed itself.
void AbandonDocument(TkvCustomDocumentEngine& engine) {
  if (!engine.IsDocumentStarted()) return;
  const std::string outputName = engine.FileName() + "." + engine.FileExtension();
  try {
    engine.SetAbortCreation(true);
    engine.NewPage();
  } catch (...) {
    // The original failure is the one to report.
  }
  std::error_code ignored;
  std::filesystem::remove(outputName, ignored);
}

}  // namespace

bool IsMetafileName(const std::string& fileName) {
  const std::string extension = std::filesystem::path(fileName).extension().string();
  return Utf8CompareText(extension, ".wmf") == 0 || Utf8CompareText(extension, ".emf") == 0;
}

std::string PictureDocumentName(const std::string& chosenName, const std::string& picture) {
  return chosenName + "_" + std::filesystem::path(picture).filename().string();
}

void RunConversion(TkvCustomDocumentEngine& engine, const TConversionJob& job,
                   TConversionProgress& progress) {
  progress.Start(static_cast<int>(job.Pictures.size()));
  ConfigureEngine(engine);
  TPicture picture;
  try {
    if (job.Mode == TOutputMode::omOneDocument) {
      engine.SetFileName(job.FileName);
      for (std::size_t i = 0; i < job.Pictures.size(); ++i) {
        LoadPicture(engine, picture, job.Pictures[i]);
        if (i == 0)
          engine.BeginDoc();
        else
          engine.NewPage();
        DrawPicture(engine, picture, job.Pictures[i], job.MetafilesAsRaster);
        progress.Step();
      }
      engine.EndDoc();
    } else {
      for (const std::string& fileName : job.Pictures) {
        engine.SetFileName(PictureDocumentName(job.FileName, fileName));
        LoadPicture(engine, picture, fileName);
        engine.BeginDoc();
        DrawPicture(engine, picture, fileName, job.MetafilesAsRaster);
        engine.EndDoc();
        progress.Step();
      }
    }
  } catch (...) {
    AbandonDocument(engine);
    throw;
  }
  progress.Finish();
}

}  // namespace seitenwerk
