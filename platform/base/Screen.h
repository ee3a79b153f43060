#pragma once
// The screen resolution every native length refers to. It is fixed once the program (or the
// first engine) starts; tests may set it before that.

#include <cstdint>

namespace seitenwerk {

// Pixels per inch of the screen, 96 unless set before it was locked.
int ScreenPixelsPerInch();
// ScreenPixelsPerInch / 72.
double PixelsPerPoint();
// Sets the resolution; raises EInvalidGraphicOperation once the resolution is locked or for a
// value outside 1 … 10000.
void SetScreenPixelsPerInch(int pixelsPerInch);
// Fixes the resolution for the rest of the program's life (called by the engine's constructor).
void LockScreenPixelsPerInch();
bool IsScreenPixelsPerInchLocked();

// Pixels at ScreenPixelsPerInch of a length in 0.01 mm, rounded half to even.
int HundredthsOfMillimetreToPixels(std::int64_t hundredths);
// 0.01 mm of a length in pixels at ScreenPixelsPerInch, rounded half to even.
int PixelsToHundredthsOfMillimetre(std::int64_t pixels);

}  // namespace seitenwerk
