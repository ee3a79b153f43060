/*
 * Turns the bytes of an RTF document into paragraphs made of runs of one font each, in a single
 * pass. Parse sends each byte to the handling of groups, control words or plain text, and a stack
 * of group states says what the text means and how it looks. Plain bytes are collected in FBytes
 * and decoded together, so they have to be flushed before a change of group or format and before a
 * character is added directly. Fonts and colours are looked up when text is appended, so the
 * tables must come before the text that uses them.
 */
#include "platform/text/RtfReader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "platform/base/Screen.h"

namespace seitenwerk {

int TRichTextDocument::TextLength() const {
  if (Paragraphs.empty()) return 0;
  // One mark between neighbouring paragraphs and none after the last: "ab" and "c" give 2 + 1 + 1
  // = 4.
  std::size_t length = Paragraphs.size() - 1;
  for (const TRichTextParagraph& p : Paragraphs)
    for (const TRichTextRun& run : p.Runs) length += run.Text.size();
  return static_cast<int>(std::min<std::size_t>(length, INT32_MAX));
}

namespace {

// Deeper groups than this share the innermost state: nesting costs no memory beyond it.
constexpr std::size_t kMaxGroupDepth = 512;
constexpr int kMaxHalfPoints = 3276;  // 1638 pt, the largest size word processors offer
constexpr int kMaxIndent = 31680;     // 22 inches
// Used until the document names a code page, and when a conversion with another one fails.
constexpr int kDefaultCodePage = 1252;

// What the bytes of the current group are: body text, nothing of use, font names or colour
// entries.
enum class TDestination { dText, dSkip, dFontTable, dColorTable };

struct TCharFormat {
  int FontNumber = 0;
  // Half points: 24 is 12 pt.
  int HalfPoints = 24;
  // Index into the colour table; 0 and indices outside the table give black.
  int ColorIndex = 0;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

// Everything a closing brace restores. The font and colour tables are kept outside it, as they
// outlive the group that defines them.
struct TGroupState {
  TDestination Destination = TDestination::dText;
  TCharFormat Char;
  TRichTextParagraphFormat Para;
  int UnicodeSkip = 1;
};

struct TFontEntry {
  WideString Name;
  TFontCharset Charset = DEFAULT_CHARSET;
  int CodePage = 0;  // 0: from the charset
};

// Windows code page of a font character set; 0 for those that take the document's. A symbol font's
// bytes pass through unchanged in the low range.
int FontCodePage(int charset) { return charset == 2 ? 1252 : CodePageOfCharset(charset); }

// Destinations without body text.
bool IsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {
      "info", "stylesheet", "pict", "object", "header", "headerl", "headerr", "headerf", "footer", "footerl",
      "footerr", "footerf", "footnote", "annotation", "listtable", "listoverridetable", "revtbl", "rsidtbl",
      "filetbl", "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore", "generator",
      "nonshppict", "shppict", "fldinst", "bkmkstart", "bkmkend", "atnid", "atnauthor", "private"};
  // Compares whole words, so "headery" is not taken for "header".
  return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

class TRtfParser {
public:
  explicit TRtfParser(std::span<const std::uint8_t> data) : FData(data) {}

  TRichTextDocument Parse() {
    CheckHeader();
    // The base state below all groups. CloseGroup never pops it, so State() has an element even
    // after stray closing braces.
    FStack.push_back(TGroupState{});
    while (FPos < FData.size()) {
      const std::uint8_t c = FData[FPos++];
      switch (c) {
        case '{': OpenGroup(); break;
        case '}': CloseGroup(); break;
        case '\\': ReadControl(); break;
        // Line ends in the source are only layout of the file; paragraphs end at control words.
        case '\r':
        case '\n':
        case 0: break;
        default: TextByte(c); break;
      }
    }
    // Collected text has to reach the open paragraph before that is closed.
    FlushBytes();
    EndParagraph(/*final=*/true);
    return std::move(FDocument);
  }

private:
  TGroupState& State() { return FStack.back(); }

