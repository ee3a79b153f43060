/*
 * Converts lengths from the caller's measurement unit to native pixels. SetMeasurementUnit stores
 * one factor and passes it to the page, text formatting and table settings, which must agree with
 * the engine; UnitToNativeX and UnitToNativeY apply it to single values.
 */
#include "engine/kvCstDocEng.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

// With 4/3 pixels per point, an inch gives 96 and a twip 1/15. A value outside the enumeration
// counts as pixels.
double UnitConversionFactor(TkvUnitType unit) {
  switch (unit) {
    case TkvUnitType::muPixels: return 1;
    case TkvUnitType::muInches: return 72 * PixelsPerPoint();
    case TkvUnitType::muMM: return 2.83464 * PixelsPerPoint();
    case TkvUnitType::muPoints: return PixelsPerPoint();
    case TkvUnitType::muTwips: return 0.05 * PixelsPerPoint();
  }
  return 1;
}

void TkvCustomDocumentEngine::SetMeasurementUnit(TkvUnitType value) {
  FMeasurementUnit = value;
  FNativeConversionFactor = UnitConversionFactor(value);
  // Stored lengths keep their native values; only later writes use the new factor.
  FPage->SetNativeFactor(FNativeConversionFactor);
  FTextFormatting->SetNativeFactor(FNativeConversionFactor);
  FTableSettings->SetNativeFactor(FNativeConversionFactor);
}

// The resolution is a divisor in UnitToNativeX, so zero and negative values are ignored and the
// old one stays.
void TkvCustomDocumentEngine::SetInputXRes(int value) {
  if (value > 0) FInputXRes = value;
}

void TkvCustomDocumentEngine::SetInputYRes(int value) {
  if (value > 0) FInputYRes = value;
}

// A factor of exactly 1 means pixel input, which is taken at the input resolution.
double TkvCustomDocumentEngine::UnitToNativeX(double X) const {
  double result = X * FNativeConversionFactor;
  // At 96 screen pixels per inch and an input resolution of 192, an X of 100 becomes 50.
  if (FNativeConversionFactor == 1) result = result * ScreenPixelsPerInch() / FInputXRes;
  return result;
}

double TkvCustomDocumentEngine::UnitToNativeY(double Y) const {
  double result = Y * FNativeConversionFactor;
  if (FNativeConversionFactor == 1) result = result * ScreenPixelsPerInch() / FInputYRes;
  return result;
}

// Converts the edges only; callers add the band's origin where they need it.
TkvRect TkvCustomDocumentEngine::UnitRectToNative(const TkvRect& rect) const {
  return {UnitToNativeX(rect.Left), UnitToNativeY(rect.Top), UnitToNativeX(rect.Right), UnitToNativeY(rect.Bottom)};
}

}  // namespace seitenwerk
