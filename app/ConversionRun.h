#pragma once
// The conversion run: every picture becomes one page of its own pixel size, either all in one
// PDF document or one document per picture. It knows nothing of widgets; the window and the
// command line both drive it.

#include <string>
#include <vector>

namespace seitenwerk {

class TConversionProgress;
class TkvCustomDocumentEngine;

enum class TOutputMode {
  omOneDocument,   // "Einzelne PDF-Datei"
  omOnePerPicture  // "Mehrere PDF-Dateien"
};

struct TConversionJob {
  std::vector<std::string> Pictures;  // file names, in the order they become pages
  TOutputMode Mode = TOutputMode::omOneDocument;
  // Embed .wmf and .emf pictures as images instead of translating them into vector content.
  bool MetafilesAsRaster = false;
  // The name the user chose for the PDF; the engine adds the extension.
  std::string FileName;
};

// True when the file's extension is .wmf or .emf, in any case.
bool IsMetafileName(const std::string& fileName);

// The engine file name for one picture in one-per-picture mode: the chosen name, "_" and the
// picture's file name with its extension.
std::string PictureDocumentName(const std::string& chosenName, const std::string& picture);

// Runs the job on the engine. Raises the exception of the first picture or engine call that
// fails; the document that was being written is then abandoned and its file deleted, while the
// documents already finished stay on disk.
void RunConversion(TkvCustomDocumentEngine& engine, const TConversionJob& job,
                   TConversionProgress& progress);

}  // namespace seitenwerk
