/*
 * Reports local time from the system clock unless a fixed value is set, which then takes
 * precedence. A mutex guards that value and readers receive a copy.
 */
#include "platform/base/Clock.h"

#include <ctime>
#include <mutex>

namespace seitenwerk {

namespace {
std::mutex gFixedLock;
std::optional<TLocalTime> gFixed;

std::optional<TLocalTime> FixedTime() {
  const std::lock_guard<std::mutex> guard(gFixedLock);
  return gFixed;
}
}  // namespace

TLocalTime CurrentLocalTime() {
  if (const std::optional<TLocalTime> fixed = FixedTime()) return *fixed;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  TLocalTime t;
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
  t.Year = tm.tm_year + 1900;
  t.Month = tm.tm_mon + 1;
  t.Day = tm.tm_mday;
  t.Hour = tm.tm_hour;
  t.Minute = tm.tm_min;
  t.Second = tm.tm_sec;
  // Seconds become minutes: 3600 gives 60.
  t.UtcOffsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
  return t;
}

void SetFixedClock(std::optional<TLocalTime> fixed) {
  const std::lock_guard<std::mutex> guard(gFixedLock);
  gFixed = fixed;
}

}  // namespace seitenwerk
