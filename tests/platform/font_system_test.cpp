/*
 * Measures fonts through the platform layer and compares the results with values computed from the
 * same face file by FreeType, or with fixed facts about the installed fonts. A requested font is
 * first resolved to a face file; that file is then opened separately to work out the expected
 * widths, heights and design values. Other tests compare results with each other, such as a range
 * of widths with its single characters. The expected file and family names depend on the
 * Liberation and DejaVu fonts being installed.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "platform/text/FontCharsets.h"
#include "platform/text/FontFiles.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {

// The sign of the height matters: a negative value sets the em size in pixels, a positive one the
// height of the whole cell.
TFont MakeFont(const WideString& name, int height, TFontStyles style = {}) {
  TFont font;
  font.SetName(name);
  font.SetHeight(height);
  font.SetStyle(style);
  return font;
}

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool Has(const std::vector<TFontCharset>& charsets, TFontCharset charset) {
  return std::find(charsets.begin(), charsets.end(), charset) != charsets.end();
}

// FreeType opened directly on a face file, to compute expected values independently.
class TFreeTypeFace {
public:
  // Non-fatal expectations are used because the fatal ASSERT macros return from the function,
  // which a constructor does not allow.
  explicit TFreeTypeFace(const std::string& fileName) {
    EXPECT_EQ(FT_Init_FreeType(&FLibrary), 0);
    EXPECT_EQ(FT_New_Face(FLibrary, fileName.c_str(), 0, &FFace), 0) << fileName;
  }
  ~TFreeTypeFace() {
    // The face has to go first: closing the library also destroys the faces still open in it, and
    // the face pointer would then dangle.
    FT_Done_Face(FFace);
    FT_Done_FreeType(FLibrary);
  }
  FT_Face Face() const { return FFace; }
  // The table belongs to the face, so the reference must not outlive this object.
  const TT_OS2& OS2() const { return *static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2)); }
  // Sum of the hinted advances at a whole pixel size, each rounded to whole pixels.
  int HintedWidth(const std::u32string& text, int pixels) const {
    // A width of 0 tells FreeType to use the same size as the height. The size stays set on the
    // face, so each call sets its own.
    EXPECT_EQ(FT_Set_Pixel_Sizes(FFace, 0, pixels), 0);
    int width = 0;
    for (const char32_t c : text) {
      EXPECT_EQ(FT_Load_Char(FFace, c, FT_LOAD_DEFAULT), 0);
      // Advances are in 1/64 pixel. An advance of 590 is 9.22 pixels and counts as 9; rounding
      // each glyph before adding gives another total than rounding the sum once.
      width += static_cast<int>(std::lround(FFace->glyph->advance.x / 64.0));
    }
    return width;
  }

private:
  FT_Library FLibrary = nullptr;
  FT_Face FFace = nullptr;
};

// The requested name and style pick the file, while the face reports the family actually installed
// and not the name asked for.
TEST(FontSystem, ResolvesWindowsFacesToInstalledSubstitutes) {
  struct Case {
    WideString name;
    TFontStyles style;
    const char* file;
    const char16_t* family;
  };
  const Case cases[] = {
      {u"Arial", {}, "LiberationSans-Regular.ttf", u"Liberation Sans"},
      {u"Arial", {TFontStyle::fsBold}, "LiberationSans-Bold.ttf", u"Liberation Sans"},
      {u"Arial", {TFontStyle::fsBold, TFontStyle::fsItalic}, "LiberationSans-BoldItalic.ttf", u"Liberation Sans"},
      {u"Times New Roman", {}, "LiberationSerif-Regular.ttf", u"Liberation Serif"},
      {u"Courier New", {}, "LiberationMono-Regular.ttf", u"Liberation Mono"},
  };
  for (const Case& c : cases) {
    const TFontFace face = ResolveFontFace(MakeFont(c.name, -16, c.style));
    EXPECT_EQ(FileNameOf(face.FileName), c.file) << WideToUtf8(c.name);
    EXPECT_EQ(face.FamilyName, c.family) << WideToUtf8(c.name);
  }
  EXPECT_EQ(ResolveFontFace(MakeFont(u"Arial", -16, {TFontStyle::fsBold})).StyleName, u"Bold");
}

TEST(FontSystem, AbsentFacesFallBackToDefaultFaces) {
  const TFontFileLocation sans = MatchFontFile(u"sans-serif", false, false);
  // Symbol belongs with the absent names here: MatchFontFile offers no TrueType file for it, yet
  // resolving a font of that name has to end at the default sans-serif file.
  for (const WideString& name : {WideString(u"No Such Face 4711"), WideString(u""), WideString(u"Symbol")}) {
    TFont font = MakeFont(name, -16);
    TFontFace face;
    ASSERT_NO_THROW(face = ResolveFontFace(font)) << WideToUtf8(name);
    EXPECT_EQ(face.FileName, sans.FileName) << WideToUtf8(name);
    EXPECT_GT(GetTextExtent(u"Text", font).cx, 0);
  }
  // Asking for fixed pitch turns the fallback into the default monospace face.
  TFont fixed = MakeFont(u"No Such Face 4711", -16);
  fixed.SetPitch(TFontPitch::fpFixed);
  EXPECT_EQ(ResolveFontFace(fixed).FileName, MatchFontFile(u"monospace", false, false).FileName);
  // The flag is named the wrong way round: in Windows metrics this bit is set for variable pitch,
  // so a fixed pitch face has it clear.
  EXPECT_EQ(GetTextMetrics(fixed).tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  // A named installed face keeps its own pitch.
  TFont named = MakeFont(u"Arial", -16);
  named.SetPitch(TFontPitch::fpFixed);
  EXPECT_EQ(ResolveFontFace(named).FamilyName, u"Liberation Sans");
}

// Each installed name is asked for as listed, in upper case and in lower case, and the lookup is
// checked against a plain search through the whole list.
TEST(FontSystem, InstalledSpellingIsTheListedFamilyThatComparesEqual) {
  const std::vector<WideString>& families = InstalledFontFamilies();
  ASSERT_FALSE(families.empty());
  for (const WideString& family : families)
    for (const WideString& asked : {family, WideUpperCase(family), WideLowerCase(family)}) {
      const WideString* spelling = InstalledFamilySpelling(asked);
      // Folding can tell a name from its upper case (dotless i); then the list has no match either.
      const bool listed = std::any_of(families.begin(), families.end(),
                                      [&](const WideString& f) { return WideCompareText(f, asked) == 0; });
      // The lookup must agree with the search in both directions, finding a name when the list has
      // an equal one and returning null when it has none.
      ASSERT_EQ(spelling != nullptr, listed) << WideToUtf8(asked);
      if (spelling) {
        EXPECT_EQ(WideCompareText(*spelling, asked), 0) << WideToUtf8(asked);
      }
    }
  EXPECT_EQ(*InstalledFamilySpelling(u"dejavu SANS"), u"DejaVu Sans");
  // The whole name has to match: neither a shortened name nor a name with words added may find
  // DejaVu Sans.
  EXPECT_EQ(InstalledFamilySpelling(u"DejaVu San"), nullptr);
  EXPECT_EQ(InstalledFamilySpelling(u"DejaVu Sans Extra Nothing"), nullptr);
  EXPECT_EQ(InstalledFamilySpelling(u""), nullptr);
}

TEST(FontSystem, NegativeHeightIsEmPositiveHeightIsCell) {
  const TFont em = MakeFont(u"Arial", -16);
  const TFont cell = MakeFont(u"Arial", 16);
  EXPECT_EQ(em.Size(), 12);  // -Height x 72 / 96
  TFreeTypeFace face(ResolveFontFace(em).FileName);
  const TT_OS2& os2 = face.OS2();
  const double units = face.Face()->units_per_EM;
  // The cell runs from the Windows ascent to the Windows descent. It is kept as a double, like the
  // units, so the divisions below do not drop fractions.
  const double winCell = os2.usWinAscent + os2.usWinDescent;

  const TTextMetric emMetrics = GetTextMetrics(em);
  // Ascent and descent are scaled and rounded separately. With 2048 units to the em, an ascent of
  // 1854 at 16 pixels is 14.48 and gives 14.
  EXPECT_EQ(emMetrics.tmAscent, std::lround(os2.usWinAscent * 16 / units));
  EXPECT_EQ(emMetrics.tmDescent, std::lround(os2.usWinDescent * 16 / units));
  // The height is the sum of the two rounded parts, not a rounding of their exact sum, which could
  // differ by a pixel.
  EXPECT_EQ(emMetrics.tmHeight, emMetrics.tmAscent + emMetrics.tmDescent);
  // Taking the internal leading off the cell height gives back the em size that was asked for.
  EXPECT_EQ(emMetrics.tmHeight - emMetrics.tmInternalLeading, 16);
  EXPECT_GT(emMetrics.tmInternalLeading, 0);

  const TTextMetric cellMetrics = GetTextMetrics(cell);
  EXPECT_EQ(cellMetrics.tmHeight, 16);
  EXPECT_EQ(cellMetrics.tmAscent + cellMetrics.tmDescent, 16);
  // For a positive height the em is what follows from the cell. With 2048 units to the em and a
  // cell of 2288, 16 pixels leave an em of 14.32, rounded to 14.
  EXPECT_EQ(cellMetrics.tmHeight - cellMetrics.tmInternalLeading, std::lround(16 * units / winCell));
  EXPECT_LT(cellMetrics.tmAscent, emMetrics.tmAscent);
  EXPECT_EQ(GetTextExtent(u"Hello", cell).cy, 16);
}

TEST(FontSystem, ZeroHeightGetsTheDefaultSizeAndExtremeHeightsAreClamped) {
  const TFont defaults;  // the platform font's default size
  const TFont zero = MakeFont(u"Arial", 0);
  // The default height is read from a fresh font rather than written as a number, so the test
  // holds for whatever default the platform sets.
  const TFont sized = MakeFont(u"Arial", defaults.Height());
  EXPECT_EQ(GetTextMetrics(zero).tmHeight, GetTextMetrics(sized).tmHeight);
  EXPECT_EQ(GetTextExtent(u"Hello World", zero), GetTextExtent(u"Hello World", sized));
  EXPECT_GT(GetTextMetrics(zero).tmHeight, 0);
  // Heights beyond what a face can be scaled to are measured at the largest size, not overflowed.
  for (const int height : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -100000, 1, -1}) {
    const TFont font = MakeFont(u"Arial", height);
    const TTextMetric tm = GetTextMetrics(font);
    EXPECT_GT(tm.tmHeight, 0) << height;
    EXPECT_LE(tm.tmHeight, 20000) << height;
    EXPECT_GE(GetTextExtent(u"Hi", font).cx, 0) << height;
  }
}

TEST(FontSystem, ExtentsSumRoundedHintedAdvances) {
  // The same text is given as UTF-16 for the measured call and as code points for FreeType. The
  // pair D83D DE00 is 0x10000 + 0x3D x 0x400 + 0x200 = 0x1F600, so it must add one advance and not
  // two.
  struct Case {
    WideString name;
    const char16_t* text;
    const char32_t* codePoints;
    int pixels;
  };
  const Case cases[] = {
      {u"Arial", u"Hello", U"Hello", 16},
      {u"Arial", u"Hello", U"Hello", 11},
      {u"Times New Roman", u"Hello, Welt!", U"Hello, Welt!", 37},
      {u"DejaVu Sans", u"Ж\xD83D\xDE00x", U"Ж\U0001F600x", 20},  // a surrogate pair is one character
  };
  for (const Case& c : cases) {
    const TFont font = MakeFont(c.name, -c.pixels);
    // The resolved file is opened, not one named after the request, so both sides measure the same
    // glyphs.
    TFreeTypeFace face(ResolveFontFace(font).FileName);
    const TSize extent = GetTextExtent(c.text, font);
    EXPECT_EQ(extent.cx, face.HintedWidth(c.codePoints, c.pixels)) << WideToUtf8(c.text) << " " << c.pixels;
    EXPECT_EQ(extent.cy, GetTextMetrics(font).tmHeight);
  }
  const TFont font = MakeFont(u"Arial", -16);
  // Empty text has no width but keeps the full line height.
  EXPECT_EQ(GetTextExtent(u"", font), (TSize{0, GetTextMetrics(font).tmHeight}));
  // A long text adds up the same advances as its pieces.
  WideString longText;
  for (int i = 0; i < 2000; ++i) longText += u"Hello ";
  // This holds because each advance is rounded on its own and nothing is adjusted between
  // neighbours or across a seam: 12000 characters add up to exactly 2000 times the width of six.
  EXPECT_EQ(GetTextExtent(longText, font).cx, 2000 * GetTextExtent(u"Hello ", font).cx);
}

TEST(FontSystem, CharacterWidthsAndABCWidths) {
  const TFont font = MakeFont(u"Times New Roman", -24, {TFontStyle::fsItalic});
  for (const char32_t c : {U'W', U'f', U'i', U' ', U'\u00C4'}) {
    const int width = GetCharWidth(font, c);
    const TABC abc = GetCharABCWidths(font, c);
    // The space before the ink, the ink itself and the space after it make up the advance. The
    // middle part is unsigned and is cast first, because adding a negative part to an unsigned
    // value would wrap around.
    EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, width) << static_cast<int>(c);
    // The cast to one UTF-16 unit loses nothing, as the characters in this list all lie below
    // U+10000.
    EXPECT_EQ(GetTextExtent(WideString(1, static_cast<char16_t>(c)), font).cx, width);
  }
  EXPECT_GT(GetCharABCWidths(font, U'W').abcB, 0u);
  // An italic f reaches past its advance on the right.
  EXPECT_LT(GetCharABCWidths(font, U'f').abcC, 0);
}

// A range of widths is the widths of its characters, whether measured now or kept from before.
TEST(FontSystem, WidthsOfARangeAreThoseOfItsCharacters) {
  // The fonts cover a very large em size, a positive cell height and a name that falls back to
  // another face.
  const TFont fonts[] = {MakeFont(u"Times New Roman", -1333, {TFontStyle::fsBold}), MakeFont(u"Courier New", 13),
                         MakeFont(u"Symbol", -20)};
  for (const TFont& font : fonts) {
    SCOPED_TRACE(WideToUtf8(font.Name()));
    const std::vector<int> widths = GetCharWidths(font, u' ', u'\u00FF');
    // Both ends are included: 0xFF - 0x20 + 1 = 224 widths, with the space at index 0.
    ASSERT_EQ(widths.size(), 224u);
    for (char32_t c = U' '; c <= U'\u00FF'; ++c) EXPECT_EQ(widths[c - U' '], GetCharWidth(font, c)) << +c;
    EXPECT_EQ(GetCharWidths(font, u'A', u'A'), std::vector<int>{GetCharWidth(font, U'A')});
    // A range whose end lies before its start is empty, not an error.
    EXPECT_TRUE(GetCharWidths(font, u'B', u'A').empty());
  }
}

TEST(FontSystem, PitchFamilyWeightAndStyleFlags) {
  struct Case {
    WideString name;
    TFontStyles style;
    std::uint8_t family;
    bool fixedPitch;
    int weight;
  };
  const Case cases[] = {
      {u"Arial", {}, FF_SWISS, false, 400},
      {u"Arial", {TFontStyle::fsBold}, FF_SWISS, false, 700},
      {u"Times New Roman", {}, FF_ROMAN, false, 400},
      {u"Courier New", {}, FF_MODERN, true, 400},
  };
  for (const Case& c : cases) {
    const TTextMetric tm = GetTextMetrics(MakeFont(c.name, -16, c.style));
    // The upper four bits hold the family and the lower four the pitch and technology flags, so
    // each half is masked before comparing.
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, c.family) << WideToUtf8(c.name);
    EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, c.fixedPitch) << WideToUtf8(c.name);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_VECTOR, 0);
    EXPECT_EQ(tm.tmWeight, c.weight) << WideToUtf8(c.name);
  }
  // Slant, underline and strikeout are requested together to show that each one reaches its own
  // field.
  const TTextMetric styled =
      GetTextMetrics(MakeFont(u"Arial", -16, {TFontStyle::fsItalic, TFontStyle::fsUnderline, TFontStyle::fsStrikeOut}));
  EXPECT_TRUE(styled.tmItalic);
  EXPECT_TRUE(styled.tmUnderlined);
  EXPECT_TRUE(styled.tmStruckOut);
  const TTextMetric mono = GetTextMetrics(MakeFont(u"Courier New", -20));
  // In a monospace face the characters share one advance, so the average and the largest width
  // meet.
  EXPECT_EQ(mono.tmAveCharWidth, mono.tmMaxCharWidth);
  EXPECT_EQ(GetCharWidth(MakeFont(u"Courier New", -20), U'i'), GetCharWidth(MakeFont(u"Courier New", -20), U'W'));
}

TEST(FontSystem, OutlineMetricsScaleTheDesignValues) {
  const TFont italic = MakeFont(u"Arial", -16, {TFontStyle::fsItalic});
  TFreeTypeFace face(ResolveFontFace(italic).FileName);
  const TT_OS2& os2 = face.OS2();
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face.Face(), FT_SFNT_POST));
  // Kept as a whole number because it also serves as a font height below; the double literals in
  // the later formulas keep those divisions exact.
  const int units = face.Face()->units_per_EM;

  // At one pixel per design unit the pixel values are the design values.
  const TOutlineTextMetric unscaled = GetOutlineTextMetrics(MakeFont(u"Arial", -units, {TFontStyle::fsItalic}));
  const TFontDesignMetrics& d = unscaled.Design;
  EXPECT_EQ(unscaled.otmEMSquare, units);
  EXPECT_EQ(d.CapHeight, os2.sCapHeight);
  EXPECT_EQ(d.XHeight, os2.sxHeight);
  EXPECT_EQ(d.StrikeoutPosition, os2.yStrikeoutPosition);
  EXPECT_EQ(d.UnderlinePosition, post->underlinePosition);
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face.Face(), FT_SFNT_HEAD));
  // The rectangle is ordered left, top, right, bottom. Font coordinates grow upwards, so yMax is
  // the top and yMin the bottom.
  EXPECT_EQ(d.FontBox, (TRect{head->xMin, head->yMax, head->xMax, head->yMin}));
  EXPECT_EQ(unscaled.otmsCapEmHeight, d.CapHeight);
  EXPECT_EQ(unscaled.otmAscent, d.TypoAscender);
  EXPECT_EQ(unscaled.otmDescent, d.TypoDescender);
  EXPECT_EQ(unscaled.otmrcFontBox, d.FontBox);
  EXPECT_EQ(unscaled.otmsUnderscorePosition, d.UnderlinePosition);
  EXPECT_EQ(unscaled.otmsStrikeoutSize, d.StrikeoutSize);
  // The face stores the angle in 1/65536 degree and the metrics report tenths of a degree. A slant
  // of -12 degrees is stored as -786432 and becomes -120.
  EXPECT_EQ(unscaled.otmItalicAngle, std::lround(post->italicAngle / 65536.0 * 10));
  EXPECT_LT(unscaled.otmItalicAngle, 0);

  const TOutlineTextMetric at16 = GetOutlineTextMetrics(italic);
  EXPECT_EQ(at16.otmsCapEmHeight, std::lround(os2.sCapHeight * 16.0 / units));
  EXPECT_EQ(at16.otmsXHeight, std::lround(os2.sxHeight * 16.0 / units));
  // An angle does not depend on the size, so it stays the same while the lengths shrink.
  EXPECT_EQ(at16.otmItalicAngle, unscaled.otmItalicAngle);
  EXPECT_EQ(at16.otmTextMetrics.tmHeight, GetTextMetrics(italic).tmHeight);
}

TEST(FontSystem, CharsetsFromCodePageRanges) {
  // Bits 0, 2, 17 and 31 come back as four charsets in ascending bit order.
  EXPECT_EQ(CharsetsOfCodePageRange((1u << 0) | (1u << 2) | (1u << 17) | (1u << 31)),
            (std::vector<TFontCharset>{ANSI_CHARSET, RUSSIAN_CHARSET, SHIFTJIS_CHARSET, SYMBOL_CHARSET}));
  EXPECT_EQ(CodePageRangeBitOfCharset(GREEK_CHARSET), 1u << 3);
  // The default charset stands for no code page of its own, so it has no bit.
  EXPECT_EQ(CodePageRangeBitOfCharset(DEFAULT_CHARSET), 0u);
  EXPECT_EQ(CharsetOfCodePage(1251), RUSSIAN_CHARSET);
  EXPECT_EQ(CharsetOfCodePage(932), SHIFTJIS_CHARSET);
  EXPECT_EQ(CharsetOfCodePage(1252), ANSI_CHARSET);
  // Code page 437 has no charset of its own here and ends at ANSI.
  EXPECT_EQ(CharsetOfCodePage(437), ANSI_CHARSET);

  const std::vector<TFontCharset> liberation = GetFontCharsets(MakeFont(u"Arial", -16));
  EXPECT_TRUE(Has(liberation, ANSI_CHARSET));
  const std::vector<TFontCharset> dejaVu = FontFamilyCharsets(u"DejaVu Sans");
  EXPECT_TRUE(Has(dejaVu, ANSI_CHARSET));
  EXPECT_TRUE(Has(dejaVu, RUSSIAN_CHARSET));
  EXPECT_TRUE(Has(dejaVu, GREEK_CHARSET));
  EXPECT_FALSE(IsSymbolOnlyFamily(u"DejaVu Sans"));
  // A family that is only a substitute is not installed under that name.
  EXPECT_TRUE(FontFamilyCharsets(u"Arial").empty());
  EXPECT_FALSE(IsSymbolOnlyFamily(u"Arial"));

  const TFontSignature signature = GetFontSignature(MakeFont(u"DejaVu Sans", -16));
  EXPECT_NE(signature.fsUsb[0] & 1u, 0u);  // Basic Latin
  EXPECT_NE(signature.fsCsb[0] & (1u << 2), 0u);  // Cyrillic code page
}

TEST(FontSystem, TextMetricCharsetFollowsTheFontWhereTheFaceHasIt) {
  TFont font = MakeFont(u"DejaVu Sans", -16);
  font.SetCharset(RUSSIAN_CHARSET);
  EXPECT_EQ(GetTextMetrics(font).tmCharSet, RUSSIAN_CHARSET);
  font.SetCharset(SHIFTJIS_CHARSET);
  // The face has no Japanese code page, so the metrics report ANSI instead of echoing a charset it
  // cannot serve.
  EXPECT_EQ(GetTextMetrics(font).tmCharSet, ANSI_CHARSET);
  font.SetCharset(DEFAULT_CHARSET);
  EXPECT_EQ(GetTextMetrics(font).tmCharSet, ANSI_CHARSET);
}

TEST(FontSystem, InstalledFamiliesAreListedOnceAndSorted) {
  const std::vector<WideString> families = InstalledFontFamilies();
  for (const char16_t* family : {u"Liberation Sans", u"Liberation Serif", u"Liberation Mono", u"DejaVu Sans"})
    EXPECT_EQ(std::count(families.begin(), families.end(), WideString(family)), 1) << WideToUtf8(family);
  // The order is checked with the comparison that ignores case, the one the spelling lookup is
  // tested with. Equal neighbours would pass as sorted, which is why the names above are counted
  // as well.
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end(),
                             [](const WideString& a, const WideString& b) { return WideCompareText(a, b) < 0; }));
  // Arial can be resolved through its substitute, but the list names only families that are really
  // installed.
  EXPECT_EQ(std::count(families.begin(), families.end(), WideString(u"Arial")), 0);
}

}  // namespace

}  // namespace seitenwerk
