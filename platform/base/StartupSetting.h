#pragma once
// A process-wide setting that start-up code may change until the first engine fixes it. Reads are
// lock-free and never race with a change; a change after the setting was fixed is refused.

#include <atomic>
#include <mutex>

namespace seitenwerk {

template <typename T>
class TStartupSetting {
public:
  constexpr explicit TStartupSetting(T initial) : FValue(initial) {}
  TStartupSetting(const TStartupSetting&) = delete;
  TStartupSetting& operator=(const TStartupSetting&) = delete;

  T Get() const { return FValue.load(std::memory_order_acquire); }
  bool IsFixed() const { return FFixed.load(std::memory_order_acquire); }

  // False, leaving the value alone, once the setting is fixed.
  bool TrySet(T value) {
    const std::lock_guard<std::mutex> guard(FLock);
    if (IsFixed()) return false;
    FValue.store(value, std::memory_order_release);
    return true;
  }

  // Under the same lock as TrySet: a change either lands before the setting is fixed or is refused.
  void Fix() {
    if (IsFixed()) return;
    const std::lock_guard<std::mutex> guard(FLock);
    FFixed.store(true, std::memory_order_release);
  }

private:
  std::atomic<T> FValue;
  std::atomic<bool> FFixed{false};
  std::mutex FLock;
};

}  // namespace seitenwerk
