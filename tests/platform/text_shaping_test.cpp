#include <gtest/gtest.h>

#include <unicode/uscript.h>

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

TShapedText ShapeItem(const WideString& text, const TFont& font, bool rightToLeft = false) {
  const std::vector<TScriptItem> items = ItemizeText(text, rightToLeft);
  EXPECT_EQ(items.size(), 1u);
  return ShapeText(text, items.at(0).Analysis, font);
}

TEST(TextItemize, ItemsSplitAtLevelAndScriptChanges) {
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
  for (const int height : {-11, -16, -37, 24}) {
    SCOPED_TRACE(height);
    const TFont font = MakeFont(u"Liberation Sans", height);
    const TShapedText shaped = ShapeItem(text, font);
    ASSERT_EQ(shaped.Glyphs.size(), text.size());
    EXPECT_FALSE(shaped.MissingGlyphs);
    EXPECT_EQ(shaped.FamilyName, u"Liberation Sans");
    int total = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(shaped.Glyphs[i].Advance, GetCharWidth(font, text[i])) << i;
      const TABC abc = GetCharABCWidths(font, text[i]);
      EXPECT_EQ(shaped.Glyphs[i].ABC.abcA, abc.abcA);
      EXPECT_EQ(shaped.Glyphs[i].ABC.abcB, abc.abcB);
      EXPECT_EQ(shaped.Glyphs[i].ABC.abcC, abc.abcC);
      total += shaped.Glyphs[i].Advance;
    }
    EXPECT_EQ(total, GetTextExtent(text, font).cx);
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
    EXPECT_TRUE(glyph.OffsetX != 0 || glyph.OffsetY != 0);
  }
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(shaped.LogClust, (std::vector<std::uint16_t>{1, 1}));
}

TEST(TextShape, DevanagariVowelSignIsReorderedBeforeItsConsonantInOneCluster) {
  const TFont font = MakeFont(u"Noto Sans Devanagari", -40);
  const TShapedText ka = ShapeItem(u"\u0915", font);
  const TShapedText ki = ShapeItem(u"\u0915\u093f", font);  // ka with vowel sign i
  ASSERT_EQ(ka.Glyphs.size(), 1u);
  ASSERT_EQ(ki.Glyphs.size(), 2u);
  EXPECT_EQ(ki.Glyphs[1].Id, ka.Glyphs[0].Id);  // the sign is drawn first, left of ka
  EXPECT_NE(ki.Glyphs[0].Id, ka.Glyphs[0].Id);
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
  const TShapedText shaped = ShapeItem(pair, MakeFont(u"DejaVu Sans", -16));
  ASSERT_EQ(shaped.Glyphs.size(), 2u);
  EXPECT_EQ(shaped.LogClust, (std::vector<std::uint16_t>{0, 1, 1}));
  // A lone surrogate stands for the replacement character, a control for nothing.
  const TShapedText lone = ShapeItem(WideString(u"a") + char16_t(0xDC00) + u"\u0007", MakeFont(u"DejaVu Sans", -16));
  ASSERT_EQ(lone.Glyphs.size(), 3u);
  EXPECT_FALSE(lone.MissingGlyphs);
  EXPECT_GT(lone.Glyphs[1].Advance, 0);
  EXPECT_EQ(lone.Glyphs[2].Advance, 0);
  EXPECT_TRUE(ShapeText(u"", {}, font).Glyphs.empty());
}

}  // namespace
}  // namespace seitenwerk
