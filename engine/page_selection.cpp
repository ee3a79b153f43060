/*
 * Decides whether a page is rendered by testing its number against a comma-separated list of pages
 * and ranges; an empty list selects every page.
 */
#include <charconv>
#include <string>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

namespace {

// A page number, or false for text that is not one.
bool ParsePageNumber(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Text left over after the digits fails too: for "1-3-5" the upper bound is "3-5", parsing stops
  // at the second dash, and the entry matches nothing.
  return ec == std::errc() && ptr == end;
}

bool EntryMatches(const std::string& entry, int page) {
  if (entry.empty() || entry.find_first_not_of("0123456789-") != std::string::npos) return false;
  const std::size_t dash = entry.find('-');
  long long low = 0, high = 0;
  if (dash == std::string::npos) return ParsePageNumber(entry, low) && low == page;
  const std::string lowText = entry.substr(0, dash), highText = entry.substr(dash + 1);
  if (lowText.empty() && highText.empty()) return false;
  // An open bound reaches the first or last page.
  if (lowText.empty()) low = 1;
  else if (!ParsePageNumber(lowText, low)) return false;
  // Taking the page itself as the upper bound lets "7-" match 7 and every page above it.
  if (highText.empty()) high = page;
  else if (!ParsePageNumber(highText, high)) return false;
  return low <= page && page <= high;
}

}  // namespace

bool TkvCustomDocumentEngine::IsPageToRender(int PageNo) const {
  if (FPagesToRender.empty()) return true;
  for (const std::string& entry : SplitCommaText(FPagesToRender))
    if (EntryMatches(entry, PageNo)) return true;
  return false;
}

}  // namespace seitenwerk
