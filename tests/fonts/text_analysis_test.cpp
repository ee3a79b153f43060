#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fonts/kvGlyphInfo.h"
#include "platform/base/Exceptions.h"

namespace seitenwerk {

namespace {

// What the callback received for one run.
struct TRun {
  WideString Text;
  int Index = 0;
  int Count = 0;
  std::unique_ptr<TkvGlyphInfoList> Glyphs;
  TkvRunInfo Info;
  TkvWordArray LogClust;

  std::vector<std::uint16_t> Ids() const {
    std::vector<std::uint16_t> ids;
    for (int g = 0; Glyphs && g < Glyphs->Count(); ++g) ids.push_back(Glyphs->Items(g)->ID());
    return ids;
  }
};

TFont MakeFont(const WideString& name, int points = 1000) {
  TFont font;
  font.SetName(name);
  font.SetSize(points);
  return font;
}

TkvMapFont& SharedMapper() {
  static TkvMapFont mapper;
  return mapper;
}

std::vector<TRun> Analyze(const WideString& text, const TFont& font, TBiDiMode mode = TBiDiMode::bdLeftToRight,
                          TkvMapFont& mapper = SharedMapper()) {
  std::vector<TRun> runs;
  TkvStringAnalyzer analyzer;
  analyzer.StringAnalyze(
      text, mode, font,
      [&runs](const WideString& runText, int index, int count, std::unique_ptr<TkvGlyphInfoList>& glyphs,
              const TkvRunInfo& info, const TkvWordArray& logClust) {
        runs.push_back({runText, index, count, std::move(glyphs), info, logClust});
      },
      mapper);
  return runs;
}

// The runs cover the text exactly once, arrive in visual order with their indices, and every
// shaped run has one attribute per glyph and one cluster entry per character pointing at a glyph.
void ExpectSoundRuns(const std::vector<TRun>& runs, const WideString& text) {
  std::vector<int> covered(text.size(), 0);
  for (std::size_t p = 0; p < runs.size(); ++p) {
    const TRun& run = runs[p];
    EXPECT_EQ(run.Index, static_cast<int>(p));
    EXPECT_EQ(run.Count, static_cast<int>(runs.size()));
    EXPECT_EQ(run.Text, text.substr(run.Info.StartPos, run.Info.EndPos - run.Info.StartPos));
    for (int i = run.Info.StartPos; i < run.Info.EndPos; ++i) ++covered[static_cast<std::size_t>(i)];
    EXPECT_EQ(run.LogClust.size(), run.Text.size());
    if (!run.Info.ScriptProcessingRequired) continue;
    ASSERT_TRUE(run.Glyphs);
    EXPECT_EQ(run.Info.VisAttr.size(), static_cast<std::size_t>(run.Glyphs->Count()));
    for (const std::uint16_t cluster : run.LogClust) EXPECT_LT(cluster, run.Glyphs->Count());
    // Read in reading order, the glyphs' characters give back the run's text.
    std::vector<WideString> characters = GlyphCharacters(run.Text, run.LogClust, run.Glyphs->Count());
    if (run.Info.GlyphType.Contains(TkvGlyphType::gdRTL)) std::reverse(characters.begin(), characters.end());
    WideString read;
    for (const WideString& part : characters) read += part;
    EXPECT_EQ(read, run.Text);
  }
  EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int n) { return n == 1; }));
}