  void CheckHeader() {
    std::size_t p = 0;
    while (p < FData.size() && (FData[p] == ' ' || FData[p] == '\t' || FData[p] == '\r' || FData[p] == '\n')) ++p;
    static constexpr std::string_view kMagic = "{\\rtf";
    if (FData.size() - p < kMagic.size() ||
        !std::equal(kMagic.begin(), kMagic.end(), FData.begin() + static_cast<std::ptrdiff_t>(p)))
      throw ERichTextError("Not a rich text document");
    // Stays on the opening brace, so that the main loop opens the outermost group like any other.
    FPos = p;
  }

  void OpenGroup() {
    FlushBytes();
    if (FStack.size() >= kMaxGroupDepth) {
      // Counted instead of stored, so that the matching closing braces are used up here and do not
      // pop a state that belongs to an outer group.
      ++FOverflowDepth;
      return;
    }
    // The copy lets the group inherit the formatting and change it for itself alone.
    FStack.push_back(State());
    FGroupStart = true;
  }

  void CloseGroup() {
    // Before the pop, because Append takes the paragraph format from the state in force.
    FlushBytes();
    FSkipCount = 0;
    if (FOverflowDepth > 0) {
      --FOverflowDepth;
      return;
    }
    if (FStack.size() <= 1) return;  // a stray closing brace
    const TDestination closing = State().Destination;
    // Completes an entry whose name had no ';'. After a ';' the entry is already closed and the
    // call does nothing.
    if (closing == TDestination::dFontTable) FinishFontEntry();
    FStack.pop_back();
  }

  // A control word or symbol after its backslash.
  void ReadControl() {
    if (FPos >= FData.size()) return;
    // Remembered and cleared at once: `\*` counts only as the first thing after the opening brace.
    const bool groupStart = FGroupStart;
    FGroupStart = false;
    const std::uint8_t c = FData[FPos];
    if (!IsLetter(c)) {
      ++FPos;
      ControlSymbol(c, groupStart);
      return;
    }
    std::string word;
    while (FPos < FData.size() && IsLetter(FData[FPos])) {
      // Letters beyond 32 are consumed but not kept, so they do not turn up as text.
      if (word.size() < 32) word.push_back(static_cast<char>(FData[FPos]));
      ++FPos;
    }
    bool hasParam = false;
    bool negative = false;
    std::int64_t value = 0;
    if (FPos < FData.size() && FData[FPos] == '-') {
      negative = true;
      ++FPos;
    }
    while (FPos < FData.size() && FData[FPos] >= '0' && FData[FPos] <= '9') {
      hasParam = true;
      // Stops growing at ten digits or so, which keeps the 64-bit value from overflowing; the
      // remaining digits are still consumed and the result is clamped to int below.
      if (value < 10'000'000'000) value = value * 10 + (FData[FPos] - '0');
      ++FPos;
    }
    // One blank ends the control word and belongs to it; a second one is text. In "\fs24 ab" the
    // word is "fs", the parameter 24 and the text "ab".
    if (FPos < FData.size() && FData[FPos] == ' ') ++FPos;
    value = std::clamp<std::int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX);
    ControlWord(word, hasParam, static_cast<int>(value));
  }

  static bool IsLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  void ControlSymbol(std::uint8_t c, bool groupStart) {
    switch (c) {
      case '\\':
      case '{':
      case '}': TextByte(c); break;
      case '\'': HexByte(); break;
      case '*':
        // An ignorable destination: its words are optional and this reader knows none of them.
        if (groupStart) State().Destination = TDestination::dSkip;
        break;
      case '~': TextChar(u'\u00A0'); break;
      case '_': TextChar(u'\u2011'); break;
      case '\r':
      // A backslash before a line end stands for \par.
      case '\n': ControlWord("par", false, 0); break;
      default: break;  // optional hyphens, formula and index marks
    }
  }

