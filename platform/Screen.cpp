/*
 * Holds one process-wide resolution, 96 pixels per inch until set, which can change only before
 * the lock is taken.
 */
#include "platform/Screen.h"

#include "platform/Exceptions.h"

namespace {
int gPixelsPerInch = 96;
bool gLocked = false;
}  // namespace

int ScreenPixelsPerInch() { return gPixelsPerInch; }
double PixelsPerPoint() { return gPixelsPerInch / 72.0; }

void SetScreenPixelsPerInch(int pixelsPerInch) {
  // Once locked, even setting the same value again throws.
  if (gLocked) throw EInvalidGraphicOperation("The screen resolution is already fixed");
  if (pixelsPerInch < 1 || pixelsPerInch > 10000) throw EInvalidGraphicOperation("Invalid screen resolution");
  gPixelsPerInch = pixelsPerInch;
}

void LockScreenPixelsPerInch() { gLocked = true; }
bool IsScreenPixelsPerInchLocked() { return gLocked; }