TEST(GlyphInfoList, AnOwningListFreesItsGlyphsAndOtherListsOnlyObserve) {
  const TFont font = MakeFont(u"Liberation Sans");
  const TkvGlyphInfo source(36, 667, TABC{1, 650, 16}, 4, font);
  TkvGlyphInfo copy;
  copy.Assign(source);
  EXPECT_EQ(copy.ID(), 36);
  EXPECT_EQ(copy.AdvWidth(), 667);
  EXPECT_EQ(copy.ABCWidth().abcB, 650u);
  EXPECT_EQ(copy.Position(), 4);
  EXPECT_EQ(copy.FontName(), u"Liberation Sans");

  // Under the leak checker: what the owning list holds is freed by Delete, Clear and the list
  // itself; what Extract hands out belongs to the caller.
  std::unique_ptr<TkvGlyphInfo> extracted;
  {
    TkvGlyphInfoList owning;
    EXPECT_TRUE(owning.OwnsObjects());
    for (int g = 0; g < 4; ++g) owning.Add(std::make_unique<TkvGlyphInfo>(source));
    owning.Delete(0);
    extracted = owning.Extract(0);
    EXPECT_EQ(owning.Count(), 2);
    EXPECT_THROW(owning.Items(2), EListError);
    EXPECT_THROW(owning.Items(-1), EListError);
  }
  EXPECT_EQ(extracted->ID(), 36);
  // A list that does not own its glyphs leaves them alive.
  TkvGlyphInfo kept(source);
  {
    TkvGlyphInfoList observing(false);
    observing.Add(&kept);
    observing.Delete(0);
    observing.Add(&kept);
    observing.Clear();
    observing.Add(&kept);
  }
  EXPECT_EQ(kept.ID(), 36);
}

TEST(GlyphCharacters, EachClusterGoesToTheGlyphThatStartsIt) {
  struct Case {
    const char16_t* text;
    TkvWordArray logClust;
    int glyphs;
    std::vector<WideString> expected;
  };
  const Case cases[] = {
      {u"abc", {0, 1, 2}, 3, {u"a", u"b", u"c"}},
      {u"\u05d0\u05d1\u05d2", {2, 1, 0}, 3, {u"\u05d2", u"\u05d1", u"\u05d0"}},  // right to left
      {u"\u0915\u094d\u0937", {0, 0, 0}, 1, {u"\u0915\u094d\u0937"}},        // one conjunct glyph
      {u"\u0915\u093f", {0, 0}, 2, {u"\u0915\u093f", u""}},                    // sign drawn first
      {u"ab", {0, 7}, 1, {u"a"}},                                                // out of range: left out
      {u"abc", {0}, 2, {u"a", u""}},                                             // short cluster array
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    EXPECT_EQ(GlyphCharacters(c.text, c.logClust, c.glyphs), c.expected);
  }
}

TEST(TextAnalysis, PlainLatinInALatinFaceIsOneSimpleRun) {
  const WideString text = u"Hello, caf\u00e9 \u00bd!";
  const std::vector<TRun> runs = Analyze(text, MakeFont(u"Liberation Sans"));
  ASSERT_EQ(runs.size(), 1u);
  const TRun& run = runs[0];
  EXPECT_EQ(run.Text, text);
  EXPECT_FALSE(run.Glyphs);
  EXPECT_FALSE(run.Info.ScriptProcessingRequired);
  EXPECT_FALSE(run.Info.IsFontMapped);
  EXPECT_TRUE(run.Info.GlyphType.Empty());
  EXPECT_EQ(run.Info.MappedFontName, u"Liberation Sans");
  EXPECT_EQ(run.Info.StartPos, 0);
  EXPECT_EQ(run.Info.EndPos, static_cast<int>(text.size()));
  EXPECT_EQ(run.LogClust.size(), text.size());
}

TEST(TextAnalysis, RunsLeaveTheSimplePathForWideCharactersRightToLeftParagraphsAndControls) {
  struct Case {
    const char16_t* text;
    TBiDiMode mode;
    bool shaped;
  };
  const Case cases[] = {
      {u"caf\u00e9", TBiDiMode::bdLeftToRight, false},  // 233 is still one byte
      {u"5 \u20ac", TBiDiMode::bdLeftToRight, true},    // the euro sign is above 255
      {u"Hello", TBiDiMode::bdRightToLeft, true},
      {u"Hello", TBiDiMode::bdRightToLeftNoAlign, true},
      {u"Hello", TBiDiMode::bdRightToLeftReadingOnly, true},
      {u"Tab\there", TBiDiMode::bdLeftToRight, true},  // below 32
      {u"e\u0301", TBiDiMode::bdLeftToRight, true},    // a combining accent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    const std::vector<TRun> runs = Analyze(c.text, MakeFont(u"Liberation Sans"), c.mode);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Info.ScriptProcessingRequired, c.shaped);
    EXPECT_EQ(static_cast<bool>(runs[0].Glyphs), c.shaped);
    ExpectSoundRuns(runs, c.text);
    if (!c.shaped) continue;
    // Every character keeps a glyph the face has: nothing is dropped or shown as a box.
    for (const std::uint16_t id : runs[0].Ids()) EXPECT_NE(id, 0);
    EXPECT_FALSE(runs[0].Info.IsFontMapped);
    EXPECT_EQ(runs[0].Info.GlyphType.Contains(TkvGlyphType::gdRTL), false);
  }
}

