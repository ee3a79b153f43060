/*
 * Turns text from logical order, as it is stored, into visual order, left to right as it is drawn.
 * ICU splits the text into runs of one direction; left-to-right runs are copied and right-to-left
 * runs are reversed.
 */
#include <unicode/ubidi.h>
#include <unicode/utf16.h>

#include <memory>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

namespace {

// Reversal alone would leave brackets facing the wrong way: with capitals as right-to-left
// letters, "(XY)" reverses to ")YX(" and the swap makes it "(YX)".
char16_t SwapBracket(char16_t c) {
  switch (c) {
    case u'(': return u')';
    case u')': return u'(';
    case u'<': return u'>';
    case u'>': return u'<';
    case u'[': return u']';
    case u']': return u'[';
    case u'{': return u'}';
    case u'}': return u'{';
    default: return c;
  }
}

// Appends a right-to-left run reversed by code points, with its brackets turned round.
void AppendReversed(const char16_t* run, int32_t length, WideString& out) {
  int32_t i = length;
  while (i > 0) {
    const int32_t end = i;
    // Steps back over a whole surrogate pair, so its two units keep their order.
    U16_BACK_1(run, 0, i);
    if (end - i == 1)
      out.push_back(SwapBracket(run[i]));
    else
      out.append(run + i, run + end);
  }
}

}  // namespace

void TkvCustomDocumentEngine::ReorderBiDiText(const WideString& Text, WideString& Result) {
  // Set first, so that every early return below hands back the text unchanged.
  Result = Text;
  if (Text.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_openSized(static_cast<int32_t>(Text.size()), 0, &status),
                                                     &ubidi_close);
  if (U_FAILURE(status)) return;
  // The first strongly directional character sets the paragraph direction, left-to-right if there
  // is none.
  ubidi_setPara(bidi.get(), Text.data(), static_cast<int32_t>(Text.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status)) return;
  const int32_t runs = ubidi_countRuns(bidi.get(), &status);
  if (U_FAILURE(status)) return;
  WideString ordered;
  ordered.reserve(Text.size());
  for (int32_t i = 0; i < runs; ++i) {
    int32_t start = 0, length = 0;
    const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), i, &start, &length);
    if (direction == UBIDI_RTL)
      AppendReversed(Text.data() + start, length, ordered);
    else
      ordered.append(Text, static_cast<std::size_t>(start), static_cast<std::size_t>(length));
  }
  Result = std::move(ordered);
}

}  // namespace seitenwerk
