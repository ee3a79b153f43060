/*
 * Holds one process-wide resolution that starts at 96 and derives from it the conversions between
 * pixels, points and hundredths of a millimetre. A change is accepted until the lock is set, so
 * lengths converted before and after a change would not agree.
 */
#include "platform/base/Screen.h"

#include "platform/base/Arithmetic.h"
#include "platform/base/Exceptions.h"
#include "platform/base/StartupSetting.h"

namespace seitenwerk {

namespace {
TStartupSetting<int> gPixelsPerInch(96);
}  // namespace

int ScreenPixelsPerInch() { return gPixelsPerInch.Get(); }
double PixelsPerPoint() { return ScreenPixelsPerInch() / 72.0; }

void SetScreenPixelsPerInch(int pixelsPerInch) {
  if (gPixelsPerInch.IsFixed()) throw EInvalidGraphicOperation("The screen resolution is already fixed");
  if (pixelsPerInch < 1 || pixelsPerInch > 10000) throw EInvalidGraphicOperation("Invalid screen resolution");
  // TrySet tests again under its lock, since another thread may fix the setting after the check
  // above.
  if (!gPixelsPerInch.TrySet(pixelsPerInch))
    throw EInvalidGraphicOperation("The screen resolution is already fixed");
}

void LockScreenPixelsPerInch() { gPixelsPerInch.Fix(); }
bool IsScreenPixelsPerInchLocked() { return gPixelsPerInch.IsFixed(); }

int HundredthsOfMillimetreToPixels(std::int64_t hundredths) {
  return static_cast<int>(RoundHalfEven(static_cast<double>(hundredths) * ScreenPixelsPerInch() / 2540.0));
}

// At 96 pixels per inch, 12 pixels give 317.5 and become 318, while 36 give 952.5 and become 952.
int PixelsToHundredthsOfMillimetre(std::int64_t pixels) {
  return static_cast<int>(RoundHalfEven(static_cast<double>(pixels) * 2540.0 / ScreenPixelsPerInch()));
}

}  // namespace seitenwerk
