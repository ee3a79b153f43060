#pragma once
// Turns numbers, colours, byte strings and texts into the exact character sequences of PDF
// syntax. Every number in a content stream or dictionary goes through FormatNumber or
// FormatNumberShort; neither depends on the locale, and both are safe to call from any thread.

#include <string>

#include "platform/base/Colors.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/NumberText.h"
#include "platform/base/Unicode.h"
#include "platform/text/TextMeasurement.h"

namespace seitenwerk {

// "r g b" with each component as c / 255 with four decimals; system colours are resolved first.
std::string FormatColor(TColor color);
// FormatColor's text appended to text.
void AppendColor(std::string& text, TColor color);
// "RRGGBB", upper-case; system colours are resolved first.
std::string FormatColorHex(TColor color);

// Two upper-case hexadecimal digits per byte.
std::string HexOfBytes(const std::string& bytes);
// Four upper-case hexadecimal digits per UTF-16 code unit.
std::string HexOfUTF16(const WideString& text);

// The contents of a PDF literal string (without the parentheses): escapes "\", "(", ")" and
// the control characters BS, FF, LF, CR; a tab becomes blanks up to the next multiple of eight
// columns. Characters above 127 pass through unchanged.
std::string EscapeLiteralString(const std::string& text);
WideString EscapeLiteralString(const WideString& text);

// Escapes the PDF delimiters ( ) < > [ ] { } / % of a name as "#" and two hexadecimal digits.
std::string EncodeFontName(const std::string& name);

double PixelsToPoints(double pixels);
double PointsToPixels(double points);
double DegToRad(double degrees);
double RadToDeg(double radians);

WideString ReverseText(const WideString& text);
// Removes one final CR LF.
std::string StripTrailingCRLF(const std::string& bytes);

}  // namespace seitenwerk
