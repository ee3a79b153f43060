/*
 * Holds the parts of the document items that keep dependent fields in step: counts follow their
 * arrays, negative counts become zero and rectangles are put in order. Bands keep ownership apart
 * from the lists that rendering walks.
 */
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

void TkvTextItem::SetIsClipRect(bool value) {
  FIsClipRect = value;
  if (!value) FClipRect = {};
}

// Corners may come in either order: Left 50 and Right 20 give X 20 and width 30. FDisplayRect is
// built from the other four members, so they must be declared before it.
TkvImageItem::TkvImageItem(const TkvRect& rect)
    : FX(std::min(rect.Left, rect.Right)),
      FY(std::min(rect.Top, rect.Bottom)),
      FWidth(std::fabs(rect.Right - rect.Left)),
      FHeight(std::fabs(rect.Bottom - rect.Top)),
      FDisplayRect{FX, FY, FX + FWidth, FY + FHeight} {}

TkvShapeItem::TkvShapeItem(bool isFill, TkvShapeType shapeType)
    : FBrush(isFill ? std::make_unique<TBrush>() : nullptr), FShapeType(shapeType) {}

// An unfilled shape has no brush and ignores this; TkvPathItem instead creates its brush on first
// use.
void TkvShapeItem::SetBrush(const TBrush& value) {
  if (FBrush) FBrush->Assign(value);
}

void TkvShapeItem::SetPoints(const TkvPoints& points) {
  FPoints = points;
  FNoPoints = static_cast<int>(points.size());
}

void TkvShapeItem::SetPoints(TkvPoints&& points) {
  FPoints = std::move(points);
  // Counts FPoints, since points has been moved from.
  FNoPoints = static_cast<int>(FPoints.size());
}

// One entry more than there are polygons, because entry 0 holds the total that SetPoints
// allocates. Set FNoPoly first, then call this, fill in the total and call SetPoints.
void TkvPolyPolygonItem::SetNoPoints() { FNoPoints.assign(static_cast<std::size_t>(std::max(FNoPoly, 0)) + 1, 0); }

void TkvPolyPolygonItem::SetPoints() {
  const int total = FNoPoints.empty() ? 0 : std::max(FNoPoints[0], 0);
  FPoints.assign(static_cast<std::size_t>(total), TkvPoint{});
}

void TkvPolyDrawItem::SetPoints() {
  const auto count = static_cast<std::size_t>(std::max(FNoPoints, 0));
  FOperations.assign(count, 0);
  FPoints.assign(count, TkvPoint{});
}

void TkvClipItem::SetRects(int count) {
  FNoRects = std::max(count, 0);
  FClipRects.assign(static_cast<std::size_t>(FNoRects), TkvIntRect{});
}

const TkvIntRect& TkvClipItem::GetRects(int index) const {
  if (index < 0 || index >= static_cast<int>(FClipRects.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FClipRects[static_cast<std::size_t>(index)];
}

void TkvPathItem::SetBrush(const TBrush& value) {
  if (!FBrush) FBrush = std::make_unique<TBrush>();
  FBrush->Assign(value);
}

void TkvPathItem::SetPen(const TPen& value) {
  if (!FPen) FPen = std::make_unique<TPen>();
  FPen->Assign(value);
}

void TkvColumn::SetWidth(double value) {
  FWidth = value;
  // The handler gets the stored width by reference and may change it.
  if (FOnchange) FOnchange(FWidth);
}

TkvTableItem::TkvTableItem(int columnCount, TkvCustomDocumentEngine* parent)
    : FParent(parent), FColCount(std::max(columnCount, 0)) {
  for (int i = 0; i < FColCount; ++i) {
    auto column = std::make_unique<TkvColumn>();
    // The table takes every width as it is given.
    column->SetOnchange([](double&) {});
    FColumns.push_back(std::move(column));
  }
}

TkvDocumentItem* TkvBandItem::AddOwnedItem(std::unique_ptr<TkvDocumentItem> item, bool toTextList) {
  TkvDocumentItem* listed = item.get();
  (toTextList ? FTextItems : FDocumentItems).push_back(listed);
  FOwnedItems.push_back(std::move(item));
  return listed;
}

void TkvBandItem::FreeOwnedItems() {
  // The lists hold plain pointers into FOwnedItems, so they are emptied before the items are
  // destroyed.
  FDocumentItems.clear();
  FTextItems.clear();
  FOwnedItems.clear();
}

double TkvTableItem::CalculateRowHeight() const {
  const double title = FSettings.EnableTitle() ? FSettings.NativeTitleHeight() : 0;
  // The double start value makes the sum run in double: a title of 20 and rows of 15 and 30 give
  // 65.
  return std::accumulate(FRowHeights.begin(), FRowHeights.end(), title);
}

}  // namespace seitenwerk
