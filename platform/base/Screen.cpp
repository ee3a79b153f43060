#include "platform/base/Screen.h"

#include "platform/base/Arithmetic.h"
#include "platform/base/Exceptions.h"

namespace seitenwerk {

namespace {
int gPixelsPerInch = 96;
bool gLocked = false;
}  // namespace

int ScreenPixelsPerInch() { return gPixelsPerInch; }
double PixelsPerPoint() { return gPixelsPerInch / 72.0; }

void SetScreenPixelsPerInch(int pixelsPerInch) {
  if (gLocked) throw EInvalidGraphicOperation("The screen resolution is already fixed");
  if (pixelsPerInch < 1 || pixelsPerInch > 10000) throw EInvalidGraphicOperation("Invalid screen resolution");
  gPixelsPerInch = pixelsPerInch;
}

void LockScreenPixelsPerInch() { gLocked = true; }
bool IsScreenPixelsPerInchLocked() { return gLocked; }

int HundredthsOfMillimetreToPixels(std::int64_t hundredths) {
  return static_cast<int>(RoundHalfEven(static_cast<double>(hundredths) * ScreenPixelsPerInch() / 2540.0));
}

int PixelsToHundredthsOfMillimetre(std::int64_t pixels) {
  return static_cast<int>(RoundHalfEven(static_cast<double>(pixels) * 2540.0 / ScreenPixelsPerInch()));
}

}  // namespace seitenwerk
