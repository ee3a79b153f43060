#pragma once
// How wide and high a text comes out in a font on the screen, in screen pixels: the measure
// that every layout of the engine and the PDF writer uses. Safe to call from any thread.

#include <functional>

#include "platform/base/GraphicsObjects.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

// Extent of a text in screen pixels.
struct TTextSize {
  int Width = 0;
  int Height = 0;
};
// Measures a text in a font the way the screen lays it out.
using TTextMeasurer = std::function<TTextSize(const WideString& text, const TFont& font)>;
// Replaces the measurement behind MeasureText for the whole process (tests that want fixed
// metrics); an empty function returns to the font system's measurement.
void SetTextMeasurer(TTextMeasurer measurer);
// The text's extent with the installed faces' screen metrics, unless a measurement replaces it.
TTextSize MeasureText(const WideString& text, const TFont& font);

// Widens one line to targetWidth pixels by inserting blanks between its words, or between its
// characters when it has no blank.
WideString JustifyText(const WideString& text, const TFont& font, double targetWidth);

}  // namespace seitenwerk
