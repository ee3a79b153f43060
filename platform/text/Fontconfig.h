#pragma once
// fontconfig for the whole process. Its configuration is loaded once, when the first question
// needs it, and its calls are made one at a time under one lock: threads that call fontconfig at
// once wait on each other inside it far longer than the calls take, and the font system asks each
// question once per process anyway (FontAnswers.h).

#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/text/FontconfigStamp.h"

namespace seitenwerk {

// Holds the lock for fontconfig calls; the first session of the process loads the configuration.
// Sessions do not nest.
class TFontconfigSession {
public:
  TFontconfigSession();
  ~TFontconfigSession();
  TFontconfigSession(const TFontconfigSession&) = delete;
  TFontconfigSession& operator=(const TFontconfigSession&) = delete;
};

// What this process has asked of fontconfig so far.
struct TFontconfigUse {
  int Loads = 0;     // configuration loads (0 or 1)
  int Sessions = 0;  // sessions, one per question fontconfig answered
};
TFontconfigUse FontconfigUse();
// The stamp of the configuration this process loaded, taken as it was loaded; none before.
std::optional<TFontconfigStamp> LoadedFontconfigStamp();

struct TFcPatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct TFcObjectSetDeleter {
  void operator()(FcObjectSet* objects) const { FcObjectSetDestroy(objects); }
};
struct TFcFontSetDeleter {
  void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};
struct TFcCharSetDeleter {
  void operator()(FcCharSet* characters) const { FcCharSetDestroy(characters); }
};
using TFcPatternPtr = std::unique_ptr<FcPattern, TFcPatternDeleter>;
using TFcObjectSetPtr = std::unique_ptr<FcObjectSet, TFcObjectSetDeleter>;
using TFcFontSetPtr = std::unique_ptr<FcFontSet, TFcFontSetDeleter>;
using TFcCharSetPtr = std::unique_ptr<FcCharSet, TFcCharSetDeleter>;

// The pattern's first string value of the object; empty when it has none.
std::string FcPatternText(FcPattern* pattern, const char* object);

}  // namespace seitenwerk
