#pragma once
// Rich text laid out in a column of a given width, in screen pixels, and cut into pages the way a
// rich-edit control renders a character range into a rectangle: lines are word-wrapped,
// indented, aligned and spaced by their paragraph's formatting and measured with MeasureText.

#include <vector>

#include "platform/base/GraphicsObjects.h"
#include "platform/base/Unicode.h"
#include "platform/text/RtfReader.h"

namespace seitenwerk {

// Text of one font on one line; X, Y is its top-left corner relative to the rectangle. Runs of
// different sizes on a line share the line's bottom.
struct TRichTextPiece {
  double X = 0;
  double Y = 0;
  WideString Text;
  TFont Font;
};

class TRichTextLayout {
public:
  // Lays out the characters from position start up to, not including, end (a negative or too
  // large end: to the end of the text).
  TRichTextLayout(const TRichTextDocument& document, double width, int start, int end);

  int Start() const { return FStart; }
  int End() const { return FEnd; }
  // Appends the pieces of the lines from position `from` that fit into the height (at least one
  // line, so that every page makes progress) and returns the position of the first character not
  // placed, End() when everything was.
  int FormatRange(int from, double height, std::vector<TRichTextPiece>& pieces) const;

private:
  struct TLine {
    int Start = 0;
    int Next = 0;  // position after the line, its break included
    double Top = 0;
    double Height = 0;
    double SpaceBefore = 0;  // above Top, when the line begins a paragraph
    std::vector<TRichTextPiece> Pieces;
  };
  void LayoutParagraph(const TRichTextDocument& document, const TRichTextParagraph& paragraph, int position,
                       double width, double& y);

  int FStart = 0;
  int FEnd = 0;
  std::vector<TLine> FLines;
};

}  // namespace seitenwerk
