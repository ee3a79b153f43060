// Analyses arbitrary UTF-16 text line by line as the PDF writer does: bidirectional levels, script
// items, shaping with fallback faces. The first byte picks the font and the reading direction.
// Whatever the text holds, each shaped run maps every character to one of its own glyphs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fonts/kvGlyphInfo.h"
#include "platform/base/GraphicsObjects.h"

using namespace seitenwerk;

namespace {

constexpr std::array<const char16_t*, 4> kFonts = {u"Arial", u"Times New Roman", u"Symbol", u"DejaVu Sans"};
constexpr std::array<TBiDiMode, 4> kModes = {TBiDiMode::bdLeftToRight, TBiDiMode::bdRightToLeft,
                                             TBiDiMode::bdRightToLeftNoAlign, TBiDiMode::bdRightToLeftReadingOnly};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  WideString text;
  for (std::size_t at = 1; at + 1 < size; at += 2)
    text.push_back(static_cast<char16_t>(data[at] | (data[at + 1] << 8)));

  TFont font;
  font.SetName(kFonts[choice & 3]);
  font.SetSize(4 + (choice >> 4));
  static TkvMapFont mapFont;  // its caches live as long as the process, as in a real run
  TkvStringAnalyzer analyzer;
  const auto checkRun = [](const WideString& run, int, int, std::unique_ptr<TkvGlyphInfoList>& glyphs,
                           const TkvRunInfo&, const TkvWordArray& logClust) {
    if (!glyphs) return;
    if (logClust.size() != run.size()) std::abort();
    for (const std::uint16_t glyph : logClust)
      if (glyph >= glyphs->Count()) std::abort();
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == WideString::npos) end = text.size();
    analyzer.StringAnalyze(text.substr(start, end - start), kModes[(choice >> 2) & 3], font, checkRun, mapFont);
    start = end + 1;
  }
  return 0;
}
