/*
 * Renders the current page and then frees it. RenderPage draws header, watermark, page content,
 * footer and stamp in this order between the begin and end output calls, and keeps FBandType set
 * to the band being drawn. In each band the document items come first, dispatched by their kind,
 * and the text items follow. Rendered or skipped, the page loses its items and its slot in FPages,
 * so it cannot be rendered again. Tables can stand on several pages and are therefore freed only
 * after the last page that lists them.
 */
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

void TkvCustomDocumentEngine::RenderPage() {
  TkvPageItem* page = CurrentPageItem();
  if (!page) return;
  const bool eachPage = FPreferences->ProcessAfterEachPage();
  if (IsPageToRender(FCurrentPage)) {
    FireEvent(FOnBeforeBeginPage);
    // Closing comes after the event, so a handler can still draw on the canvas, and before sorting
    // and rendering, so that items gained from the translation are included.
    if (eachPage) ClosePageCanvas(true);
    FBandType = TkvBandType::btContent;
    BeginPageOutput();
    FireEvent(FOnAfterBeginPage);
    RenderPageBorder();
    if (FSortTextItems && FCurrentPage == 1) {
      SortTextItemList(FHeaderItem->TextItems());
      SortTextItemList(FFooterItem->TextItems());
    }
    // A back end with a band capability takes that band once, with page 1.
    const auto bandWanted = [&](TkvCapabilityKind kind) {
      return !FCapabilities.Contains(kind) || FCurrentPage == 1;
    };
    if (bandWanted(TkvCapabilityKind::ckHeader)) {
      FBandType = TkvBandType::btHeader;
      RenderItemList(FHeaderItem->DocumentItems());
      RenderTextItems(FHeaderItem->TextItems());
    }
    if (bandWanted(TkvCapabilityKind::ckWatermark)) {
      FBandType = TkvBandType::btWatermark;
      SortTextItemList(FWatermarkItem->TextItems());
      RenderItemList(FWatermarkItem->DocumentItems());
      RenderTextItems(FWatermarkItem->TextItems());
    }
    FBandType = TkvBandType::btContent;
    SortTextItemList(page->TextItems());
    RenderItemList(page->DocumentItems());
    RenderTextItems(page->TextItems());
    if (bandWanted(TkvCapabilityKind::ckFooter)) {
      FBandType = TkvBandType::btFooter;
      RenderItemList(FFooterItem->DocumentItems());
      RenderTextItems(FFooterItem->TextItems());
    }
    if (bandWanted(TkvCapabilityKind::ckStamp)) {
      FBandType = TkvBandType::btStamp;
      SortTextItemList(FStampItem->TextItems());
      RenderItemList(FStampItem->DocumentItems());
      RenderTextItems(FStampItem->TextItems());
    }
    FBandType = TkvBandType::btContent;
    FireEvent(FOnBeforeEndPage);
    EndPageOutput();
    FireEvent(FOnAfterEndPage);
  } else if (eachPage) {
    // The drawing is dropped untranslated, because items made from it would be freed below without
    // being rendered.
    ClosePageCanvas(false);
  }
  // Stream entries belong to their image-stream items, which go now.
  DetachStreamResources();
  // This runs for skipped pages too, which would otherwise keep their items.
  FreeBandItems(*page);
  if (!FPreferences->UseImagesAsResources() && eachPage) FreeImageResources();
  // By identity: an event handler may have moved the current page meanwhile.
  for (auto& slot : FPages)
    if (slot.get() == page) slot.reset();
}

