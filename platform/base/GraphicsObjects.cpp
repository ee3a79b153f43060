/*
 * Converts font sizes between points and pixel heights at the font's own resolution, and copies
 * and compares fonts field by field.
 */
#include "platform/base/GraphicsObjects.h"

#include "platform/base/Arithmetic.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

TFont::TFont() : FName(u"MS Sans Serif"), FPixelsPerInch(ScreenPixelsPerInch()) {
  // At 96 pixels per inch, 8 × 96 / 72 = 10.67 rounds to 11 and is stored as −11, an em height.
  FHeight = -MulDiv(8, FPixelsPerInch, 72);
}

// A height of −11 at 96 pixels per inch gives 8.25, rounded to 8.
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(int points) { FHeight = -MulDiv(points, FPixelsPerInch, 72); }

void TFont::Assign(const TFont& source) {
  FName = source.FName;
  FHeight = source.FHeight;
  FPixelsPerInch = source.FPixelsPerInch;
  FColor = source.FColor;
  FStyle = source.FStyle;
  FPitch = source.FPitch;
  FCharset = source.FCharset;
  FOrientation = source.FOrientation;
}

// A new field must be added both here and in Assign.
bool TFont::SameAttributes(const TFont& o) const {
  return FName == o.FName && FHeight == o.FHeight && FPixelsPerInch == o.FPixelsPerInch && FColor == o.FColor &&
         FStyle == o.FStyle && FPitch == o.FPitch && FCharset == o.FCharset && FOrientation == o.FOrientation;
}

}  // namespace seitenwerk
