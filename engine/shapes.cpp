// The shape operations: each turns its unit coordinates into native page points and appends one
// shape item carrying copies of the current pen and, for filled shapes, the current brush.

#include <memory>
#include <utility>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

bool TkvCustomDocumentEngine::CanAddShape() const {
  return FIsDocumentStarted && FCapabilities.Contains(TkvCapabilityKind::ckShape) &&
         FItemsToRender.Contains(TkvItemsToRenderKind::irShape);
}

void TkvCustomDocumentEngine::ConvertShapePoints(TkvPoints& points) const {
  for (TkvPoint& p : points) p = TkvPoint{UnitToNativeX(p.X) + FBandRect.Left, UnitToNativeY(p.Y) + FBandRect.Top};
}

void TkvCustomDocumentEngine::AddShape(TkvShapeType type, bool isFill, TkvPoints points, const TkvPoint* size) {
  // Shapes are not tested against the band: a shape may lie anywhere on the page.
  auto item = std::make_unique<TkvShapeItem>(isFill, type);
  ConvertShapePoints(points);
  // A size is converted, but not moved by the band offset.
  if (size) points.push_back({UnitToNativeX(size->X), UnitToNativeY(size->Y)});
  item->SetPoints(points);
  item->SetPen(FPen);
  item->SetBrush(FBrush);  // only a filled shape has a brush to copy into
  // Without a list to take it the item is freed; nothing may point at it then.
  FShapeItem = static_cast<TkvShapeItem*>(AddDocumentItem(std::move(item)));
}

void TkvCustomDocumentEngine::Line(double X1, double Y1, double X2, double Y2) {
  if (CanAddShape()) AddShape(TkvShapeType::stLine, false, {{X1, Y1}, {X2, Y2}});
}

void TkvCustomDocumentEngine::Rectangle(double X1, double Y1, double X2, double Y2, bool IsFill) {
  if (CanAddShape()) AddShape(TkvShapeType::stRectangle, IsFill, {{X1, Y1}, {X2, Y2}});
}

void TkvCustomDocumentEngine::RoundRect(double X1, double Y1, double X2, double Y2, double X3, double Y3,
                                        bool IsFill) {
  const TkvPoint corner{X3, Y3};
  if (CanAddShape()) AddShape(TkvShapeType::stRoundRect, IsFill, {{X1, Y1}, {X2, Y2}}, &corner);
}

void TkvCustomDocumentEngine::Ellipse(double X1, double Y1, double X2, double Y2, bool IsFill) {
  if (CanAddShape()) AddShape(TkvShapeType::stEllipse, IsFill, {{X1, Y1}, {X2, Y2}});
}

void TkvCustomDocumentEngine::Polygon(const TkvPoints& Points, bool IsFill) {
  if (CanAddShape()) AddShape(TkvShapeType::stPolygon, IsFill, Points);
}

void TkvCustomDocumentEngine::PolyLine(const TkvPoints& Points) {
  if (CanAddShape()) AddShape(TkvShapeType::stPolyLine, false, Points);
}

void TkvCustomDocumentEngine::Arc(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                                  double Y4) {
  if (CanAddShape()) AddShape(TkvShapeType::stArc, false, {{X1, Y1}, {X2, Y2}, {X3, Y3}, {X4, Y4}});
}

void TkvCustomDocumentEngine::Pie(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                                  double Y4, bool IsFill) {
  if (CanAddShape()) AddShape(TkvShapeType::stPie, IsFill, {{X1, Y1}, {X2, Y2}, {X3, Y3}, {X4, Y4}});
}

void TkvCustomDocumentEngine::Chord(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                                    double Y4, bool IsFill) {
  if (CanAddShape()) AddShape(TkvShapeType::stChord, IsFill, {{X1, Y1}, {X2, Y2}, {X3, Y3}, {X4, Y4}});
}

void TkvCustomDocumentEngine::PolyBezier(const TkvPoints& Points) {
  if (CanAddShape()) AddShape(TkvShapeType::stPolyBezier, false, Points);
}

}  // namespace seitenwerk
