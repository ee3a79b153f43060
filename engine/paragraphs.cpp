// Paragraphs: text poured into the band below the running position, continued on new pages.

#include <algorithm>
#include <cmath>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

namespace {

bool EndsLine(const WideString& line) { return line.size() >= 2 && line.compare(line.size() - 2, 2, u"\r\n") == 0; }

}  // namespace

std::unique_ptr<TkvParagraphItem> TkvCustomDocumentEngine::NewParagraphItem(double y) const {
  auto item = std::make_unique<TkvParagraphItem>();
  item->SetSettings(*FTextFormatting);
  item->SetFont(*FFont);
  item->SetBrush(FBrush);
  item->SetTextEffects(FTextEffects);
  item->SetX(FBandRect.Left);
  item->SetY(y);
  item->SetWidth(FBandRect.Right - item->X() - FTextFormatting->NativeRightIndent() -
                 FTextFormatting->NativeLeftIndent());
  item->SetHeight(FBandRect.Bottom - y);
  return item;
}

double TkvCustomDocumentEngine::ParagraphLineHeight(const TkvParagraphItem& paragraph) const {
  return GetTextSize(u"W", paragraph.Font()).Height * paragraph.Settings().LineSpacing();
}

double TkvCustomDocumentEngine::PourIntoParagraph(TkvParagraphItem& paragraph, const WideString& text) {
  WideString replaced;
  ReplaceVariables(text, false, replaced);
  WrapText(replaced, paragraph.Lines(), paragraph.Font(), false,
           paragraph.Width() - paragraph.Settings().NativeFirstLineIndent(), paragraph.Width());
  return paragraph.Height() - ParagraphLineHeight(paragraph) * paragraph.Lines().Count();
}

void TkvCustomDocumentEngine::BeginPara() {
  if (!FIsDocumentStarted) return;
  FNoSorting = false;
  // A band without height can hold no paragraph, and new pages would not change that.
  if (FBandRect.Bottom <= FBandRect.Top) return;
  FCurrentOffsetY += FTextFormatting->NativeBeforeSpace();
  double y = FBandRect.Top + FCurrentOffsetY;
  while (FIsDocumentStarted && !IsInBand(FBandRect.Left, y)) {
    const double oldBottom = FBandRect.Bottom;
    NewPage();
    // The overshoot is carried onto the new page, and the running position with it, so that
    // what follows the paragraph starts below it.
    y = std::fabs(y - oldBottom) + FBandRect.Top + FCurrentOffsetY;
    FCurrentOffsetY = y - FBandRect.Top;
  }
  if (!FIsDocumentStarted) return;
  FIsParagraphStarted = true;
  FParagraphItem = NewParagraphItem(y);
  FParaItem.clear();
  FIsParaStarted.assign(1, false);
}

double TkvCustomDocumentEngine::TextOut(const WideString& Text) {
  if (!CanDrawText() || !FIsParagraphStarted || !FParagraphItem) return 0;
  FNoSorting = false;
  TkvParagraphItem* target = FParaItem.empty() ? FParagraphItem.get() : FParaItem.back().get();
  double left = PourIntoParagraph(*target, Text);
  // Exactly full is not overflowing: a continuation then would be an empty page.
  while (left < 0) {
    const bool first = FParaItem.empty();
    const double lineHeight = ParagraphLineHeight(*target);
    TWideStringList& lines = target->Lines();
    const int k = lineHeight > 0 ? static_cast<int>(std::ceil(std::fabs(left) / lineHeight)) : lines.Count();
    const int moved = std::min(first ? k : k + 1, lines.Count());
    WideString overflow;
    for (int i = lines.Count() - moved; i < lines.Count(); ++i) overflow += lines.Strings(i);
    for (int i = 0; i < moved; ++i) lines.Delete(lines.Count() - 1);
    // A footer has no next page to continue on, and a band lower than one line holds nothing:
    // what does not fit is dropped.
    if (FBandType == TkvBandType::btFooter) return -1 / FNativeConversionFactor;
    if (moved == 0 || (!first && lines.Count() == 0)) break;
    FParaItem.push_back(NewParagraphItem(FBandRect.Top));
    FIsParaStarted.back() = true;
    FIsParaStarted.push_back(false);
    target = FParaItem.back().get();
    left = PourIntoParagraph(*target, overflow);
  }
  return left / FNativeConversionFactor;
}

void TkvCustomDocumentEngine::EndPara() {
  if (!FIsDocumentStarted || !FIsParagraphStarted || !FParagraphItem) return;
  FParagraphItem->SetHeight(ParagraphLineHeight(*FParagraphItem) * FParagraphItem->Lines().Count());
  FCurrentOffsetY += FParagraphItem->Height();
  FIsParagraphStarted = false;
  AddDocumentItem(std::move(FParagraphItem));
  std::vector<std::unique_ptr<TkvParagraphItem>> continuations = std::move(FParaItem);
  FParaItem.clear();
  // Without AutoPaginate the continuations are not placed: their text does not appear.
  if (!FIsAutoPaginate) return;
  TkvParagraphItem* last = nullptr;
  for (std::size_t i = 0; i < continuations.size() && FIsDocumentStarted; ++i) {
    if (i >= FIsParaStarted.size() || !FIsParaStarted[i]) continue;
    NewPage();
    last = static_cast<TkvParagraphItem*>(AddDocumentItem(std::move(continuations[i])));
    FIsParaStarted[i] = false;
  }
  if (!last) return;
  last->SetHeight(ParagraphLineHeight(*last) * last->Lines().Count());
  FCurrentOffsetY += last->Height();
}

void TkvCustomDocumentEngine::RenderParagraphItem(TkvParagraphItem& Item) {
  TkvTextItem line;
  line.SetFont(Item.Font());
  line.SetBrush(Item.Brush());
  line.SetTextEffects(Item.TextEffects());
  const TkvTextFormatting& format = Item.Settings();
  const double x0 = Item.X() + format.NativeLeftIndent();
  const double wHeight = GetTextSize(u"W", Item.Font()).Height;
  const int count = Item.Lines().Count();
  for (int i = 0; i < count; ++i) {
    WideString text = Item.Lines().Strings(i);
    const double start = i == 0 ? x0 + format.NativeFirstLineIndent() : x0;
    const double available = i == 0 ? Item.Width() - format.NativeFirstLineIndent() : Item.Width();
    const double width = GetTextSize(text, Item.Font()).Width;
    double x = start;
    TkvHAlignment alignment = TkvHAlignment::haLeft;
    switch (format.Alignment()) {
      case TkvHAlignment::haRight:
        x = start + available - width;
        alignment = TkvHAlignment::haRight;
        break;
      case TkvHAlignment::haCenter:
        x = start + (available - width) / 2;
        alignment = TkvHAlignment::haCenter;
        break;
      case TkvHAlignment::haJustify:
        // A line that ends the paragraph's own line (a line break in the text) is not stretched.
        if (i + 1 < count && !EndsLine(text)) text = JustifyText(text, Item.Font(), available);
        alignment = TkvHAlignment::haJustify;
        break;
      case TkvHAlignment::haLeft:
      case TkvHAlignment::haGeneral:
        break;
    }
    line.SetX(x);
    line.SetY(Item.Y() + wHeight * i * format.LineSpacing());
    line.SetAlignment(alignment);
    line.Lines().Clear();
    line.Lines().Add(text);
    RenderTextItem(line);
  }
}

}  // namespace seitenwerk
