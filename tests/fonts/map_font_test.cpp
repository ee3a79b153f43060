#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "fonts/kvGlyphInfo.h"
#include "fonts/kvMLang.h"
#include "platform/text/FontCharsets.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {

TFont MakeFont(const WideString& name, int points = 12) {
  TFont font;
  font.SetName(name);
  font.SetSize(points);
  return font;
}

// Runs a line through the analyzer, so that the faces it shapes with join the mapper's used list.
void Shape(TkvMapFont& mapper, const WideString& text, const TFont& font) {
  TkvStringAnalyzer analyzer;
  analyzer.StringAnalyze(
      text, TBiDiMode::bdLeftToRight, font,
      [](const WideString&, int, int, std::unique_ptr<TkvGlyphInfoList>&, const TkvRunInfo&, const TkvWordArray&) {},
      mapper);
}

std::vector<WideString> Names(const TWideStringList& list) {
  std::vector<WideString> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
  return names;
}

constexpr std::uint32_t Bit(int n) { return std::uint32_t{1} << n; }
constexpr std::uint32_t kLatin1 = Bit(0), kLatin2 = Bit(1), kCyrillic = Bit(2), kThai = Bit(16),
                        kSimplifiedChinese = Bit(18);

TEST(MapFont, InstalledFacesPutArialUnicodeLastAndGiveTheTwoBuiltInSubstitutions) {
  TkvMapFont withArial({u"Arial Unicode MS", u"Arial", u"Courier New", u"Tahoma"});
  EXPECT_EQ(Names(withArial.SysFontList()),
            (std::vector<WideString>{u"Arial", u"Courier New", u"Tahoma", u"Arial Unicode MS"}));
  EXPECT_EQ(withArial.MappedFontName(u"MS Sans Serif"), u"Arial");
  EXPECT_EQ(withArial.MappedFontName(u"courier"), u"Courier New");  // face names ignore case
  TFont font = MakeFont(u"MS Sans Serif");
  EXPECT_EQ(withArial.GetTrueTypeFont(u"Hello", font).Name(), u"Arial");
  EXPECT_EQ(font.Name(), u"Arial");

  // Without the faces, no substitution; only the first "Arial Unicode MS" moves.
  TkvMapFont without({u"arial unicode ms", u"Tahoma", u"Arial Unicode MS"});
  EXPECT_EQ(Names(without.SysFontList()), (std::vector<WideString>{u"Tahoma", u"Arial Unicode MS", u"arial unicode ms"}));
  EXPECT_TRUE(without.MappedFontName(u"MS Sans Serif").empty());
  EXPECT_TRUE(without.MappedFontName(u"Courier").empty());

  // A name that upper-cases to it moves too, though it is not ASCII (dotless i upper-cases to I).
  TkvMapFont dotless({u"Ar\u0131al Un\u0131code MS", u"Tahoma"});
  EXPECT_EQ(Names(dotless.SysFontList()), (std::vector<WideString>{u"Tahoma", u"Ar\u0131al Un\u0131code MS"}));
}

TEST(MapFont, InstalledFacesAreTheTrueTypeFamilies) {
  TkvMapFont mapper;
  const std::vector<WideString> faces = Names(mapper.SysFontList());
  for (const char16_t* face : {u"Liberation Sans", u"DejaVu Sans", u"Noto Sans Devanagari", u"WenQuanYi Micro Hei"})
    EXPECT_NE(std::find(faces.begin(), faces.end(), face), faces.end()) << WideToUtf8(face);
  // Faces without a TrueType program (Type 1 and CFF outlines) cannot be embedded as one.
  for (const char16_t* face : {u"Nimbus Sans", u"Standard Symbols PS"})
    EXPECT_EQ(std::find(faces.begin(), faces.end(), face), faces.end()) << WideToUtf8(face);
}

