// Tables: opening, rows, text cells, and the distribution of the rows over pages.

#include <algorithm>
#include <cmath>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

// Native height left between header and footer: a page of 842 with margins of 36 and a header and
// footer of 20 each leaves 730.
double TkvCustomDocumentEngine::ContentHeight(const TkvPageSettings& page) {
  return page.NativeHeight() - page.NativeTopMargin() - page.NativeHeaderHeight() - page.NativeBottomMargin() -
         page.NativeFooterHeight();
}

// RowCount serves as the index of the row being filled, not as a number of rows, so it must be at
// least 0 and below the size of both row lists.
bool TkvCustomDocumentEngine::IsOpenTableCell(int ColumnNo) const {
  if (!FIsTableStarted || !FTableItem) return false;
  const TkvTableItem& table = *FTableItem;
  const int row = table.RowCount();
  return row >= 0 && ColumnNo >= 0 && ColumnNo < table.ColCount() &&
         static_cast<int>(table.RowHeights().size()) > row &&
         static_cast<int>(table.RowItemsList().size()) > row;
}

// Returns the new table's columns so that the caller can adjust them, or null when no document is
// started or the point lies outside the band. FTableItems owns the table.
std::vector<std::unique_ptr<TkvColumn>>* TkvCustomDocumentEngine::BeginTable(double X, double Y, int NoColumns) {
  if (!FIsDocumentStarted) return nullptr;
  const double x = UnitToNativeX(X) + FBandRect.Left, y = UnitToNativeY(Y) + FBandRect.Top;
  if (!IsInBand(x, y)) return nullptr;
  // A table still open was never placed on a page: nothing refers to it.
  if (FTableItem)
    std::erase_if(FTableItems, [this](const std::unique_ptr<TkvTableItem>& t) { return t.get() == FTableItem; });
  FIsTableStarted = true;
  auto table = std::make_unique<TkvTableItem>(NoColumns, this);
  table->SetSettings(*FTableSettings);
  table->SetX(x);
  table->SetY(y);
  table->SetMaxWidth(FBandRect.Right - x);
  table->SetMaxHeight(FBandRect.Bottom - y);
  table->SetFont(*FFont);
  table->SetPen(FPen);
  table->SetBrush(FBrush);
  table->SetTextEffects(FTextEffects);
  for (auto& column : table->Columns()) column->SetWidth(table->Settings().NativeColumnWidth());
  FTableItem = table.get();
  FTableItems.push_back(std::move(table));
  return &FTableItem->Columns();
}

// Returns the space left in the band below the new row, in user units; it turns negative once the
// row ends below the band. With the band's bottom at 800, the table at 100, 60 above, a height of
// 20 and a factor of 2, it is 310.
double TkvCustomDocumentEngine::AddTableRow(double nativeHeight) {
  TkvTableItem& table = *FTableItem;
  table.RowItemsList().emplace_back();
  const double above = table.CalculateRowHeight();
  table.SetRowCount(table.RowCount() + 1);
  const double limit = ContentHeight(*FPage) - table.Settings().NativeTitleHeight();
  // A row above the limit is rounded down, so that it cannot pass the limit again: 700.8 gives
  // 700.
  const int height = nativeHeight > limit ? static_cast<int>(std::floor(limit)) : static_cast<int>(std::nearbyint(nativeHeight));
  table.RowHeights().push_back(height);
  return (FBandRect.Bottom - table.Y() - above - height) / FNativeConversionFactor;
}

double TkvCustomDocumentEngine::NewRow(double Height) {
  if (!FIsTableStarted || !FTableItem) return -1 / FNativeConversionFactor;
  return AddTableRow(UnitToNativeY(Height));
}

double TkvCustomDocumentEngine::NewRow() {
  if (!FIsTableStarted || !FTableItem) return -1 / FNativeConversionFactor;
  TkvTableSettings& settings = FTableItem->Settings();
  // The table's own row height is lowered too, so later rows start from the reduced value.
  const double limit = ContentHeight(*FPage) - settings.NativeTitleHeight();
  // The table's settings are native: their factor is 1.
  if (settings.NativeRowHeight() > limit) settings.SetRowHeight(limit - 1);
  return AddTableRow(settings.NativeRowHeight());
}

