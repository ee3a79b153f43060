// Word-wrapped text in framed boxes, and the box layout that table cells share.

#include <algorithm>
#include <cmath>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

// Places word-wrapped text in a framed box, with one item carrying the state between the stages.
// TextBox converts the rectangle to native coordinates, moves it by the band's origin, cuts it at
// the band's right and bottom edges and stores the wrapped lines in the item. RenderTextBoxItem
// draws the frame, the background and the text in that order, and LayoutTextBox positions the
// lines and hands each to RenderTextItem. A box whose top left corner fails the band test adds
// nothing.
void TkvCustomDocumentEngine::TextBox(const TkvRect& TextRect, const WideString& Text, TkvHAlignment HAlignment,
                                      TkvVAlignment VAlignment) {
  if (!CanDrawText()) return;
  FNoSorting = false;
  TkvRect r = UnitRectToNative(TextRect);
  r.Left += FBandRect.Left;
  r.Top += FBandRect.Top;
  if (!IsInBand(r.Left, r.Top)) return;
  r.Right = std::min(r.Right + FBandRect.Left, FBandRect.Right);
  r.Bottom = std::min(r.Bottom + FBandRect.Top, FBandRect.Bottom);
  auto item = std::make_unique<TkvTextBoxItem>();
  item->SetX(r.Left);
  item->SetY(r.Top);
  item->SetBoxWidth(r.Right - r.Left);
  item->SetBoxheight(r.Bottom - r.Top);
  item->SetFont(*FFont);
  item->SetBrush(FBrush);
  item->SetPen(FPen);
  item->SetFrame(*FFrame);
  item->SetHAlign(HAlignment);
  item->SetVAlign(VAlignment);
  const TkvRect& margin = item->Frame().NativeInternalMargin();
  const double width = item->BoxWidth() - margin.Left - margin.Right;
  // Page variables stay for the rendering of each line.
  WideString text;
  ReplaceVariables(Text, false, text);
  // Both widths are the same because the first line has no indent. If the margins use up the whole
  // width, no lines are stored, and the box is drawn with its frame and background alone.
  WrapText(text, item->Lines(), item->Font(), false, width, width);
  FTextItem = static_cast<TkvTextItem*>(AddDocumentItem(std::move(item)));
}

void TkvCustomDocumentEngine::RenderTextBoxItem(TkvTextBoxItem& item) {
  const double x = item.X(), y = item.Y(), w = item.BoxWidth(), h = item.Boxheight();
  const TkvFrame& frame = item.Frame();
  // The sides need the item's own pen, so they come before the style is set to clear below; that
  // call changes the item itself, not a copy.
  if (frame.IsLeft()) RenderLine(item.Pen(), x, y, x, y + h);
  if (frame.IsTop()) RenderLine(item.Pen(), x, y, x + w, y);
  if (frame.IsRight()) RenderLine(item.Pen(), x + w, y, x + w, y + h);
  if (frame.IsBottom()) RenderLine(item.Pen(), x, y + h, x + w, y + h);
  // The background without an outline; the text lines then draw on a clear brush.
  item.Pen().SetStyle(TPenStyle::psClear);
  RenderRectangle(item.Pen(), &item.Brush(), x, y, x + w, y + h);
  item.Brush().SetStyle(TBrushStyle::bsClear);
  // Height goes before width here; both are doubles, so swapping them would still compile.
  LayoutTextBox(item, item.HAlign(), frame.NativeInternalMargin(), h, w, item.VAlign());
}

void TkvCustomDocumentEngine::LayoutTextBox(TkvTextItem& Item, TkvHAlignment HAlign, const TkvRect& Margins,
                                            double BoxHeight, double BoxWidth, TkvVAlignment VAlign) {
  TkvTextItem line;
  line.SetFont(Item.Font());
  line.SetBrush(Item.Brush());
  line.SetTextEffects(Item.TextEffects());
  line.SetRotationAngle(Item.RotationAngle());
  line.SetAlignment(Item.Alignment());
  const double lineHeight = GetTextSize(u"W", Item.Font()).Height;
  const double h = BoxHeight - Margins.Top - Margins.Bottom;
  const int lineCount = Item.Lines().Count();
  // Rounds to the nearest whole line, so a last line that fits by more than half is still drawn: a
  // height of 52 with lines of 20 gives 2.6, hence 3 lines. The clamp turns a negative height into
  // no lines and stops at the lines there are.
  const int n = lineHeight > 0 ? std::clamp(static_cast<int>(std::nearbyint(h / lineHeight)), 0, lineCount) : 0;
  double y = Item.Y();
  switch (VAlign) {
    case TkvVAlignment::vaTop: y += Margins.Top; break;
    case TkvVAlignment::vaCenter: y += (h - lineHeight * n) / 2; break;
    case TkvVAlignment::vaBottom: y += h - lineHeight * n; break;
  }
  const double available = BoxWidth - Margins.Left - Margins.Right;
  for (int i = 0; i < n; ++i) {
    WideString text = Item.Lines().Strings(i);
    const TTextSize size = GetTextSize(text, Item.Font());
    double x = Item.X() + Margins.Left;
    if (HAlign == TkvHAlignment::haRight) x += available - size.Width;
    if (HAlign == TkvHAlignment::haCenter) x += (available - size.Width) / 2;
    if (HAlign == TkvHAlignment::haJustify && i + 1 < n) text = JustifyText(text, Item.Font(), available);
    line.SetX(x);
    line.SetY(y);
    line.Lines().Add(text);
    RenderTextItem(line);
    // An empty line still moves y down, since GetTextSize measures it as a blank.
    y += size.Height;
    line.Lines().Clear();
  }
}

}  // namespace seitenwerk
