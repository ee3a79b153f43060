/*
 * Tests the small types and functions that the platform code builds on, from sets, colours and
 * text conversion to streams, fonts and the clock. Each test makes its own values and compares
 * results with literals, so the tests need no order among themselves. The ANSI code page and the
 * fixed clock live outside the test objects: one test checks that a refused change leaves the code
 * page as it was, and the other clears the clock when it is done.
 */
#include <gtest/gtest.h>

#include "platform/base/Arithmetic.h"
#include "platform/base/Clock.h"
#include "platform/base/Colors.h"
#include "platform/base/Exceptions.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Set.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/Unicode.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

enum class Kind { a, b, c, d };

TEST(SetTest, IncludeExcludeAndOperators) {
  TSet<Kind> s{Kind::a, Kind::c};
  EXPECT_TRUE(s.Contains(Kind::a));
  EXPECT_FALSE(s.Contains(Kind::b));
  // Both calls return the set, so they chain: {a, c} becomes {a, b, c}, then {b, c}. Below, *
  // keeps what both sets hold and - takes the second set's members away.
  s.Include(Kind::b).Exclude(Kind::a);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(s, (TSet<Kind>{Kind::b, Kind::c}));
  EXPECT_EQ((s * TSet<Kind>{Kind::c, Kind::d}), TSet<Kind>{Kind::c});
  EXPECT_EQ((s - TSet<Kind>{Kind::b}), TSet<Kind>{Kind::c});
  EXPECT_TRUE(TSet<Kind>{}.Empty());
}

TEST(ColorTest, SystemColorsResolveThroughTheDefaultTable) {
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
  EXPECT_EQ(ColorToRGB(clWindowText), 0x000000u);
  // Highlight is RGB 33 99 FF, stored as 0x00BBGGRR.
  EXPECT_EQ(ColorToRGB(clHighlight), 0xFF9933u);
  EXPECT_EQ(GetRValue(ColorToRGB(clHighlight)), 0x33);
}

TEST(UnicodeTest, Utf8RoundTripAndInvalidBytes) {
  // The literal is split after \x9F because the letter e is a hex digit and would be read as part
  // of the escape.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";
  const WideString wide = Utf8ToWide(text);
  EXPECT_EQ(wide, u"Grüße € \U0001F600");
  EXPECT_EQ(WideToUtf8(wide), text);
  // Each byte that cannot be decoded gives one U+FFFD and decoding goes on after it, so the two
  // bytes of the cut-off sequence below give two.
  EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToWide("\xE2\x82"), u"\uFFFD\uFFFD");  // truncated sequence
}

TEST(UnicodeTest, AnsiCodePages) {
  EXPECT_EQ(AnsiCodePage(), 1252);
  // The last character has no place in code page 1252 and becomes a question mark instead of
  // raising an error.
  EXPECT_EQ(WideToAnsi(u"€äŸ\u4E00"), std::string("\x80\xE4\x9F?"));
  EXPECT_EQ(AnsiToWide("\x80\xE4\x9F"), u"€äŸ");
  // A code page other than the default goes through the converters.
  EXPECT_EQ(WideToCodePage(u"ł", 1250), std::string("\xB3"));
  EXPECT_EQ(CodePageToWide("\xB3", 1250), u"ł");
  // A refused code page must leave the old one in force, which the next line checks.
  EXPECT_THROW(SetAnsiCodePage(99999), EConvertError);
  EXPECT_EQ(AnsiCodePage(), 1252);
}

TEST(StringListTest, SortedCaseInsensitiveLookupAndDuplicates) {
  TStringList list;
  list.SetSorted(true);
  int obj = 7;
  list.Add("Verdana");
  list.AddObject("arial", &obj);
  list.Add("Courier");
  // Sorting ignores case, so the list runs arial, Courier, Verdana; by byte value the lower-case
  // arial would come last.
  EXPECT_EQ(list.Strings(0), "arial");
  EXPECT_EQ(list.IndexOf("ARIAL"), 0);
  // The object moves with its string: arial was added second but sits at index 0.
  EXPECT_EQ(list.ObjectAs<int>(list.IndexOf("Arial")), &obj);
  EXPECT_EQ(list.Add("ARIAL"), 0);  // ignored duplicate
  EXPECT_EQ(list.Count(), 3);
  list.SetDuplicates(TDuplicates::dupError);
  EXPECT_THROW(list.Add("courier"), EStringListError);
  EXPECT_THROW(list.Strings(3), EStringListError);
  EXPECT_EQ(list.IndexOf("Times"), -1);
  // The list holds "arial", so the upper-case spelling that was found above is now a miss.
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("ARIAL"), -1);
}