  // Reads two hex digits: "e4" gives 14 * 16 + 4 = 228. The byte joins those collected before it,
  // so a character of two bytes written as two escapes is decoded as one. At anything but a hex
  // digit nothing is added, and that byte is left for the main loop.
  void HexByte() {
    int value = 0;
    for (int i = 0; i < 2; ++i) {
      if (FPos >= FData.size()) return;
      const std::uint8_t h = FData[FPos];
      int digit;
      if (h >= '0' && h <= '9') digit = h - '0';
      else if (h >= 'a' && h <= 'f') digit = h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') digit = h - 'A' + 10;
      else return;
      value = value * 16 + digit;
      ++FPos;
    }
    TextByte(static_cast<std::uint8_t>(value));
  }

  void ControlWord(std::string_view word, bool hasParam, int param) {
    TGroupState& s = State();
    // A switch without a parameter turns on: \b is bold, \b0 is not.
    const int on = hasParam ? param : 1;
    // Destinations first: they change what the group's text means.
    if (word == "fonttbl") {
      FlushBytes();
      s.Destination = TDestination::dFontTable;
      return;
    }
    if (word == "colortbl") {
      FlushBytes();
      s.Destination = TDestination::dColorTable;
      // A later colour table replaces the earlier one instead of adding to it.
      FColors.clear();
      FColorPending = false;
      return;
    }
    if (IsSkippedDestination(word)) {
      FlushBytes();
      s.Destination = TDestination::dSkip;
      return;
    }
    // Dealt with before skipped groups are left, because the raw bytes may contain braces and
    // backslashes that would upset the nesting.
    if (word == "bin") {
      FlushBytes();
      // Binary data of a picture or object: never text.
      const std::size_t n = std::min<std::size_t>(hasParam && param > 0 ? static_cast<std::size_t>(param) : 0,
                                                   FData.size() - FPos);
      FPos += n;
      return;
    }
    if (s.Destination == TDestination::dSkip) return;
    if (word == "u") {
      // The bytes before the character have to be appended first to keep the order.
      FlushBytes();
      UnicodeChar(param);
      FSkipCount = s.UnicodeSkip;
      return;
    }
    if (FSkipCount > 0) {
      // The substitute for a \u character may itself be a control word.
      --FSkipCount;
      return;
    }
    if (s.Destination == TDestination::dFontTable) {
      FontTableWord(word, param);
      return;
    }
    if (s.Destination == TDestination::dColorTable) {
      const int level = std::clamp(param, 0, 255);
      if (word == "red") FColorParts[0] = level, FColorPending = true;
      else if (word == "green") FColorParts[1] = level, FColorPending = true;
      else if (word == "blue") FColorParts[2] = level, FColorPending = true;
      return;
    }
    // Collected bytes share one format. Without this, "ab" in "ab\b cd" would turn bold with "cd",
    // and text before \par would slip into the next paragraph.
    FlushBytes();
    TCharFormat& ch = s.Char;
    TRichTextParagraphFormat& para = s.Para;
    // Table rows become paragraphs with a tab after each cell.
    if (word == "par" || word == "sect" || word == "page" || word == "row") EndParagraph(false);
    else if (word == "line") TextChar(u'\v');
    else if (word == "tab" || word == "cell") TextChar(u'\t');
    else if (word == "emdash") TextChar(u'\u2014');
    else if (word == "endash") TextChar(u'\u2013');
    else if (word == "bullet") TextChar(u'\u2022');
    else if (word == "lquote") TextChar(u'\u2018');
    else if (word == "rquote") TextChar(u'\u2019');
    else if (word == "ldblquote") TextChar(u'\u201C');
    else if (word == "rdblquote") TextChar(u'\u201D');
    else if (word == "emspace" || word == "enspace" || word == "qmspace") TextChar(u' ');
    else if (word == "ansicpg") FDocumentCodePage = param;
    else if (word == "mac") FDocumentCodePage = 10000;
    else if (word == "pc") FDocumentCodePage = 437;
    else if (word == "pca") FDocumentCodePage = 850;
    else if (word == "deff") FDefaultFont = param;
    else if (word == "deftab") FDocument.DefaultTabWidth = param > 0 ? std::min(param, kMaxIndent) : 720;
    else if (word == "uc") s.UnicodeSkip = std::clamp(param, 0, 16);
    else if (word == "plain") ch = TCharFormat{FDefaultFont};
    else if (word == "pard") para = TRichTextParagraphFormat{};
    else if (word == "b") ch.Bold = on != 0;
    else if (word == "i") ch.Italic = on != 0;
    else if (word == "strike" || word == "striked") ch.StrikeOut = on != 0;
    else if (word == "ulnone") ch.Underline = false;
    else if (word.starts_with("ul") && word.size() <= 10 && word != "ulc") ch.Underline = on != 0;
    else if (word == "f") ch.FontNumber = param;
    else if (word == "fs") ch.HalfPoints = param > 0 ? std::min(param, kMaxHalfPoints) : 24;
    else if (word == "cf") ch.ColorIndex = param;
    else if (word == "ql") para.Alignment = TRichTextAlignment::taLeft;
    else if (word == "qc") para.Alignment = TRichTextAlignment::taCenter;
    else if (word == "qr") para.Alignment = TRichTextAlignment::taRight;
    else if (word == "qj") para.Alignment = TRichTextAlignment::taJustify;
    else if (word == "li") para.LeftIndent = std::clamp(param, -kMaxIndent, kMaxIndent);
    else if (word == "ri") para.RightIndent = std::clamp(param, -kMaxIndent, kMaxIndent);
    else if (word == "fi") para.FirstLineIndent = std::clamp(param, -kMaxIndent, kMaxIndent);
    else if (word == "sb") para.SpaceBefore = std::clamp(param, 0, kMaxIndent);
    else if (word == "sa") para.SpaceAfter = std::clamp(param, 0, kMaxIndent);
    // Every other word formats what this reader does not lay out.
  }

