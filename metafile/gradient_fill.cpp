// Gradient fills: rectangles become images of their colour ramp, triangles polygons of their
// mean colour.

#include <algorithm>
#include <cmath>

#include "metafile/kvMetafileProcessor.h"
#include "platform/imaging/Bitmap.h"
#include "platform/metafile/GdiConstants.h"

namespace seitenwerk {

namespace {

// A ramp image larger than this on a side is drawn stretched from this many samples.
constexpr double MaxRampSamples = 4096;

// Vertex colours have 16 bits a channel, so dividing by 256 keeps the high byte: 32768 gives 128.
// 65535 gives 255.99, which the clamp cuts to 255.
std::uint8_t Channel(double value) { return static_cast<std::uint8_t>(std::clamp(value / 256.0, 0.0, 255.0)); }

}  // namespace

// Parts are handled independently and appended in record order, so one that is skipped does not
// stop those after it. An unknown mode adds nothing.
void TkvMetafileProcessor::DoGradientFill(const TEmrGradientFill& r) {
  const std::uint32_t vertices = r.VertexCount();
  const bool triangles = r.Mode() == GRADIENT_FILL_TRIANGLE, vertical = r.Mode() == GRADIENT_FILL_RECT_V;
  if (!triangles && !vertical && r.Mode() != GRADIENT_FILL_RECT_H) return;
  for (std::uint32_t part = 0; part < r.PartCount(); ++part) {
    std::vector<TEmfGradientVertex> v;
    for (std::size_t k = 0; k < r.PartVertices(); ++k) {
      const std::uint32_t index = r.PartVertex(part, k);
      // A part that names a vertex the record does not have is left out.
      if (index >= vertices) break;
      v.push_back(r.Vertex(index));
    }
    // Fewer vertices than expected means the loop above broke off at a bad index.
    if (v.size() != r.PartVertices()) continue;
    if (triangles) {
      auto item = NewPlainShape(TkvShapeType::stPolygon, {NativePoint(v[0].Point.X, v[0].Point.Y),
                                                          NativePoint(v[1].Point.X, v[1].Point.Y),
                                                          NativePoint(v[2].Point.X, v[2].Point.Y)});
      // Without this the polygon would be outlined with the current pen.
      item->Pen().SetStyle(TPenStyle::psClear);
      TBrush mean;
      // Reds of 65280, 0 and 0 average 21760, which becomes 85.
      mean.SetColor(RGB(Channel((v[0].Red + v[1].Red + v[2].Red) / 3.0), Channel((v[0].Green + v[1].Green + v[2].Green) / 3.0),
                        Channel((v[0].Blue + v[1].Blue + v[2].Blue) / 3.0)));
      item->SetBrush(mean);
      AppendItem(std::move(item));
      continue;
    }
    // MapPoint leaves out the start offset, so it is added when the item is placed.
    const TkvPoint a = MapPoint(v[0].Point.X, v[0].Point.Y), b = MapPoint(v[1].Point.X, v[1].Point.Y);
    const double left = std::min(a.X, b.X), right = std::max(a.X, b.X), top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y);
    // Written as a negation so that NaN coordinates are rejected too. Past this line from and to
    // differ, which keeps the division by their difference valid.
    if (!(right > left && bottom > top)) continue;
    // The ramp runs from the first vertex's colour to the second's along one axis.
    const double from = vertical ? a.Y : a.X, to = vertical ? b.Y : b.X;
    // One sample per native unit, rounded up: a side of 10.2 gets 11, one of 10000 gets 4096.
    const int samples = static_cast<int>(std::clamp(std::ceil(vertical ? bottom - top : right - left), 1.0, MaxRampSamples));
    auto ramp = std::make_unique<TBitmap>(vertical ? 1 : samples, vertical ? samples : 1, TPixelFormat::pf24bit);
    for (int i = 0; i < samples; ++i) {
      // Colours are taken at the middle of each sample: with 4 samples over 0 to 100 the first
      // lies at 12.5.
      const double at = (vertical ? top : left) + (i + 0.5) * ((vertical ? bottom - top : right - left) / samples);
      // When the first vertex is the right or lower one, both differences are negative and the
      // ramp reverses: from 100 to 0, position 12.5 gives 0.875.
      const double t = std::clamp((at - from) / (to - from), 0.0, 1.0);
      const TColor c = RGB(Channel(v[0].Red + t * (v[1].Red - v[0].Red)), Channel(v[0].Green + t * (v[1].Green - v[0].Green)),
                           Channel(v[0].Blue + t * (v[1].Blue - v[0].Blue)));
      ramp->SetPixel(vertical ? 0 : i, vertical ? i : 0, c);
    }
    auto item = NewImageItem();
    item->SetX(left + FStartX);
    item->SetY(top + FStartY);
    item->SetWidth(right - left);
    item->SetHeight(bottom - top);
    item->SetDisplayRect({item->X(), item->Y(), item->X() + item->Width(), item->Y() + item->Height()});
    // The bitmap is one pixel thick across the ramp, so it must be stretched to fill the
    // rectangle.
    item->Settings().SetStretch(true);
    item->SetIndexNo(FEngine.AddImageResource(std::move(ramp)));
    AppendItem(std::move(item));
  }
}

}  // namespace seitenwerk
