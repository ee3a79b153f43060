#include "platform/text/FontAnswers.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/text/FontAnswersFile.h"

namespace seitenwerk {

namespace {
constexpr char kFileName[] = "font-answers.v1";
// Documents that name ever new faces or mix ever new scripts would make the file grow without
// end, and every run reads all of it: past this many answers (a few hundred KB, about a
// millisecond to read, a fraction of loading fontconfig's configuration) it is dropped, and the
// next run starts afresh.
constexpr std::size_t kMaxAnswers = 4000;
}  // namespace

TFontAnswers::TFontAnswers(std::string fileName) : FFileName(std::move(fileName)) {
  if (FFileName.empty()) return;
  std::optional<TKeptFontAnswers> kept = ReadFontAnswersFile(FFileName);
  if (!kept || !IsStampCurrent(kept->Stamp)) return;
  FAnswers = std::move(kept->Answers);
  FFileStamp = std::move(kept->Stamp);
  FFilledFromFile = true;
}

TFontAnswers::~TFontAnswers() { Save(); }

TFontAnswerSet TFontAnswers::Answers() const {
  const std::shared_lock guard(FLock);
  return FAnswers;
}

void TFontAnswers::Save() {
  if (FFileName.empty()) return;
  const std::optional<TFontconfigStamp> loaded = LoadedFontconfigStamp();
  TKeptFontAnswers kept;
  {
    const std::unique_lock guard(FLock);
    if (!FChanged) return;
    // The fonts or the configuration changed after the file was read: its answers and the new
    // ones do not belong together, and the next run builds the file afresh.
    if (FFileStamp && loaded && *FFileStamp != *loaded) return;
    const std::optional<TFontconfigStamp>& stamp = loaded ? loaded : FFileStamp;
    if (!stamp) return;
    kept.Stamp = *stamp;
    kept.Answers = FAnswers;
    FChanged = false;
  }
  // Other processes may have kept answers of their own under the same stamp meanwhile.
  if (const std::optional<TKeptFontAnswers> onDisk = ReadFontAnswersFile(FFileName); onDisk && onDisk->Stamp == kept.Stamp)
    kept.Answers.MergeMissing(onDisk->Answers);
  if (kept.Answers.Count() > kMaxAnswers) {
    ::unlink(FFileName.c_str());
    return;
  }
  WriteFontAnswersFile(FFileName, kept);
}

std::string FontAnswersFileName() {
  std::string folder;
  const char* setting = std::getenv("SEITENWERK_FONT_CACHE");
  const char* cacheHome = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (setting && setting[0] != '\0') {
    if (setting[0] != '/') return {};
    folder = setting;
  } else if (cacheHome && cacheHome[0] == '/') {
    folder = std::string(cacheHome) + "/seitenwerk";
  } else if (home && home[0] == '/') {
    folder = std::string(home) + "/.cache/seitenwerk";
  } else {
    return {};
  }
  return folder + "/" + kFileName;
}

TFontAnswers& FontAnswers() {
  static TFontAnswers answers(FontAnswersFileName());
  return answers;
}

}  // namespace seitenwerk
