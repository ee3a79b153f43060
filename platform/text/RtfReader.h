#pragma once
// Rich text as ordinary RTF files carry it: paragraphs of equally formatted runs, read from the
// RTF bytes. Covered: font and colour tables, sizes, bold, italic, underline, strike-out,
// paragraph alignment, indents and spacing, tabs and line breaks, \uN and \'hh characters in the
// document's or font's code page. Ignorable destinations ({\*\...}) and the destinations that
// hold no body text (style sheet, information, pictures, headers, footers …) are skipped;
// unknown control words are skipped too.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

class ERichTextError : public Exception {
public:
  using Exception::Exception;
};

enum class TRichTextAlignment { taLeft, taCenter, taRight, taJustify };

// Lengths in twips (1/1440 inch).
struct TRichTextParagraphFormat {
  TRichTextAlignment Alignment = TRichTextAlignment::taLeft;
  int LeftIndent = 0;
  int RightIndent = 0;
  int FirstLineIndent = 0;  // relative to LeftIndent, may be negative
  int SpaceBefore = 0;
  int SpaceAfter = 0;
  bool operator==(const TRichTextParagraphFormat&) const = default;
};

// Text in one font; a tab is U+0009 and a line break inside the paragraph U+000B.
struct TRichTextRun {
  WideString Text;
  TFont Font;
};

struct TRichTextParagraph {
  TRichTextParagraphFormat Format;
  std::vector<TRichTextRun> Runs;
  // The font of the paragraph mark: it gives an empty paragraph its height.
  TFont MarkFont;
};

struct TRichTextDocument {
  std::vector<TRichTextParagraph> Paragraphs;
  int DefaultTabWidth = 720;  // twips
  // Characters of the text with one position for each break between paragraphs, the way
  // ranges of the text are counted.
  int TextLength() const;
};

// Raises ERichTextError when the bytes do not begin like an RTF document. Anything after that is
// read best-effort: unclosed groups end with the data, stray closing braces and truncated
// control words are ignored, oversized values are clamped.
TRichTextDocument ReadRichText(std::span<const std::uint8_t> data);

}  // namespace seitenwerk
