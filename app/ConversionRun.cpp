#include "app/ConversionRun.h"

#include <filesystem>
#include <map>

#include "app/ConversionProgress.h"
#include "app/OutputFiles.h"
#include "engine/kvCstDocEng.h"
#include "platform/base/Unicode.h"
#include "platform/imaging/JpegImage.h"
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
// paper size goes first: width and height are ignored for any other paper size. A JPEG that is
// kept as it is needs only its header, not its pixels.
void LoadPicture(TkvCustomDocumentEngine& engine, TPicture& picture, const std::string& fileName,
                 const TConversionJob& job) {
  if (job.KeepJpeg && IsJpegName(fileName)) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(fileName);
    picture.SetGraphic(&jpeg);
  } else {
    picture.LoadFromFile(fileName);
  }
  engine.Page().SetPaperSize(TkvPaperSize::Custom);
  engine.Page().SetWidth(static_cast<double>(picture.Width()));
  engine.Page().SetHeight(static_cast<double>(picture.Height()));
}

void DrawPicture(TkvCustomDocumentEngine& engine, TPicture& picture, const std::string& fileName,
                 const TConversionJob& job) {
  // The picture holder chose its class by the same extension, so a metafile name holds a metafile.
  TMetafile* metafile = picture.Metafile();
  if (metafile && IsMetafileName(fileName) && !job.MetafilesAsRaster)
    engine.PlayMetafile(*metafile);
  else if (job.KeepJpeg && picture.JPEGImage())
    engine.DrawJPEGDirect(TkvRect{0, 0, double(picture.Width()), double(picture.Height())}, *picture.Graphic());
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

// Checks every name before the first page is made, so that a bad name at the end of a long list
// fails at once instead of after the work before it. Returns the pictures to convert: with
// KeepGoing, those that fail the check are left out and recorded.
std::vector<std::string> CheckJob(TkvCustomDocumentEngine& engine, const TConversionJob& job,
                                  TConversionResult& result) {
  std::vector<std::string> pictures;
  for (const std::string& picture : job.Pictures) {
    try {
      TPicture::CheckFile(picture);
      pictures.push_back(picture);
    } catch (const Exception& e) {
      if (!job.KeepGoing) throw;
      result.Skipped.push_back({picture, e.Message()});
    }
  }
  CheckChosenName(job.FileName);
  if (job.Mode == TOutputMode::omOneDocument) {
    CheckOutputTarget(TargetPath(engine, job.FileName));
    return pictures;
  }
  // The same picture listed twice replaces its own PDF; two pictures of one name from different
  // folders would silently lose the first.
  std::map<std::string, std::filesystem::path> sources;
  for (const std::string& picture : pictures) {
    const std::string target = TargetPath(engine, PictureDocumentName(job.FileName, picture));
    CheckOutputTarget(target);
    const std::filesystem::path source = std::filesystem::weakly_canonical(picture);
    const auto [known, added] = sources.emplace(target, source);
    if (!added && known->second != source)
      throw EOutputFileError("\"" + known->second.string() + "\" and \"" + source.string() +
                             "\" would both be written to \"" + target + "\"");
  }
  return pictures;
}

void ConvertIntoOneDocument(TkvCustomDocumentEngine& engine, const TConversionJob& job,
                            const std::vector<std::string>& pictures, TConversionProgress& progress,
                            TConversionResult& result) {
  TTemporaryOutput output(TargetPath(engine, job.FileName), engine.FileExtension());
  engine.SetFileName(output.TemporaryPath());
  TPicture picture;
  for (const std::string& fileName : pictures) {
    try {
      LoadPicture(engine, picture, fileName, job);
    } catch (const Exception& e) {
      // Nothing of a picture that does not load is on a page yet, so it can be left out.
      if (!job.KeepGoing) throw;
      result.Skipped.push_back({fileName, e.Message()});
      progress.Step();
      continue;
    }
    if (!engine.IsDocumentStarted())
      engine.BeginDoc();
    else
      engine.NewPage();
    DrawPicture(engine, picture, fileName, job);
    progress.Step();
  }
  if (!engine.IsDocumentStarted()) throw EConversionError("None of the pictures could be converted");
  engine.EndDoc();
  output.Commit();
}

void ConvertOnePerPicture(TkvCustomDocumentEngine& engine, const TConversionJob& job,
                          const std::vector<std::string>& pictures, TConversionProgress& progress,
                          TConversionResult& result) {
  TPicture picture;
  for (const std::string& fileName : pictures) {
    try {
      TTemporaryOutput output(TargetPath(engine, PictureDocumentName(job.FileName, fileName)),
                              engine.FileExtension());
      engine.SetFileName(output.TemporaryPath());
      LoadPicture(engine, picture, fileName, job);
      engine.BeginDoc();
      DrawPicture(engine, picture, fileName, job);
      engine.EndDoc();
      output.Commit();
    } catch (const Exception& e) {
      if (!job.KeepGoing) throw;
      AbandonDocument(engine);
      result.Skipped.push_back({fileName, e.Message()});
    }
    progress.Step();
  }
}

}  // namespace

bool IsMetafileName(const std::string& fileName) {
  const std::string extension = std::filesystem::path(fileName).extension().string();
  return Utf8CompareText(extension, ".wmf") == 0 || Utf8CompareText(extension, ".emf") == 0;
}

bool IsJpegName(const std::string& fileName) {
  const std::string extension = std::filesystem::path(fileName).extension().string();
  return Utf8CompareText(extension, ".jpg") == 0 || Utf8CompareText(extension, ".jpeg") == 0;
}

std::string PictureDocumentName(const std::string& chosenName, const std::string& picture) {
  return chosenName + "_" + std::filesystem::path(picture).filename().string();
}

TConversionResult RunConversion(TkvCustomDocumentEngine& engine, const TConversionJob& job,
                                TConversionProgress& progress) {
  ConfigureEngine(engine);
  TConversionResult result;
  const std::vector<std::string> pictures = CheckJob(engine, job, result);
  progress.Start(static_cast<int>(pictures.size()));
  try {
    if (job.Mode == TOutputMode::omOneDocument)
      ConvertIntoOneDocument(engine, job, pictures, progress, result);
    else
      ConvertOnePerPicture(engine, job, pictures, progress, result);
  } catch (...) {
    AbandonDocument(engine);
    throw;
  }
  progress.Finish();
  return result;
}

}  // namespace seitenwerk