// Kind must agree with the item's real type, since the casts are unchecked. Empty entries are
// passed over.
void TkvCustomDocumentEngine::RenderItemList(TList<TkvDocumentItem>& list) {
  for (TkvDocumentItem* item : list) {
    if (!item) continue;
    switch (item->Kind()) {
      case TkvItemKind::ikTextBox: RenderTextBoxItem(static_cast<TkvTextBoxItem&>(*item)); break;
      case TkvItemKind::ikText: RenderTextItem(static_cast<TkvTextItem&>(*item)); break;
      case TkvItemKind::ikImageStream: RenderImageStreamItem(static_cast<TkvImageStream&>(*item)); break;
      case TkvItemKind::ikImage: RenderImageItem(static_cast<TkvImageItem&>(*item)); break;
      case TkvItemKind::ikShape: {
        auto& shape = static_cast<TkvShapeItem&>(*item);
        // The shape operations receive only the pen, so join and cap reach them through these
        // fields, which have to be set before the call.
        FPenJoin = shape.PenJoinStyle();
        FPenCap = shape.PenCapStyle();
        RenderShapeItem(shape);
        break;
      }
      case TkvItemKind::ikPolyShape: {
        auto& polyShape = static_cast<TkvPolyShapeItem&>(*item);
        if (polyShape.Shapes().empty()) break;
        // The first shape decides for the whole group: a polygon makes all figures closed, a
        // polyline leaves them open, and a group that starts with another type is not drawn.
        const TkvShapeType first = polyShape.Shapes().front()->ShapeType();
        if (first == TkvShapeType::stPolygon || first == TkvShapeType::stPolyLine)
          RenderPolyShapeItem(polyShape, first == TkvShapeType::stPolygon);
        break;
      }
      case TkvItemKind::ikTable: RenderTableItem(static_cast<TkvTableItem&>(*item)); break;
      case TkvItemKind::ikParagraph: RenderParagraphItem(static_cast<TkvParagraphItem&>(*item)); break;
      case TkvItemKind::ikClip: RenderClipItem(static_cast<TkvClipItem&>(*item)); break;
      case TkvItemKind::ikPath: RenderPathItem(static_cast<TkvPathItem&>(*item)); break;
      case TkvItemKind::ikPolyPolygon: RenderPolyPolygonItem(static_cast<TkvPolyPolygonItem&>(*item)); break;
      case TkvItemKind::ikEOF: RenderEOFItem(static_cast<TkvEOFItem&>(*item)); break;
      case TkvItemKind::ikPolyDraw: RenderPolyDrawItem(static_cast<TkvPolyDrawItem&>(*item)); break;
      case TkvItemKind::ikOther: RenderOtherItem(*item); break;
    }
  }
}

void TkvCustomDocumentEngine::RenderShapeItem(TkvShapeItem& item) {
  const TkvPoints& points = item.GetPoints();
  // The stated number may exceed the points actually held, so the smaller one is used here and in
  // the checks below.
  const int count = std::min(item.NoPoints(), static_cast<int>(points.size()));
  if (count <= 0) return;
  const TPen& pen = item.Pen();
  const TBrush* brush = item.Brush();
  // Each kind needs its points; a shape that lacks them is not drawn rather than read past.
  const auto has = [count](int needed) { return count >= needed; };
  const auto& p = points;
  switch (item.ShapeType()) {
    case TkvShapeType::stLine:
      if (has(2)) RenderLine(pen, p[0].X, p[0].Y, p[1].X, p[1].Y);
      break;
    case TkvShapeType::stRectangle:
      if (has(2)) RenderRectangle(pen, brush, p[0].X, p[0].Y, p[1].X, p[1].Y);
      break;
    case TkvShapeType::stRoundRect:
      if (has(3)) RenderRoundRect(pen, brush, p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y);
      break;
    case TkvShapeType::stEllipse:
      if (has(2)) RenderEllipse(pen, brush, p[0].X, p[0].Y, p[1].X, p[1].Y);
      break;
    case TkvShapeType::stPolygon:
      RenderPolygon(points, count, true, pen, brush);
      break;
    case TkvShapeType::stPolyLine:
      RenderPolygon(points, count, false, pen, brush);
      break;
    case TkvShapeType::stArc:
      if (has(4)) RenderArc(pen, p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y, p[3].X, p[3].Y);
      break;
    case TkvShapeType::stPie:
      if (has(4)) RenderPie(pen, brush, p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y, p[3].X, p[3].Y);
      break;
    case TkvShapeType::stChord:
      if (has(4)) RenderChord(pen, brush, p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y, p[3].X, p[3].Y);
      break;
    case TkvShapeType::stPolyBezier:
      RenderPolyBezier(points, count, pen);
      break;
  }
}

// The cast yields null for empty entries and for items that are not text, so both are skipped.
void TkvCustomDocumentEngine::RenderTextItems(TList<TkvDocumentItem>& list) {
  for (TkvDocumentItem* item : list)
    if (auto* text = dynamic_cast<TkvTextItem*>(item)) RenderTextItem(*text);
}

