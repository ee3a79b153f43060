/*
 * Checks the PDF font object from the measurement of a face to the dictionaries, character map and
 * subset program written for it. Used characters or glyphs are recorded first, and the width
 * array, CMap and subset are then made from those records, so the tests record before they write.
 * The constructor takes the font, its PDF object number and flags, of which the first selects a
 * composite (CID) font and the second a subset. FreeType reads the same installed files as an
 * independent reference. The last tests replace the file's bytes to reach damaged and unusual
 * character maps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fonts/kvPDFFont3.h"
#include "platform/text/FontFiles.h"
#include "platform/text/FontSystem.h"
#include "tests/fonts/TrueTypeFixtures.h"

namespace seitenwerk {

using namespace truetype_fixtures;

namespace {

// The default of 12 points matters only to tests of decorations, since the other metrics are in
// thousandths of an em.
TFont MakeFont(const WideString& name, TFontStyles style = {}, int points = 12) {
  TFont font;
  font.SetName(name);
  font.SetStyle(style);
  font.SetSize(points);
  return font;
}

const TFontStyles kBold{TFontStyle::fsBold};
const TFontStyles kItalic{TFontStyle::fsItalic};
const TFontStyles kBoldItalic{TFontStyle::fsBold, TFontStyle::fsItalic};

// A glyph list as the analyser delivers it: advances in pixels at 1000 points.
struct GlyphRun {
  TkvGlyphInfoList List;
  GlyphRun(std::initializer_list<std::pair<int, int>> glyphs) {
    // At 96 pixels per inch 1000 points are 1333.33 pixels, so one pixel of advance is 0.75
    // thousandths of an em. Ids are cut to 16 bits by the cast.
    for (const auto& [id, advance] : glyphs)
      List.Add(std::make_unique<TkvGlyphInfo>(static_cast<std::uint16_t>(id), advance, TABC{}, 0, TFont()));
  }
};

// The bytes of the installed file behind a font, for FreeType.
Bytes FileOf(const TFont& font) {
  // Matching by name and style finds a file even for a face such as Arial that another one stands
  // in for. The face index of the match is dropped here, so the test that covers a collection
  // builds its reader from the location itself.
  return ReadFileBytes(MatchFontFile(font.Name(), font.Style().Contains(TFontStyle::fsBold),
                                     font.Style().Contains(TFontStyle::fsItalic))
                           .FileName);
}

TEST(PdfFontNames, BaseFontDropsSpacesAndNamesTheStyle) {
  // Bold is asked for Symbol too, and its name stays bare: the style suffix is not added for every
  // face.
  const struct {
    const char16_t* Face;
    TFontStyles Style;
    const char* BaseFont;
  } cases[] = {
      {u"Arial", {}, "Arial"},
      {u"Arial", kBold, "Arial,Bold"},
      {u"Arial", kItalic, "Arial,Italic"},
      {u"Arial", kBoldItalic, "Arial,BoldItalic"},
      {u"Times New Roman", {}, "TimesNewRoman"},
      {u"Courier New", kBoldItalic, "CourierNew,BoldItalic"},
      {u"Symbol", kBold, "Symbol"},
  };
  for (const auto& c : cases) {
    const TkvPDFFont font(MakeFont(c.Face, c.Style), 6, false, false, true);
    EXPECT_EQ(font.BaseFont(), c.BaseFont) << WideToUtf8(c.Face);
  }
}

TEST(PdfFontLookup, EqualityIgnoresSizeAndColourButNotFaceStyleKindOrDirection) {
  TkvPDFFont font(MakeFont(u"Arial", kBold, 10), 6, true, false, true);
  TFont other = MakeFont(u"Arial", kBold, 20);
  other.SetColor(clRed);
  // Underline is drawn apart from the glyphs, so it must not make a second font object; only bold
  // and italic count as style here.
  other.SetStyle({TFontStyle::fsBold, TFontStyle::fsUnderline});
  EXPECT_TRUE(font.IsEqual(other));
  EXPECT_TRUE(font.IsEqual(other, TkvFontEncoding::feCID, true));
  EXPECT_FALSE(font.IsEqual(other, TkvFontEncoding::feWinAnsi, true));
  EXPECT_FALSE(font.IsEqual(other, TkvFontEncoding::feCID, false));
  // The face name is compared with its case, so the same name in lower case is another font.
  EXPECT_FALSE(font.IsEqual(MakeFont(u"arial", kBold)));
  EXPECT_FALSE(font.IsEqual(MakeFont(u"Arial")));
  EXPECT_FALSE(font.IsEqual(MakeFont(u"Arial", kBoldItalic)));
  // The direction belongs to the object and can change after construction; the lookup that failed
  // for the vertical direction above must now succeed.
  font.SetIsIdentityH(false);
  EXPECT_TRUE(font.IsEqual(other, TkvFontEncoding::feCID, false));
}

TEST(PdfFontMetrics, WidthsAscentAndDescentAreTheFacesInThousandthsOfAnEm) {
  for (const char16_t* name : {u"Arial", u"Times New Roman", u"DejaVu Sans"}) {
    const TFont font = MakeFont(name);
    const TkvPDFFont pdfFont(font, 6, false, false, true);
    const TkvPDFFontInfo& info = pdfFont.FontInfo();
    const FreeTypeFace face(FileOf(font));
    // The width record starts at the space, so code c stands at index c - 32: 'A', code 65, is at
    // index 33.
    for (char32_t c = 32; c <= 255; ++c) {
      // 128..159 are control characters in Unicode: no glyph to compare with.
      if (c >= 128 && c < 160) continue;
      // A character the face lacks has no advance of its own to compare.
      if (face.GlyphOf(c) == 0) continue;
      // Measuring in whole pixels at 1000 points makes steps of 0.75, so the result may differ
      // from FreeType's by up to one unit.
      EXPECT_NEAR(info.FfiWidths[c - 32], face.AdvanceWidth(c), 1) << WideToUtf8(name) << " U+" << std::hex << +c;
    }
    const TFontDesignMetrics design = GetOutlineTextMetrics(font).Design;
    // The design values are in font units: 1854 of 2048 units per em come to 905.3 thousandths.
    // The descent is positive in the design metrics but negative in the record, hence the minus
    // sign below.
    EXPECT_NEAR(info.FfiAscent, 1000.0 * design.WinAscent / design.UnitsPerEm, 1) << WideToUtf8(name);
    EXPECT_NEAR(info.FfiDescent, -1000.0 * design.WinDescent / design.UnitsPerEm, 1) << WideToUtf8(name);
    // The record gives the ascent as the height of capitals as well, and the descriptor writes the
    // same number for both.
    EXPECT_EQ(info.FfiCapHeight, info.FfiAscent);
    EXPECT_EQ(info.FfiFontBBox.Left, -250);
    EXPECT_EQ(info.FfiFontBBox.Top, std::lround(info.FfiAscent));
    EXPECT_EQ(info.FfiFontBBox.Bottom, std::lround(info.FfiDescent));
    EXPECT_EQ(info.FfiFontBBox.Right, info.FfiMaxWidth);
    EXPECT_EQ(info.FfiType, TkvFontType::ftTrueType);
    EXPECT_EQ(info.FfiStemV, 78);
  }
}

TEST(PdfFontMetrics, FlagsPitchAndItalicAngleFollowTheFace) {
  // The flags are sums of bits: 32 + 64 = 96 for italic, 32 + 2 = 34 for the roman family and 32 +
  // 2 + 1 = 35 with fixed pitch.
  const struct {
    const char16_t* Face;
    TFontStyles Style;
    int Flags;
    bool Fixed;
  } cases[] = {
      {u"Arial", {}, 32, false},           // non-symbolic
      {u"Arial", kItalic, 96, false},      // + italic
      {u"Times New Roman", {}, 34, false},  // + roman family
      {u"Courier New", {}, 35, true},      // + fixed pitch; the modern family shares the roman bit
  };
  for (const auto& c : cases) {
    const TkvPDFFont font(MakeFont(c.Face, c.Style), 6, false, false, true);
    EXPECT_EQ(font.FontInfo().FfiFlags, c.Flags) << WideToUtf8(c.Face);
    EXPECT_EQ(font.FontInfo().FfiIsFixedPitch, c.Fixed) << WideToUtf8(c.Face);
  }
  // Liberation Sans Italic leans 12 degrees.
  EXPECT_EQ(TkvPDFFont(MakeFont(u"Arial", kItalic), 6, false, false, true).FontInfo().FfiItalicAngle, -12);

  // A fixed-pitch face's maximum width is its space's advance, unless measured for a subset.
  const TkvPDFFont whole(MakeFont(u"Courier New"), 6, false, false, true);
  EXPECT_EQ(whole.FontInfo().FfiMaxWidth, whole.FontInfo().FfiWidths[0]);
  EXPECT_EQ(whole.FontInfo().FfiWidths[0], 600);
  // Only the subset flag differs from the object above, yet the maximum becomes 576 instead of
  // 600. The two ways of measuring are therefore kept apart, and a measurement shared between
  // objects must not mix them.
  EXPECT_EQ(TkvPDFFont(MakeFont(u"Courier New"), 6, false, true, true).FontInfo().FfiMaxWidth, 576);
}

TEST(PdfFontMetrics, DecorationsScaleWithTheFontSize) {
  const TkvPDFFont small(MakeFont(u"Arial", {}, 10), 6, false, false, true);
  const TkvPDFFont large(MakeFont(u"Arial", {}, 40), 6, false, false, true);
  // These metrics are in pixels at the font's own size, so the factor 0.75 below, 72 points over
  // 96 pixels, turns them into points.
  const TOutlineTextMetric otm = GetOutlineTextMetrics(MakeFont(u"Arial", {}, 40));
  EXPECT_GT(small.FontInfo().FfiUnderscoreSize, 0);
  EXPECT_NEAR(large.FontInfo().FfiUnderscoreSize, 4 * small.FontInfo().FfiUnderscoreSize, 1e-9);
  EXPECT_NEAR(large.FontInfo().FfiStrikeoutPosition, 4 * small.FontInfo().FfiStrikeoutPosition, 1e-9);
  // In points at the font's size: 40 pt are 53.3 pixels at 96 pixels per inch.
  EXPECT_NEAR(large.FontInfo().FfiStrikeoutPosition, otm.otmsStrikeoutPosition * 0.75, 1);
}

// A face is measured once per process: later font objects of it, on any thread, get the same
// record with their own object number, their own size's decorations and the charset the first
// measurement found.
TEST(PdfFontMetrics, FontObjectsOfOneFaceShareTheMeasurementButNotTheirNumberOrSize) {
  // This object is complete before any thread starts, so the later ones find the face already
  // measured. Its 10 points against their 20 give the factor 2 expected for the decorations.
  const TkvPDFFont first(MakeFont(u"DejaVu Serif", kBoldItalic, 10), 6, false, true, true);
  // The vector has its full size from the start, so no thread makes it grow while another writes
  // to it.
  std::vector<std::unique_ptr<TkvPDFFont>> later(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Thread t fills slots t and t + 4 only, for example 1 and 5, so no two threads write the
      // same slot and no lock is needed.
      for (std::size_t i = t; i < later.size(); i += 4)
        later[i] = std::make_unique<TkvPDFFont>(MakeFont(u"DejaVu Serif", kBoldItalic, 20), 10 + static_cast<int>(i),
                                                false, true, true);
    });
  // All threads must have ended before the slots are read below.
  for (std::thread& thread : threads) thread.join();
  const TkvPDFFontInfo& a = first.FontInfo();
  for (std::size_t i = 0; i < later.size(); ++i) {
    const TkvPDFFontInfo& b = later[i]->FontInfo();
    // The object number must be set on each object's own copy of the record; a number kept in the
    // shared measurement would give every object the first one's 6.
    EXPECT_EQ(b.FfiFontObjRef, 10 + static_cast<int>(i));
    EXPECT_EQ(b.FfiWidths, a.FfiWidths);
    EXPECT_EQ(b.FfiFlags, a.FfiFlags);
    EXPECT_EQ(b.FfiAscent, a.FfiAscent);
    EXPECT_EQ(later[i]->Font().Charset(), first.Font().Charset());
    EXPECT_NEAR(b.FfiUnderscoreSize, 2 * a.FfiUnderscoreSize, 1e-9);
    EXPECT_NEAR(b.FfiStrikeoutPosition, 2 * a.FfiStrikeoutPosition, 1e-9);
  }
  // Another style is another measurement.
  EXPECT_NE(TkvPDFFont(MakeFont(u"DejaVu Serif", {}, 10), 7, false, true, true).FontInfo().FfiWidths, a.FfiWidths);
}

TEST(PdfFontMetrics, VerticalFaceIsMeasuredAndEmbeddedAsItsHorizontalFace) {
  TkvPDFFont vertical(MakeFont(u"@WenQuanYi Micro Hei"), 6, true, true, true);
  TkvPDFFont horizontal(MakeFont(u"WenQuanYi Micro Hei"), 7, true, true, true);
  // The @ that marks the vertical face stays in the PDF name, although the measurement and the
  // program are those of the face without it.
  EXPECT_EQ(vertical.BaseFont(), "@WenQuanYiMicroHei");
  EXPECT_EQ(vertical.FontInfo().FfiWidths, horizontal.FontInfo().FfiWidths);
  EXPECT_EQ(vertical.FontInfo().FfiAscent, horizontal.FontInfo().FfiAscent);
  TMemoryStream verticalProgram, horizontalProgram;
  vertical.GetFontFile2(verticalProgram);
  horizontal.GetFontFile2(horizontalProgram);
  // Two empty programs would also compare equal, so the size is checked first.
  EXPECT_GT(verticalProgram.Size(), 0);
  EXPECT_EQ(verticalProgram.AsString(), horizontalProgram.AsString());
  EXPECT_EQ(vertical.Offset(), horizontal.Offset());
}

TEST(PdfFontCharacters, MapOfSimpleSubsetFontAgreesWithFreeType) {
  // A single font, a face with many segments and a face of a collection.
  for (const char16_t* name : {u"Arial", u"DejaVu Sans", u"WenQuanYi Micro Hei"}) {
    const TFont font = MakeFont(name);
    // A simple subset font has its character map as soon as it is constructed; no character needs
    // to be added first.
    const TkvPDFFont pdfFont(font, 6, false, true, true);
    const TFontFileLocation location = MatchFontFile(name, false, false);
    // A collection holds several faces in one file, so the reader needs the index as well, or it
    // might compare with another face.
    const FreeTypeFace face(ReadFileBytes(location.FileName), location.FaceIndex);
    // The two lists run in parallel: entry i of one is the glyph of the character at entry i of
    // the other.
    ASSERT_EQ(pdfFont.CIDs().size(), pdfFont.CharCodes().size());
    ASSERT_GT(pdfFont.CharCodes().size(), 200u) << WideToUtf8(name);
    // Mismatches are counted so that a wrong map gives one failure per face instead of thousands.
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < pdfFont.CharCodes().size(); ++i)
      if (face.GlyphOf(pdfFont.CharCodes()[i]) != pdfFont.CIDs()[i]) ++mismatches;
    EXPECT_EQ(mismatches, 0u) << WideToUtf8(name);
    // Widths are recorded along with used glyphs, and none has been added here.
    EXPECT_TRUE(pdfFont.Widths().empty());
  }
}

TEST(PdfFontCharacters, SubsetFontRecordsTheGlyphsOfItsCharactersOnce) {
  const TFont font = MakeFont(u"Arial");
  TkvPDFFont pdfFont(font, 6, false, true, true);
  pdfFont.AddUsedCharacters(u"Hello World");
  pdfFont.AddUsedCharacters(u"Hello");
  // Characters are kept in the order of their first use. The space is left out, and the second
  // call adds nothing.
  EXPECT_EQ(WideString(pdfFont.IncludedCharCodes().begin(), pdfFont.IncludedCharCodes().end()), u"HeloWrd");
  const FreeTypeFace face(FileOf(font));
  std::set<std::string> expected;
  // The list of used glyphs holds the ids as decimal text, so the expected ids are converted the
  // same way.
  for (const char16_t c : std::u16string(u"HeloWrd")) expected.insert(std::to_string(face.GlyphOf(c)));
  std::set<std::string> used;
  for (int i = 0; i < pdfFont.UsedGlyphs().Count(); ++i) used.insert(pdfFont.UsedGlyphs().Strings(i));
  EXPECT_EQ(used, expected);
  // The set above would hide a glyph recorded twice; the count of the list itself does not.
  EXPECT_EQ(pdfFont.UsedGlyphs().Count(), 7);

  // Without a subset nothing needs recording.
  TkvPDFFont whole(font, 7, false, false, true);
  // The whole program is embedded in this case, so the call has to leave the records empty.
  whole.AddUsedCharacters(u"Hello");
  EXPECT_EQ(whole.UsedGlyphs().Count(), 0);
  EXPECT_TRUE(whole.CIDs().empty());
}

TEST(PdfFontGlyphs, RepeatedGlyphIsRecordedOnceWithItsFirstCharacterAndWidth) {
  TkvPDFFont font(MakeFont(u"Arial"), 6, true, true, true);
  // 889, 371 and 1000 pixels at 1000 points are 667, 278 and 750 thousandths of an em.
  GlyphRun run{{36, 889}, {3, 371}, {36, 1000}};
  // Glyphs and characters pair up by position: 36 with A, 3 with the space, then 36 again with B.
  // The last pair is dropped whole, so neither B nor the width 750 may appear below.
  font.AddUsedGlyphs(u"A B", run.List);
  EXPECT_EQ(font.CIDs(), (std::vector<std::uint16_t>{36, 3}));
  EXPECT_EQ(font.Widths(), (std::vector<int>{667, 278}));
  EXPECT_EQ(font.CharCodes(), (std::vector<char32_t>{U'A', U' '}));
  // First and last are the lowest and highest ids, not the first and last recorded. They become
  // the code space range <0003><0024> of the CMap.
  EXPECT_EQ(font.FirstGlyph(), 3);
  EXPECT_EQ(font.LastGlyph(), 36);
  // Widths follow the order of recording, so 36 comes before 3.
  EXPECT_EQ(font.GetCIDWidths(), "36[667]3[278]");
  // The space is no character a subset must keep; its glyph is.
  EXPECT_EQ(font.IncludedCharCodes(), (std::vector<char16_t>{u'A'}));
  EXPECT_EQ(font.UsedGlyphs().Count(), 2);

  TMemoryStream cmap;
  // Each recorded glyph gets a range of its own, with glyph and character in hexadecimal: glyph 36
  // is 0024 and A is 0041.
  font.GetCMap(cmap);
  EXPECT_EQ(cmap.AsString(),
            "/CIDInit /ProcSet findresource begin\r\n"
            "12 dict begin\r\n"
            "begincmap\r\n"
            "/CIDSystemInfo\r\n"
            "<</Registry(Adobe)/Ordering(UCS)/Supplement 0>> def\r\n"
            "/CMapName /Adobe-Identity-UCS def\r\n"
            "/CMapType 2 def\r\n"
            "1 begincodespacerange\r\n"
            "<0003><0024>\r\n"
            "endcodespacerange\r\n"
            "2 beginbfrange\r\n"
            "<0024><0024><0041>\r\n"
            "<0003><0003><0020>\r\n"
            "endbfrange\r\n"
            "endcmap\r\n"
            "CMapName currentdict /CMap defineresource pop\r\n"
            "end end");
}

TEST(PdfFontGlyphs, GlyphsBeyondTheTextGetNoCharacterAndEmptyRecordsWriteNoCMap) {
  TkvPDFFont font(MakeFont(u"Arial"), 6, true, false, true);
  TMemoryStream empty;
  font.GetCMap(empty);
  EXPECT_EQ(empty.Size(), 0);

  // A decomposition: two glyphs for one character.
  GlyphRun run{{100, 500}, {200, 0}};
  // The text is used up after the first glyph, so glyph 200 is recorded without a character. It
  // still widens the code space to 00C8 but gets no range, which leaves one range for two glyphs.
  font.AddUsedGlyphs(u"\u00E9", run.List);
  EXPECT_EQ(font.CIDs(), (std::vector<std::uint16_t>{100, 200}));
  TMemoryStream cmap;
  font.GetCMap(cmap);
  const std::string text = cmap.AsString();
  EXPECT_NE(text.find("<0064><00C8>\r\nendcodespacerange\r\n1 beginbfrange\r\n<0064><0064><00E9>\r\nendbfrange"),
            std::string::npos)
      << text;
}

TEST(PdfFontGlyphs, CharacterOutsideTheBasicPlaneMapsItsGlyphToBothHalvesOfItsPair) {
  TkvPDFFont font(MakeFont(u"Arial"), 6, true, false, true);
  // a, U+2000B, b: three glyphs for four code units.
  GlyphRun run{{68, 500}, {900, 1000}, {69, 500}};
  // Glyphs have to be matched with whole characters, not with code units; otherwise b's glyph 69
  // would get the low half of the pair. U+2000B less 0x10000 is 0x1000B, whose upper and lower ten
  // bits give D840 and DC0B. Glyph 900 is 0384.
  font.AddUsedGlyphs(u"a\U0002000Bb", run.List);
  TMemoryStream cmap;
  font.GetCMap(cmap);
  EXPECT_NE(cmap.AsString().find("3 beginbfrange\r\n<0044><0044><0061>\r\n<0384><0384><D840DC0B>\r\n"
                                 "<0045><0045><0062>\r\nendbfrange"),
            std::string::npos)
      << cmap.AsString();
}

TEST(PdfFontDictionaries, Type0DescendantAndDescriptorTexts) {
  TkvPDFFont font(MakeFont(u"Arial", kBold), 40, true, true, true);
  GlyphRun run{{36, 963}, {3, 371}};
  font.AddUsedGlyphs(u"A ", run.List);
  // The tag depends on the object, so it is read from the font and not written out here. It has to
  // be the same in all three dictionaries, since they name one font.
  const std::string tag = font.SubsetTag();
  EXPECT_EQ(font.GetType0FontDictionary(2, "41 0 R", "42 0 R"),
            "/Type/Font/Subtype/Type0/Name/F2/BaseFont/" + tag +
                "+Arial,Bold/Encoding/Identity-H/ToUnicode 41 0 R/DescendantFonts [42 0 R]\r\n");
  font.SetIsIdentityH(false);
  EXPECT_NE(font.GetType0FontDictionary(2, "41 0 R", "42 0 R").find("/Encoding/Identity-V/"), std::string::npos);

  const TkvPDFFontInfo& info = font.FontInfo();
  // The registry and ordering texts go in as they are passed, brackets included, so the caller
  // supplies complete PDF strings. In the width array 963 pixels have become 722.
  EXPECT_EQ(font.GetCIDFontDictionary("43 0 R", "<41646F6265>", "<4964656E74697479>"),
            "/Type/Font/Subtype/CIDFontType2/BaseFont/" + tag +
                "+Arial,Bold/FontDescriptor 43 0 R/CIDSystemInfo<</Registry<41646F6265>/Ordering<4964656E74697479>"
                "/Supplement 0>>/W [36[722]3[278]]/DW " +
                std::to_string(info.FfiMaxWidth) + "/CIDToGIDMap/Identity");
  // The numbers are whole pixels times 0.75: 1207 give 905.25 and -282 give -211.5. The box holds
  // integers rounded half away from zero, hence 905 and -212, while the ascent and descent keep
  // their fractions. An empty reference leaves out the FontFile2 entry.
  EXPECT_EQ(font.GetFontDescriptor(""),
            "/Type/FontDescriptor/FontName/" + tag + "+Arial,Bold/Flags 32/FontBBox [-250 -212 1296 905]" +
                "/Ascent 905.25/Descent -211.5/CapHeight 905.25/AvgWidth " + std::to_string(info.FfiAvgWidth) +
                "/MaxWidth 1296/MissingWidth 1296/StemV 78/ItalicAngle 0\r\n");
  EXPECT_NE(font.GetFontDescriptor("44 0 R").find("/ItalicAngle 0/FontFile2 44 0 R\r\n"), std::string::npos);

  // Without a subset no tag stands before the name.
  const TkvPDFFont whole(MakeFont(u"Arial"), 40, true, false, true);
  EXPECT_NE(whole.GetType0FontDictionary(0, "1 0 R", "2 0 R").find("/BaseFont/Arial/Encoding"), std::string::npos);
}

TEST(PdfFontDictionaries, FixedPitchDescendantHasNoWidthArrayAndTheFirstWidthAsDefault) {
  TkvPDFFont font(MakeFont(u"Courier New"), 6, true, false, true);
  GlyphRun run{{40, 800}, {41, 800}};
  font.AddUsedGlyphs(u"ab", run.List);
  // With a fixed pitch one default width serves every glyph: 800 pixels are 600 thousandths, which
  // the dictionary gives as /DW.
  EXPECT_EQ(font.GetCIDWidths(), "");
  const std::string text = font.GetCIDFontDictionary("9 0 R", "<>", "<>");
  EXPECT_EQ(text.find("/W "), std::string::npos);
  EXPECT_NE(text.find("/Supplement 0>>/DW 600/CIDToGIDMap/Identity"), std::string::npos) << text;
  // Before any width is recorded the maximum width stands in.
  const TkvPDFFont unused(MakeFont(u"Courier New"), 6, true, false, true);
  EXPECT_NE(unused.GetCIDFontDictionary("9 0 R", "<>", "<>").find("/DW 600/"), std::string::npos);
}

TEST(PdfFontDictionaries, SubsetTagsAreSixCapitalsAndDifferPerObject) {
  std::set<std::string> tags;
  for (int objNo = 1; objNo <= 500; ++objNo) {
    // The face is the same for all 500 objects, so only the object number can make their tags
    // differ.
    const TkvPDFFont font(MakeFont(u"Arial"), objNo, true, true, true);
    const std::string tag = font.SubsetTag();
    ASSERT_EQ(tag.size(), 6u);
    for (const char c : tag) ASSERT_TRUE(c >= 'A' && c <= 'Z') << tag;
    tags.insert(tag);
  }
  // A repeated tag would make the set smaller than the number of objects.
  EXPECT_EQ(tags.size(), 500u);
}

TEST(PdfFontProgram, SubsetKeepsExactlyTheUsedOutlinesAndIsMuchSmaller) {
  const TFont font = MakeFont(u"Arial");
  const Bytes whole = FileOf(font);
  const FreeTypeFace wholeFace(whole);

  // A simple font through its characters, a Type0 font through its glyphs.
  TkvPDFFont simple(font, 6, false, true, true);
  simple.AddUsedCharacters(u"Hello, World");
  TkvPDFFont composite(font, 7, true, true, true);
  // The ids come from the installed file, because a fixed number would hold for one build of the
  // face only.
  GlyphRun run{{static_cast<int>(wholeFace.GlyphOf(U'H')), 963}, {static_cast<int>(wholeFace.GlyphOf(U'o')), 741}};
  composite.AddUsedGlyphs(u"Ho", run.List);

  const std::pair<TkvPDFFont*, std::u16string> fonts[] = {{&simple, u"HeloWrd,"}, {&composite, u"Ho"}};
  for (const auto& [pdfFont, kept] : fonts) {
    TkvExtMemStream stream;
    pdfFont->GetFontFile2Subset(stream);
    // The bytes are copied out so that FreeType reads exactly what the stream holds, up to its
    // size.
    const Bytes subset(stream.Memory(), stream.Memory() + stream.Size());
    // The subset has to be smaller than a quarter of the whole file.
    EXPECT_LT(subset.size() * 4, whole.size());
    const FreeTypeFace face(subset);
    ASSERT_TRUE(face.Loaded());
    // Glyph ids stay those of the whole font; the glyphs end with the highest one used.
    unsigned highest = 0;
    for (const char16_t c : kept) highest = std::max(highest, wholeFace.GlyphOf(c));
    // Ids start at 0, so a highest id of 82 would mean 83 glyphs.
    EXPECT_EQ(face.NumGlyphs(), static_cast<int>(highest) + 1);
    for (const char16_t c : kept) {
      EXPECT_EQ(face.GlyphOf(c), wholeFace.GlyphOf(c));
      EXPECT_EQ(face.GlyphOutline(face.GlyphOf(c)), wholeFace.GlyphOutline(wholeFace.GlyphOf(c)));
      // Two empty outlines would pass the comparison above, so each kept character must also have
      // contours.
      EXPECT_GT(face.GlyphOutline(face.GlyphOf(c)).Contours, 0);
    }
    // Z occurs in neither text; finding no contours shows that unused outlines are really dropped.
    EXPECT_EQ(face.GlyphOutline(face.GlyphOf(U'Z')).Contours, 0);
  }
}

// A font object whose program is given bytes, for malformed data.
class TGivenPdfFont : public TkvPDFFont {
public:
  // The base is constructed without a subset because, while its constructor runs, FData does not
  // exist yet and a virtual call would not reach the override below. The subset is switched on
  // afterwards, and the tests then load the map themselves through LoadMap.
  TGivenPdfFont(Bytes data) : TkvPDFFont(MakeFont(u"Arial"), 6, false, false, true), FData(std::move(data)) {
    SetSubset(true);
  }
  void LoadMap() { LoadCharToGlyphMap(); }

protected:
  // The loader gets its bytes through this virtual method, so the given data takes the place of
  // the installed file.
  TFontFileData FontFileData() override { return {FData, false, 0}; }

private:
  Bytes FData;
};

// Where the (3,1) subtable of a font's cmap table is named, and where it stands in the file.
struct TUnicodeSubtable {
  // Both positions count from the start of the file. Zero means that no such subtable was found,
  // which the callers assert against before they patch anything.
  std::size_t Record = 0;
  std::size_t Offset = 0;
};
TUnicodeSubtable UnicodeSubtable(const Bytes& font, const TableRecord& cmap) {
  for (std::size_t r = 0; r < U16(font, cmap.Offset + 2); ++r) {
    // The cmap header takes 4 bytes and each record 8: platform, encoding and a 32-bit offset.
    // That offset counts from the start of the table, so the table's own offset is added to it.
    const std::size_t record = cmap.Offset + 4 + 8 * r;
    if (U16(font, record) == 3 && U16(font, record + 2) == 1) return {record, cmap.Offset + U32(font, record + 4)};
  }
  return {};
}

TEST(PdfFontCharacters, MalformedCharacterMapsReadNothingOutsideTheTable) {
  const Bytes whole = InstalledFont("Liberation Sans");
  const TableRecord cmap = Table(TableDirectory(whole), "cmap");
  const auto [record31, subtable] = UnicodeSubtable(whole, cmap);
  ASSERT_GT(subtable, 0u);

  // Each case patches one field of a sound font. Offset 12 of a directory record is the table's
  // length, offset 4 of a cmap record the place of the subtable, and offset 6 of the subtable
  // twice its number of segments. Empty tells whether the whole map must be given up or only its
  // glyphs are lost.
  const struct {
    const char* What;
    std::function<void(Bytes&)> Damage;
    bool Empty;
  } cases[] = {
      {"cmap beyond the file", [&](Bytes& b) { PutU32(b, cmap.RecordOffset + 12, 0x7FFFFFFF); }, true},
      {"subtable beyond the table", [&](Bytes& b) { PutU32(b, record31 + 4, 0xFFFFFF00); }, true},
      {"more segments than the table holds", [&](Bytes& b) { PutU16(b, subtable + 6, 0xFFFE); }, true},
      {"not format 4", [&](Bytes& b) { PutU16(b, subtable, 6); }, true},
      {"cut in the middle of the segments", [&](Bytes& b) { PutU32(b, cmap.RecordOffset + 12, subtable - cmap.Offset + 40); }, true},
      {"glyph array index outside the array",
       [&](Bytes& b) {
         const std::size_t segments = U16(b, subtable + 6) / 2;
         // In format 4 the header takes 14 bytes, followed by the end codes, 2 bytes of padding,
         // the start codes and the deltas. With n segments the range offsets thus begin at 16 +
         // 6n.
         const std::size_t rangeOffsets = subtable + 16 + 6 * segments;
         for (std::size_t s = 0; s < segments; ++s) PutU16(b, rangeOffsets + 2 * s, 0xFFF0);
       },
       false},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh copy, so the damage does not add up.
    Bytes damaged = whole;
    c.Damage(damaged);
    TGivenPdfFont font(damaged);
    font.LoadMap();
    EXPECT_EQ(font.CharCodes().empty(), c.Empty) << c.What;
    // Even a map that was given up must leave the two lists equally long, because they are read in
    // pairs.
    ASSERT_EQ(font.CIDs().size(), font.CharCodes().size()) << c.What;
    // Looking characters up has to work on an empty map as well, where none of them is found.
    font.AddUsedCharacters(u"Hello");
    if (!c.Empty) {
      // Every character now maps to the missing glyph.
      for (const std::uint16_t glyph : font.CIDs()) ASSERT_EQ(glyph, 0) << c.What;
    }
  }
}

// Overlapping segments list characters out of order and some of them twice: a character takes
// the glyph of its first pair.
TEST(PdfFontCharacters, ACharacterMappedTwiceTakesTheGlyphOfItsFirstPair) {
  Bytes font = InstalledFont("Liberation Sans");
  const std::size_t subtable = UnicodeSubtable(font, Table(TableDirectory(font), "cmap")).Offset;
  ASSERT_GT(subtable, 0u);
  ASSERT_EQ(U16(font, subtable), 4);
  const std::size_t segments = U16(font, subtable + 6) / 2;
  ASSERT_LT(U16(font, subtable + 16 + 2 * segments), u'H');  // the first segment starts before H
  // The first segment now reaches to U+FFFE and maps every character c to glyph c + 1.
  PutU16(font, subtable + 14, 0xFFFE);
  // With n segments the first end code is at 14, the first delta at 16 + 4n and the first range
  // offset at 16 + 6n. A range offset of zero means that the glyph is simply the character plus
  // the delta.
  PutU16(font, subtable + 16 + 4 * segments, 1);
  PutU16(font, subtable + 16 + 6 * segments, 0);
  TGivenPdfFont pdfFont(font);
  pdfFont.LoadMap();
  // The original later segments start again below U+FFFE, so the codes go back down. Without this
  // the test would not reach the case in which a search that relies on sorted codes goes wrong.
  ASSERT_FALSE(std::is_sorted(pdfFont.CharCodes().begin(), pdfFont.CharCodes().end()));
  const FreeTypeFace face(InstalledFont("Liberation Sans"));
  ASSERT_NE(face.GlyphOf(u'\u00E9'), 0xE9u + 1);  // the later pair's glyph differs
  pdfFont.AddUsedCharacters(u"H\u00E9\u20AC");
  std::set<std::string> used;
  for (int i = 0; i < pdfFont.UsedGlyphs().Count(); ++i) used.insert(pdfFont.UsedGlyphs().Strings(i));
  // H is 72, U+00E9 is 233 and U+20AC is 8364, so the first segment gives the glyphs 73, 234 and
  // 8365. A glyph from a later segment would show up as another number in the set.
  EXPECT_EQ(used, (std::set<std::string>{std::to_string(u'H' + 1), std::to_string(0xE9 + 1), std::to_string(0x20AC + 1)}));
}

}  // namespace

}  // namespace seitenwerk
