#include "platform/base/FileCreation.h"

#include <atomic>
#include <ctime>

namespace seitenwerk {

namespace {
// Sequentially consistent on both sides: either a creator sees the stop, or the stopper sees the
// creator and waits for it.
constinit std::atomic<int> gCreating{0};
constinit std::atomic<bool> gStopped{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

long long MonotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
}  // namespace

bool BeginFileCreation() {
  gCreating.fetch_add(1);
  if (!gStopped.load()) return true;
  gCreating.fetch_sub(1);
  return false;
}

void EndFileCreation() { gCreating.fetch_sub(1); }

void StopFileCreation() {
  gStopped.store(true);
  const long long deadline = MonotonicNanoseconds() + 250000000LL;
  while (gCreating.load() > 0 && MonotonicNanoseconds() < deadline) {
  }
}

}  // namespace seitenwerk