  void FontTableWord(std::string_view word, int param) {
    if (word == "f") {
      // A new number also ends an entry that is still open.
      FinishFontEntry();
      FFontNumber = param;
      FFontOpen = true;
    } else if (word == "fcharset") {
      FFontEntry.Charset = static_cast<TFontCharset>(std::clamp(param, 0, 255));
    } else if (word == "cpg") {
      FFontEntry.CodePage = param;
    }
  }

  void FinishFontEntry() {
    // Both ';' and the closing brace end an entry; this lets the second call pass without effect.
    if (!FFontOpen) return;
    // The entry's own code page comes first, then that of its charset, then the document's.
    const int codePage = FFontEntry.CodePage > 0 ? FFontEntry.CodePage : FontCodePage(FFontEntry.Charset);
    FFontEntry.Name += CodePageToWideSafe(FFontNameBytes, codePage > 0 ? codePage : FDocumentCodePage);
    FFontNameBytes.clear();
    std::erase_if(FFontEntry.Name, [](char16_t c) { return c < 0x20; });
    // The name ends at ';'; some writers leave it out before the group closes.
    while (!FFontEntry.Name.empty() && FFontEntry.Name.back() == u' ') FFontEntry.Name.pop_back();
    // A nameless entry does not overwrite one already stored under its number, but is kept if it
    // is the first, since its charset still decides how text is decoded.
    if (!FFontEntry.Name.empty() || !FFonts.contains(FFontNumber)) FFonts[FFontNumber] = FFontEntry;
    FFontEntry = TFontEntry{};
    FFontOpen = false;
  }

