#include <gtest/gtest.h>

#include <vector>

#include "platform/base/Unicode.h"
#include "platform/text/FamilyNameIndex.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {

TEST(FamilyNameIndex, FindsNamesAsCaseInsensitiveComparisonDoes) {
  const std::vector<WideString> names{u"DejaVu Sans", u"Straße Sans", u"dejavu sans", u"Ǆ Face", u"Σίσυφος"};
  const TFamilyNameIndex index(names);
  struct Case {
    WideString Name;
    int Position;
  };
  const Case cases[] = {
      {u"DejaVu Sans", 0},   {u"DEJAVU SANS", 0},  // the first of equal names is kept
      {u"STRASSE SANS", 1},  {u"strasse sans", 1},  // full folding: ß is ss
      {u"ǆ face", 3},        {u"ǅ FACE", 3},       // the title-case digraph folds like both others
      {u"ΣΊΣΥΦΟΣ", 4},       {u"σίσυφοσ", 4},      // final sigma folds to sigma
      {u"DejaVu Sans Mono", -1}, {u"DejaVu", -1}, {u"", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.Find(c.Name), c.Position) << WideToUtf8(c.Name);
    // The comparison the string lists use calls the same names equal.
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
      if (WideCompareText(c.Name, names[static_cast<std::size_t>(i)]) == 0) {
        EXPECT_EQ(i, c.Position) << WideToUtf8(c.Name);
        break;
      }
  }
  EXPECT_EQ(TFamilyNameIndex().Find(u"DejaVu Sans"), -1);
}

TEST(FamilyNameIndex, InstalledSpellingIsTheListedFamilyThatComparesEqual) {
  const std::vector<WideString>& families = InstalledFontFamilies();
  ASSERT_FALSE(families.empty());
  for (const WideString& family : families) {
    const WideString* spelling = InstalledFamilySpelling(WideUpperCase(family));
    ASSERT_NE(spelling, nullptr) << WideToUtf8(family);
    EXPECT_EQ(*spelling, family);
  }
  EXPECT_EQ(InstalledFamilySpelling(u"No Such Family Anywhere"), nullptr);
  EXPECT_EQ(InstalledFamilySpelling(u""), nullptr);
}

}  // namespace

}  // namespace seitenwerk
