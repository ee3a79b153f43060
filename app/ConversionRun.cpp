#include "app/ConversionRun.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "app/ConversionProgress.h"
#include "app/OutputFiles.h"
#include "engine/kvCstDocEng.h"
#include "pdf/WorkerPool.h"
#include "platform/base/Unicode.h"
#include "platform/imaging/JpegImage.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/Picture.h"
#include "platform/text/FontSystem.h"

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
  // folders would silently lose the first. Resolving a path costs a system call per folder of
  // it, so only names that meet at one target are resolved.
  std::map<std::string, const std::string*> sources;
  for (const std::string& picture : pictures) {
    const std::string target = TargetPath(engine, PictureDocumentName(job.FileName, picture));
    CheckOutputTarget(target);
    const auto [known, added] = sources.emplace(target, &picture);
    if (added) continue;
    const std::filesystem::path first = std::filesystem::weakly_canonical(*known->second);
    const std::filesystem::path source = std::filesystem::weakly_canonical(picture);
    if (first != source)
      throw EOutputFileError("\"" + first.string() + "\" and \"" + source.string() +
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

// Writes one picture's PDF under its temporary name and returns it, not yet in place. On failure
// the engine is ready for the next picture and the temporary file is gone.
std::unique_ptr<TTemporaryOutput> WritePictureDocument(TkvCustomDocumentEngine& engine, TPicture& picture,
                                                       const std::string& fileName, const TConversionJob& job) {
  try {
    auto output = std::make_unique<TTemporaryOutput>(
        TargetPath(engine, PictureDocumentName(job.FileName, fileName)), engine.FileExtension());
    engine.SetFileName(output->TemporaryPath());
    LoadPicture(engine, picture, fileName, job);
    engine.BeginDoc();
    DrawPicture(engine, picture, fileName, job);
    engine.EndDoc();
    return output;
  } catch (...) {
    AbandonDocument(engine);
    throw;
  }
}

void ConvertOnePerPicture(TkvCustomDocumentEngine& engine, const TConversionJob& job,
                          const std::vector<std::string>& pictures, TConversionProgress& progress,
                          TConversionResult& result) {
  TPicture picture;
  for (const std::string& fileName : pictures) {
    try {
      WritePictureDocument(engine, picture, fileName, job)->Commit();
    } catch (const Exception& e) {
      if (!job.KeepGoing) throw;
      result.Skipped.push_back({fileName, e.Message()});
    }
    progress.Step();
  }
}

// One PDF per picture on several threads. Each thread takes the next picture of the order of
// PictureStartOrder with an engine of its own; the run's thread puts the finished PDFs in place in
// list order, so that progress, failures and the files on disk come out as one thread would make
// them. Besides the few largest pictures, which go first, threads run at most a window of pictures
// ahead of the next one to put in place, which bounds the temporary files waiting on disk. The
// window is wide enough that a slow picture does not hold up the threads behind it.
class TParallelPictureRun {
public:
  TParallelPictureRun(const TConversionJob& job, const std::vector<std::string>& pictures, int threads,
                      const TEngineFactory& makeEngine)
      : FJob(job),
        FPictures(pictures),
        FOrder(PictureStartOrder(pictures, threads)),
        FAhead(std::min(pictures.size(), PicturesStartedAhead(threads))),
        FOutcomes(pictures.size()),
        FWindow(std::max<std::size_t>(32, 2 * static_cast<std::size_t>(threads))) {
    const int deflateThreads = std::max(1, DeflateBudget(job) / threads);
    // fontconfig loads its configuration on first use and publishes it in a way the thread
    // checker cannot follow; loaded here, before the threads exist, every thread finds it made.
    ResolveFontFace(TFont());
    // Made here, not on the threads, so that the factory needs no locking of its own.
    std::vector<std::unique_ptr<TkvCustomDocumentEngine>> engines;
    for (int i = 0; i < threads; ++i) {
      engines.push_back(makeEngine(deflateThreads));
      ConfigureEngine(*engines.back());
    }
    try {
      for (auto& engine : engines)
        FThreads.emplace_back([this, engine = std::move(engine)] { Convert(*engine); });
    } catch (...) {
      Stop();
      throw;
    }
  }

  // Threads finish the picture they are converting; what they made and was not put in place is
  // removed with the outcomes.
  ~TParallelPictureRun() { Stop(); }

  void Run(TConversionProgress& progress, TConversionResult& result) {
    for (std::size_t i = 0; i < FPictures.size(); ++i) {
      TOutcome outcome;
      {
        std::unique_lock lock(FMutex);
        FDone.wait(lock, [&] { return FOutcomes[i].Finished; });
        outcome = std::move(FOutcomes[i]);
        FCommitted = i + 1;
      }
      FWake.notify_all();
      try {
        if (outcome.Failure) std::rethrow_exception(outcome.Failure);
        outcome.Output->Commit();
      } catch (const Exception& e) {
        if (!FJob.KeepGoing) throw;
        result.Skipped.push_back({FPictures[i], e.Message()});
      }
      progress.Step();
    }
  }

private:
  struct TOutcome {
    bool Finished = false;
    std::unique_ptr<TTemporaryOutput> Output;
    std::exception_ptr Failure;
  };

  void Stop() {
    {
      std::lock_guard lock(FMutex);
      FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& thread : FThreads) thread.join();
  }

  // The threads the user allows for the whole run.
  static int DeflateBudget(const TConversionJob& job) {
    const int cores = UsableCores();
    return job.Threads > 0 ? std::min(job.Threads, cores) : cores;
  }

  void Convert(TkvCustomDocumentEngine& engine) {
    TPicture picture;
    for (;;) {
      std::size_t index;
      {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [&] {
          return FStopping || FNext >= FOrder.size() || FNext < FAhead || FOrder[FNext] < FCommitted + FWindow;
        });
        if (FStopping || FNext >= FOrder.size()) return;
        index = FOrder[FNext++];
      }
      TOutcome outcome;
      try {
        outcome.Output = WritePictureDocument(engine, picture, FPictures[index], FJob);
      } catch (...) {
        outcome.Failure = std::current_exception();
      }
      outcome.Finished = true;
      {
        std::lock_guard lock(FMutex);
        FOutcomes[index] = std::move(outcome);
      }
      FDone.notify_one();
    }
  }

  const TConversionJob& FJob;
  const std::vector<std::string>& FPictures;
  const std::vector<std::size_t> FOrder;
  // The first pictures of FOrder, the largest, start outside the window. With the window and the
  // picture being put in place they keep the temporary files within what the signal handlers
  // track (64 threads: 96 + 128 + 1 of 256).
  const std::size_t FAhead;
  std::mutex FMutex;
  std::condition_variable FWake;  // a picture may be taken, or the run stops
  std::condition_variable FDone;  // a picture is finished
  std::vector<TOutcome> FOutcomes;
  std::size_t FWindow;
  std::size_t FNext = 0;
  std::size_t FCommitted = 0;
  bool FStopping = false;
  // Last, so that the threads are started once everything they use exists.
  std::vector<std::thread> FThreads;
};

}  // namespace

