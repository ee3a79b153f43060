#include "pdf/PdfDate.h"

#include <cstdio>
#include <cstdlib>

namespace seitenwerk {

std::string FormatPdfDate(const TLocalTime& t) {
  // The sign belongs to the whole offset, so that half-hour zones west of UTC keep theirs.
  const int offset = t.UtcOffsetMinutes;
  const int magnitude = std::abs(offset);
  char text[64];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

}  // namespace seitenwerk
