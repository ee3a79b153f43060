#include "platform/text/TextMeasurement.h"

#include <atomic>
#include <memory>
#include <vector>

#include "platform/base/Arithmetic.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {
// Empty: the font system measures. An override is swapped in whole, so a text is measured either
// by the old or by the new function, never by a half-replaced one.
std::atomic<std::shared_ptr<const TTextMeasurer>> gMeasurer;
}  // namespace

void SetTextMeasurer(TTextMeasurer measurer) {
  gMeasurer.store(measurer ? std::make_shared<const TTextMeasurer>(std::move(measurer)) : nullptr);
}

TTextSize MeasureText(const WideString& text, const TFont& font) {
  if (const std::shared_ptr<const TTextMeasurer> measurer = gMeasurer.load()) return (*measurer)(text, font);
  const TSize extent = GetTextExtent(text, font);
  return TTextSize{extent.cx, extent.cy};
}

WideString JustifyText(const WideString& text, const TFont& font, double targetWidth) {
  if (text.empty()) return text;
  // Pieces end at every blank (which they keep) and at the last character; blanks before the
  // first word stay in the first piece.
  std::vector<WideString> pieces;
  WideString piece;
  bool seenWord = false;
  for (const char16_t ch : text) {
    piece += ch;
    if (ch != u' ') {
      seenWord = true;
    } else if (seenWord || !pieces.empty()) {
      pieces.push_back(std::move(piece));
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));

  const int blankWidth = MeasureText(u" ", font).Width;
  if (blankWidth <= 0) return text;
  const int textWidth = MeasureText(text, font).Width;
  long long blanks = static_cast<long long>(RoundHalfEven((targetWidth - textWidth) / blankWidth));
  if (blanks < 0) blanks = 0;

  WideString out;
  if (pieces.size() > 1) {
    const long long n = static_cast<long long>(pieces.size());
    for (long long k = 0; k < n; ++k) {
      out += pieces[static_cast<std::size_t>(k)];
      if (k + 1 == n) break;
      const long long d = blanks / (n - k - 1);
      out.append(static_cast<std::size_t>(d), u' ');
      blanks -= d;
    }
  } else {
    const long long length = static_cast<long long>(text.size());
    for (long long j = 1; j <= length; ++j) {
      out += text[static_cast<std::size_t>(j - 1)];
      if (j == length) break;
      const long long d = blanks / (length - j);
      out.append(static_cast<std::size_t>(d), u' ');
      blanks -= d;
    }
  }
  return out;
}

}  // namespace seitenwerk