TEST(MapFont, FacesThatAreNotInstalledBecomeTheInstalledTrueTypeFaceThatDrawsThem) {
  TkvMapFont mapper;
  struct Case {
    const char16_t* face;
    const char16_t* text;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"Arial", u"\u4e2d\u6587", u"Liberation Sans"},  // the Chinese run falls back, not the face
      {u"Times New Roman", u"Hello", u"Liberation Serif"},
      {u"Courier New", u"Hello", u"Liberation Mono"},
      {u"Liberation Sans", u"\u4e2d\u6587", u"Liberation Sans"},  // installed: stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.face));
    TFont font = MakeFont(c.face);
    EXPECT_EQ(mapper.GetTrueTypeFont(c.text, font).Name(), c.expected);
    EXPECT_EQ(mapper.MappedFontName(c.face), c.expected);
    // The font system measures the face with the same one.
    EXPECT_EQ(ResolveFontFace(MakeFont(c.face)).FamilyName, c.expected);
  }
  // The choice is kept per face, whatever the next text is.
  TFont arial = MakeFont(u"Arial");
  EXPECT_EQ(mapper.GetTrueTypeFont(u"Latin", arial).Name(), u"Liberation Sans");
  // Faces without a TrueType program (Courier and Nimbus Sans are Type 1 or CFF here), faces
  // that are not installed and names that exist nowhere: the face the font system draws them
  // with, an installed TrueType face.
  for (const char16_t* face : {u"Courier", u"Nimbus Sans", u"SimSun", u"No Such Face Anywhere"}) {
    SCOPED_TRACE(WideToUtf8(face));
    TFont font = MakeFont(face);
    mapper.GetTrueTypeFont(u"\u4e2d\u6587", font);
    EXPECT_NE(font.Name(), face);
    EXPECT_EQ(font.Name(), ResolveFontFace(MakeFont(face)).FamilyName);
    EXPECT_GE(mapper.SysFontList().IndexOf(font.Name()), 0) << WideToUtf8(font.Name());
  }
}

TEST(MapFont, MappedFontFollowsTheCodePagesOfTheText) {
  TkvMapFont mapper;
  const TFont font = MakeFont(u"Liberation Sans", 10);
  const std::unique_ptr<TFont> chinese = mapper.GetMappedFont(u"\u4e2d\u6587", font);
  EXPECT_EQ(mapper.LastResult(), S_OK);
  EXPECT_NE(mapper.PrevCodePages() & kSimplifiedChinese, 0u);
  EXPECT_EQ(chinese->Name(), u"WenQuanYi Micro Hei");
  EXPECT_EQ(chinese->Size(), 10);
  // Devanagari is in no code page: the default font's face.
  const std::unique_ptr<TFont> devanagari = mapper.GetMappedFont(u"\u0915", font);
  EXPECT_EQ(mapper.PrevCodePages(), 0u);
  EXPECT_EQ(devanagari->Name(), ResolveFontFace(TFont()).FamilyName);
  // Empty text: font linking refuses it and the answer is Arial.
  EXPECT_EQ(mapper.GetMappedFont(u"", font)->Name(), u"Arial");
  EXPECT_NE(mapper.LastResult(), S_OK);
}

TEST(MapFont, FontSizeOfACellHeightIsTheEmHeightInPointsRoundedHalfToEven) {
  TkvMapFont mapper;
  struct Case {
    int cellHeight;
    int points;
  };
  // Liberation Sans: 2048 units per em, cell 1854 + 434 units; 16 px cell = 14 px em = 10.5 pt.
  const Case cases[] = {{16, 10}, {20, 14}, {12, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cellHeight);
    TFont font = MakeFont(u"Liberation Sans");
    font.SetHeight(c.cellHeight);
    EXPECT_EQ(mapper.GetFontSize(font), c.points);
    EXPECT_EQ(mapper.GetFontSize(font), c.points);  // from the cache
  }
}

