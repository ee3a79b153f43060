#include "pdf/PdfFormatting.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "pdf/kvPDFEng.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Screen.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {

TEST(FormatNumber, FixedPointWithFourDecimals) {
  const struct {
    double Value;
    const char* Text;
  } cases[] = {
      {0, "0.0000"},
      {0.75, "0.7500"},
      {612, "612.0000"},
      {-3.14159, "-3.1416"},
      {1E6, "1000000.0000"},
      {1E20, "100000000000000000000.0000"},  // never exponent form
      {1152921504606846976.0, "1152921504606846980.0000"},  // 2^60 kept to 18 digits
      {0.00005, "0.0001"},                   // a dropped 5 rounds up ...
      {-0.00005, "-0.0001"},                 // ... away from zero
      {2.00005, "2.0000"},                   // 18 digits see 2.0000499…; 15 would round up
      {0.00004999, "0.0000"},
      {-0.00001, "0.0000"},  // rounds to zero: no sign
      {-0.0, "0.0000"},
      {9.99995, "10.0000"},  // carry into a new integer digit
      {-99.99999, "-100.0000"},
      {1.23456789, "1.2346"},
      {0.1 + 0.2, "0.3000"},
      {123456789.12345, "123456789.1234"},  // stored as …12344999…
      {7.12345, "7.1235"},                   // stored as …1234500000000001
      {0.49995, "0.5000"},
      {999999999.99995, "1000000000.0000"},  // stored as …99995005: carry across the point
      {1234567890.98765, "1234567890.9876"},  // beyond 1E9 18 digits see …98764999
      {-4503599627.37049, "-4503599627.3705"},
      {12345.00004999, "12345.0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.Value), c.Text) << c.Value;
    std::string appended = "x ";
    AppendNumber(appended, c.Value);
    EXPECT_EQ(appended, "x " + std::string(c.Text)) << c.Value;
  }
}

TEST(FormatNumber, NonFiniteValuesStayValidSyntax) {
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN()), "0.0000");
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity()), "0.0000");
}