TEST(TextAnalysis, ShapedLatinGlyphsCarryAdvancesPositionsAndTheirFace) {
  const TFont font = MakeFont(u"Liberation Sans", 12);  // 16 pixels
  const std::vector<TRun> runs = Analyze(u"AV \u20ac", font);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_TRUE(runs[0].Glyphs);
  const TkvGlyphInfoList& glyphs = *runs[0].Glyphs;
  ASSERT_EQ(glyphs.Count(), 4);
  for (int g = 0; g < glyphs.Count(); ++g) {
    const TkvGlyphInfo& glyph = *glyphs.Items(g);
    EXPECT_EQ(glyph.Position(), g);
    EXPECT_EQ(glyph.FontName(), u"Liberation Sans");
    const TABC& abc = glyph.ABCWidth();
    EXPECT_GT(glyph.AdvWidth(), 0);
    if (g != 2) {
      EXPECT_GT(abc.abcB, 0u);
    }
  }
  // The space is blank, the letters are not; every glyph starts its own cluster.
  EXPECT_EQ(glyphs.Items(2)->ABCWidth().abcB, 0u);
  for (const TkvScriptVisAttrs& attributes : runs[0].Info.VisAttr)
    EXPECT_TRUE(attributes.Contains(TkvScriptVisAttr::svClusterStart));
  EXPECT_EQ(runs[0].LogClust, (TkvWordArray{0, 1, 2, 3}));
}

