/*
 * Breaks a range of a rich text document into positioned lines once, at construction, and then
 * hands those lines out page by page. Each paragraph touching the range becomes a list of
 * characters, then tokens, which are placed from left to right until one does not fit; the
 * finished line is then aligned and turned into pieces of one font each. The vertical position
 * runs on from paragraph to paragraph, so tops count from the first line laid out. FormatRange
 * changes no state and subtracts the origin of the page it fills.
 */
#include "platform/text/RichTextLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Screen.h"
#include "platform/text/TextMeasurement.h"

namespace seitenwerk {

namespace {

// A twip is 1/1440 inch: 720 twips at 96 pixels per inch give 48 pixels.
double TwipsToPixels(int twips) { return twips * ScreenPixelsPerInch() / 1440.0; }

// One character of a paragraph with its run and text position.
struct TChar {
  char16_t Code;
  int Run;
  // Counted in the whole document, paragraph marks included, so it differs from the index in the
  // character list.
  int Position;
};

// A word with the blanks after it, a tab or a line break: [Begin, End), the word alone up to Ink.
struct TToken {
  // For "ab" and two blanks at index 0, Begin is 0, Ink 2 and End 4. Leading blanks make a word
  // whose Ink equals its Begin.
  std::size_t Begin, Ink, End;
  enum { tWord, tTab, tBreak } Kind;
};

struct TPlaced {
  std::size_t Begin, End;
  // Left edge before the line is aligned.
  double X;
};

class TParagraphMeasure {
public:
  TParagraphMeasure(const TRichTextParagraph& paragraph, const std::vector<TChar>& chars)
      : FParagraph(paragraph), FChars(chars) {}

