#pragma once
// The local clock, which tests can fix.

#include <optional>

namespace seitenwerk {

struct TLocalTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  // Local time minus UTC in minutes (east of Greenwich positive, e.g. +60 for UTC+1).
  int UtcOffsetMinutes = 0;
};

// The current local time and its offset from UTC, or the fixed time while one is set.
TLocalTime CurrentLocalTime();
// Fixes the clock (tests); std::nullopt returns to the real clock.
void SetFixedClock(std::optional<TLocalTime> fixed);

}  // namespace seitenwerk