TEST(TextAnalysis, MixedDirectionsArriveInVisualOrderWithTheirLevels) {
  struct Case {
    const char16_t* text;
    TBiDiMode mode;
    std::vector<int> startPositions;  // of the runs from the left
    std::vector<bool> rightToLeft;
  };
  const Case cases[] = {
      // abc, then Hebrew: two runs, the Hebrew one shaped right to left.
      {u"abc \u05d0\u05d1\u05d2", TBiDiMode::bdLeftToRight, {0, 4}, {false, true}},
      // In a right-to-left paragraph the Latin word sits left of the Hebrew that precedes it.
      {u"\u05d0\u05d1\u05d2 abc", TBiDiMode::bdRightToLeft, {4, 0}, {false, true}},
      {u"\u05d0\u05d1 abc \u05d2\u05d3", TBiDiMode::bdRightToLeft, {6, 3, 0}, {true, false, true}},
      // Digits inside Hebrew keep reading left to right.
      {u"\u05d0\u05d1 123 \u05d2", TBiDiMode::bdRightToLeft, {6, 3, 0}, {true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    const std::vector<TRun> runs = Analyze(c.text, MakeFont(u"Liberation Sans"), c.mode);
    ExpectSoundRuns(runs, c.text);
    ASSERT_EQ(runs.size(), c.startPositions.size());
    for (std::size_t p = 0; p < runs.size(); ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(runs[p].Info.StartPos, c.startPositions[p]);
      EXPECT_EQ(runs[p].Info.GlyphType.Contains(TkvGlyphType::gdRTL), c.rightToLeft[p]);
      if (c.rightToLeft[p]) {
        EXPECT_TRUE(runs[p].Info.GlyphType.Contains(TkvGlyphType::gdComplex));
        for (const std::uint16_t id : runs[p].Ids()) EXPECT_NE(id, 0);
      }
    }
  }
}

TEST(TextAnalysis, RightToLeftGlyphsAreInVisualOrder) {
  // Each Hebrew letter has its own glyph: the glyph of the first letter is the rightmost.
  const TFont font = MakeFont(u"Liberation Sans");
  const std::vector<TRun> word = Analyze(u"\u05d0\u05d1\u05d2", font);
  ASSERT_EQ(word.size(), 1u);
  std::vector<std::uint16_t> letters;
  for (const char16_t* letter : {u"\u05d0", u"\u05d1", u"\u05d2"}) letters.push_back(Analyze(letter, font)[0].Ids().at(0));
  EXPECT_EQ(word[0].Ids(), (std::vector<std::uint16_t>{letters[2], letters[1], letters[0]}));
  EXPECT_EQ(word[0].LogClust, (TkvWordArray{2, 1, 0}));
}

TEST(TextAnalysis, ArabicLettersTakeTheirJoinedForms) {
  const TFont font = MakeFont(u"Liberation Sans");
  const WideString word = u"\u0633\u0644\u0627\u0645";  // salaam
  const std::vector<TRun> runs = Analyze(word, font);
  ASSERT_EQ(runs.size(), 1u);
  const TRun& run = runs[0];
  EXPECT_TRUE(run.Info.GlyphType.Contains(TkvGlyphType::gdComplex));
  EXPECT_TRUE(run.Info.GlyphType.Contains(TkvGlyphType::gdRTL));
  // Liberation Sans has no Arabic: another face shapes the word.
  EXPECT_TRUE(run.Info.IsFontMapped);
  EXPECT_NE(run.Info.MappedFontName, u"Liberation Sans");
  const std::vector<std::uint16_t> ids = run.Ids();
  for (const std::uint16_t id : ids) EXPECT_NE(id, 0);
  // The isolated forms, each letter shaped alone in the same face.
  std::vector<std::uint16_t> isolated;
  const TFont mapped = MakeFont(run.Info.MappedFontName);
  for (const char16_t letter : word) isolated.push_back(Analyze(WideString(1, letter), mapped).at(0).Ids().at(0));
  // Visual order: the first letter (initial seen) is the rightmost glyph.
  ASSERT_FALSE(ids.empty());
  EXPECT_NE(ids.back(), isolated[0]) << "the initial form of seen";
  EXPECT_NE(ids, std::vector<std::uint16_t>(isolated.rbegin(), isolated.rend()));
}

TEST(TextAnalysis, DevanagariConjunctsFormOneCluster) {
  const WideString conjunct = u"\u0915\u094d\u0937";  // ka, virama, ssa
  const std::vector<TRun> runs = Analyze(conjunct, MakeFont(u"Liberation Sans"));
  ASSERT_EQ(runs.size(), 1u);
  const TRun& run = runs[0];
  ExpectSoundRuns(runs, conjunct);
  EXPECT_TRUE(run.Info.IsFontMapped);
  EXPECT_TRUE(run.Info.GlyphType.Contains(TkvGlyphType::gdComplex));
  EXPECT_FALSE(run.Info.GlyphType.Contains(TkvGlyphType::gdRTL));
  ASSERT_TRUE(run.Glyphs);
  EXPECT_LT(run.Glyphs->Count(), 3);
  for (const std::uint16_t id : run.Ids()) EXPECT_NE(id, 0);
  EXPECT_EQ(run.LogClust, (TkvWordArray{0, 0, 0}));
}

TEST(TextAnalysis, ScriptsTheLineFaceLacksAreShapedInAFaceThatCoversThem) {
  for (const char16_t* text : {u"\u4e2d\u6587\u6587\u672c", u"\u65e5\u672c\u8a9e\u306e\u6587", u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35"}) {
    SCOPED_TRACE(WideToUtf8(text));
    const std::vector<TRun> runs = Analyze(text, MakeFont(u"Liberation Sans"));
    ExpectSoundRuns(runs, text);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].Info.IsFontMapped);
    EXPECT_NE(runs[0].Info.MappedFontName, u"Liberation Sans");
    const std::vector<std::uint16_t> ids = runs[0].Ids();
    ASSERT_FALSE(ids.empty());
    for (const std::uint16_t id : ids) EXPECT_NE(id, 0);
    for (int g = 0; g < runs[0].Glyphs->Count(); ++g)
      EXPECT_EQ(runs[0].Glyphs->Items(g)->FontName(), runs[0].Info.MappedFontName);
    EXPECT_GE(SharedMapper().AllUsedFonts().IndexOf(runs[0].Info.MappedFontName), 0);
  }
}

TEST(TextAnalysis, EveryScriptALineMayHoldHasAFaceThatDrawsIt) {
  const char16_t* const texts[] = {
      u"\u00c4rger \u00fcber Stra\u00dfen \u20ac",  // Latin
      u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1",  // Greek
      u"\u0414\u043e\u0431\u0440\u044b\u0439 \u0434\u0435\u043d\u044c",  // Cyrillic
      u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd",  // Hebrew
      u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",  // Arabic
      u"\u0928\u092e\u0938\u094d\u0924\u0947 \u0926\u0941\u0928\u093f\u092f\u093e",  // Devanagari
      u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e0a\u0e32\u0e27\u0e42\u0e25\u0e01",  // Thai
      u"\u4f60\u597d\uff0c\u4e16\u754c",  // Chinese
      u"\u3053\u3093\u306b\u3061\u306f\u4e16\u754c\u30c6\u30b9\u30c8",  // Japanese
  };
  for (const char16_t* text : texts) {
    SCOPED_TRACE(WideToUtf8(text));
    const std::vector<TRun> runs = Analyze(text, MakeFont(u"Liberation Serif"), TBiDiMode::bdRightToLeft);
    ASSERT_FALSE(runs.empty());
    ExpectSoundRuns(runs, text);
    for (const TRun& run : runs) {
      ASSERT_TRUE(run.Glyphs);
      for (const std::uint16_t id : run.Ids()) EXPECT_NE(id, 0) << WideToUtf8(run.Info.MappedFontName);
    }
  }
}

TEST(TextAnalysis, LatinAndChineseInOneLineKeepTheLatinFaceForTheLatinRun) {
  const WideString text = u"Price \u4e2d\u6587";
  const std::vector<TRun> runs = Analyze(text, MakeFont(u"Liberation Sans"));
  ExpectSoundRuns(runs, text);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FALSE(runs[0].Info.ScriptProcessingRequired);
  EXPECT_EQ(runs[0].Info.MappedFontName, u"Liberation Sans");
  EXPECT_TRUE(runs[1].Info.IsFontMapped);
  // Running glyph positions continue over the runs of one analysis and start again with the next.
  EXPECT_EQ(runs[1].Glyphs->Items(0)->Position(), 0);
}

TEST(TextAnalysis, BadInputGivesSoundRuns) {
  const TFont font = MakeFont(u"Liberation Sans");
  const WideString texts[] = {
      WideString(u"a") + char16_t(0xD800) + u"b",  // lone high surrogate
      WideString(u"a") + char16_t(0xDC00),         // lone low surrogate at the end
      WideString(1, char16_t(0xDBFF)),
      WideString(u"x\u0001\u001f\u007f\u0085y"),  // C0, DEL and C1 controls
      WideString(u"\u202e\u202dabc\u202c"),        // stray bidirectional overrides
      WideString(u"\u0301\u0301"),                 // marks without a base
  };
  for (const WideString& text : texts) {
    SCOPED_TRACE(WideToUtf8(text));
    const std::vector<TRun> runs = Analyze(text, font);
    ASSERT_FALSE(runs.empty());
    ExpectSoundRuns(runs, text);
  }
  // Controls become invisible glyphs without advance; the letters around them stay.
  const std::vector<TRun> controls = Analyze(u"x\u0001y", MakeFont(u"Liberation Sans", 12));
  ASSERT_EQ(controls.size(), 1u);
  ASSERT_EQ(controls[0].Glyphs->Count(), 3);
  EXPECT_GT(controls[0].Glyphs->Items(0)->AdvWidth(), 0);
  EXPECT_EQ(controls[0].Glyphs->Items(1)->AdvWidth(), 0);
  EXPECT_TRUE(controls[0].Info.VisAttr[1].Contains(TkvScriptVisAttr::svZeroWidth));
  EXPECT_GT(controls[0].Glyphs->Items(2)->AdvWidth(), 0);
}

TEST(TextAnalysis, AVeryLongLineIsCutIntoRunsThatKeepTheirClusters) {
  // Ka with virama and ssa forms one glyph of three characters: cuts fall after blanks, between
  // conjuncts, wherever the length limit falls.
  WideString text = u"\u0915\u094d";
  while (text.size() < 30000) text += u"\u0915\u094d\u0937 ";
  const std::vector<TRun> runs = Analyze(text, MakeFont(u"Noto Sans Devanagari"));
  ExpectSoundRuns(runs, text);
  EXPECT_GE(runs.size(), 4u);
  for (const TRun& run : runs) {
    if (run.Info.StartPos > 0) {
      EXPECT_EQ(run.Text.substr(0, 3), u"\u0915\u094d\u0937");
    }
    EXPECT_FALSE(run.Info.IsFontMapped);
    EXPECT_LE(run.Text.size(), 8192u * 2);
    EXPECT_LT(run.Glyphs->Count(), 65536);
  }
}

TEST(TextAnalysis, ACharacterNoFaceHasKeepsTheRestOfItsRun) {
  // U+10FFFD is a private-use character no installed face draws.
  const WideString text = WideString(u"Hello ") + char16_t(0xDBFF) + char16_t(0xDFFD);
  const std::vector<TRun> runs = Analyze(text, MakeFont(u"Liberation Sans"));
  ExpectSoundRuns(runs, text);
  ASSERT_EQ(runs.size(), 1u);
  const std::vector<std::uint16_t> ids = runs[0].Ids();
  ASSERT_EQ(ids.size(), 7u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 1);
  EXPECT_EQ(runs[0].Info.MappedFontName, u"Liberation Sans");
  // The face did not draw the whole run: it does not join the faces tried first.
  TkvMapFont mapper;
  Analyze(text, MakeFont(u"Liberation Sans"), TBiDiMode::bdLeftToRight, mapper);
  EXPECT_EQ(mapper.AllUsedFonts().Count(), 0);
}

TEST(TextAnalysis, ARunNoFaceDrawsWhollyGoesToTheFaceThatMissesFewest) {
  // Chinese with private-use characters: no face has them all, a CJK face misses only those.
  const WideString text = u"\u4e2d\ue000\u6587\ue001\u672c";
  TkvMapFont mapper;
  const std::vector<TRun> runs = Analyze(text, MakeFont(u"Liberation Sans"), TBiDiMode::bdLeftToRight, mapper);
  ExpectSoundRuns(runs, text);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].Info.IsFontMapped);
  const std::vector<std::uint16_t> ids = runs[0].Ids();
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids[1], 0);
  EXPECT_EQ(ids[3], 0);
  for (const std::size_t g : {0u, 2u, 4u}) EXPECT_NE(ids[g], 0) << WideToUtf8(runs[0].Info.MappedFontName);
  EXPECT_EQ(mapper.AllUsedFonts().Count(), 0);
}

TEST(TextAnalysis, NothingIsReportedForAnEmptyTextOrWithoutACallback) {
  EXPECT_TRUE(Analyze(u"", MakeFont(u"Liberation Sans")).empty());
  TkvStringAnalyzer analyzer;
  analyzer.StringAnalyze(u"abc", TBiDiMode::bdLeftToRight, MakeFont(u"Liberation Sans"), {}, SharedMapper());
}

TEST(TextAnalysis, AFaceNameThatExistsNowhereStillGivesRuns) {
  const WideString text = u"Hello \u05d0\u05d1";
  const std::vector<TRun> runs = Analyze(text, MakeFont(u"No Such Face Anywhere"));
  ExpectSoundRuns(runs, text);
  ASSERT_EQ(runs.size(), 2u);
  for (const std::uint16_t id : runs[1].Ids()) EXPECT_NE(id, 0);
}

}  // namespace
}  // namespace seitenwerk
