// Word wrapping of texts onto lines of given pixel widths.

#include <cmath>
#include <functional>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

namespace {

// The wrapping works on wide strings, whatever the list stores.
template <typename List>
struct LineAccess;

template <>
struct LineAccess<TWideStringList> {
  static WideString Get(const TWideStringList& lines, int i) { return lines.Strings(i); }
  static void Set(TWideStringList& lines, int i, const WideString& s) { lines.SetStrings(i, s); }
  static void Add(TWideStringList& lines, const WideString& s) { lines.Add(s); }
};

template <>
struct LineAccess<TStringList> {
  static WideString Get(const TStringList& lines, int i) { return Utf8ToWide(lines.Strings(i)); }
  static void Set(TStringList& lines, int i, const WideString& s) { lines.SetStrings(i, WideToUtf8(s)); }
  static void Add(TStringList& lines, const WideString& s) { lines.Add(WideToUtf8(s)); }
};

using TWidthOf = std::function<int(const WideString&)>;

bool IsBreak(char16_t c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\0'; }

template <typename List>
class TWrapper {
public:
  TWrapper(List& lines, const TWidthOf& widthOf, double firstLineWidth, double lineWidth)
      : FLines(lines), FWidthOf(widthOf), FLineWidth(lineWidth) {
    // The last line is continued, not replaced: a second text poured into the same lines (a
    // paragraph's second TextOut) must not lose the end of the first.
    FSpace = (lines.Count() > 1 ? lineWidth : firstLineWidth) - (lines.Empty() ? 0 : Width(Last()));
  }

  // False when not even one character fits a line: wrapping stops.
  bool Place(const WideString& word) {
    const int width = Width(word);
    if (width == 0) return true;
    if (width <= FSpace) {
      if (FLines.Empty())
        A::Add(FLines, word);
      else
        A::Set(FLines, LastIndex(), Last() + word);
      FSpace -= width;
      return true;
    }
    WideString rest = word;
    while (Width(rest) > FLineWidth) {
      std::size_t fits = 0;
      for (std::size_t next = CharLengthAt(rest, 0); next <= rest.size() && Width(rest.substr(0, next)) <= FLineWidth;
           next += next < rest.size() ? CharLengthAt(rest, next) : 1)
        fits = next;
      if (fits == 0) return false;
      StartLine(rest.substr(0, fits));
      rest.erase(0, fits);
    }
    StartLine(rest);
    FSpace = FLineWidth - Width(rest);
    return true;
  }

  void EndLine() {
    if (FLines.Empty()) A::Add(FLines, u"");
    A::Set(FLines, LastIndex(), Last() + u"\r\n");
    A::Add(FLines, u"");
    FSpace = FLineWidth;
  }

  void Finish() {
    if (!FLines.Empty() && Last().empty()) FLines.Delete(LastIndex());
  }

private:
  using A = LineAccess<List>;
  int LastIndex() const { return FLines.Count() - 1; }
  WideString Last() const { return A::Get(FLines, LastIndex()); }
  int Width(const WideString& s) const { return s.empty() ? 0 : FWidthOf(s); }
  // A new line, or the last one while it is still empty (after a line end).
  void StartLine(const WideString& s) {
    if (!FLines.Empty() && Last().empty())
      A::Set(FLines, LastIndex(), s);
    else
      A::Add(FLines, s);
  }

  List& FLines;
  const TWidthOf& FWidthOf;
  double FLineWidth;
  double FSpace;
};

template <typename List>
void Wrap(const WideString& text, List& lines, const TWidthOf& widthOf, double firstLineWidth, double lineWidth) {
  TWrapper<List> wrapper(lines, widthOf, firstLineWidth, lineWidth);
  std::size_t start = 0;
  bool afterBreak = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      // CR LF ends one line; every other CR or LF ends a line of its own, so blank lines stay.
      if (c == u'\n' && i > 0 && text[i - 1] == u'\r') {
        start = i + 1;
        continue;
      }
      if (!wrapper.Place(text.substr(start, i - start))) return;
      wrapper.EndLine();
      start = i + 1;
      afterBreak = true;
    } else if ((IsBreak(c) && !afterBreak) || i + 1 == text.size()) {
      // A blank right after a break belongs to the next word.
      if (!wrapper.Place(text.substr(start, i + 1 - start))) return;
      start = i + 1;
      afterBreak = IsBreak(c);
    } else {
      afterBreak = false;
    }
  }
  wrapper.Finish();
}

template <typename List>
int WrapInto(const WideString& text, List& lines, const TWidthOf& widthOf, int penWidth, bool singleLine,
             double firstLineWidth, double lineWidth) {
  if (singleLine) {
    lines.Clear();
    LineAccess<List>::Add(lines, text);
    return widthOf(text + u" ") + 2 * penWidth;
  }
  const int result = static_cast<int>(std::nearbyint(lineWidth));
  if (lineWidth > 0) Wrap(text, lines, widthOf, firstLineWidth, lineWidth);
  return result;
}

}  // namespace

int TkvCustomDocumentEngine::WrapText(const WideString& Text, TWideStringList& Lines, const TFont& Font,
                                      bool SingleLine, double FirstLineWidth, double LineWidth) {
  const TWidthOf widthOf = [&](const WideString& s) { return GetTextSize(s, Font).Width; };
  return WrapInto(Text, Lines, widthOf, FPen.Width(), SingleLine, FirstLineWidth, LineWidth);
}

int TkvCustomDocumentEngine::WrapTextList(const WideString& Text, TStringList& Lines, const TFont& Font,
                                          bool SingleLine, double FirstLineWidth, double LineWidth) {
  const TWidthOf widthOf = [&](const WideString& s) { return GetTextSize(s, Font).Width; };
  return WrapInto(Text, Lines, widthOf, FPen.Width(), SingleLine, FirstLineWidth, LineWidth);
}

}  // namespace seitenwerk
