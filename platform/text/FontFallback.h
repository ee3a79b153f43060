#pragma once
// Faces that stand in for a font whose face lacks characters of a text: the installed outline
// face fontconfig ranks nearest the font (family, weight, slant) among those that have a glyph for
// every character, or for the most of them when none has all.

#include <string_view>

#include "platform/base/GraphicsObjects.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

// The family name of the stand-in face; empty when no installed face has a glyph for any
// character of the text. Control characters and blanks are not asked for. Answers are kept per
// font and set of characters with the font answers (FontAnswers.h). Safe to call from any thread.
WideString FallbackFontFamily(std::u16string_view text, const TFont& font);

}  // namespace seitenwerk
