#pragma once
// Pixel formats of bitmaps: bits per pixel of the stored samples.

namespace seitenwerk {

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

}  // namespace seitenwerk
