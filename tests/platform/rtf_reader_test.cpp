/*
 * Feeds rich text to ReadRichText and checks the document that comes back: paragraph texts, run
 * fonts and colours, and paragraph formats. Read hands over the bytes, Texts flattens the result
 * to one string per paragraph, and RunWith picks out a run whose font is then inspected. The tests
 * go from a whole fixture file through single control words and formatting scope to malformed
 * input, which still yields a document, and to bytes refused with an exception. Each test reads
 * its own input, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text/RtfReader.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

TRichTextDocument Read(const std::string& rtf) {
  // The span views the string's own bytes and takes its length from size(), so a NUL inside the
  // input reaches the reader instead of ending it.
  return ReadRichText(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
}

// The paragraphs' texts, runs joined.
std::vector<std::string> Texts(const TRichTextDocument& document) {
  std::vector<std::string> texts;
  for (const TRichTextParagraph& p : document.Paragraphs) {
    // A paragraph without runs still adds an empty string, so the result has one entry per
    // paragraph; the lone \par case expects {""}, not {}.
    WideString text;
    for (const TRichTextRun& run : p.Runs) text += run.Text;
    texts.push_back(WideToUtf8(text));
  }
  return texts;
}

// The run holding a text, or null.
const TRichTextRun* RunWith(const TRichTextDocument& document, const std::string& text) {
  // The first match in document order wins, and a text split over two runs is not found. The
  // pointer leads into the document, which must outlive it.
  for (const TRichTextParagraph& p : document.Paragraphs)
    for (const TRichTextRun& run : p.Runs)
      if (WideToUtf8(run.Text).find(text) != std::string::npos) return &run;
  return nullptr;
}

TEST(RtfReaderTest, WordProcessorFileGivesItsParagraphsFontsStylesAndColours) {
  std::ifstream file(testing_support::SourceDir() / "tests/fixtures/rich_text/letter.rtf", std::ios::binary);
  const std::string rtf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A fixture that cannot be opened reads as an empty string, so this stops the test before the
  // reader is blamed for it.
  ASSERT_FALSE(rtf.empty());
  const TRichTextDocument document = Read(rtf);

  // Style sheet, generator, panose and list table add no text; \'hh bytes are read in the
  // font's code page (Windows-1251 for the Cyrillic charset).
  EXPECT_EQ(Texts(document), (std::vector<std::string>{"Quarterly Report",
                                                       "Sales rose in every region; the red figures are final.",
                                                       "Grüße aus Köln: 5 € each", "Привет"}));
  ASSERT_EQ(document.Paragraphs.size(), 4u);
  EXPECT_EQ(document.Paragraphs[0].Format.Alignment, TRichTextAlignment::taCenter);
  EXPECT_EQ(document.Paragraphs[0].Format.SpaceAfter, 120);
  EXPECT_EQ(document.Paragraphs[1].Format.Alignment, TRichTextAlignment::taLeft);

  const TRichTextRun* title = RunWith(document, "Quarterly");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Font.Name(), u"Arial");
  EXPECT_TRUE(title->Font.Style().Contains(TFontStyle::fsBold));
  // 16 * 96 / 72 is 21.33, which rounds to 21.
  EXPECT_EQ(title->Font.Height(), -21);  // 16 pt at 96 pixels per inch

  const TRichTextRun* every = RunWith(document, "every");
  ASSERT_NE(every, nullptr);
  // Equality rather than containment: the run must hold the word alone, so the italics may not
  // spill into the blanks beside it.
  EXPECT_EQ(WideToUtf8(every->Text), "every");
  EXPECT_TRUE(every->Font.Style().Contains(TFontStyle::fsItalic));
  EXPECT_FALSE(every->Font.Style().Contains(TFontStyle::fsBold));

  const TRichTextRun* red = RunWith(document, "red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->Font.Color(), RGB(255, 0, 0));
  const TRichTextRun* final = RunWith(document, "final");
  ASSERT_NE(final, nullptr);
  EXPECT_EQ(final->Font.Color(), RGB(0, 77, 187));
  EXPECT_TRUE(final->Font.Style().Contains(TFontStyle::fsBold));
  EXPECT_EQ(RunWith(document, "region")->Font.Color(), clBlack);

  const TRichTextRun* euro = RunWith(document, "5 €");
  ASSERT_NE(euro, nullptr);
  EXPECT_TRUE(euro->Font.Style().Contains(TFontStyle::fsUnderline));
  EXPECT_EQ(euro->Font.Name(), u"Times New Roman");
  EXPECT_FALSE(RunWith(document, " each")->Font.Style().Contains(TFontStyle::fsUnderline));
  EXPECT_EQ(RunWith(document, "Привет")->Font.Charset(), 204);
}

TEST(RtfReaderTest, ControlWordsOfTheBody) {
  struct Case {
    const char* rtf;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      // A \u character skips \uc substitutes, a \'hh among them; \uc0 skips none.
      {R"({\rtf1 a\u8364\'80 b\uc2\u8364 xyz\uc0\u937 !})", {"a€ b€z\u03A9!"}},
      // Negative \u values are the upper half of the 16-bit range.
      {R"({\rtf1 \u-3913?})", {"\uF0B7"}},
      {R"({\rtf1 one\line two\tab three\par four})", {"one\vtwo\tthree", "four"}},
      {R"({\rtf1 \{braces\} and \\ slash\~nbsp})", {"{braces} and \\ slash\u00A0nbsp"}},
      {R"({\rtf1 \lquote q\rquote  \ldblquote d\rdblquote  a\emdash b\endash c\bullet})",
       {"\u2018q\u2019 \u201Cd\u201D a\u2014b\u2013c\u2022"}},
      // A field shows its result, not its instruction; a table's cells are tab-separated.
      {R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}} \trowd\cellx1000 A\cell B\cell\row after})",
       {"link A\tB\t", "after"}},
      // Binary data is skipped by its length, even when it holds braces and backslashes.
      {"{\\rtf1 a{\\pict\\bin5 }{\\\\x}b}", {"ab"}},
      {R"({\rtf1\ansicpg1250 \'8a\'e8})", {"Šč"}},
      // Double-byte code pages take their \'hh bytes in pairs.
      {R"({\rtf1\ansicpg932 \'82\'a0\'8a\'bf})", {"あ漢"}},
      {R"({\rtf1 \par})", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(Read(c.rtf)), c.texts) << c.rtf;
}

TEST(RtfReaderTest, ParagraphFormattingAndResets) {
  const TRichTextDocument document =
      Read(R"({\rtf1\deftab360 \qr\li1440\ri720\fi-360\sb240\sa60 right\par\pard centre?\qc\par\qj\b bold\plain plain})");
  ASSERT_EQ(document.Paragraphs.size(), 3u);
  EXPECT_EQ(document.DefaultTabWidth, 360);
  // The values follow the order alignment, left, right, first line, space before, space after.
  // They equal the numbers in the control words, so paragraph measures stay in twips while font
  // heights become pixels.
  const TRichTextParagraphFormat right{TRichTextAlignment::taRight, 1440, 720, -360, 240, 60};
  EXPECT_EQ(document.Paragraphs[0].Format, right);
  // The formatting at the paragraph mark counts, and \pard returns to the defaults.
  EXPECT_EQ(document.Paragraphs[1].Format, (TRichTextParagraphFormat{TRichTextAlignment::taCenter}));
  // No \pard comes before \qj, so it has to replace the centring left over from the previous
  // paragraph.
  EXPECT_EQ(document.Paragraphs[2].Format.Alignment, TRichTextAlignment::taJustify);
  ASSERT_EQ(document.Paragraphs[2].Runs.size(), 2u);
  EXPECT_TRUE(document.Paragraphs[2].Runs[0].Font.Style().Contains(TFontStyle::fsBold));
  EXPECT_TRUE(document.Paragraphs[2].Runs[1].Font.Style().Empty());
  // A group's formatting ends with the group.
  const TRichTextDocument grouped = Read(R"({\rtf1 {\b\i\fs48 big}small})");
  ASSERT_EQ(grouped.Paragraphs[0].Runs.size(), 2u);
  // \fs counts half points: 48 is 24 pt, and 24 * 96 / 72 = 32. The run after the group falls back
  // to the default of 12 pt, which gives 16.
  EXPECT_EQ(grouped.Paragraphs[0].Runs[0].Font.Height(), -32);
  EXPECT_EQ(grouped.Paragraphs[0].Runs[1].Font.Height(), -16);
  EXPECT_TRUE(grouped.Paragraphs[0].Runs[1].Font.Style().Empty());
  // 3 characters of "big" and 5 of "small"; the end of the paragraph adds nothing.
  EXPECT_EQ(grouped.TextLength(), 8);
}

TEST(RtfReaderTest, MalformedInputIsReadBestEffort) {
  struct Case {
    // A std::string, because one case holds a NUL byte and passes its length of 14 explicitly.
    std::string rtf;
    std::vector<std::string> texts;
  };
  std::vector<Case> cases = {
      {R"({\rtf1 {\b unclosed {\i groups)", {"unclosed groups"}},
      {R"({\rtf1 text\)", {"text"}},
      {R"({\rtf1 text\'4)", {"text"}},
      {R"({\rtf1 text\u)", {"text"}},
      {R"({\rtf1 a}}} b})", {"a b"}},
      {R"({\rtf1 \thisisaverylongcontrolwordthatnoreaderknowsatall123 x})", {"x"}},
      {R"({\rtf1 \u99999999999999999999 \u-99999999?})", {"\uFFFD\uFFFD"}},
      {R"({\rtf1 {\colortbl;\red999\green-5\blue12345678901;}\cf1 c\cf99 d})", {"cd"}},
      {std::string("{\\rtf1 a\0b\x01\x7f\x80\xff", 14), {"ab€ÿ"}},
      {R"({\rtf1 \bin999999 lost})", {}},
      {R"({\rtf1 {\fonttbl{\f0 Unterminated)", {}},
      {std::string("{\\rtf1 ") + std::string(100000, '{') + "deep" + std::string(100000, '}'), {"deep"}},
  };
  // The cut keeps the 200000 braces of the last case out of a failure message.
  for (const Case& c : cases) EXPECT_EQ(Texts(Read(c.rtf)), c.texts) << c.rtf.substr(0, 80);

  const TRichTextDocument huge = Read(R"({\rtf1\fs999999999 x\fs-4 y\li99999999\fi-99999999 z})");
  ASSERT_EQ(huge.Paragraphs.size(), 1u);
  // 1638 * 96 / 72 = 2184.
  EXPECT_EQ(huge.Paragraphs[0].Runs[0].Font.Height(), -2184);  // clamped to 1638 pt
  EXPECT_EQ(huge.Paragraphs[0].Runs[1].Font.Height(), -16);    // a negative size is the default
  // Indents are clamped to 31680 twips either way, which is 22 inches of 1440.
  EXPECT_EQ(huge.Paragraphs[0].Format.LeftIndent, 31680);
  EXPECT_EQ(huge.Paragraphs[0].Format.FirstLineIndent, -31680);
}

TEST(RtfReaderTest, BytesThatAreNoRichTextAreRefused) {
  // Each input misses part of the opening {\rtf: the brace, the backslash, the last letter or all
  // of it.
  for (const std::string bytes : {"", "plain text", "{\\rt", "{rtf1 x}", "\\rtf1"}) {
    try {
      Read(bytes);
      // Reached only when Read returns normally; an exception of another type leaves the loop and
      // fails the test by itself.
      ADD_FAILURE() << bytes;
    } catch (const ERichTextError& e) {
      EXPECT_STREQ(e.what(), "Not a rich text document");
    }
  }
  // Line breaks and blanks before the opening brace are skipped, not refused.
  EXPECT_EQ(Texts(Read("\r\n {\\rtf1 lead}")), std::vector<std::string>{"lead"});
}

}  // namespace

}  // namespace seitenwerk
