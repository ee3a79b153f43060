/*
 * Scans the text once from left to right, taking one entry per round and then the comma or blanks
 * after it. For example, a,"b c",,d gives four entries: a, b c, an empty one and d. Blank text
 * gives none.
 */
#include "platform/base/StringList.h"

namespace seitenwerk {

std::vector<std::string> SplitCommaText(const std::string& text) {
  std::vector<std::string> result;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (i < n && isBlank(text[i])) ++i;
  while (i < n) {
    std::string entry;
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          // A doubled quote adds one quote and stays inside the quoted part.
          if (i + 1 < n && text[i + 1] == '"') {
            entry.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        entry.push_back(text[i++]);
      }
      while (i < n && !isBlank(text[i]) && text[i] != ',') entry.push_back(text[i++]);
    } else {
      while (i < n && !isBlank(text[i]) && text[i] != ',') entry.push_back(text[i++]);
    }
    result.push_back(entry);
    while (i < n && isBlank(text[i])) ++i;
    if (i < n && text[i] == ',') {
      ++i;
      while (i < n && isBlank(text[i])) ++i;
      // A comma at the very end still announces an entry, so "a," gives two.
      if (i >= n) result.emplace_back();
    }
  }
  return result;
}

}  // namespace seitenwerk
