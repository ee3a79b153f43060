// Rendering a table: the rows that fall on the page being rendered, with backgrounds, frame
// lines and cell contents laid out like text boxes.

#include <algorithm>
#include <numeric>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

namespace {

// The column a cell item waits in: its X holds the column index until it is rendered.
double CellColumn(const TkvDocumentItem& item) {
  if (auto* text = dynamic_cast<const TkvTextItem*>(&item)) return text->X();
  if (auto* image = dynamic_cast<const TkvImageItem*>(&item)) return image->X();
  return -1;
}

TkvDocumentItem* CellItem(TkvTableItem& table, int row, int column) {
  if (row < 0 || row >= static_cast<int>(table.RowItemsList().size())) return nullptr;
  for (auto& item : table.RowItemsList()[static_cast<std::size_t>(row)])
    if (CellColumn(*item) == column) return item.get();
  return nullptr;
}

}  // namespace

void TkvCustomDocumentEngine::RenderTableItem(TkvTableItem& Item) {
  const auto found = std::find(FClosedTables.begin(), FClosedTables.end(), &Item);
  const TkvPageItem* page = CurrentPageItem();
  if (found == FClosedTables.end() || !page) return;
  const std::size_t number = static_cast<std::size_t>(found - FClosedTables.begin());
  const std::vector<int>& record = RowsOnPage[number];
  // record: the start page, the row count of each page, then 0 once the table is closed. A page
  // rendered while EndTable still distributes the rows sees the record without its end.
  const bool closed = &Item != FTableItem;
  const int startPage = record.front();
  const std::vector<int> counts(record.begin() + 1, closed ? record.end() - 1 : record.end());
  const int pageIndex = FCurrentPage - startPage;
  if (pageIndex < 0 || pageIndex >= static_cast<int>(counts.size())) return;
  int first = std::accumulate(counts.begin(), counts.begin() + pageIndex, 0);
  int rows = counts[static_cast<std::size_t>(pageIndex)];
  const TkvTableSettings& settings = Item.Settings();
  const bool title = settings.EnableTitle() && pageIndex == 0;
  if (title) {
    first = -1;
    rows += 1;
  }
  TableOnLastpage[number] = closed && pageIndex + 1 == static_cast<int>(counts.size());

  const TkvRect& margin = settings.NativeInternalMargin();
  const double lineHeight = GetTextSize(u"W", Item.Font()).Height;
  // The column titles, wrapped to their columns, and the title row's height.
  std::vector<TWideStringList> titles(Item.Columns().size());
  double titleHeight = settings.NativeTitleHeight();
  if (title) {
    for (std::size_t s = 0; s < titles.size(); ++s) {
      WideString text;
      ReplaceVariables(Item.Columns()[s]->Title(), true, text);
      const double width = Item.Columns()[s]->Width() - margin.Left - margin.Right;
      WrapText(text, titles[s], Item.Font(), settings.AutoAdjustColumnWidth(), width, width);
      if (titles[s].Count() > 0 && titles[s].Strings(0).empty()) titles[s].Delete(0);
      titleHeight = std::max(titleHeight, titles[s].Count() * lineHeight + margin.Top + margin.Bottom);
    }
  }

  // Pages after the first continue the table at the top of their content band.
  double y = pageIndex == 0 ? Item.Y() : page->Settings().NativeTopMargin() + page->Settings().NativeHeaderHeight();
  for (int k = first; k < first + rows; ++k) {
    const double h = k == -1 ? titleHeight : Item.RowHeights()[static_cast<std::size_t>(k)];
    double x = Item.X();
    for (std::size_t s = 0; s < Item.Columns().size() && x - Item.X() < Item.MaxWidth(); ++s) {
      const TkvColumn& column = *Item.Columns()[s];
      const double w = column.Width();
      TPen pen(Item.Pen());
      TBrush brush(Item.Brush());
      TFont font(Item.Font());
      TkvFrame frame;
      TkvHAlignment align = column.Alignment();
      if (FOnCellDraw) FOnCellDraw(*this, k, static_cast<int>(s), pen, brush, font, frame, align);

      TPen outline(pen);
      outline.SetStyle(TPenStyle::psClear);
      RenderRectangle(outline, &brush, x, y, x + w, y + h);
      if (frame.IsLeft()) RenderLine(pen, x, y, x, y + h);
      if (frame.IsTop()) RenderLine(pen, x, y, x + w, y);
      if (frame.IsRight()) RenderLine(pen, x + w, y, x + w, y + h);
      if (frame.IsBottom()) RenderLine(pen, x, y + h, x + w, y + h);

      if (k == -1) {
        TkvTextItem heading;
        heading.SetFont(font);
        heading.SetBrush(brush);
        heading.SetX(x);
        heading.SetY(y);
        for (int i = 0; i < titles[s].Count(); ++i) heading.Lines().Add(titles[s].Strings(i));
        LayoutTextBox(heading, align, margin, h, w, TkvVAlignment::vaTop);
      } else if (margin.Left + margin.Right < w && margin.Top + margin.Bottom < h) {
        TkvDocumentItem* cell = CellItem(Item, k, static_cast<int>(s));
        if (auto* text = dynamic_cast<TkvTextItem*>(cell)) {
          text->SetFont(font);
          text->SetBrush(brush);
          // Rendered with its page variables replaced; the cell keeps its own text.
          const TWideStringList stored = text->Lines();
          if (text->Lines().Count() > 0) {
            WideString replaced;
            ReplaceVariables(text->Lines().Strings(0), true, replaced);
            text->Lines().SetStrings(0, replaced);
          }
          text->SetX(x);
          text->SetY(y);
          LayoutTextBox(*text, align, margin, h, w, TkvVAlignment::vaTop);
          text->Lines() = stored;
          text->SetX(static_cast<double>(s));
          text->SetY(k);
        } else if (auto* image = dynamic_cast<TkvImageItem*>(cell)) {
          image->SetPen(pen);
          image->SetBrush(brush);
          image->SetX(x + margin.Left);
          image->SetY(y + margin.Top);
          image->SetWidth(std::min(image->Width(), w - margin.Left - margin.Right));
          image->SetHeight(std::min(image->Height(), h - margin.Top - margin.Bottom));
          image->SetDisplayRect({image->X(), image->Y(), image->X() + image->Width(), image->Y() + image->Height()});
          RenderImageItem(*image);
          image->SetX(static_cast<double>(s));
          image->SetY(k);
        }
      }
      x += w;
    }
    y += h;
  }
}

}  // namespace seitenwerk
