#pragma once
// The conversion run: every picture becomes one page of its own pixel size, either all in one
// PDF document or one document per picture. It knows nothing of widgets; the window and the
// command line both drive it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"

namespace seitenwerk {

// A run that could not make any document: with KeepGoing every picture failed.
class EConversionError : public Exception {
public:
  using Exception::Exception;
};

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
  // Writes JPEG pictures as their own compressed data instead of decoding and deflating them.
  bool KeepJpeg = false;
  // A picture that cannot be converted is left out and named in the result, instead of ending
  // the run.
  bool KeepGoing = false;
  // One PDF per picture: at most this many pictures are converted at the same time, each on a
  // thread and engine of its own; 0 for every core the process may use.
  int Threads = 0;
};

struct TConversionFailure {
  std::string Picture;
  std::string Message;
};

// The pictures a run that keeps going left out, in list order.
struct TConversionResult {
  std::vector<TConversionFailure> Skipped;
};

// True when the file's extension is .wmf or .emf, in any case.
bool IsMetafileName(const std::string& fileName);
// True when the file's extension is .jpg or .jpeg, in any case.
bool IsJpegName(const std::string& fileName);

// The engine file name for one picture in one-per-picture mode: the chosen name, "_" and the
// picture's file name with its extension.
std::string PictureDocumentName(const std::string& chosenName, const std::string& picture);

// Makes an engine with the settings of the run's engine that deflates on at most deflateThreads
// threads, for a thread of the run that converts pictures besides it.
using TEngineFactory = std::function<std::unique_ptr<TkvCustomDocumentEngine>(int deflateThreads)>;

// The pictures one PDF per picture converts at the same time: job.Threads or every core the
// process may use, no more than there are pictures, at least 1.
int PictureThreads(const TConversionJob& job, std::size_t pictures);

// How many of the largest pictures the threads of one PDF per picture start first: twice the
// threads (no more than 32 beyond them), so that the large pictures a list holds beyond the first
// few do not start late and keep the run going alone at its end.
std::size_t PicturesStartedAhead(int threads);

// The order in which the threads of one PDF per picture start the pictures (indexes into
// pictures): the PicturesStartedAhead largest files first, largest first; then the others in list
// order.
std::vector<std::size_t> PictureStartOrder(const std::vector<std::string>& pictures, int threads);

// Runs the job on the engine. Every name is checked before the first page. Raises the exception
// of the first picture or engine call that fails (with KeepGoing, only of the output or of a run in
// which no picture could be converted); the document that was being written is then abandoned and
// its temporary file deleted, while the documents already finished stay on disk. Each PDF replaces
// an existing one of its name only when it is complete.
// With one PDF per picture and an engine factory, the pictures are converted on PictureThreads
// threads with engines of the factory; what the caller sees stays that of one thread: progress
// steps, PDFs put in place and failures in list order, and after a failure that ends the run no
// PDF of a later picture. The run's engine then only checks the names.
TConversionResult RunConversion(TkvCustomDocumentEngine& engine, const TConversionJob& job,
                                TConversionProgress& progress, const TEngineFactory& moreEngines = {});

}  // namespace seitenwerk
