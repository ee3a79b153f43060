// EMF+ linear gradient fills: the ramp is sampled into an image over the filled area, and the
// area, as a clip, cuts the image to its outline.

#include <algorithm>
#include <cmath>

#include "metafile/EmfPlusPlayer.h"
#include "platform/imaging/Bitmap.h"
#include "platform/metafile/GdiConstants.h"

namespace seitenwerk {

namespace {

// Samples per side of a ramp image; a larger area shows them stretched.
constexpr double MaxRampSamples = 512;
// Areas beyond any page are left to the plain colour.
constexpr double LargestSide = 1 << 24;

// The inverse of an affine map given by its origin and axis images; none when it is flat.
struct TInverse {
  TkvPoint Origin;
  double a, b, c, d;  // rows of the inverted 2 × 2 matrix
  TkvPoint operator()(TkvPoint p) const {
    const double x = p.X - Origin.X, y = p.Y - Origin.Y;
    return {a * x + b * y, c * x + d * y};
  }
};

std::optional<TInverse> Invert(TkvPoint origin, TkvPoint xAxis, TkvPoint yAxis) {
  const double det = xAxis.X * yAxis.Y - yAxis.X * xAxis.Y;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
  return TInverse{origin, yAxis.Y / det, -yAxis.X / det, -xAxis.Y / det, xAxis.X / det};
}

// Where along the ramp a position falls, by the wrap mode: repeated, mirrored or held at the ends.
double Wrapped(double t, std::uint32_t mode) {
  constexpr std::uint32_t FlipX = 1, FlipXY = 3, Clamp = 4;
  if (mode == Clamp) return std::clamp(t, 0.0, 1.0);
  if (mode == FlipX || mode == FlipXY) {
    const double u = t - 2 * std::floor(t / 2);
    return u > 1 ? 2 - u : u;
  }
  return t - std::floor(t);
}

TEmfPlusArgb Mix(TEmfPlusArgb from, TEmfPlusArgb to, double t) {
  TEmfPlusArgb mixed = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    mixed |= static_cast<TEmfPlusArgb>(std::lround(a + t * (b - a))) << shift;
  }
  return mixed;
}

}  // namespace

bool TEmfPlusPlayer::FillGradient(const TEmfPlusBrushRef& ref, const std::vector<TkvPoints>& area) {
  const TEmfPlusBrush* brush = ref.IsColor ? nullptr : Object<TEmfPlusBrush>(ref.Value);
  if (!brush || !brush->Linear) return false;
  const TEmfPlusLinearGradient& g = *brush->Linear;
  if (!(std::fabs(g.Rect.Width) > 0) || !g.Transform.IsFinite()) return false;
  double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
  for (const TkvPoints& polygon : area)
    for (const TkvPoint& p : polygon) {
      left = std::min(left, p.X), right = std::max(right, p.X);
      top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
    }
  if (!(right > left && bottom > top) || right - left > LargestSide || bottom - top > LargestSide) return false;
  // Back from the page to world units, and from there to the brush's own space.
  const TXForm t = Total();
  const TkvPoint origin = Native(t, 0, 0), ux = Native(t, 1, 0), uy = Native(t, 0, 1);
  const std::optional<TInverse> toWorld =
      Invert(origin, {ux.X - origin.X, ux.Y - origin.Y}, {uy.X - origin.X, uy.Y - origin.Y});
  const TXForm& m = g.Transform;
  const std::optional<TInverse> toBrush = Invert({m.eDx, m.eDy}, {m.eM11, m.eM12}, {m.eM21, m.eM22});
  if (!toWorld || !toBrush) return false;
  const int columns = static_cast<int>(std::clamp(std::ceil(right - left), 1.0, MaxRampSamples));
  const int rows = static_cast<int>(std::clamp(std::ceil(bottom - top), 1.0, MaxRampSamples));
  TBitmap ramp(columns, rows, TPixelFormat::pf24bit);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      const TkvPoint at{left + (x + 0.5) * (right - left) / columns, top + (y + 0.5) * (bottom - top) / rows};
      const TkvPoint b = (*toBrush)((*toWorld)(at));
      const double along = Wrapped((b.X - g.Rect.X) / g.Rect.Width, g.WrapMode);
      ramp.SetPixel(x, y, VisibleColor(Mix(g.Start, g.End, along)).value_or(clWhite));
    }
  // Seen through the area within the clip; the clip itself comes back afterwards.
  const TClipArea clip = FClip;
  ShowClip(Combine(clip, area, TEmfPlusCombineMode::cmIntersect));
  auto item = FProcessor.NewImageItem();
  item->SetX(left);
  item->SetY(top);
  item->SetWidth(right - left);
  item->SetHeight(bottom - top);
  item->SetDisplayRect({left, top, right, bottom});
  FProcessor.CombineBitmap(std::move(item), ramp, SRCCOPY);
  ++FDrawnItems;
  ShowClip(clip);
  return true;
}

}  // namespace seitenwerk