void TkvCustomDocumentEngine::TextOut(int ColumnNo, const WideString& Text) {
  if (!CanDrawText() || !IsOpenTableCell(ColumnNo)) return;
  FNoSorting = false;
  TkvTableItem& table = *FTableItem;
  const TkvTableSettings& settings = table.Settings();
  const TkvRect& margin = settings.NativeInternalMargin();
  const auto rounded = [](double v) { return std::nearbyint(v); };
  TkvColumn& column = *table.Columns()[static_cast<std::size_t>(ColumnNo)];
  auto item = std::make_unique<TkvTextItem>();
  // Column and row indices stand in for a position. RenderTableItem finds the cell by its X and
  // puts the indices back after drawing.
  item->SetX(ColumnNo);
  item->SetY(table.RowCount());
  item->SetFont(*FFont);
  item->SetBrush(FBrush);
  item->SetBiDiMode(FBiDiMode);
  const double width = rounded(column.Width()) - rounded(margin.Left) - rounded(margin.Right);
  WideString text;
  ReplaceVariables(Text, false, text);
  const int wrapped = WrapText(text, item->Lines(), item->Font(), settings.AutoAdjustColumnWidth(), width, width);
  const double needed = wrapped + rounded(margin.Left) + rounded(margin.Right);
  // The column only grows here: a wrapped width of 120 with margins of 4 widens a column of 100 to
  // 128.
  if (settings.AutoAdjustColumnWidth() && needed > column.Width()) column.SetWidth(needed);
  const double lineHeight = GetTextSize(u"W", item->Font()).Height;
  const int height = static_cast<int>(rounded(lineHeight * item->Lines().Count()) + rounded(margin.Top) +
                                      rounded(margin.Bottom));
  int& rowHeight = table.RowHeights()[static_cast<std::size_t>(table.RowCount())];
  // The tallest cell sets the row height. EndTable cuts it if it exceeds the page's content
  // height.
  rowHeight = std::max(rowHeight, height);
  FTextItem = item.get();
  table.RowItemsList()[static_cast<std::size_t>(table.RowCount())].push_back(std::move(item));
}

void TkvCustomDocumentEngine::EndTable() {
  if (!FIsDocumentStarted || !FIsTableStarted || !FTableItem) return;
  TkvTableItem* table = FTableItem;
  FTablenumber += 1;
  // FClosedTables, TableOnLastpage and RowsOnPage share one index, by which RenderTableItem finds
  // the record, so they must grow together.
  FClosedTables.push_back(table);
  TableOnLastpage.push_back(false);
  RowsOnPage.push_back({FCurrentPage});
  std::vector<int>& counts = RowsOnPage.back();
  double bottom = table->Y() + (table->Settings().EnableTitle() ? table->Settings().NativeTitleHeight() : 0);
  int onPage = 0;
  for (int i = 0; i <= table->RowCount(); ++i) {
    const TkvPageItem* page = CurrentPageItem();
    if (!page) break;
    const TkvPageSettings& s = page->Settings();
    int& height = table->RowHeights()[static_cast<std::size_t>(i)];
    const int read = height;
    const double content = ContentHeight(s);
    if (height > content) height = static_cast<int>(std::floor(content));
    // The bottom grows by the height as it was: a row cut here starts a page of its own, where
    // it is read again at its cut height and fits.
    bottom += read;
    if (bottom <= s.NativeHeight() - s.NativeBottomMargin() - s.NativeFooterHeight()) {
      onPage += 1;
      continue;
    }
    // The count is recorded before NewPage, since the page may be rendered there. Five rows
    // starting on page 1, with three fitting, end as 1, 3, 2, 0.
    counts.push_back(onPage);
    // Read now: with ProcessAfterEachPage the new page frees the one being left.
    const double nextTop = s.NativeTopMargin() + s.NativeHeaderHeight();
    if (FIsAutoPaginate) {
      FCurrentBand->DocumentItems().push_back(table);
      // The table is closed while the page changes; FTableItem keeps it from being freed with
      // a page rendered meanwhile.
      FIsTableStarted = false;
      NewPage();
      if (!FIsDocumentStarted) return;
      FIsTableStarted = true;
    }
    bottom = nextTop;
    onPage = 0;
    // Repeats this row on the next page. With the numbers at ContentHeight, a row of 900 is cut to
    // 730, starts at 56 and ends at 786, exactly the lowest bottom allowed.
    --i;
  }
  counts.push_back(onPage);
  counts.push_back(0);
  if (FCurrentBand) FCurrentBand->DocumentItems().push_back(table);
  FIsTableStarted = false;
  // RenderTableItem takes a table other than FTableItem as complete and drops the closing 0, so
  // this must come after that 0 is added.
  FTableItem = nullptr;
}

}  // namespace seitenwerk