void TkvCustomDocumentEngine::SortTextItemList(TList<TkvDocumentItem>& list) {
  // With sorting switched off, the items keep the order in which they stand in the list.
  if (FNoSorting) return;
  // Entries that are not text count as lying at 0, here and for X.
  const auto y = [](TkvDocumentItem* item) {
    auto* text = dynamic_cast<TkvTextItem*>(item);
    return text ? text->Y() : 0.0;
  };
  const auto x = [](TkvDocumentItem* item) {
    auto* text = dynamic_cast<TkvTextItem*>(item);
    return text ? text->X() : 0.0;
  };
  // Stable: items of equal Y keep their order.
  std::stable_sort(list.begin(), list.end(), [&](TkvDocumentItem* a, TkvDocumentItem* b) { return y(a) < y(b); });
  // Within one line (Y within the tolerance of the item before), left to right.
  for (std::size_t i = 1; i < list.size(); ++i) {
    // An insertion sort that relies on the Y order made above, as it compares neighbours only.
    // With a tolerance of 2, items at X 50, Y 10 and X 20, Y 11 count as one line and change
    // places. An item stops moving at a neighbour on another line or one that is not to its right.
    for (std::size_t j = i; j > 0; --j) {
      if (std::fabs(y(list[j]) - y(list[j - 1])) > FYFactor || x(list[j]) >= x(list[j - 1])) break;
      std::swap(list[j], list[j - 1]);
    }
  }
}

void TkvCustomDocumentEngine::RenderPageBorder() {
  const TkvPageItem* page = CurrentPageItem();
  if (!page) return;
  const TkvPageSettings& s = page->Settings();
  // The border runs along the margins: a page 600 wide with a right margin of 50 has its right
  // line at 550.
  const double left = s.NativeLeftMargin(), top = s.NativeTopMargin();
  const double right = s.NativeWidth() - s.NativeRightMargin(), bottom = s.NativeHeight() - s.NativeBottomMargin();
  TPen pen;
  pen.SetColor(FPageBorder.Color());
  pen.SetWidth(FPageBorder.Width());
  pen.SetStyle(FPageBorder.Style());
  // Each side is a separate line, so the four can be switched on independently.
  if (FPageBorder.DrawLeft()) RenderLine(pen, left, top, left, bottom);
  if (FPageBorder.DrawTop()) RenderLine(pen, left, top, right, top);
  if (FPageBorder.DrawRight()) RenderLine(pen, right, top, right, bottom);
  if (FPageBorder.DrawBottom()) RenderLine(pen, left, bottom, right, bottom);
}

bool TkvCustomDocumentEngine::IsTableEndingOnPage(const TkvTableItem& table) const {
  // The table that FTableItem points to is kept whatever the pages hold, so that the pointer stays
  // valid.
  if (&table == FTableItem) return false;
  // Page numbers start at 1 and indexes at 0, so the index FCurrentPage is already the next page:
  // on page 2 the search begins at FPages[2], which is page 3. Emptied slots are skipped.
  for (std::size_t i = static_cast<std::size_t>(std::max(FCurrentPage, 0)); i < FPages.size(); ++i) {
    const TkvPageItem* later = FPages[i].get();
    if (!later) continue;
    auto& items = const_cast<TkvPageItem*>(later)->DocumentItems();
    if (std::find(items.begin(), items.end(), &table) != items.end()) return false;
  }
  return true;
}

void TkvCustomDocumentEngine::FreeBandItems(TkvBandItem& band) {
  // Decided before anything is freed: a table may stand in the lists more than once.
  std::unordered_set<const TkvDocumentItem*> endingTables;
  // Every table is in FTableItems, so a document without tables has none to look for.
  if (!FTableItems.empty())
    for (TList<TkvDocumentItem>* list : {&band.TextItems(), &band.DocumentItems()})
      for (TkvDocumentItem* item : *list)
        if (item && item->Kind() == TkvItemKind::ikTable && IsTableEndingOnPage(static_cast<TkvTableItem&>(*item)))
          endingTables.insert(item);
  // The band gives up its items while the tables still exist; erasing the tables first would leave
  // dangling pointers in its lists.
  band.FreeOwnedItems();
  // FTableItems owns the tables, so erasing an entry destroys the table. Those still listed on a
  // later page stay.
  std::erase_if(FTableItems, [&](const std::unique_ptr<TkvTableItem>& table) {
    return endingTables.count(table.get()) != 0;
  });
}

}  // namespace seitenwerk