  void TextByte(std::uint8_t c) {
    FGroupStart = false;
    TGroupState& s = State();
    if (s.Destination == TDestination::dSkip) return;
    // Ahead of the destinations, so that substitutes are also dropped in font names.
    if (FSkipCount > 0) {
      --FSkipCount;
      return;
    }
    if (s.Destination == TDestination::dFontTable) {
      if (!FFontOpen) return;
      if (c == ';') FinishFontEntry();
      else if (FFontNameBytes.size() < 64) FFontNameBytes.push_back(static_cast<char>(c));
      return;
    }
    if (s.Destination == TDestination::dColorTable) {
      if (c == ';') {
        // An entry without components is still stored, as black, to keep the numbering:
        // ";\red255\green0\blue0;" makes black index 0 and red index 1.
        FColors.push_back(FColorPending ? RGB(FColorParts[0], FColorParts[1], FColorParts[2]) : clBlack);
        FColorParts[0] = FColorParts[1] = FColorParts[2] = 0;
        FColorPending = false;
      }
      return;
    }
    if (c == '\t') {
      FlushBytes();
      TextChar(u'\t');
      return;
    }
    FBytes.push_back(static_cast<char>(c));
    // Kept with the bytes, since they are decoded and given a font only later.
    FBytesFormat = s.Char;
  }

  void UnicodeChar(int value) {
    // Parameters may be written as signed 16-bit numbers: -3913 + 65536 = 61623, which is U+F0B7.
    // What is still out of range becomes the replacement character.
    if (value < 0) value += 65536;
    if (value < 0 || value > 0xFFFF) value = 0xFFFD;
    const auto c = static_cast<char16_t>(value);
    if (State().Destination == TDestination::dFontTable) {
      if (FFontOpen && FFontEntry.Name.size() < 64) {
        // Name bytes read so far go in front of the character.
        FFontEntry.Name += CodePageToWideSafe(FFontNameBytes, FDocumentCodePage);
        FFontNameBytes.clear();
        FFontEntry.Name.push_back(c);
      }
      return;
    }
    if (State().Destination != TDestination::dText) return;
    TextChar(c);
  }

  // A character in the current format; control characters other than tab and line break are
  // not text.
  void TextChar(char16_t c) {
    if (State().Destination != TDestination::dText) return;
    if (c < 0x20 && c != u'\t' && c != u'\v') return;
    // Pending bytes come earlier in the text than this character.
    FlushBytes();
    Append(WideString(1, c), State().Char);
  }

  void FlushBytes() {
    if (FBytes.empty()) return;
    WideString text = CodePageToWideSafe(FBytes, CodePageOf(FBytesFormat));
    FBytes.clear();
    // Takes out \v as well: a line break in the text can then only come from \line, which goes
    // through TextChar.
    std::erase_if(text, [](char16_t c) { return (c < 0x20 && c != u'\t') || c == 0x7F; });
    Append(text, FBytesFormat);
  }

  int CodePageOf(const TCharFormat& format) const {
    const auto it = FFonts.find(format.FontNumber);
    if (it != FFonts.end()) {
      if (it->second.CodePage > 0) return it->second.CodePage;
      // A code page of 0 means that the charset decides nothing, and the document's is used.
      if (const int cp = FontCodePage(it->second.Charset)) return cp;
    }
    return FDocumentCodePage;
  }

  static WideString CodePageToWideSafe(const std::string& bytes, int codePage) {
    try {
      return CodePageToWide(bytes, codePage);
    } catch (const EConvertError&) {
      return CodePageToWide(bytes, kDefaultCodePage);
    }
  }

