// Text lines: single, vertical and clipped, and the rotation and alignment they take.

#include <cmath>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

// Turns single texts into document items at native coordinates. TextOut and TextRect share one
// path: check CanDrawText, convert the point and add the band's origin, drop the text if that
// point is outside the band, then let NewTextItem fill an item from the engine's current text
// settings. TextOutV calls TextOut for each character, so the band test applies to each one
// separately. Rotation and alignment must be set before the text they are meant for.
bool TkvCustomDocumentEngine::CanDrawText() const {
  return FIsDocumentStarted && FCapabilities.Contains(TkvCapabilityKind::ckText) &&
         FItemsToRender.Contains(TkvItemsToRenderKind::irText);
}

std::unique_ptr<TkvTextItem> TkvCustomDocumentEngine::NewTextItem(double x, double y, const WideString& text) const {
  auto item = std::make_unique<TkvTextItem>();
  item->SetX(x);
  item->SetY(y);
  item->Lines().Add(text);
  item->SetFont(*FFont);
  item->SetBrush(FBrush);
  item->SetTextEffects(FTextEffects);
  item->SetRotationAngle(FTextRotationAngle);
  item->SetAlignment(FTextAlignment);
  return item;
}

void TkvCustomDocumentEngine::TextOut(double X, double Y, const WideString& Text) {
  if (!CanDrawText()) return;
  FNoSorting = false;
  const double x = UnitToNativeX(X) + FBandRect.Left, y = UnitToNativeY(Y) + FBandRect.Top;
  if (!IsInBand(x, y)) return;
  auto item = NewTextItem(x, y, Text);
  item->SetBiDiMode(FBiDiMode);
  FTextItem = static_cast<TkvTextItem*>(AddDocumentItem(std::move(item)));
}

void TkvCustomDocumentEngine::TextOutV(double X, double Y, const WideString& Text, bool TopDown) {
  if (!CanDrawText()) return;
  FNoSorting = false;
  const double angle = FTextRotationAngle * 3.14159265358979323846 / 180;
  // Measured once over the whole text, so the characters are evenly spaced, and in the caller's
  // units, because TextOut does the conversion.
  const double h = TextHeight(Text);
  const double step = TopDown ? h : -h;
  for (std::size_t i = 0; i < Text.size();) {
    // A character outside the basic plane is one item, not two halves of a surrogate pair.
    const std::size_t length = CharLengthAt(Text, i);
    TextOut(X, Y, Text.substr(i, length));
    i += length;
    // The step follows the rotation: with a height of 12 and TopDown, angle 0 moves Y by 12, while
    // angle 90 moves X by 12 instead.
    Y += step * std::cos(angle);
    X += step * std::sin(angle);
  }
}

void TkvCustomDocumentEngine::TextRect(const TkvRect& Rect, double X, double Y, const WideString& Text) {
  if (!CanDrawText()) return;
  FNoSorting = false;
  const double x = UnitToNativeX(X) + FBandRect.Left, y = UnitToNativeY(Y) + FBandRect.Top;
  if (!IsInBand(x, y)) return;
  auto item = NewTextItem(x, y, Text);
  item->SetIsClipRect(true);
  // Page coordinates: the band offset is not added.
  item->SetClipRect(UnitRectToNative(Rect));
  // The item is moved away here, so FTextItem is a plain pointer that does not own it.
  FTextItem = static_cast<TkvTextItem*>(AddDocumentItem(std::move(item)));
}

// The remainder keeps its sign: 450 becomes 90, but -90 stays -90.
void TkvCustomDocumentEngine::SetTextRotation(int Angle) { FTextRotationAngle = Angle % 360; }

void TkvCustomDocumentEngine::SetTextAlignment(TkvHAlignment value) { FTextAlignment = value; }

}  // namespace seitenwerk