TEST(FormatNumberShort, ShortestGeneralForm) {
  const struct {
    double Value;
    const char* Text;
  } cases[] = {
      {0.5, "0.5"},
      {905, "905"},
      {0, "0"},
      {-0.0, "0"},
      {-12.25, "-12.25"},
      {1E6, "1000000"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {-0.0000015, "-1.5E-6"},
      {1E14, "100000000000000"},
      {1E15, "1E15"},
      {1.5E20, "1.5E20"},
      {0.1 + 0.2, "0.3"},                        // 15 significant digits hide the binary error
      {123456789012345678.0, "1.23456789012346E17"},
      {999999999999999.9, "1E15"},               // rounding to 15 digits moves the exponent
      {1234.5, "1234.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumberShort(c.Value), c.Text) << c.Value;
}

TEST(NumberFormatters, IgnoreAGermanLocale) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
  std::locale::global(std::locale("de_DE.UTF-8"));
  // The locale really is in force: the C library writes a decimal comma.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  const std::string cLibrary = probe;
  const std::string number = FormatNumber(-1234.5678);
  const std::string shortNumber = FormatNumberShort(1234.5);
  const std::string colour = FormatColor(RGB(128, 0, 255));
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, previous.c_str());

  EXPECT_EQ(cLibrary, "0,5");
  EXPECT_EQ(number, "-1234.5678");
  EXPECT_EQ(shortNumber, "1234.5");
  EXPECT_EQ(colour, "0.5020 0.0000 1.0000");
}

TEST(FormatColor, ComponentsRedFirstAndSystemColoursResolved) {
  EXPECT_EQ(FormatColor(clWhite), "1.0000 1.0000 1.0000");
  EXPECT_EQ(FormatColor(clBlack), "0.0000 0.0000 0.0000");
  EXPECT_EQ(FormatColor(clRed), "1.0000 0.0000 0.0000");
  EXPECT_EQ(FormatColor(RGB(128, 1, 254)), "0.5020 0.0039 0.9961");
  // Every component is c / 255 through FormatNumber, in each of the three places.
  for (int c = 0; c < 256; ++c) {
    const std::string n = FormatNumber(c / 255.0);
    std::string expected = n;
    expected.append(" ").append(FormatNumber((255 - c) / 255.0)).append(" ").append(n);
    ASSERT_EQ(FormatColor(RGB(c, 255 - c, c)), expected) << c;
  }
  const std::uint32_t window = ColorToRGB(clWindowText);
  EXPECT_EQ(FormatColor(clWindowText), FormatColor(static_cast<TColor>(window)));
  EXPECT_EQ(FormatColorHex(RGB(0x12, 0xAB, 0xFE)), "12ABFE");
  EXPECT_EQ(FormatColorHex(clBlue), "0000FF");
  EXPECT_EQ(FormatColorHex(clBtnFace), FormatColorHex(static_cast<TColor>(ColorToRGB(clBtnFace))));
}

TEST(HexStrings, UpperCaseDigits) {
  EXPECT_EQ(HexOfBytes(std::string("\x00\x0F\xAB\xFF", 4)), "000FABFF");
  EXPECT_EQ(HexOfBytes(""), "");
  EXPECT_EQ(HexOfUTF16(u"Ab\u20AC\U0001F600"), "00410062" "20AC" "D83DDE00");
}

TEST(EscapeLiteralString, EscapesAndTabStops) {
  const struct {
    std::string Text, Expected;
  } cases[] = {
      {"x(y)", "x\\(y\\)"},
      {"a\\b", "a\\\\b"},
      {"a\tb", "a" + std::string(7, ' ') + "b"},
      {"\t\t", std::string(16, ' ')},
      {"1234567\t", "1234567 "},
      {"12345678\t", "12345678" + std::string(8, ' ')},
      // Escaped characters still take one column ...
      {"(\t", "\\(" + std::string(7, ' ')},
      {"\r\n\t", "\\r\\n" + std::string(6, ' ')},
      // ... backspace and form feed take none.
      {"\b\f\t", "\\b\\f" + std::string(8, ' ')},
      {"\xE4\t", "\xE4" + std::string(7, ' ')},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeLiteralString(c.Text), c.Expected) << c.Text;
  EXPECT_EQ(EscapeLiteralString(WideString(u"\u00E4(\t\u20AC")), WideString(u"\u00E4\\(      \u20AC"));
}

TEST(EncodeFontName, EscapesDelimitersOnly) {
  EXPECT_EQ(EncodeFontName("A/B"), "A#2FB");
  EXPECT_EQ(EncodeFontName("()<>[]{}/%"), "#28#29#3C#3E#5B#5D#7B#7D#2F#25");
  EXPECT_EQ(EncodeFontName("Times New Roman#1"), "Times New Roman#1");
}

TEST(UnitHelpers, ConvertWithTheScreenResolution) {
  EXPECT_DOUBLE_EQ(PixelsToPoints(800), 800.0 / ScreenPixelsPerInch() * 72);
  EXPECT_DOUBLE_EQ(PointsToPixels(PixelsToPoints(123)), 123);
  EXPECT_DOUBLE_EQ(DegToRad(180), 3.14159265358979323846);
  EXPECT_DOUBLE_EQ(RadToDeg(3.14159265358979323846), 180);
}

TEST(TextHelpers, ReverseAndStrip) {
  EXPECT_EQ(ReverseText(u"abc"), u"cba");
  EXPECT_EQ(StripTrailingCRLF("ab\r\n\r\n"), "ab\r\n");
  EXPECT_EQ(StripTrailingCRLF("ab\n"), "ab\n");
  EXPECT_EQ(StripTrailingCRLF("\r"), "\r");
}

// Fixed metrics: every character is 10 pixels wide, a blank 5.
class JustifyTextTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetTextMeasurer([](const WideString& text, const TFont&) {
      TTextSize size{0, 12};
      for (const char16_t ch : text) size.Width += ch == u' ' ? 5 : 10;
      return size;
    });
  }
  void TearDown() override { SetTextMeasurer(nullptr); }
  TFont FFont;
};

TEST_F(JustifyTextTest, DistributesBlanksTowardTheEnd) {
  const struct {
    WideString Text;
    double Target;
    WideString Expected;
  } cases[] = {
      {u"", 100, u""},
      {u"ab cd", 45, u"ab cd"},                  // already as wide as the target
      {u"ab cd ef", 70 + 25, u"ab   cd    ef"},  // c = 5 over two gaps: 2, 3
      {u"a b c d", 55 + 25, u"a  b   c   d"},   // c = 5 over three gaps: 1, 2, 2
      {u"ab  cd", 50 + 10, u"ab    cd"},       // consecutive blanks are pieces of their own
      {u"  ab cd", 55 + 10, u"  ab   cd"},      // leading blanks stay in the first piece
      {u"abcd", 40 + 15, u"a b c d"},           // no blank: between the characters
      {u"abc", 30 + 25, u"a  b   c"},
      {u"ab cd ef", 50, u"ab cd ef"},           // wider than the target: unchanged
      {u"ab cd", 45 + 12.5, u"ab   cd"},        // 2.5 blanks round to the even 2
      {u"ab cd", 45 + 17.5, u"ab     cd"},      // 3.5 blanks round to the even 4
  };
  for (const auto& c : cases)
    EXPECT_EQ(WideToUtf8(JustifyText(c.Text, FFont, c.Target)), WideToUtf8(c.Expected)) << WideToUtf8(c.Text);
}

TEST(MeasureText, AnEngineKeepsAReplacedMeasurement) {
  SetTextMeasurer([](const WideString&, const TFont&) { return TTextSize{7, 3}; });
  { TkvPDFEngine engine; }
  EXPECT_EQ(MeasureText(u"x", TFont()).Width, 7);
  SetTextMeasurer(nullptr);
  EXPECT_EQ(MeasureText(u"x", TFont()).Width, GetTextExtent(u"x", TFont()).cx);
}

}  // namespace

}  // namespace seitenwerk
