/*
 * Checks the wide string list at its edges: indexes out of range, lookups with and without case,
 * splitting text into lines and reading UTF-16 from a stream. Comparing whole contents through
 * Entries also reveals strings wrongly kept or moved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fonts/kvClasses3.h"
#include "platform/base/Streams.h"

namespace seitenwerk {

namespace {

std::vector<WideString> Entries(const TWideStrings& list) {
  std::vector<WideString> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

TEST(WideStrings, IndexedOperationsIgnoreIndexesOutOfRange) {
  TWideStrings list;
  EXPECT_EQ(list.Add(u"a"), 0);
  EXPECT_EQ(list.Add(u"c"), 1);
  list.Insert(1, u"b");          // in range: moves "c" back
  list.Insert(3, u"d");          // at Count: appends
  list.Insert(7, u"never");      // beyond: nothing
  list.Insert(-1, u"never");
  EXPECT_EQ(Entries(list), (std::vector<WideString>{u"a", u"b", u"c", u"d"}));

  list.Put(0, u"A");
  list.Put(4, u"e");             // at Count: appends
  list.Put(9, u"never");
  list.Delete(9);
  list.Delete(-1);
  list.Delete(1);
  EXPECT_EQ(Entries(list), (std::vector<WideString>{u"A", u"c", u"d", u"e"}));
  EXPECT_EQ(list.Get(4), u"");
  EXPECT_EQ(list.Get(-1), u"");

  // Ä and ä differ for IndexOf but match once case is ignored, so the folding has to reach beyond
  // ASCII.
  list.SetStrings(1, u"\u00C4rger");
  EXPECT_EQ(list.IndexOf(u"\u00E4rger"), -1);
  EXPECT_EQ(list.IndexOfIgnoreCase(u"\u00E4RGER"), 1);
  EXPECT_EQ(list.IndexOf(u"d"), 2);
  EXPECT_EQ(list.IndexOf(u"zz"), -1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(WideStrings, SetTextStrSplitsAtEveryLineEnd) {
  struct Case {
    WideString text;
    std::vector<WideString> lines;
  };
  // CR LF is one line end but LF CR is two, and a closing line end adds no empty line. The
  // explicit length 9 carries the NUL and "lost" into the string; without it the literal would
  // stop at "kept".
  const Case cases[] = {
      {u"", {}},
      {u"one", {u"one"}},
      {u"one\r\ntwo\nthree\rfour", {u"one", u"two", u"three", u"four"}},
      {u"a\r\n", {u"a"}},
      {u"a\n\nb", {u"a", u"", u"b"}},
      {u"\r\n", {u""}},
      {u"\n\r", {u"", u""}},
      {WideString(u"kept\0lost", 9), {u"kept"}},
  };
  for (const Case& c : cases) {
    TWideStrings list;
    // This earlier entry must be gone afterwards, as the text replaces the list.
    list.Add(u"old");
    list.SetTextStr(c.text);
    EXPECT_EQ(Entries(list), c.lines);
  }
}

TEST(WideStrings, LoadFromStreamReadsTheRestAsUtf16) {
  const WideString text = u"skip\u20AC line\r\nsecond";
  TMemoryStream stream;
  stream.WriteBuffer(text.data(), text.size() * 2);
  stream.SetPosition(8);  // past "skip"
  TWideStrings list;
  list.LoadFromStream(stream);
  EXPECT_EQ(Entries(list), (std::vector<WideString>{u"\u20AC line", u"second"}));
}

}  // namespace

}  // namespace seitenwerk
