/*
 * Takes the family name the fallback lookup returns, shapes the same text with it and expects no
 * missing glyph, then checks that text no face can show gets an empty name.
 */
#include <gtest/gtest.h>

#include "platform/text/FontFallback.h"
#include "platform/text/TextShaping.h"

namespace seitenwerk {

namespace {

TFont Font(const WideString& name) {
  TFont font;
  font.SetName(name);
  font.SetHeight(-20);
  return font;
}

TEST(FontFallbackTest, TheStandInFaceHasEveryCharacterOfTheText) {
  struct Case {
    const char* Name;
    std::u16string Text;
  };
  const Case cases[] = {{"Chinese", u"\u4F60\u597D"}, {"Hebrew", u"\u05E9\u05DC\u05D5\u05DD"}, {"Thai", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const WideString family = FallbackFontFamily(c.Text, Font(u"Arial"));
    // An empty name would still resolve to the default face, so shaping is checked only after a
    // family was really found.
    ASSERT_FALSE(family.empty());
    EXPECT_FALSE(ShapeText(c.Text, TScriptAnalysis{}, Font(family)).MissingGlyphs);
  }
}

TEST(FontFallbackTest, TextNoFaceCanShowHasNoStandIn) {
  // Blanks and controls ask for no glyph; noncharacters are in no face.
  EXPECT_TRUE(FallbackFontFamily(u" \t\u200B", Font(u"Arial")).empty());
  EXPECT_TRUE(FallbackFontFamily(u"\uFDD0\uFDD1", Font(u"Arial")).empty());
}

}  // namespace

}  // namespace seitenwerk
