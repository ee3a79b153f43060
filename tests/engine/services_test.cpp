/*
 * Exercises the engine's services around drawing: right-to-left reordering, text variables,
 * outline entries, preferences and the hand-over of a file to xdg-open. The engine tests each
 * build a fresh RecordingEngine and read results from out parameters, return values or the
 * engine's own lists. The clock and PATH outlive an engine, so tests that replace them put the
 * former state back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/ShellOpen.h"
#include "tests/engine/RecordingEngine.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

using engine_test::RecordingEngine;
using ::testing::ElementsAre;

// Input is in reading order, the result in display order. Reversing alef ( bet ) gimel alone would
// give gimel ) bet ( alef; turning each bracket makes it gimel ( bet ) alef again.
TEST(BiDiTest, RightToLeftRunsAreReversedWithTheirBracketsTurned) {
  RecordingEngine engine;
  struct Case {
    WideString text, display;
  } cases[] = {
      {u"abc", u"abc"},
      {u"", u""},
      // Hebrew alef, bet, gimel with a bracketed bet in the middle.
      {u"\u05D0(\u05D1)\u05D2", u"\u05D2(\u05D1)\u05D0"},
      {u"ab \u05D0\u05D1 cd", u"ab \u05D1\u05D0 cd"},
      {u"\u05D0<\u05D1", u"\u05D1>\u05D0"},
      // Brackets in left-to-right text stay as they are.
      {u"f(x) [y] {z}", u"f(x) [y] {z}"},
  };
  for (const Case& c : cases) {
    WideString result;
    engine.ReorderBiDiText(c.text, result);
    EXPECT_EQ(result, c.display) << WideToUtf8(c.text);
  }
}

TEST(TextVariablesTest, PageVariablesShowCurrentPageAndPageCount) {
  RecordingEngine engine;
  engine.BeginDoc();
  engine.NewPage();
  WideString result;
  // BeginDoc opens page 1 and NewPage page 2, so the current page and the count are both 2.
  engine.ReplacePageVariables(u"<%Pg#%>/<%PgCnt%> <%Pg#%>", result);
  EXPECT_EQ(result, u"2/2 2");
  // The flag decides whether page variables are replaced; with false the text passes through
  // unchanged.
  engine.ReplaceVariables(u"<%Pg#%>", false, result);
  EXPECT_EQ(result, u"<%Pg#%>");
  engine.ReplaceVariables(u"<%Pg#%>", true, result);
  EXPECT_EQ(result, u"2");
  // The preference outranks the flag: even with true nothing is replaced now.
  engine.Preferences().SetCalculateVariables(false);
  engine.ReplaceVariables(u"<%Pg#%>", true, result);
  EXPECT_EQ(result, u"<%Pg#%>");
  engine.EndDoc();
}

TEST(TextVariablesTest, DatesDocumentInfoAndCalculatedVariables) {
  SetFixedClock(TLocalTime{2026, 12, 22, 9, 5, 7, 60});
  RecordingEngine engine;
  engine.DocInfo().SetAuthor(u"Ann");
  engine.DocInfo().SetTitle(u"<%Pg#%>");  // inserted text is not read again as a page variable
  std::vector<WideString> asked;
  // Records which names reach the handler. The answer for "loop" holds its own variable, which
  // would never end if answers were expanded again.
  engine.SetOnCalcVariables([&](TkvCustomDocumentEngine&, const WideString& name, WideString& value) {
    asked.push_back(name);
    value = name == u"loop" ? u"<%loop%>" : u"[" + name + u"]";
  });
  engine.BeginDoc();
  WideString result;
  engine.ReplaceVariables(u"<%ShortTime%> <%LongTime%> <%ShortDate%> <%LongDate%>", false, result);
  EXPECT_EQ(result, u"09:05 09:05:07 12/22/26 Tuesday, 22 December 2026");  // the C locale's conventions
  // The subject was never set, so its variable leaves nothing behind.
  engine.ReplaceVariables(u"<%Title%> by <%Author%><%Subject%>", true, result);
  EXPECT_EQ(result, u"<%Pg#%> by Ann");
  // In "<%a<%b%>" the second opening starts the name afresh, so b is asked and "<%a" stays as
  // text. An empty name and an unclosed variable stay too, and x is asked once though it occurs
  // twice.
  engine.ReplaceVariables(u"<%x%> <%a<%b%> <%x%> <%%> <%Pg#%> <%loop%> <%open", false, result);
  EXPECT_EQ(result, u"[x] <%a[b] [x] <%%> <%Pg#%> <%loop%> <%open");
  EXPECT_EQ(asked, (std::vector<WideString>{u"x", u"b", u"loop"}));
  engine.EndDoc();
  SetFixedClock(std::nullopt);
}

// AddTOCItem returns the new entry's index, or -1 when it refuses. Parent -1 stands for the top
// level; other parents must be the index of an existing entry, and pages run from 1 to the page
// count, here 2.
TEST(OutlineTest, EntriesNeedADocumentAValidParentAndPage) {
  RecordingEngine engine;
  EXPECT_EQ(engine.AddTOCItem(u"x", -1, 1, 0), -1);
  engine.BeginDoc();
  engine.NewPage();
  EXPECT_EQ(engine.AddTOCItem(u"Chapter", -1, 2, 1.5), 0);
  EXPECT_EQ(engine.AddTOCItem(u"Link", 0, std::string("https://example.org")), 1);
  EXPECT_EQ(engine.AddTOCItem(u"Bad parent", 5, 1, 0), -1);
  EXPECT_EQ(engine.AddTOCItem(u"Bad parent", -2, std::string("u")), -1);
  EXPECT_EQ(engine.AddTOCItem(u"Bad page", 0, 3, 0), -1);
  EXPECT_EQ(engine.AddTOCItem(u"Bad page", 0, 0, 0), -1);
  ASSERT_EQ(engine.TOCItems().size(), 2u);
  EXPECT_EQ(engine.TOCItems()[0]->Y(), 1.5);
  EXPECT_EQ(engine.TOCItems()[1]->URL(), "https://example.org");
  EXPECT_EQ(engine.TOCItems()[1]->ParentNode(), 0);
  engine.BeginDoc();  // ignored: the entries stay
  EXPECT_EQ(engine.TOCItems().size(), 2u);
  engine.EndDoc();
  EXPECT_TRUE(engine.TOCItems().empty());
}

TEST(PreferencesTest, PlainSheetEnginesUseTheirOwnPreferences) {
  RecordingEngine engine;
  auto* plain = dynamic_cast<TkvPlainSheetPreferences*>(&engine.Preferences());
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->ActiveHyperLinks());
  TkvPlainSheetPreferences other;
  other.SetActiveHyperLinks(false);
  other.SetEmailAfterCreate(true);
  // The values go into the object the engine already holds, so plain, fetched before this call,
  // shows them.
  engine.SetPreferences(other);
  EXPECT_FALSE(plain->ActiveHyperLinks());
  EXPECT_TRUE(plain->EmailAfterCreate());
  // Defaults of a new engine's preferences.
  TkvPreferences defaults;
  EXPECT_FALSE(defaults.ProcessAfterEachPage());
  EXPECT_FALSE(defaults.OutputToUserStream());
  EXPECT_TRUE(defaults.OpenAfterCreate());
  EXPECT_TRUE(defaults.ShowSetupDialog());
  EXPECT_TRUE(defaults.CalculateVariables());
  EXPECT_TRUE(defaults.UseImagesAsResources());
}

// Replaces PATH for one test.
class ScopedPath {
public:
  // The old value is copied before setenv runs, because setenv may invalidate what getenv
  // returned. A PATH that was not set is kept as an empty string.
  explicit ScopedPath(const std::string& value) : FOld(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", FOld.c_str(), 1); }

private:
  std::string FOld;
};

TEST(ShellOpenTest, TheFileNameReachesXdgOpenAsOneArgument) {
  testing_support::TempDir dir;
  const std::string record = dir.File("arguments");
  const std::string fake = dir.File("xdg-open");
  std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record << ".tmp' && mv '" << record
                      << ".tmp' '" << record << "'\n";
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  // A shell reading this name would split it at the blanks and the semicolon and run the touch
  // command.
  const std::string name = "a file; $(touch pwned) 'quoted'.pdf";
  {
    ScopedPath path(dir.Path().string() + ":/usr/bin:/bin");
    ASSERT_TRUE(ShellOpen(name));
  }
  // The program runs on its own, so wait for its record, at most 500 × 10 ms = 5 seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(record);
  std::string count, argument;
  std::getline(in, count);
  std::getline(in, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, name);
  EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(ShellOpenTest, AMissingProgramIsReported) {
  testing_support::TempDir dir;
  // The only directory on PATH is empty, so there is no xdg-open to find.
  ScopedPath path(dir.Path().string());
  EXPECT_FALSE(ShellOpen("x.pdf"));
}

}  // namespace

}  // namespace seitenwerk
