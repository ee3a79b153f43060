/*
 * Breaks text into lines in two steps: first at line feeds, then at spaces wherever the caller's
 * width test refuses a longer line.
 */
#include "platform/metafile/EmfPlusStringLayout.h"

namespace seitenwerk {

std::vector<WideString> SplitEmfPlusLines(const WideString& text) {
  // Starting with one line means an empty text still gives one empty line, and a final line feed
  // adds an empty last one.
  std::vector<WideString> lines(1);
  for (const char16_t c : text) {
    if (c == u'\n') lines.emplace_back();
    else if (c != u'\r') lines.back().push_back(c);
  }
  return lines;
}

std::vector<WideString> WrapEmfPlusLines(const std::vector<WideString>& lines,
                                         const std::function<bool(const WideString&)>& fits) {
  std::vector<WideString> wrapped;
  for (const WideString& line : lines) {
    WideString current;
    std::size_t at = 0;
    while (at < line.size()) {
      // The search starts past the space that at may stand on; otherwise end would equal at and
      // the loop would never advance.
      const std::size_t space = line.find(u' ', at + 1);
      const std::size_t end = space == WideString::npos ? line.size() : space;
      const WideString candidate = current + line.substr(at, end - at);
      if (!current.empty() && !fits(candidate)) {
        wrapped.push_back(current);
        // The break takes the space with it.
        const std::size_t word = line[at] == u' ' ? at + 1 : at;
        current = line.substr(word, end - word);
      } else {
        current = candidate;
      }
      at = end;
    }
    // Also runs for an empty line, so blank lines survive wrapping.
    wrapped.push_back(current);
  }
  return wrapped;
}

double EmfPlusAlignmentShare(TEmfPlusAlignment alignment) {
  return alignment == TEmfPlusAlignment::saCenter ? 0.5 : alignment == TEmfPlusAlignment::saFar ? 1.0 : 0.0;
}

}  // namespace seitenwerk