TEST(StringListTest, SplitCommaText) {
  struct Case { std::string text; std::vector<std::string> parts; };
  // Commas and blanks both separate, and quotes protect a blank. Two commas in a row give an empty
  // part, but an empty text gives no parts at all.
  const Case cases[] = {
      {"1,3-5", {"1", "3-5"}},
      {"2 x 7", {"2", "x", "7"}},
      {"\"a b\",c", {"a b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.parts) << c.text;
}

TEST(StreamTest, MemoryStreamReadWriteSeek) {
  TMemoryStream s;
  s.WriteString("hello");
  // Writing inside the stream replaces bytes and keeps the rest: two bytes at position 1 turn
  // hello into hELlo.
  s.SetPosition(1);
  s.WriteString("EL");
  EXPECT_EQ(s.AsString(), "hELlo");
  // Two bytes are left from here. Read returns that smaller count, while ReadBuffer wants its full
  // count and raises at the end.
  s.SetPosition(3);
  char buf[4] = {};
  EXPECT_EQ(s.Read(buf, 4), 2u);
  EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
  EXPECT_THROW(s.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
}

TEST(StreamTest, FileStreamCreateAndErrors) {
  testing_support::TempDir dir;
  const std::string name = dir.File("out.bin");
  {
    TFileStream f(name, TFileMode::fmCreate);
    f.WriteString("abc");
    // The size follows writes, overwrites and truncation, and asking for it keeps the position.
    EXPECT_EQ(f.Size(), 3);
    // Three bytes written at position 1 of "abc" give "axyz", so the size grows by one, not by
    // three.
    f.SetPosition(1);
    f.WriteString("xyz");
    EXPECT_EQ(f.Size(), 4);
    f.SetPosition(2);
    EXPECT_EQ(f.Size(), 4);
    EXPECT_EQ(f.Position(), 2);
    f.SetSize(3);
    EXPECT_EQ(f.Size(), 3);
  }
  EXPECT_EQ(ReadFileBytes(name).size(), 3u);
  // The file exists from the block above, so exclusive creation must fail.
  EXPECT_THROW(TFileStream(name, TFileMode::fmCreateExclusive), EFCreateError);
  EXPECT_THROW(TFileStream(dir.File("missing"), TFileMode::fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(dir.File("no/such/dir/x"), TFileMode::fmCreate), EFCreateError);
}

TEST(GraphicsObjectsTest, FontSizeAndHeightAtScreenResolution) {
  // At 96 dpi a size of 8 points is 8 * 96 / 72 = 10.67, rounded to 11 pixels; the minus sign
  // marks a character height. Back from a cell height, 20 * 72 / 96 gives 15 with the sign turned.
  TFont f;
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Height(), -11);
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);
  f.SetHeight(20);  // a cell height gives a negative size
  EXPECT_EQ(f.Size(), -15);
  TFont g;
  g.Assign(f);
  EXPECT_TRUE(g.SameAttributes(f));
}

TEST(ArithmeticTest, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(MulDiv(8, 96, 72), 11);
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  // A zero divisor gives -1 rather than a fault, so this result alone does not tell an error from
  // a true -1.
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(RoundHalfEven(2.5), 2.0);
  EXPECT_EQ(RoundHalfEven(3.5), 4.0);
}

TEST(ClockTest, FixedClockIsReturnedUntilCleared) {
  TLocalTime fixed{2024, 2, 29, 13, 5, 9, 330};
  SetFixedClock(fixed);
  EXPECT_EQ(CurrentLocalTime().UtcOffsetMinutes, 330);
  EXPECT_EQ(CurrentLocalTime().Day, 29);
  // Without this the fixed time would stay in force for whatever asks for the time next.
  SetFixedClock(std::nullopt);
  EXPECT_GT(CurrentLocalTime().Year, 2000);
}

TEST(ExceptionTest, EngineMessagesAreExact) {
  EXPECT_STREQ(EFileCreateError().what(),
               "File could not be created!\r\n\r\nPossible cause: It could be in use by some other application");
  EXPECT_STREQ(EInvalidPageNumber().what(), "Invalid Page Number");
  EXPECT_STREQ(EInvalidEngineState().what(), "Not a valid Engine State identifier");
  EXPECT_STREQ(EUnsupportedGraphics().what(), "Unknown Graphics format");
  const ExInvalidImageFormat e;
  // Reads the message through the base type, as a handler that catches EImageExceptions would.
  EXPECT_STREQ(static_cast<const EImageExceptions&>(e).what(), "Invalid Image Format");
}

}  // namespace

}  // namespace seitenwerk
