#pragma once
// The date text of the document information: "D:yyyymmddhhnnss" and the offset from UTC.

#include <string>

#include "platform/base/Clock.h"

namespace seitenwerk {

// "D:20261222041500+01'00'" for 22 Dec 2026 04:15:00 at UTC+1.
std::string FormatPdfDate(const TLocalTime& time);

}  // namespace seitenwerk
