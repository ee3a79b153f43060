/*
 * Works out the rectangle, in native units, that the engine's drawing positions are measured from
 * and tested against. A new band type or reference point recomputes it from the current page's
 * settings, and IsInBand then reads the stored result.
 */
#include "engine/kvCstDocEng.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

void TkvCustomDocumentEngine::SetBandType(TkvBandType value) {
  FBandType = value;
  UpdateBandRect();
}

void TkvCustomDocumentEngine::SetReferencePoint(TkvReferencePoint value) {
  FReferencePoint = value;
  UpdateBandRect();
}

void TkvCustomDocumentEngine::UpdateBandRect() {
  // Without a started document or a page the old rectangle stays; the setters have stored their
  // value already, so the next update uses it.
  if (!FIsDocumentStarted) return;
  const TkvPageItem* page = CurrentPageItem();
  if (!page) return;
  const TkvPageSettings& s = page->Settings();
  const double w = s.NativeWidth(), h = s.NativeHeight();
  const double l = s.NativeLeftMargin(), r = s.NativeRightMargin(), t = s.NativeTopMargin(), b = s.NativeBottomMargin();
  const double hh = s.NativeHeaderHeight(), fh = s.NativeFooterHeight();
  switch (FReferencePoint) {
    case TkvReferencePoint::rpPage:
      FBandRect = {0, 0, w, h};
      return;
    case TkvReferencePoint::rpMargin:
      FBandRect = {l, t, w - r, h - b};
      return;
    case TkvReferencePoint::rpBand:
      break;
  }
  // Band rectangles follow the vertical input resolution on all four edges.
  const double k = static_cast<double>(FInputYRes) / ScreenPixelsPerInch();
  // With h = 1100, t = b = 100, hh = 50, fh = 40 and k = 2, content runs from 300 down to 1920.
  switch (FBandType) {
    case TkvBandType::btContent:
      FBandRect = {l * k, (t + hh) * k, (w - r) * k, (h - fh - b) * k};
      break;
    case TkvBandType::btHeader:
      FBandRect = {l * k, t * k, (w - r) * k, (t + hh) * k};
      break;
    case TkvBandType::btFooter: {
      const double top = (h - fh - b) * k;
      FBandRect = {l * k, top, (w - r) * k, (fh + top) * k};
      break;
    }
    case TkvBandType::btWatermark:
    case TkvBandType::btStamp:
      FBandRect = {l * k, t * k, (w - r) * k, (h - b) * k};
      break;
  }
}

// Left and top edges count as inside, right and bottom do not.
bool TkvCustomDocumentEngine::IsInBand(double X, double Y) const {
  return FBandRect.Left <= X && X < FBandRect.Right && FBandRect.Top <= Y && Y < FBandRect.Bottom;
}

}  // namespace seitenwerk