  // Calls f(run, begin, end) for each stretch of one run in [begin, end).
  template <typename F>
  void ForEachSegment(std::size_t begin, std::size_t end, F f) const {
    while (begin < end) {
      std::size_t stop = begin + 1;
      while (stop < end && FChars[stop].Run == FChars[begin].Run) ++stop;
      f(FChars[begin].Run, begin, stop);
      begin = stop;
    }
  }
  WideString Text(std::size_t begin, std::size_t end) const {
    WideString text;
    for (std::size_t i = begin; i < end; ++i) text.push_back(FChars[i].Code);
    return text;
  }
  const TFont& Font(int run) const { return FParagraph.Runs[static_cast<std::size_t>(run)].Font; }
  TTextSize Measure(std::size_t begin, std::size_t end) const {
    TTextSize total;
    ForEachSegment(begin, end, [&](int run, std::size_t a, std::size_t b) {
      const TTextSize size = MeasureText(Text(a, b), Font(run));
      total.Width += size.Width;
      total.Height = std::max(total.Height, size.Height);
    });
    return total;
  }
  // The end of the longest prefix of [begin, end) not wider than width; at least one character.
  std::size_t FittingPrefix(std::size_t begin, std::size_t end, double width) const {
    // Adds up the widths of single characters, so the sum can differ from the width of the same
    // text measured whole.
    double used = 0;
    std::size_t i = begin;
    while (i < end) {
      used += MeasureText(WideString(1, FChars[i].Code), Font(FChars[i].Run)).Width;
      if (used > width && i > begin) break;
      ++i;
    }
    return i;
  }

private:
  const TRichTextParagraph& FParagraph;
  const std::vector<TChar>& FChars;
};

std::vector<TToken> Tokenize(const std::vector<TChar>& chars) {
  std::vector<TToken> tokens;
  std::size_t i = 0;
  while (i < chars.size()) {
    const char16_t c = chars[i].Code;
    if (c == u'\v' || c == u'\t') {
      tokens.push_back({i, i + 1, i + 1, c == u'\v' ? TToken::tBreak : TToken::tTab});
      ++i;
      continue;
    }
    std::size_t ink = i;
    while (ink < chars.size() && chars[ink].Code != u' ' && chars[ink].Code != u'\t' && chars[ink].Code != u'\v') ++ink;
    std::size_t end = ink;
    while (end < chars.size() && chars[end].Code == u' ') ++end;
    // As c is neither tab nor break, the token holds at least one character and the loop advances.
    tokens.push_back({i, ink, end, TToken::tWord});
    i = end;
  }
  return tokens;
}

}  // namespace

TRichTextLayout::TRichTextLayout(const TRichTextDocument& document, double width, int start, int end) {
  const int length = document.TextLength();
  FStart = std::clamp(start, 0, length);
  FEnd = end < 0 || end > length ? length : end;
  FEnd = std::max(FEnd, FStart);
  double y = 0;
  int position = 0;
  for (const TRichTextParagraph& paragraph : document.Paragraphs) {
    int size = 0;
    for (const TRichTextRun& run : paragraph.Runs) size += static_cast<int>(run.Text.size());
    // The paragraph with its mark occupies [position, position + size]; it takes part when that
    // overlaps the range.
    if (position + size >= FStart && position < FEnd) LayoutParagraph(document, paragraph, position, width, y);
    // The mark takes one position: after "ab" at 0 the mark is at 2 and the next paragraph begins
    // at 3.
    position += size + 1;
    if (position >= FEnd) break;
  }
}

void TRichTextLayout::LayoutParagraph(const TRichTextDocument& document, const TRichTextParagraph& paragraph,
                                      int position, double width, double& y) {
  std::vector<TChar> chars;
  int p = position;
  for (std::size_t r = 0; r < paragraph.Runs.size(); ++r)
    for (char16_t c : paragraph.Runs[r].Text) {
      if (p >= FStart && p < FEnd) chars.push_back({c, static_cast<int>(r), p});
      ++p;
    }
  const int markPosition = p;
  const TParagraphMeasure measure(paragraph, chars);
  const TRichTextParagraphFormat& format = paragraph.Format;
  const double left = TwipsToPixels(format.LeftIndent);
  const double right = width - TwipsToPixels(format.RightIndent);
  // At least one pixel, because the tab stops are found by dividing by it.
  const double tabWidth = std::max(1.0, TwipsToPixels(document.DefaultTabWidth));
  // When the range begins inside the paragraph, its first-line indent and space before are left
  // out.
  const bool fromParagraphStart = position >= FStart;
  const std::vector<TToken> tokens = Tokenize(chars);

  std::vector<TPlaced> placed;
  bool firstLine = fromParagraphStart;
  double lineLeft = left + (firstLine ? TwipsToPixels(format.FirstLineIndent) : 0);
  double x = lineLeft;
  std::size_t lineBegin = 0;

  // Closes the line made of the characters [lineBegin, lineEnd) and resets the placing state for
  // the next one. Alignment has to wait until here, where the width of the content is known.
  auto finishLine = [&](std::size_t lineEnd, bool lastOfParagraph) {
    TLine line;
    line.Start = lineBegin < chars.size() ? chars[lineBegin].Position : markPosition;
    line.Next = lineEnd < chars.size() ? chars[lineEnd].Position : markPosition + 1;
    line.SpaceBefore = firstLine ? TwipsToPixels(format.SpaceBefore) : 0;
    y += line.SpaceBefore;
    line.Top = y;
    // The last word's trailing blanks neither show nor count for alignment.
    std::vector<TPlaced> words;
    for (const TPlaced& w : placed) {
      std::size_t end = w.End;
      while (end > w.Begin && chars[end - 1].Code == u' ' && &w == &placed.back()) --end;
      while (end > w.Begin && (chars[end - 1].Code == u'\t' || chars[end - 1].Code == u'\v')) --end;
      // A tab or break has shrunk to nothing and is dropped; a tab has already had its effect on
      // the X of what follows it.
      if (end > w.Begin) words.push_back({w.Begin, end, w.X});
    }
    double contentEnd = lineLeft;
    for (const TPlaced& w : words) contentEnd = std::max(contentEnd, w.X + measure.Measure(w.Begin, w.End).Width);
    const double slack = std::max(0.0, right - contentEnd);
    double shift = 0, gap = 0;
    switch (format.Alignment) {
      case TRichTextAlignment::taCenter: shift = slack / 2; break;
      case TRichTextAlignment::taRight: shift = slack; break;
      case TRichTextAlignment::taJustify:
        // Three words with 30 pixels to spare get a gap of 15, so the second moves by 15 and the
        // third by 30. The paragraph's last line stays at the left.
        if (!lastOfParagraph && words.size() > 1) gap = slack / static_cast<double>(words.size() - 1);
        break;
      case TRichTextAlignment::taLeft: break;
    }
    double height = 0;
    struct TPending {
      TRichTextPiece Piece;
      int Height;
      int Run;
      std::size_t End;
    };
    std::vector<TPending> pending;
    for (std::size_t k = 0; k < words.size(); ++k) {
      double segmentX = words[k].X + shift + gap * static_cast<double>(k);
      // Justified words stand apart: their blanks are the gap.
      std::size_t wordEnd = words[k].End;
      while (gap > 0 && wordEnd > words[k].Begin && chars[wordEnd - 1].Code == u' ') --wordEnd;
      measure.ForEachSegment(words[k].Begin, wordEnd, [&](int run, std::size_t a, std::size_t b) {
        const WideString text = measure.Text(a, b);
        const TTextSize size = MeasureText(text, measure.Font(run));
        height = std::max(height, static_cast<double>(size.Height));
        // Neighbouring words of one run join into one piece as long as no gap parts them. In "ab",
        // tab, "cd" the dropped tab leaves End at 2 while the next word begins at 3, so "cd"
        // becomes a piece with its own X.
        if (gap == 0 && !pending.empty() && pending.back().Run == run && pending.back().End == a) {
          pending.back().Piece.Text += text;
          pending.back().Height = std::max(pending.back().Height, size.Height);
        } else {
          pending.push_back({{segmentX, 0, text, measure.Font(run)}, size.Height, run, b});
        }
        pending.back().End = b;
        segmentX += size.Width;
      });
    }
    // Without anything to draw, as in an empty paragraph, the line is as high as a blank in the
    // mark's font.
    if (height == 0) height = MeasureText(u" ", paragraph.MarkFont).Height;
    for (TPending& pc : pending) {
      pc.Piece.Y = y + height - pc.Height;
      line.Pieces.push_back(std::move(pc.Piece));
    }
    line.Height = height;
    y += height;
    if (lastOfParagraph) y += TwipsToPixels(format.SpaceAfter);
    FLines.push_back(std::move(line));
    placed.clear();
    firstLine = false;
    lineBegin = lineEnd;
    lineLeft = left;
    x = left;
  };

  for (std::size_t t = 0; t < tokens.size(); ++t) {
    // A copy, because cutting a long word moves its Begin.
    TToken token = tokens[t];
    switch (token.Kind) {
      case TToken::tBreak:
        // The break belongs to the line it ends; the next line starts after it.
        placed.push_back({token.Begin, token.End, x});
        finishLine(token.End, false);
        break;
      case TToken::tTab: {
        // Stops are multiples of tabWidth from the column's edge, not from the indent. With stops
        // 48 apart, x = 50 goes to 96, and so does x = 48, since a tab on a stop moves to the
        // next.
        const double stop = (std::floor(x / tabWidth) + 1) * tabWidth;
        if (stop > right && !placed.empty()) finishLine(token.Begin, false);
        placed.push_back({token.Begin, token.End, x});
        // Worked out again, since finishing the line may have moved x back to the indent.
        x = std::max(x, (std::floor(x / tabWidth) + 1) * tabWidth);
        break;
      }
      case TToken::tWord: {
        double ink = measure.Measure(token.Begin, token.Ink).Width;
        // Only the ink has to fit; the blanks after it may run past the right edge.
        if (!placed.empty() && x + ink > right) finishLine(token.Begin, false);
        // A word wider than the line is cut where it fills it.
        while (placed.empty() && token.Ink > token.Begin && x + ink > right) {
          const std::size_t cut = measure.FittingPrefix(token.Begin, token.Ink, right - x);
          // The single widths can add up to a fit although the whole measured wider; the word then
          // stays uncut.
          if (cut >= token.Ink) break;
          placed.push_back({token.Begin, cut, x});
          finishLine(cut, false);
          // The rest's width without measuring it again: a long word costs linear time.
          ink -= measure.Measure(token.Begin, cut).Width;
          token.Begin = cut;
        }
        placed.push_back({token.Begin, token.End, x});
        x += measure.Measure(token.Begin, token.End).Width;
        break;
      }
    }
  }
  // The paragraph's last line; a paragraph cut off by the range's end keeps its mark outside.
  if (!placed.empty() || lineBegin == chars.size()) finishLine(chars.size(), true);
  // The last line's Next was set past the mark, which is beyond the range here. For "hello" at 0
  // with the range ending at 3 it would be 6 and is lowered to 3, the value of End().
  if (markPosition >= FEnd && !FLines.empty()) FLines.back().Next = std::min(FLines.back().Next, FEnd);
}

int TRichTextLayout::FormatRange(int from, double height, std::vector<TRichTextPiece>& pieces) const {
  // The line holding `from` is taken whole, even when `from` lies in its middle.
  auto first = std::find_if(FLines.begin(), FLines.end(), [&](const TLine& line) { return line.Next > from; });
  if (first == FLines.end()) return FEnd;
  // The first line's space before counts towards the page height.
  const double origin = first->Top - first->SpaceBefore;
  for (auto line = first; line != FLines.end(); ++line) {
    // With lines of 20 pixels and a height of 50 the third would end at 60, so its Start is
    // returned, ready to be passed as `from` for the next page.
    if (line != first && line->Top + line->Height - origin > height) return line->Start;
    for (const TRichTextPiece& piece : line->Pieces) {
      pieces.push_back(piece);
      pieces.back().Y -= origin;
    }
  }
  return FEnd;
}

}  // namespace seitenwerk
