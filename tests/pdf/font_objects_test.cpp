/*
 * Checks the font objects a PDF engine writes (dictionaries, descriptors, embedded programs,
 * ToUnicode maps) by searching the bytes of small one-page files and by asking qpdf, poppler's
 * tools and mutool what they make of them. A test queues lines of text on FontEngine; they reach
 * the page when the page ends, where each line looks up its font and records the characters or
 * glyphs it uses. Write drives one document from BeginDoc to EndDoc, then saves the memory stream
 * for the external programs. The font table lives only while the document is open, so whatever a
 * test wants from it has to be copied before EndDoc returns.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fonts/kvPDFFont3.h"
#include "pdf/PdfFormatting.h"
#include "pdf/kvPDFEng.h"
#include "platform/text/FontFiles.h"
#include "platform/text/FontSystem.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using testing_support::PdfFonts;
using testing_support::PdfToText;
using testing_support::QpdfCheck;
using testing_support::RenderWithMutool;

// The size matters for the lookup only: WriteLine sets every line with "12 Tf", whatever size the
// font carries.
TFont MakeFont(const WideString& name, TFontStyles style = {}, int points = 12) {
  TFont font;
  font.SetName(name);
  font.SetStyle(style);
  font.SetSize(points);
  return font;
}

// A PDF engine writing one 400 × 100 pixel page into memory, whose page content is what the
// test writes into it: text shown through the font table's lookup, before RenderTextItem exists.
class FontEngine : public TkvPDFEngine {
public:
  explicit FontEngine(TkvTTFontEmbedding embedding, bool compress = false) {
    Preferences().SetShowSetupDialog(false);
    Preferences().SetOpenAfterCreate(false);
    Preferences().SetOutputToUserStream(true);
    Preferences().SetEmbedTrueTypeFonts(embedding);
    // The engine writes into its own member, so the object has to stay in place until EndDoc has
    // returned; Write reads the finished bytes from there.
    SetUserStream(&Output);
    // Compression is off by default because the tests search the raw bytes, including the CMap's
    // text, which a deflated stream would hide.
    Compression().SetEnabled(compress);
    SetMeasurementUnit(TkvUnitType::muPixels);
    Page().SetPaperSize(TkvPaperSize::Custom);
    Page().SetWidth(400);
    // 100 pixels at 96 per inch are 100 * 72 / 96 = 75 points, so the y values given to Show have
    // to stay below 75 to be visible.
    Page().SetHeight(100);
  }

  // A line of text at (10, y) points (the page is 75 points high), in a simple font or, with a glyph list, a Type0 font.
  void Show(const TFont& font, const WideString& text, int y = 50) { FLines.push_back({font, text, y}); }

  // The resource number of the font object the lookup chooses.
  int Lookup(const TFont& font, bool isCID, bool isIdentityH = true) { return LookupFont(font, isCID, isIdentityH); }
  // Zero again after EndDoc, so counts have to be taken from within the draw function or
  // OnLinesWritten.
  int FontCount() const { return static_cast<int>(FFontTable.size()); }
  // The index is not range-checked, and the reference is good only as long as the document is
  // open.
  TkvPDFFont& Font(int index) { return *FFontTable[static_cast<std::size_t>(index)]; }

  using TkvCustomPDFEngine::FontEmbedExcludeList;
  TMemoryStream Output;
  // Runs when the page's lines are written, while the font table still exists.
  std::function<void(FontEngine&)> OnLinesWritten;

protected:
  // The lines have to be written before the base class ends the page, or they would miss its
  // content. OnLinesWritten comes after the loop, so it sees fonts that already know every
  // character and glyph of the page. Clearing the list keeps a further page from repeating the
  // lines.
  void EndPageOutput() override {
    for (const Line& line : FLines) WriteLine(line);
    FLines.clear();
    if (OnLinesWritten) OnLinesWritten(*this);
    TkvPDFEngine::EndPageOutput();
  }

private:
  struct Line {
    TFont Font;
    WideString Text;
    int Y;
  };

  // Characters of Latin-1 become a simple font's codes; any other text is shown with a Type0
  // font through the face's own glyph ids (unshaped, which is all these tests need).
  void WriteLine(const Line& line) {
    // One character outside 32 to 255 sends the whole line to the Type0 branch: "Café (1)" stays
    // simple because é is 233, while a single Greek letter such as U+0391 (913) does not. Empty
    // text counts as simple.
    bool simple = true;
    for (const char16_t c : line.Text) simple = simple && c >= 32 && c <= 255;
    const std::string place = " 10 " + std::to_string(line.Y) + " Td ";
    if (simple) {
      const int index = LookupFont(line.Font, false);
      // The font must learn its characters before the document ends, since a subset is built from
      // what was recorded here.
      Font(index).AddUsedCharacters(line.Text);
      // The text goes into the literal string unescaped. Parentheses in it therefore have to
      // balance, as in "(1)", and a backslash would be read as the start of an escape sequence.
      WriteContent("\r\nBT /F" + std::to_string(index) + " 12 Tf" + place + "(" + WideToAnsi(line.Text) + ") Tj ET\r\n");
      return;
    }
    // A separate font object that never enters the engine's table; it only supplies the face's map
    // from characters to glyph ids, so it does not shift the resource numbers.
    const TkvPDFFont glyphMap(line.Font, 0, false, true, true);
    TFont measured = line.Font;
    // Widths are measured at one fixed size, so the size of the line's own font does not enter the
    // widths recorded for the glyphs.
    measured.SetSize(1000);
    TkvGlyphInfoList glyphs;
    std::string hex;
    for (const char16_t c : line.Text) {
      // A character the face lacks keeps glyph 0, the face's "missing glyph" shape, and is still
      // written and recorded.
      std::uint16_t glyph = 0;
      // CharCodes and CIDs run in parallel: the glyph of the character at position i is at
      // position i of the other list. The first match wins.
      for (std::size_t i = 0; i < glyphMap.CharCodes().size(); ++i)
        if (glyphMap.CharCodes()[i] == c) {
          glyph = glyphMap.CIDs()[i];
          break;
        }
      glyphs.Add(std::make_unique<TkvGlyphInfo>(glyph, GetCharWidth(measured, c), TABC{}, 0, line.Font));
      // Identity-H reads two bytes per code, so each glyph id becomes four hex digits; glyph 36 is
      // written as 0024.
      hex += HexOfUTF16(WideString(1, static_cast<char16_t>(glyph)));
    }
    const int index = LookupFont(line.Font, true);
    Font(index).AddUsedGlyphs(line.Text, glyphs);
    WriteContent("\r\nBT /F" + std::to_string(index) + " 12 Tf" + place + "<" + hex + "> Tj ET\r\n");
  }

  std::vector<Line> FLines;
};

struct Written {
  std::string File;   // the bytes
  std::string Path;   // where they are, checked by qpdf
};

// Takes an engine that has not written a document yet, because the result is everything its stream
// holds. The draw function runs on the open page, so it can queue lines or use the font table
// directly. The saved file goes away with dir, so Path must not outlive it. A failed qpdf check
// marks the test as failed but still returns the file, and the caller's checks run on.
Written Write(FontEngine& engine, const std::function<void(FontEngine&)>& draw, testing_support::TempDir& dir,
              const std::string& name = "fonts.pdf") {
  engine.BeginDoc();
  draw(engine);
  engine.EndDoc();
  Written written{engine.Output.AsString(), dir.File(name)};
  // The temporary stream is closed at the end of this statement, so the file is complete on disk
  // before qpdf opens it.
  std::ofstream(written.Path, std::ios::binary) << written.File;
  EXPECT_TRUE(QpdfCheck(written.Path));
  return written;
}

// The text of object objNo up to its "endobj" (without it).
std::string ObjectText(const std::string& file, int objNo) {
  // The leading line break keeps object 3 from being found inside "13 0 obj".
  const std::string header = "\r\n" + std::to_string(objNo) + " 0 obj\r\n";
  const std::size_t start = file.find(header);
  if (start == std::string::npos) return "";
  const std::size_t body = start + header.size();
  // Without an "endobj" the count becomes huge and substr returns the rest of the file.
  return file.substr(body, file.find("endobj\r\n", body) - body);
}

// The number of the object a dictionary entry refers to ("/FontDescriptor 9 0 R" -> 9).
int RefAfter(const std::string& text, const std::string& key) {
  // Returns 0 when the key is missing. Object 0 is never an ordinary object in a PDF, so a
  // following ObjectText gives "" and the comparison fails there. The first occurrence counts, and
  // stoi throws if no number follows the key.
  const std::size_t at = text.find(key);
  return at == std::string::npos ? 0 : std::stoi(text.substr(at + key.size()));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The pdffonts line of a font by its name (with or without subset tag).
std::string FontLine(const std::string& table, const std::string& name) {
  // The space after the name keeps "Arial" from matching a line for "Arial,Bold". The name is
  // inserted as regex text, so special characters in it would act as such. The second group leaves
  // out the line break before the row.
  const std::regex line("(^|\\n)((?:[A-Z]{6}\\+)?" + name + " [^\\n]*)");
  std::smatch m;
  return std::regex_search(table, m, line) ? m[2].str() : "";
}

// One width per code from 32 to 255, in thousandths of the font size. The entry for a code is at
// position code - 32, counted from 0: "A" is 65, so position 33, which holds 667. The run of 750
// covers codes 127 to 159.
const std::string kArialWidths =
    "278 278 355 556 556 889 667 191 333 333 389 584 278 333 278 278 556 556 556 556 556 556 556 556 556 556 278 278 "
    "584 584 584 556 1015 667 667 722 722 667 610 778 722 278 500 667 556 832 722 778 667 778 722 667 610 722 667 944 "
    "667 667 610 278 278 278 470 556 333 556 556 500 556 556 278 556 556 222 222 500 222 832 556 556 556 556 333 500 "
    "278 556 500 722 500 500 500 334 260 334 584 750 750 750 750 750 750 750 750 750 750 750 750 750 750 750 750 750 "
    "750 750 750 750 750 750 750 750 750 750 750 750 750 750 750 750 278 333 556 556 556 556 260 556 333 736 370 556 "
    "584 333 736 552 400 549 333 333 333 576 537 333 333 333 365 556 834 834 834 610 667 667 667 667 667 667 1000 722 "
    "667 667 667 667 278 278 278 278 722 722 778 778 778 778 778 584 778 722 722 722 722 667 667 610 556 556 556 556 "
    "556 556 889 500 556 556 556 556 278 278 278 278 556 556 556 556 556 556 556 549 610 556 556 556 556 500 556 500";

TEST(FontObjects, SimpleFontWithoutEmbeddingHasWidthsAndADescriptorOnly) {
  testing_support::TempDir dir;
  FontEngine engine(TkvTTFontEmbedding::etfNone);
  const Written w = Write(engine, [](FontEngine& e) { e.Show(MakeFont(u"Arial"), u"ABC"); }, dir);

  const int fontObj = RefAfter(w.File, "/Font <</F0 ");
  EXPECT_TRUE(Contains(w.File, "/Font <</F0 " + std::to_string(fontObj) + " 0 R >>\r\n/ProcSet 4 0 R"));
  const std::string dictionary = ObjectText(w.File, fontObj);
  // The object number is taken from the dictionary itself, so the comparison below pins its whole
  // content without depending on how objects are numbered.
  const int descriptorObj = RefAfter(dictionary, "/FontDescriptor ");
  EXPECT_EQ(dictionary, "<<\r\n/Type /Font/Subtype /TrueType/Name /F0/BaseFont /Arial /Encoding /WinAnsiEncoding"
                        "/FirstChar 32/LastChar 255/Widths [" +
                            kArialWidths + "]/FontDescriptor " + std::to_string(descriptorObj) + " 0 R\r\n>>\r\n");
  EXPECT_EQ(ObjectText(w.File, descriptorObj),
            "<<\r\n/Type /FontDescriptor/FontName /Arial /Flags 32/FontBBox[-250 -212 1296 905]/Ascent 905.25"
            "/Descent -211.5/CapHeight 905.25/AvgWidth 576/MaxWidth 1296/MissingWidth 1296/StemH 78/StemV 78"
            "/ItalicAngle 0\r\n>>\r\n");
  EXPECT_FALSE(Contains(w.File, "/ToUnicode"));
  EXPECT_FALSE(Contains(w.File, "/FontFile2"));
  EXPECT_FALSE(Contains(w.File, "/Length1"));

  // The two columns after the encoding tell whether pdffonts sees the font as embedded and as a
  // subset.
  EXPECT_TRUE(std::regex_search(FontLine(PdfFonts(w.Path), "Arial"), std::regex("TrueType +WinAnsi +no +no ")))
      << PdfFonts(w.Path);
  EXPECT_TRUE(Contains(PdfToText(w.Path), "ABC"));
}

TEST(FontObjects, SubsetSimpleFontIsTaggedAndEmbedsAProgramThatDrawsLikeTheWholeFont) {
  testing_support::TempDir dir;
  const auto hello = [](FontEngine& e) { e.Show(MakeFont(u"Arial"), u"Hello"); };
  FontEngine subsetEngine(TkvTTFontEmbedding::etfSubset);
  const Written subset = Write(subsetEngine, hello, dir, "subset.pdf");
  FontEngine fullEngine(TkvTTFontEmbedding::etfFull);
  const Written full = Write(fullEngine, hello, dir, "full.pdf");

  const std::string dictionary = ObjectText(subset.File, RefAfter(subset.File, "/Font <</F0 "));
  std::smatch tag;
  // Simple fonts are written with a space after "/BaseFont" and after the name, Type0 fonts
  // without. The tests use this to tell the two kinds apart.
  ASSERT_TRUE(std::regex_search(dictionary, tag, std::regex("/BaseFont /([A-Z]{6})\\+Arial /Encoding")));
  const std::string descriptor = ObjectText(subset.File, RefAfter(dictionary, "/FontDescriptor "));
  EXPECT_TRUE(Contains(descriptor, "/FontName /" + tag[1].str() + "+Arial /Flags 32"));
  const int programObj = RefAfter(descriptor, "/FontFile2 ");
  EXPECT_TRUE(Contains(descriptor, "/ItalicAngle 0/FontFile2 " + std::to_string(programObj) + " 0 R\r\n>>"));
  const std::string program = ObjectText(subset.File, programObj);
  std::smatch lengths;
  ASSERT_TRUE(std::regex_search(program, lengths, std::regex("^<<\r\n/Length1 ([0-9]+)/Length\r\n([0-9]+)>>\r\nstream\r\n")))
      << program.substr(0, 80);
  // Length1 is the size of the font program once decoded, Length that of the stored stream; with
  // no filter they have to be equal.
  EXPECT_EQ(lengths[1].str(), lengths[2].str());

  // The whole font: no tag, the file's bytes.
  const std::string fullDictionary = ObjectText(full.File, RefAfter(full.File, "/Font <</F0 "));
  EXPECT_TRUE(Contains(fullDictionary, "/BaseFont /Arial /Encoding"));
  const std::string fullProgram = ObjectText(full.File, RefAfter(ObjectText(full.File, RefAfter(fullDictionary, "/FontDescriptor ")), "/FontFile2 "));
  const std::size_t wholeSize = ReadFileBytes(MatchFontFile(u"Arial", false, false).FileName).size();
  EXPECT_TRUE(Contains(fullProgram, "/Length1 " + std::to_string(wholeSize) + "/Length\r\n"));
  // The subset has to be smaller than a quarter of the font file: for a file of 400000 bytes,
  // below 100000.
  EXPECT_LT(std::stoul(lengths[1].str()) * 4, wholeSize);

  EXPECT_TRUE(std::regex_search(FontLine(PdfFonts(subset.Path), "Arial"), std::regex("TrueType +WinAnsi +yes +yes ")))
      << PdfFonts(subset.Path);
  EXPECT_TRUE(std::regex_search(FontLine(PdfFonts(full.Path), "Arial"), std::regex("TrueType +WinAnsi +yes +no ")))
      << PdfFonts(full.Path);
  const auto drawnSubset = RenderWithMutool(subset.Path);
  const auto drawnFull = RenderWithMutool(full.Path);
  // Two failed renderings would both be empty and compare equal, so a real page is required first.
  ASSERT_GT(drawnFull.Width, 0);
  EXPECT_EQ(drawnSubset.Rgb, drawnFull.Rgb);
  std::size_t ink = 0;
  // Counts dark colour components, not pixels: a black pixel adds 3. The threshold below rules out
  // two blank pages that agree.
  for (const unsigned char v : drawnFull.Rgb) ink += v < 128;
  EXPECT_GT(ink, 100u);
  EXPECT_TRUE(Contains(PdfToText(subset.Path), "Hello"));
}

TEST(FontObjects, Type0FontHasItsDescendantDescriptorToUnicodeAndASubsetEvenWithEmbeddingOff) {
  testing_support::TempDir dir;
  FontEngine engine(TkvTTFontEmbedding::etfNone);
  const WideString greek = u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1";  // Καλημέρα
  std::string widths;
  std::vector<std::uint16_t> glyphs;
  int maxWidth = 0;
  // The values are copied here because the table is gone once Write returns. They come from the
  // font under test, so the comparison with the descendant shows that they are written in the
  // right place, not that the widths themselves are correct.
  engine.OnLinesWritten = [&](FontEngine& e) {
    widths = e.Font(0).GetCIDWidths();
    glyphs = e.Font(0).CIDs();
    maxWidth = e.Font(0).FontInfo().FfiMaxWidth;
  };
  const Written w = Write(engine, [&](FontEngine& e) { e.Show(MakeFont(u"DejaVu Sans"), greek); }, dir);

  const int fontObj = RefAfter(w.File, "/Font <</F0 ");
  const std::string type0 = ObjectText(w.File, fontObj);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      type0, m,
      std::regex("^<<\r\n/Type/Font/Subtype/Type0/Name/F0/BaseFont/([A-Z]{6})\\+DejaVuSans/Encoding/Identity-H"
                 "/ToUnicode ([0-9]+) 0 R/DescendantFonts \\[([0-9]+) 0 R\\]\r\n>>\r\n$")))
      << type0;
  const std::string tag = m[1].str();
  const int unicodeObj = std::stoi(m[2].str());
  const int descendantObj = std::stoi(m[3].str());
  // Object numbers in the order they are allocated.
  EXPECT_EQ(unicodeObj, fontObj + 1);
  EXPECT_EQ(descendantObj, fontObj + 2);
  // The objects follow each other in a fixed order: if the Type0 font is 9, its ToUnicode map is
  // 10, the descendant 11, the descriptor 12, the font program 13 and the map's length 14.
  EXPECT_EQ(ObjectText(w.File, descendantObj),
            "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + tag + "+DejaVuSans/FontDescriptor " +
                std::to_string(fontObj + 3) +
                " 0 R/CIDSystemInfo<</Registry<41646F6265>/Ordering<4964656E74697479>/Supplement 0>>/W [" +
                widths + "]/DW " + std::to_string(maxWidth) +
                "/CIDToGIDMap/Identity>>\r\n");
  const std::string descriptor = ObjectText(w.File, fontObj + 3);
  EXPECT_TRUE(Contains(descriptor, "<<\r\n/Type/FontDescriptor/FontName/" + tag + "+DejaVuSans/Flags 32/FontBBox ["));
  EXPECT_TRUE(Contains(descriptor, "/FontFile2 " + std::to_string(fontObj + 4) + " 0 R\r\n>>"));

  // One glyph per distinct letter (α twice), in order of first use.
  ASSERT_EQ(glyphs.size(), 7u);
  const std::string cmap = ObjectText(w.File, unicodeObj);
  const int lengthObj = fontObj + 5;
  ASSERT_TRUE(Contains(cmap, "<<\r\n/Length\r\n" + std::to_string(lengthObj) + " 0 R>>\r\nstream\r\n")) << cmap;
  EXPECT_TRUE(Contains(cmap, "7 beginbfrange\r\n"));
  // The first glyph belongs to the capital kappa that opens the text, so its range must lead to
  // 039A.
  const std::string glyphK = HexOfUTF16(WideString(1, static_cast<char16_t>(glyphs[0])));
  EXPECT_TRUE(Contains(cmap, "beginbfrange\r\n<" + glyphK + "><" + glyphK + "><039A>\r\n"));
  EXPECT_TRUE(Contains(cmap, "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend end\r\nendstream\r\n"));
  // Subtracts the 8 characters of "stream\r\n" so that only the data is counted, without the line
  // break before "endstream". If "stream" starts at 40 and that line break at 540, the length is
  // 540 - 40 - 8 = 492. The first "stream" found is the opening one, as "endstream" comes later.
  const std::size_t cmapBytes = cmap.find("\r\nendstream") - cmap.find("stream\r\n") - 8;
  EXPECT_EQ(ObjectText(w.File, lengthObj), std::to_string(cmapBytes) + "\r\n");

  // The third "yes" is the column for the ToUnicode map.
  EXPECT_TRUE(std::regex_search(FontLine(PdfFonts(w.Path), "DejaVuSans"),
                                std::regex("CID TrueType +Identity-H +yes +yes +yes ")))
      << PdfFonts(w.Path);
  EXPECT_TRUE(Contains(PdfToText(w.Path), WideToUtf8(greek))) << PdfToText(w.Path);
  std::size_t ink = 0;
  for (const unsigned char v : RenderWithMutool(w.Path).Rgb) ink += v < 128;
  EXPECT_GT(ink, 100u);
}

TEST(FontObjects, ExcludedFaceIsNeverEmbeddedNorTagged) {
  testing_support::TempDir dir;
  FontEngine engine(TkvTTFontEmbedding::etfSubset);
  // The exclusion has to win over both the subset setting and the Type0 rule, which embeds a
  // subset even when embedding is off.
  engine.FontEmbedExcludeList().Add("Arial");
  const Written w = Write(engine, [](FontEngine& e) {
    e.Show(MakeFont(u"Arial"), u"ABC", 30);
    e.Show(MakeFont(u"Arial"), u"\u0410\u0411", 55);  // Cyrillic: a Type0 font
  }, dir);
  ASSERT_EQ(engine.FontCount(), 0);  // the table is freed with the document
  EXPECT_TRUE(Contains(w.File, "/BaseFont /Arial /Encoding"));
  EXPECT_TRUE(Contains(w.File, "/BaseFont/Arial/Encoding/Identity-H"));
  EXPECT_TRUE(Contains(w.File, "/FontName /Arial /Flags"));
  EXPECT_TRUE(Contains(w.File, "/FontName/Arial/Flags"));
  EXPECT_FALSE(Contains(w.File, "/FontFile2"));
  EXPECT_FALSE(Contains(w.File, "/Length1"));
  EXPECT_FALSE(std::regex_search(w.File, std::regex("[A-Z]{6}\\+Arial")));
  // Leaving out the program does not leave out the ToUnicode map, which text extraction still
  // needs.
  EXPECT_TRUE(Contains(w.File, "/ToUnicode "));
}

TEST(FontObjects, LookupSharesSizesButSeparatesKindsDirectionsAndStyles) {
  testing_support::TempDir dir;
  FontEngine engine(TkvTTFontEmbedding::etfNone);
  std::vector<int> found;
  const Written w = Write(engine, [&](FontEngine& e) {
    // A braced list is evaluated from left to right, so the indices show the order in which fonts
    // were added. Sizes 10 and 20 share font 0, the horizontal Type0 font becomes 1, the vertical
    // one 2 and bold 3; the last call finds font 1 again.
    found = {e.Lookup(MakeFont(u"Arial", {}, 10), false), e.Lookup(MakeFont(u"Arial", {}, 20), false),
             e.Lookup(MakeFont(u"Arial"), true),         e.Lookup(MakeFont(u"Arial"), true, false),
             e.Lookup(MakeFont(u"Arial", {TFontStyle::fsBold}), false), e.Lookup(MakeFont(u"Arial"), true)};
    EXPECT_EQ(e.FontCount(), 4);
    EXPECT_EQ(e.Font(1).FontEncoding(), TkvFontEncoding::feCID);
    EXPECT_FALSE(e.Font(2).IsIdentityH());
  }, dir);
  EXPECT_EQ(found, (std::vector<int>{0, 0, 1, 2, 3, 1}));
  // Every font of the table is written, also one that only measured text.
  EXPECT_TRUE(std::regex_search(w.File, std::regex("/Font <</F0 [0-9]+ 0 R /F1 [0-9]+ 0 R /F2 [0-9]+ 0 R "
                                                   "/F3 [0-9]+ 0 R >>\r\n/ProcSet 4 0 R")));
  EXPECT_TRUE(Contains(w.File, "/Name/F1/BaseFont/"));
  EXPECT_TRUE(Contains(w.File, "/Name/F2/BaseFont/"));
  EXPECT_TRUE(Contains(w.File, "/Encoding/Identity-V/"));
  EXPECT_TRUE(Contains(w.File, "/Name /F3/BaseFont /Arial,Bold /Encoding"));
}

TEST(FontObjects, SubsetsInOneFileHaveTheirOwnTags) {
  testing_support::TempDir dir;
  FontEngine engine(TkvTTFontEmbedding::etfSubset);
  const Written w = Write(engine, [](FontEngine& e) {
    e.Show(MakeFont(u"Arial"), u"Hello", 10);
    e.Show(MakeFont(u"Arial"), u"\u0393\u03B5\u03B9\u03AC", 25);
    e.Show(MakeFont(u"Arial", {TFontStyle::fsBold}), u"\u0393\u03B5\u03B9\u03AC", 40);
    e.Show(MakeFont(u"Arial", {TFontStyle::fsBold}), u"World", 55);
  }, dir);
  std::set<std::string> tags;
  // The optional space matches both spellings, that of simple fonts and that of Type0 fonts and
  // their descendants.
  const std::regex baseFont("/BaseFont ?/([A-Z]{6})\\+");
  int count = 0;
  for (auto it = std::sregex_iterator(w.File.begin(), w.File.end(), baseFont); it != std::sregex_iterator(); ++it) {
    tags.insert((*it)[1].str());
    ++count;
  }
  // Two simple fonts, two Type0 fonts with their descendants: one tag per font object.
  EXPECT_EQ(count, 6);
  EXPECT_EQ(tags.size(), 4u);
  const std::string text = PdfToText(w.Path);
  for (const char* line : {"Hello", "World", "\u0393\u03B5\u03B9\u03AC"}) EXPECT_TRUE(Contains(text, line)) << text;
}

TEST(FontObjects, CompressedAndEncryptedFontsStayReadable) {
  testing_support::TempDir dir;
  FontEngine engine(TkvTTFontEmbedding::etfSubset, true);
  engine.Encryption().SetEnabled(true);
  // With only an owner password the user password stays empty, so the poppler tools below open the
  // file without being given one.
  engine.Encryption().SetOwnerPassword("owner");
  const Written w = Write(engine, [](FontEngine& e) {
    e.Show(MakeFont(u"Times New Roman"), u"Caf\u00E9 (1)", 30);
    e.Show(MakeFont(u"Times New Roman"), u"\u0416\u0443\u0440\u043D\u0430\u043B", 55);
  }, dir);
  // Registry and Ordering are strings of the descendant and are encrypted with it.
  EXPECT_FALSE(Contains(w.File, "/Registry<41646F6265>"));
  // With compression the stream's length is a reference to another object, while Length1 remains a
  // direct number.
  EXPECT_TRUE(std::regex_search(w.File, std::regex("/Length1 [0-9]+/Length\r\n[0-9]+ 0 R/Filter/FlateDecode>>")));
  const std::string text = PdfToText(w.Path);
  EXPECT_TRUE(Contains(text, "Caf\xC3\xA9 (1)")) << text;
  EXPECT_TRUE(Contains(text, "\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB")) << text;
  EXPECT_TRUE(std::regex_search(PdfFonts(w.Path), std::regex("CID TrueType +Identity-H +yes +yes +yes")));
}

TEST(FontObjects, FaceThatExistsNowhereIsWrittenWithTheFaceThatStandsIn) {
  testing_support::TempDir dir;
  FontEngine engine(TkvTTFontEmbedding::etfSubset);
  const Written w = Write(engine, [](FontEngine& e) {
    e.Show(MakeFont(u"No Such Face 42"), u"Fallback", 30);
    e.Show(MakeFont(u"No Such Face 42"), u"\u0391\u0392", 55);
  }, dir);
  // The name that was asked for is kept, with its spaces removed, although the glyphs come from
  // another face.
  EXPECT_TRUE(Contains(w.File, "+NoSuchFace42 /Encoding /WinAnsiEncoding"));
  EXPECT_TRUE(Contains(w.File, "+NoSuchFace42/Encoding/Identity-H"));
  EXPECT_TRUE(Contains(PdfToText(w.Path), "Fallback"));
}

TEST(FontObjects, FaceWithoutATrueTypeProgramIsNotEmbedded) {
  // Nimbus Sans (with ghostscript's fonts) has CFF outlines: there is no FontFile2 to give.
  testing_support::TempDir dir;
  FontEngine engine(TkvTTFontEmbedding::etfSubset);
  const Written w = Write(engine, [](FontEngine& e) {
    e.Show(MakeFont(u"Nimbus Sans"), u"Outline", 30);
    e.Show(MakeFont(u"Nimbus Sans"), u"\u0391", 55);
  }, dir);
  EXPECT_TRUE(Contains(w.File, "/BaseFont /NimbusSans /Encoding"));
  EXPECT_TRUE(Contains(w.File, "/BaseFont/NimbusSans/Encoding/Identity-H"));
  EXPECT_FALSE(Contains(w.File, "/FontFile2"));
  EXPECT_FALSE(Contains(w.File, "/Length1"));
  // pdftotext is run directly because its exit code and messages matter here as well as the text:
  // it must not complain about the font that has no program.
  const testing_support::CommandResult text = testing_support::RunProgram({"pdftotext", w.Path, "-"});
  EXPECT_EQ(text.ExitCode, 0);
  EXPECT_TRUE(Contains(text.Output, "Outline"));
  EXPECT_FALSE(Contains(text.Output, "Error")) << text.Output;
}

}  // namespace

}  // namespace seitenwerk
