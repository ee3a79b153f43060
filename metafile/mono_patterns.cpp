// Monochrome pattern brushes have no colours of their own: where they paint, their 0 bits take
// the text colour and their 1 bits the background colour of the moment, as a device does.

#include <algorithm>

#include "metafile/kvMetafileProcessor.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

void TkvMetafileProcessor::PaintMonoPattern(TBrush& brush) const {
  const std::shared_ptr<TBitmap>& pattern = brush.Bitmap();
  if (!pattern || pattern->PixelFormat() != TPixelFormat::pf1bit) return;
  if (std::find(FMonoPatterns.begin(), FMonoPatterns.end(), pattern) == FMonoPatterns.end()) return;
  // One painted bitmap per pattern and pair of colours, so that equal fills share one pattern.
  for (const TPaintedPattern& p : FPaintedPatterns)
    if (p.Source == pattern && p.Text == FTextColor && p.Back == FBKColor) {
      brush.SetBitmap(p.Painted);
      return;
    }
  auto painted = std::make_shared<TBitmap>(pattern->Width(), pattern->Height(), TPixelFormat::pf24bit);
  for (int y = 0; y < pattern->Height(); ++y) {
    const std::uint8_t* row = pattern->ScanLine(y);
    for (int x = 0; x < pattern->Width(); ++x)
      painted->SetPixel(x, y, (row[x / 8] >> (7 - x % 8)) & 1 ? FBKColor : FTextColor);
  }
  FPaintedPatterns.push_back({pattern, FTextColor, FBKColor, painted});
  brush.SetBitmap(std::move(painted));
}

}  // namespace seitenwerk
