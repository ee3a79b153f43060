// Feeds arbitrary bytes to the RTF reader and lays out what it reads in a narrow and a wide
// column, cut into short pages; every page must make progress and stay inside the text.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/text/RichTextLayout.h"
#include "platform/text/RtfReader.h"

using namespace seitenwerk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TRichTextDocument document;
  try {
    document = ReadRichText(std::span(data, size));
  } catch (const ERichTextError&) {
    return 0;
  }
  for (const double width : {1.0, 400.0}) {
    const TRichTextLayout layout(document, width, 0, -1);
    int from = layout.Start();
    while (from < layout.End()) {
      std::vector<TRichTextPiece> pieces;
      const int next = layout.FormatRange(from, 60, pieces);
      if (next <= from || next > layout.End()) std::abort();
      from = next;
    }
  }
  return 0;
}
