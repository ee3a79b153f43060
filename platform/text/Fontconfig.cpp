#include "platform/text/Fontconfig.h"

#include <atomic>
#include <mutex>

namespace seitenwerk {

namespace {
// Constant-initialised, so that the font answers can still ask for the stamp while the process
// ends.
std::mutex sessionLock;
bool loaded = false;                          // under the lock
std::optional<TFontconfigStamp> loadedStamp;  // under the lock
std::atomic<int> loads{0};
std::atomic<int> sessions{0};
}  // namespace

TFontconfigSession::TFontconfigSession() {
  sessionLock.lock();
  sessions.fetch_add(1, std::memory_order_relaxed);
  if (loaded) return;
  // Loaded here, not inside the first call that needs it, so that the load is counted and the
  // stamp describes the configuration the answers come from.
  FcInit();
  loadedStamp = TakeFontconfigStamp();
  loaded = true;
  loads.fetch_add(1, std::memory_order_relaxed);
}

TFontconfigSession::~TFontconfigSession() { sessionLock.unlock(); }

TFontconfigUse FontconfigUse() {
  return {loads.load(std::memory_order_relaxed), sessions.load(std::memory_order_relaxed)};
}

std::optional<TFontconfigStamp> LoadedFontconfigStamp() {
  const std::lock_guard guard(sessionLock);
  return loadedStamp;
}

std::string FcPatternText(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

}  // namespace seitenwerk
