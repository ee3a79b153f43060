#include "app/ConversionRun.h"

#include <filesystem>
#include <map>

#include "app/ConversionProgress.h"
#include "app/OutputFiles.h"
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

// Ends a document that a failure left open, so that the engine can start the next one. The file
// it was writing is the temporary output, which removes itself.
void AbandonDocument(TkvCustomDocumentEngine& engine) {
  if (!engine.IsDocumentStarted()) return;
  try {
    engine.SetAbortCreation(true);
    engine.NewPage();
  } catch (...) {
    // The original failure is the one to report.
  }
}

// The path the engine writes for a file name: its own extension rule decides.
std::string TargetPath(TkvCustomDocumentEngine& engine, const std::string& fileName) {
  engine.SetFileName(fileName);
  return engine.FileName() + "." + engine.FileExtension();
}

// Every name is checked before the first page is made, so that a bad name at the end of a long
// list fails at once instead of after the work before it.
void CheckJob(TkvCustomDocumentEngine& engine, const TConversionJob& job) {
  for (const std::string& picture : job.Pictures) TPicture::CheckFile(picture);
  CheckChosenName(job.FileName);
  if (job.Mode == TOutputMode::omOneDocument) {
    CheckOutputTarget(TargetPath(engine, job.FileName));
    return;
  }
  // The same picture listed twice replaces its own PDF; two pictures of one name from different
  // folders would silently lose the first.
  std::map<std::string, std::filesystem::path> sources;
  for (const std::string& picture : job.Pictures) {
    const std::string target = TargetPath(engine, PictureDocumentName(job.FileName, picture));
    CheckOutputTarget(target);
    const std::filesystem::path source = std::filesystem::weakly_canonical(picture);
    const auto [known, added] = sources.emplace(target, source);
    if (!added && known->second != source)
      throw EOutputFileError("\"" + known->second.string() + "\" and \"" + source.string() +
                             "\" would both be written to \"" + target + "\"");
  }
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
  ConfigureEngine(engine);
  CheckJob(engine, job);
  progress.Start(static_cast<int>(job.Pictures.size()));
  TPicture picture;
  try {
    if (job.Mode == TOutputMode::omOneDocument) {
      TTemporaryOutput output(TargetPath(engine, job.FileName), engine.FileExtension());
      engine.SetFileName(output.TemporaryPath());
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
      output.Commit();
    } else {
      for (const std::string& fileName : job.Pictures) {
        TTemporaryOutput output(TargetPath(engine, PictureDocumentName(job.FileName, fileName)),
                                engine.FileExtension());
        engine.SetFileName(output.TemporaryPath());
        LoadPicture(engine, picture, fileName);
        engine.BeginDoc();
        DrawPicture(engine, picture, fileName, job.MetafilesAsRaster);
        engine.EndDoc();
        output.Commit();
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