  TFont FontOf(const TCharFormat& format) const {
    TFont font;
    const auto it = FFonts.find(format.FontNumber);
    const auto fallback = FFonts.find(FDefaultFont);
    // The font asked for, then the default font, then a fixed name. An entry without a name counts
    // as missing, and name and charset are taken from the same entry.
    if (it != FFonts.end() && !it->second.Name.empty()) {
      font.SetName(it->second.Name);
      font.SetCharset(it->second.Charset);
    } else if (fallback != FFonts.end() && !fallback->second.Name.empty()) {
      font.SetName(fallback->second.Name);
      font.SetCharset(fallback->second.Charset);
    } else {
      font.SetName(u"Times New Roman");
    }
    // A half point is 1/144 inch: 24 of them at 96 pixels per inch are 16 pixels, set as -16.
    font.SetHeight(-static_cast<int>(std::nearbyint(format.HalfPoints * ScreenPixelsPerInch() / 144.0)));
    font.SetColor(format.ColorIndex > 0 && format.ColorIndex < static_cast<int>(FColors.size())
                      ? FColors[static_cast<std::size_t>(format.ColorIndex)]
                      : clBlack);
    TFontStyles style;
    if (format.Bold) style.Include(TFontStyle::fsBold);
    if (format.Italic) style.Include(TFontStyle::fsItalic);
    if (format.Underline) style.Include(TFontStyle::fsUnderline);
    if (format.StrikeOut) style.Include(TFontStyle::fsStrikeOut);
    font.SetStyle(style);
    return font;
  }

  void Append(const WideString& text, const TCharFormat& format) {
    if (text.empty()) return;
    TFont font = FontOf(format);
    // Paragraphs open with their first text, so none is left over when the document ends right
    // after a mark.
    if (!FParagraphOpen) StartParagraph();
    FCurrent.Format = State().Para;
    auto& runs = FCurrent.Runs;
    // Compares the resulting fonts, not the formats, so two font numbers that lead to equal fonts
    // share a run.
    if (!runs.empty() && runs.back().Font.SameAttributes(font)) runs.back().Text += text;
    else runs.push_back({text, font});
  }

  void StartParagraph() {
    FCurrent = TRichTextParagraph{};
    FCurrent.Format = State().Para;
    FParagraphOpen = true;
  }

  void EndParagraph(bool final) {
    // The last paragraph needs no mark: text after the last \par is a paragraph of its own.
    if (final && !FParagraphOpen) return;
    // A mark without text before it still makes a paragraph, an empty one.
    if (!FParagraphOpen) StartParagraph();
    // A paragraph takes the formatting in force at its mark; one without a mark keeps that of
    // its last text.
    if (!final) FCurrent.Format = State().Para;
    // At the end of the document the groups are usually closed and the base state is in force, so
    // the last run's font is the better choice. The layout takes the height of lines without text
    // from this font.
    FCurrent.MarkFont = final && !FCurrent.Runs.empty() ? FCurrent.Runs.back().Font : FontOf(State().Char);
    FDocument.Paragraphs.push_back(std::move(FCurrent));
    FParagraphOpen = false;
  }

  // Not owned: the bytes must stay in place until Parse returns.
  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
  std::vector<TGroupState> FStack;
  // Open groups beyond the stack's limit.
  std::size_t FOverflowDepth = 0;
  bool FGroupStart = false;
  int FSkipCount = 0;
  int FDocumentCodePage = kDefaultCodePage;
  int FDefaultFont = 0;
  std::map<int, TFontEntry> FFonts;
  TFontEntry FFontEntry;
  std::string FFontNameBytes;
  int FFontNumber = 0;
  bool FFontOpen = false;
  std::vector<TColor> FColors;
  int FColorParts[3] = {0, 0, 0};
  // Tells an entry with components, even all zero, from an empty one.
  bool FColorPending = false;
  std::string FBytes;
  TCharFormat FBytesFormat;
  TRichTextParagraph FCurrent;
  bool FParagraphOpen = false;
  TRichTextDocument FDocument;
};

}  // namespace

// Each call has its own parser, as Parse uses up the parser's state. Input that does not begin
// with an RTF header raises ERichTextError.
TRichTextDocument ReadRichText(std::span<const std::uint8_t> data) { return TRtfParser(data).Parse(); }

}  // namespace seitenwerk