TEST(MapFont, FallbackSequencesWalkTheUsedFacesFromTheLatestAndThenTheOtherInstalledFaces) {
  TkvMapFont mapper({u"DejaVu Sans", u"Liberation Sans", u"WenQuanYi Micro Hei"});
  const TFont line = MakeFont(u"Liberation Sans");
  Shape(mapper, u"\u4e2d\u6587", line);  // shaped in WenQuanYi Micro Hei
  Shape(mapper, u"\u0e2a\u0e27", line);  // in a Thai face
  Shape(mapper, u"\u05d0\u05d1", line);  // in Liberation Sans itself
  ASSERT_EQ(mapper.AllUsedFonts().Count(), 3);
  const WideString thai = mapper.AllUsedFonts().Strings(1);
  EXPECT_EQ(Names(mapper.AllUsedFonts()), (std::vector<WideString>{u"WenQuanYi Micro Hei", thai, u"Liberation Sans"}));

  TFont bold = line;
  bold.SetStyle({TFontStyle::fsBold});
  int used = 0;
  std::vector<WideString> fromUsed;
  for (int n = 0; n < 2; ++n) {
    const std::unique_ptr<TFont> next = mapper.GetNextFontFromUsedList(bold, used);
    EXPECT_EQ(next->Height(), bold.Height());
    EXPECT_EQ(next->Style(), bold.Style());
    fromUsed.push_back(next->Name());
  }
  // The line's own face is passed over.
  EXPECT_EQ(fromUsed, (std::vector<WideString>{thai, u"WenQuanYi Micro Hei"}));
  EXPECT_EQ(used, 3);
  EXPECT_EQ(mapper.GetNextFontFromUsedList(bold, used)->Name(), TFont().Name());

  // Installed faces in order, passing over those that shaped runs; then the line's font itself.
  const TFont other = MakeFont(u"Some Line Face");
  int installed = 0;
  EXPECT_EQ(mapper.GetNextInstalledFont(other, installed)->Name(), u"DejaVu Sans");
  EXPECT_EQ(installed, 1);
  EXPECT_EQ(mapper.GetNextInstalledFont(other, installed)->Name(), u"Some Line Face");
  EXPECT_EQ(installed, 3);
  EXPECT_EQ(mapper.GetNextInstalledFont(other, installed)->Name(), u"Some Line Face");
  EXPECT_EQ(installed, 3);

  // A used face is passed over whatever the case it was used in.
  TkvMapFont spelled({u"DejaVu Sans", u"Liberation Sans"});
  Shape(spelled, u"\u05d0\u05d1", MakeFont(u"LIBERATION SANS"));
  ASSERT_EQ(Names(spelled.AllUsedFonts()), (std::vector<WideString>{u"LIBERATION SANS"}));
  installed = 1;
  EXPECT_EQ(spelled.GetNextInstalledFont(other, installed)->Name(), u"Some Line Face");
  EXPECT_EQ(installed, 2);
}

TEST(MapFont, LatinRangeOfAFaceDecidesWhetherLatinTextStaysSimple) {
  TkvMapFont mapper;
  EXPECT_TRUE(mapper.IsLatinUnicodeRangePresent(MakeFont(u"Liberation Sans")));
  EXPECT_FALSE(mapper.IsLatinUnicodeRangePresent(MakeFont(u"Noto Kufi Arabic")));

  bool shaped = false;
  WideString face;
  TkvStringAnalyzer analyzer;
  for (const char16_t* text : {u"abc", u"def"})
    analyzer.StringAnalyze(
        text, TBiDiMode::bdLeftToRight, MakeFont(u"Noto Kufi Arabic"),
        [&](const WideString&, int, int, std::unique_ptr<TkvGlyphInfoList>& glyphs, const TkvRunInfo& info,
            const TkvWordArray&) {
          shaped = info.ScriptProcessingRequired && glyphs && glyphs->Count() == 3;
          face = info.MappedFontName;
        },
        mapper);
  EXPECT_TRUE(shaped);
  // The substitution for Latin text in that face is recorded, once.
  ASSERT_EQ(mapper.UnicodeRangeMappedFonts().Count(), 1);
  EXPECT_EQ(mapper.UnicodeRangeMappedFonts().Strings(0), u"Noto Kufi Arabic");
  EXPECT_EQ(mapper.UnicodeRangeMappedFonts().ObjectAs<TkvMappedFont>(0)->FFontName, face);
}

