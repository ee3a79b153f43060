#include <gtest/gtest.h>

#include "platform/text/FontSystem.h"
#include "platform/text/TextMeasurement.h"

namespace seitenwerk {

namespace {

TEST(TextMeasurer, MeasuresWithTheInstalledFacesWithoutAnyEngine) {
  SetTextMeasurer(nullptr);
  TFont font;
  font.SetName(u"Arial");
  font.SetHeight(-16);
  const TSize extent = GetTextExtent(u"Hello World", font);
  const TTextSize measured = MeasureText(u"Hello World", font);
  EXPECT_EQ(measured.Width, extent.cx);
  EXPECT_EQ(measured.Height, extent.cy);
  EXPECT_GT(measured.Width, MeasureText(u"Hello", font).Width);
  // Justifying to the width of a line with two more blanks inserts exactly those blanks.
  EXPECT_EQ(JustifyText(u"a b", font, MeasureText(u"a   b", font).Width), u"a   b");
}

}  // namespace

}  // namespace seitenwerk