bool IsMetafileName(const std::string& fileName) {
  const std::string extension = std::filesystem::path(fileName).extension().string();
  return Utf8CompareText(extension, ".wmf") == 0 || Utf8CompareText(extension, ".emf") == 0;
}

bool IsJpegName(const std::string& fileName) {
  const std::string extension = std::filesystem::path(fileName).extension().string();
  return Utf8CompareText(extension, ".jpg") == 0 || Utf8CompareText(extension, ".jpeg") == 0;
}

int PictureThreads(const TConversionJob& job, std::size_t pictures) {
  // At 64 threads the parallel run keeps up to 192 temporary files (its window and the largest
  // pictures), and the signal handlers track 256.
  constexpr int kMaxThreads = 64;
  const int cores = UsableCores();
  const int allowed = job.Threads > 0 ? std::min(job.Threads, cores) : cores;
  return static_cast<int>(std::clamp<std::size_t>(pictures, 1, static_cast<std::size_t>(std::min(allowed, kMaxThreads))));
}

std::size_t PicturesStartedAhead(int threads) {
  const auto count = static_cast<std::size_t>(std::max(threads, 0));
  return count + std::min<std::size_t>(count, 32);
}

std::vector<std::size_t> PictureStartOrder(const std::vector<std::string>& pictures, int threads) {
  std::vector<std::size_t> order(pictures.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const std::size_t ahead = std::min(order.size(), PicturesStartedAhead(threads));
  if (ahead == 0) return order;
  // The file size stands for the work: pixels of a bitmap, records of a metafile.
  std::vector<std::uintmax_t> sizes(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    std::error_code error;
    sizes[i] = std::filesystem::file_size(pictures[i], error);
    if (error) sizes[i] = 0;
  }
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(ahead), order.end(),
                    [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b] || (sizes[a] == sizes[b] && a < b); });
  std::sort(order.begin() + static_cast<std::ptrdiff_t>(ahead), order.end());
  return order;
}

std::string PictureDocumentName(const std::string& chosenName, const std::string& picture) {
  return chosenName + "_" + std::filesystem::path(picture).filename().string();
}

TConversionResult RunConversion(TkvCustomDocumentEngine& engine, const TConversionJob& job,
                                TConversionProgress& progress, const TEngineFactory& moreEngines) {
  ConfigureEngine(engine);
  TConversionResult result;
  const std::vector<std::string> pictures = CheckJob(engine, job, result);
  progress.Start(static_cast<int>(pictures.size()));
  try {
    const int threads = PictureThreads(job, pictures.size());
    if (job.Mode == TOutputMode::omOneDocument)
      ConvertIntoOneDocument(engine, job, pictures, progress, result);
    else if (moreEngines && threads > 1)
      TParallelPictureRun(job, pictures, threads, moreEngines).Run(progress, result);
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
