/*
 * Checks the way from text to positioned glyphs. ItemizeText splits a text into items of one
 * direction level and script, ShapeText turns one item's characters and analysis into glyphs with
 * a map from characters to clusters, and LayoutItems puts items into visual order by their levels.
 * The last tests cover a shortcut without shaping: CharactersOnlyTheirGlyphShows picks the
 * characters that nothing can replace, and CountCharactersWithoutGlyph counts those a font lacks,
 * which may never exceed what shaping finds missing. The glyph tests rely on the named font
 * families being installed.
 */
#include <gtest/gtest.h>

#include <unicode/uscript.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/text/FontSystem.h"
#include "platform/text/TextShaping.h"

namespace seitenwerk {

namespace {

TFont MakeFont(const WideString& name, int height) {
  TFont font;
  font.SetName(name);
  font.SetHeight(height);
  return font;
}

// Only for text that forms a single item. The expectation records a violation but goes on, and
// at(0) throws if there is no item at all, so empty text has to go to ShapeText directly.
TShapedText ShapeItem(const WideString& text, const TFont& font, bool rightToLeft = false) {
  const std::vector<TScriptItem> items = ItemizeText(text, rightToLeft);
  EXPECT_EQ(items.size(), 1u);
  return ShapeText(text, items.at(0).Analysis, font);
}

TEST(TextItemize, ItemsSplitAtLevelAndScriptChanges) {
  // Starts count UTF-16 units. Even levels run left to right and odd ones right to left.
  struct Item {
    int start;
    int level;
    int script;
  };
  struct Case {
    const char16_t* text;
    bool rightToLeft;
    std::vector<Item> items;
  };
  // In the first case the blank at index 3 stays with the Latin letters, so Hebrew starts at 4.
  // Digits after right-to-left letters get level 2, because they still read left to right inside
  // that stretch; this holds for the Arabic case even though its paragraph runs left to right. In
  // the accent case the bracket, e, mark, bracket and blank fill units 0 to 4, hence the Cyrillic
  // start at 5.
  const Case cases[] = {
      {u"abc \u05d0\u05d1\u05d2", false, {{0, 0, USCRIPT_LATIN}, {4, 1, USCRIPT_HEBREW}}},
      {u"\u05d0\u05d1 12", true, {{0, 1, USCRIPT_HEBREW}, {3, 2, USCRIPT_COMMON}}},
      {u"abc", true, {{0, 2, USCRIPT_LATIN}}},
      // Punctuation before the first letter and marks join the letters' item.
      {u"(e\u0301) \u041f\u0440\u0438", false, {{0, 0, USCRIPT_LATIN}, {5, 0, USCRIPT_CYRILLIC}}},
      // Kana and ideographs are one item.
      {u"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad", false, {{0, 0, USCRIPT_HAN}}},
      {u"\u0645\u0631\u062d\u0628\u0627 123", false, {{0, 1, USCRIPT_ARABIC}, {6, 2, USCRIPT_COMMON}}},
      {u"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    const std::vector<TScriptItem> items = ItemizeText(c.text, c.rightToLeft);
    // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(items.size(), c.items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].CharPos, c.items[i].start);
      EXPECT_EQ(items[i].Analysis.Level, c.items[i].level);
      EXPECT_EQ(items[i].Analysis.Script, c.items[i].script);
    }
  }
}

TEST(TextItemize, VisualOrderReversesEachRightToLeftStretch) {
  struct Case {
    std::vector<std::uint8_t> levels;
    std::vector<int> order;
  };
  // Stretches are reversed from the highest level down to 1. For {0, 1, 1, 2} the level 2 pass
  // turns item 3 alone, which changes nothing; the level 1 pass then turns items 1 to 3 and gives
  // 0, 3, 2, 1.
  const Case cases[] = {
      {{0, 1, 0}, {0, 1, 2}},
      {{1, 2, 1}, {2, 1, 0}},
      {{1, 1, 2, 1}, {3, 2, 1, 0}},
      {{0, 1, 1, 2}, {0, 3, 2, 1}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LayoutItems(c.levels), c.order);
}

TEST(TextItemize, ComplexTextIsTheTextThatNeedsScriptProcessing) {
  struct Case {
    const char16_t* text;
    bool complex;
  };
  // A single character decides for the whole text: a and b are plain, but the joiner between them
  // makes the text complex. The accented letter is plain as one character and complex when written
  // as a letter plus a combining mark.
  const Case cases[] = {
      {u"Hello, world 123", false},
      {u"caf\u00e9 \u20ac \u0391\u03b2\u03b3 \u041f\u0440\u0438", false},
      {u"\u4e2d\u6587\u3042", false},
      {u"e\u0301", true},
      {u"\u05d0", true},
      {u"\u0633", true},
      {u"\u0661", true},  // Arabic-Indic digit
      {u"\u0915", true},
      {u"\u0e2a", true},
      {u"a\u200db", true},
      {u"a\u202eb", true},
      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsComplexText(c.text), c.complex) << WideToUtf8(c.text);
}

TEST(TextShape, LatinAdvancesAreTheMeasuredCharacterWidths) {
  // Kerning pairs (AV, To, Ye) included: a run is exactly as wide as the platform measures it.
  const WideString text = u"AVATAR To Ye fly Wolf.";
  // Both signs are covered because, by the Windows convention, a negative height sets the
  // character height and a positive one the cell height.
  for (const int height : {-11, -16, -37, 24}) {
    SCOPED_TRACE(height);
    const TFont font = MakeFont(u"Liberation Sans", height);
    const TShapedText shaped = ShapeItem(text, font);
    // The loop uses i for characters and glyphs alike, which needs one glyph per character. An fl
    // ligature in "fly" would break that.
    ASSERT_EQ(shaped.Glyphs.size(), text.size());
    EXPECT_FALSE(shaped.MissingGlyphs);
    EXPECT_EQ(shaped.FamilyName, u"Liberation Sans");
    int total = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Each advance equals the width of the character measured alone, so a pair such as AV is not
      // drawn closer together.
      EXPECT_EQ(shaped.Glyphs[i].Advance, GetCharWidth(font, text[i])) << i;
      const TABC abc = GetCharABCWidths(font, text[i]);
      EXPECT_EQ(shaped.Glyphs[i].ABC.abcA, abc.abcA);
      EXPECT_EQ(shaped.Glyphs[i].ABC.abcB, abc.abcB);
      EXPECT_EQ(shaped.Glyphs[i].ABC.abcC, abc.abcC);
      total += shaped.Glyphs[i].Advance;
    }
    EXPECT_EQ(total, GetTextExtent(text, font).cx);
    // The run's three widths must add up to the same total. A and C may be negative where ink
    // overhangs, so the unsigned B is cast to keep the sum signed.
    EXPECT_EQ(shaped.ABC.abcA + static_cast<int>(shaped.ABC.abcB) + shaped.ABC.abcC, total);
  }
}

TEST(TextShape, MarksAreDiacriticsWithoutAdvancePlacedOverTheirBase) {
  // Beh with fatha: the mark sits above the letter.
  const TShapedText shaped = ShapeItem(u"\u0628\u064e", MakeFont(u"Noto Sans Arabic", -40), true);
  ASSERT_EQ(shaped.Glyphs.size(), 2u);
  EXPECT_FALSE(shaped.MissingGlyphs);
  int marks = 0;
  for (const TShapedGlyph& glyph : shaped.Glyphs) {
    if (!glyph.Diacritic) continue;
    ++marks;
    EXPECT_EQ(glyph.Advance, 0);
    EXPECT_TRUE(glyph.ZeroWidth);
    EXPECT_FALSE(glyph.ClusterStart);
    // Without an advance, only an offset can move the mark to its place over the letter, so at
    // least one of the two must be set.
    EXPECT_TRUE(glyph.OffsetX != 0 || glyph.OffsetY != 0);
  }
  // Without this count the loop would pass even if no glyph were flagged as a mark.
  EXPECT_EQ(marks, 1);
  // Both characters point at glyph 1, the second of the pair, because the run goes right to left;
  // the left-to-right cluster in the Devanagari test points at glyph 0.
  EXPECT_EQ(shaped.LogClust, (std::vector<std::uint16_t>{1, 1}));
}

TEST(TextShape, DevanagariVowelSignIsReorderedBeforeItsConsonantInOneCluster) {
  const TFont font = MakeFont(u"Noto Sans Devanagari", -40);
  const TShapedText ka = ShapeItem(u"\u0915", font);
  const TShapedText ki = ShapeItem(u"\u0915\u093f", font);  // ka with vowel sign i
  ASSERT_EQ(ka.Glyphs.size(), 1u);
  ASSERT_EQ(ki.Glyphs.size(), 2u);
  // The text stores ka first and the sign second. Shaping ka alone supplies the glyph id that
  // shows the two have changed places.
  EXPECT_EQ(ki.Glyphs[1].Id, ka.Glyphs[0].Id);  // the sign is drawn first, left of ka
  EXPECT_NE(ki.Glyphs[0].Id, ka.Glyphs[0].Id);
  // Both characters share the cluster at glyph 0, so the map offers no position between them.
  EXPECT_EQ(ki.LogClust, (std::vector<std::uint16_t>{0, 0}));
  EXPECT_TRUE(ki.Glyphs[0].ClusterStart);
  EXPECT_FALSE(ki.Glyphs[1].ClusterStart);
}

TEST(TextShape, MissingCharactersAreReportedAndBadUnitsAreSafe) {
  const TFont font = MakeFont(u"Liberation Sans", -16);
  EXPECT_TRUE(ShapeItem(u"\u4e2d", font).MissingGlyphs);
  EXPECT_FALSE(ShapeItem(u"\u00e9\u20ac", font).MissingGlyphs);
  // A surrogate pair is one glyph that both units point at.
  const WideString pair = WideString(u"a") + char16_t(0xD835) + char16_t(0xDC00);  // mathematical bold A
  // The two units combine to 0x10000 + 0x35 * 0x400 + 0 = U+1D400, so three units give two glyphs.
  const TShapedText shaped = ShapeItem(pair, MakeFont(u"DejaVu Sans", -16));
  ASSERT_EQ(shaped.Glyphs.size(), 2u);
  EXPECT_EQ(shaped.LogClust, (std::vector<std::uint16_t>{0, 1, 1}));
  // A lone surrogate stands for the replacement character, a control for nothing.
  const TShapedText lone = ShapeItem(WideString(u"a") + char16_t(0xDC00) + u"\u0007", MakeFont(u"DejaVu Sans", -16));
  // The control character keeps a glyph of its own with no advance, so three units still give
  // three glyphs.
  ASSERT_EQ(lone.Glyphs.size(), 3u);
  EXPECT_FALSE(lone.MissingGlyphs);
  EXPECT_GT(lone.Glyphs[1].Advance, 0);
  EXPECT_EQ(lone.Glyphs[2].Advance, 0);
  // Empty text yields no item, so a default analysis is passed here instead of going through
  // ShapeItem.
  EXPECT_TRUE(ShapeText(u"", {}, font).Glyphs.empty());
}

TEST(TextShape, OnlyCharactersThatNoOtherFormCanShowNeedTheirOwnGlyph) {
  struct Case {
    std::u16string text;
    // Whole code points, not UTF-16 units. A font that lacks one of them is bound to show a
    // missing glyph.
    std::vector<char32_t> kept;
  };
  const Case cases[] = {
      {u"A\ue000\u4e2d\u0378", {U'A', 0xE000, 0x4E2D, 0x378}},  // letters, private use, unassigned
      {u"\U000f0000", {0xF0000}},                              // a surrogate pair is one character
      {u"\u00e9\u01fa", {}},                                    // canonical decompositions
      {u"e\u0301x\ufe0f", {}},                                  // a base before a mark or selector
      {u"a\u200db", {U'b'}},                                    // a base before a joiner
      {u"(\u00bb<", {}},                                        // mirrored in right-to-left text
      {u"\u2003 \u00a0\u2011", {}},                              // space and hyphen substitutes
      {u"\t\u00ad\u200b", {}},                                  // controls and default-ignorables
      {u"\u1100\u1161\u0627\u0915\u0e01", {}},                    // jamo, complex scripts
      {std::u16string(1, char16_t(0xD800)), {0xFFFD}},           // a lone surrogate reads as U+FFFD
      {u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CharactersOnlyTheirGlyphShows(c.text), c.kept) << WideToUtf8(c.text);
}

TEST(TextShape, TheCharacterMapNeverPromisesMoreMissingGlyphsThanShapingGives) {
  // Every installed face and texts with each kind of character that shaping may show in some
  // other way: the count from the character map is a lower bound, exact where nothing intervenes.
  const std::u16string texts[] = {
      u"\ue000\ue001\ue002 \U000f0000 \u0378\u0379",
      u"Stra\u00dfe \u00c5ngstr\u00f6m e\u0301 \u01fa A\u030a\u0323",
      u"\u4e2d\u6587\u3053\u3093\u306b\u3061\u306f \ud55c\uae00 \u1100\u1161\u11a8",
      u"\u0645\u0631\u062d\u0628\u0627 (\u05e9\u05dc\u05d5\u05dd) \u0928\u092e\u0938\u094d\u0924\u0947 \u0e2a\u0e27\u0e31\u0e2a",
      u"\u2003\u2009\u2011\u2012 \u00ad\u200b\u200d\u2060 \t \u263a\ufe0f \u2764\ufe0e",
      std::u16string(u"a") + char16_t(0xDC00) + u"\u2200\u222b\u27e8\u27e9 \u00bd\u2153 \ufb01",
  };
  const std::vector<WideString> families = InstalledFontFamilies();
  // Guards against an almost empty font list, with which the loops below would prove very little.
  ASSERT_GT(families.size(), 10u);
  int exactFaces = 0;
  for (const WideString& family : families) {
    const TFont font = MakeFont(family, -16);
    for (const std::u16string& text : texts) {
      for (bool rightToLeft : {false, true}) {
        const std::vector<TScriptItem> items = ItemizeText(text, rightToLeft);
        for (std::size_t i = 0; i < items.size(); ++i) {
          // An item carries only its start, so it ends where the next one begins, or at the end of
          // the text for the last.
          const std::size_t end = i + 1 < items.size() ? static_cast<std::size_t>(items[i + 1].CharPos) : text.size();
          const std::u16string_view run = std::u16string_view(text).substr(static_cast<std::size_t>(items[i].CharPos),
                                                                           end - static_cast<std::size_t>(items[i].CharPos));
          const TShapedText shaped = ShapeText(run, items[i].Analysis, font);
          // Glyph 0 is the one a font reserves for characters it does not have.
          const auto missing = std::count_if(shaped.Glyphs.begin(), shaped.Glyphs.end(),
                                             [](const TShapedGlyph& glyph) { return glyph.Id == 0; });
          const int bound = CountCharactersWithoutGlyph(CharactersOnlyTheirGlyphShows(run), font);
          // The bound may be too low but never too high: a higher value would report characters as
          // missing that shaping did manage to show.
          EXPECT_LE(bound, missing) << WideToUtf8(family) << ": " << WideToUtf8(WideString(run));
        }
      }
    }
    const std::u16string uncovered = texts[0];
    const std::vector<TScriptItem> items = ItemizeText(uncovered, false);
    // The first text holds six characters besides its blanks: three private-use ones, the
    // surrogate pair and two unassigned ones. A face that maps some of them, as symbol fonts do
    // with private use, counts fewer than 6, which is why nine tenths of the faces are enough
    // below; with 25 families that means 22.
    if (items.size() == 1 &&
        CountCharactersWithoutGlyph(CharactersOnlyTheirGlyphShows(uncovered), font) == 6)
      ++exactFaces;
  }
  // The line of characters no face draws is counted exactly in (nearly) every face.
  EXPECT_GE(exactFaces, static_cast<int>(families.size()) * 9 / 10);
}

}  // namespace
}  // namespace seitenwerk
