// The binary raster operation (SETROP2) applied to pens and brushes as the drawing would look on
// a white page: the page is the destination, so each operation becomes a colour, or nothing at
// all where it would leave the page as it is.

#include "metafile/kvMetafileProcessor.h"
#include "platform/metafile/GdiConstants.h"

namespace seitenwerk {

namespace {

// The operation's result for one 8-bit channel of the pen over white; bit (2p + d) of the code
// is the result for pen bit p and destination bit d.
std::uint32_t MixChannel(std::uint32_t code, std::uint32_t pen) {
  const std::uint32_t onWhiteIfSet = (code >> 3) & 1 ? 0xFF : 0, onWhiteIfClear = (code >> 1) & 1 ? 0xFF : 0;
  return (pen & onWhiteIfSet) | (~pen & onWhiteIfClear & 0xFF);
}

bool DependsOnDestination(std::uint32_t code) { return ((code >> 1) & 5) != (code & 5); }

}  // namespace

std::optional<TColor> TkvMetafileProcessor::MixedColor(TColor color) const {
  if (FROP2 < R2_BLACK || FROP2 > R2_WHITE || FROP2 == R2_COPYPEN) return color;
  const std::uint32_t code = FROP2 - 1;
  const std::uint32_t rgb = ColorToRGB(color);
  const std::uint32_t mixed =
      MixChannel(code, rgb & 0xFF) | (MixChannel(code, (rgb >> 8) & 0xFF) << 8) | (MixChannel(code, (rgb >> 16) & 0xFF) << 16);
  // A result that is the white page itself leaves the page as it was: nothing is drawn, so
  // that what lies below stays visible.
  if (mixed == 0xFFFFFF && DependsOnDestination(code)) return std::nullopt;
  return static_cast<TColor>(mixed);
}

void TkvMetafileProcessor::MixPenAndBrush(TPen& pen, TBrush* brush) const {
  if (brush) PaintMonoPattern(*brush);
  if (pen.Style() != TPenStyle::psClear) {
    if (const auto c = MixedColor(pen.Color()))
      pen.SetColor(*c);
    else
      pen.SetStyle(TPenStyle::psClear);
  }
  if (brush && brush->Style() != TBrushStyle::bsClear && !brush->Bitmap()) {
    if (const auto c = MixedColor(brush->Color()))
      brush->SetColor(*c);
    else
      brush->SetStyle(TBrushStyle::bsClear);
  }
}

}  // namespace seitenwerk