TEST(FontLink, CodePagesOfTextsAndFaces) {
  const std::unique_ptr<IMLangFontLink2> link = CoMLangFontLink2::Create();
  struct Case {
    const char16_t* text;
    std::uint32_t priority;
    std::uint32_t set;
    std::uint32_t clear;
    int processed;
  };
  const Case cases[] = {
      {u"Hello", 0, kLatin1 | kLatin2 | kCyrillic | kSimplifiedChinese, 0, 5},
      {u"\u0141\u00f3d\u017a", 0, kLatin2, kLatin1, 4},
      {u"\u041f\u0440\u0438", 0, kCyrillic, kLatin1, 3},
      {u"\u4e2d\u6587", 0, kSimplifiedChinese, kLatin1, 2},
      {u"\u0e2a\u0e27", 0, kThai, kLatin1, 2},
      {u"\u0915\u0916", 0, 0, ~0u, 1},  // in no code page
      // Latin text runs on into Chinese, unless the Latin code pages have priority.
      {u"Hi\u4e2d", 0, kSimplifiedChinese, kLatin1, 3},
      {u"Hi\u4e2d", kLatin1, kLatin1, 0, 2},
      {u"a\xD800", 0, kLatin1, 0, 1},  // a lone surrogate is in no code page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    std::uint32_t codePages = 0;
    int processed = 0;
    EXPECT_EQ(link->GetStrCodePages(c.text, c.priority, codePages, processed), S_OK);
    EXPECT_EQ(codePages & c.set, c.set);
    EXPECT_EQ(codePages & c.clear, 0u);
    EXPECT_EQ(processed, c.processed);
  }
  std::uint32_t codePages = 1;
  int processed = 1;
  EXPECT_EQ(link->GetStrCodePages(u"", 0, codePages, processed), E_INVALIDARG);
  EXPECT_EQ(codePages, 0u);

  EXPECT_EQ(link->GetFontCodePages(MakeFont(u"Liberation Sans"), codePages), S_OK);
  EXPECT_EQ(codePages & (kLatin1 | kLatin2 | kCyrillic), kLatin1 | kLatin2 | kCyrillic);
  EXPECT_EQ(codePages & kSimplifiedChinese, 0u);
}

TEST(FontLink, MappedFaceCoversTheCodePages) {
  const std::unique_ptr<IMLangFontLink2> link = CoMLangFontLink2::Create();
  struct Case {
    std::uint32_t codePages;
    TFontCharset charset;
  };
  const Case cases[] = {{kThai, THAI_CHARSET}, {kSimplifiedChinese, GB2312_CHARSET}, {kCyrillic, RUSSIAN_CHARSET}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePages);
    WideString face;
    ASSERT_EQ(link->MapFont(MakeFont(u"Liberation Sans"), c.codePages, u' ', face), S_OK);
    const std::vector<TFontCharset> charsets = FontFamilyCharsets(face);
    EXPECT_NE(std::find(charsets.begin(), charsets.end(), c.charset), charsets.end()) << WideToUtf8(face);
  }
  // Cyrillic in a face that has it keeps the face.
  WideString face;
  EXPECT_EQ(link->MapFont(MakeFont(u"Liberation Sans"), kCyrillic, u' ', face), S_OK);
  EXPECT_EQ(face, u"Liberation Sans");
  EXPECT_EQ(link->MapFont(MakeFont(u"Liberation Sans"), 0, u' ', face), E_INVALIDARG);
}

}  // namespace
}  // namespace seitenwerk
