// The image operations: registering copies of pictures as image resources and placing image
// items, sized by the image settings.

#include <cmath>

#include "engine/kvCstDocEng.h"
#include "platform/base/Arithmetic.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

namespace {

// The size (w, h) of a graphic gw × gh fitted into f × g with its aspect ratio kept.
std::pair<double, double> FitKeepingAspect(double gw, double gh, double f, double g) {
  // Callers must pass positive gw and gh. A 200 × 100 picture in 100 × 100 gives r = 2, h1 = 50
  // and w1 = 200; it is wide and g is not below h1, so the result is 100 × 50. In 300 × 100, h1 is
  // 150, so the height limits it and the result is 200 × 100.
  const double r = gw / gh;
  const double h1 = f / r;
  const double w1 = g * r;
  if (gw > gh) return g < h1 ? std::pair{w1, g} : std::pair{f, h1};
  return f < w1 ? std::pair{f, h1} : std::pair{w1, g};
}

}  // namespace

int TkvCustomDocumentEngine::AddImageAsResource(const TGraphic& AGraphic) { return RegisterImage(AGraphic, true); }

int TkvCustomDocumentEngine::RegisterImage(const TGraphic& AGraphic, bool AsResource) {
  if (!FIsDocumentStarted || !FCapabilities.Contains(TkvCapabilityKind::ckImage)) return -1;
  // The choice outlasts this call: the DrawImage overloads pass the current preference back in and
  // so leave it as it was, while AddImageAsResource switches it on for the pictures that follow.
  FPreferences->SetUseImagesAsResources(AsResource);
  std::unique_ptr<TGraphic> copy;
  try {
    copy = AGraphic.Clone();
  } catch (const Exception&) {
    // reported below like a graphic class that offers no copy
  }
  if (!copy) {
    // Without an error handler this throws, so the return below is reached only when a handler
    // took the error.
    ErrorMessage<EUnsupportedGraphics>();
    return -1;
  }
  return AddImageResource(std::move(copy));
}

bool TkvCustomDocumentEngine::CanDrawImages() const {
  return FIsDocumentStarted && FCapabilities.Contains(TkvCapabilityKind::ckImage) &&
         FItemsToRender.Contains(TkvItemsToRenderKind::irImage);
}

void TkvCustomDocumentEngine::DrawImage(double X, double Y, const TGraphic& AGraphic) {
  if (!CanDrawImages()) return;
  const double x = UnitToNativeX(X);
  const double y = UnitToNativeY(Y);
  const int index = RegisterImage(AGraphic, FPreferences->UseImagesAsResources());
  // Pixels are read at the input resolution: 300 pixels at an FInputXRes of 300 become 96 native
  // units on a screen of 96 pixels per inch.
  const double w = static_cast<double>(AGraphic.Width()) * ScreenPixelsPerInch() / FInputXRes;
  const double h = static_cast<double>(AGraphic.Height()) * ScreenPixelsPerInch() / FInputYRes;
  CreateImageItem(TkvRect{x, y, x + w, y + h}, index);
}

void TkvCustomDocumentEngine::DrawImage(const TkvRect& ImageRect, const TGraphic& AGraphic) {
  if (!CanDrawImages()) return;
  const TkvRect rect = UnitRectToNative(ImageRect);
  CreateImageItem(rect, RegisterImage(AGraphic, FPreferences->UseImagesAsResources()));
}

void TkvCustomDocumentEngine::DrawImage(const TkvRect& ImageRect, int Index) {
  if (!CanDrawImages()) return;
  CreateImageItem(UnitRectToNative(ImageRect), Index);
}

void TkvCustomDocumentEngine::CreateImageItem(const TkvRect& R, int Index) {
  // R is relative to the band, while the item and the band test need page coordinates.
  const TkvRect r{R.Left + FBandRect.Left, R.Top + FBandRect.Top, R.Right + FBandRect.Left,
                  R.Bottom + FBandRect.Top};
  // The −1 of a refused registration ends here, so callers pass RegisterImage's result on
  // unchecked. Only the corner is tested; a picture may extend past the band.
  if (Index < 0 || Index >= ImageResourceCount() || !IsInBand(r.Left, r.Top)) return;
  auto item = std::make_unique<TkvImageItem>(r);
  item->SetSettings(*FImageSettings);
  const TkvImageSettings& settings = item->Settings();
  // A stream entry or a freed one has no graphic and counts as 0 × 0.
  const TGraphic* graphic = FImageResourceList[static_cast<std::size_t>(Index)].Graphic.get();
  const double gw = graphic ? graphic->Width() : 0;
  const double gh = graphic ? graphic->Height() : 0;
  const double f = item->Width();
  const double g = item->Height();

  if (settings.AutoSize()) {
    const int dpi = settings.SourceDPI();
    // A source resolution of −1 takes one native unit per pixel; otherwise 600 pixels at 300 dpi
    // become 192 units on a screen of 96 pixels per inch.
    item->SetWidth(dpi == -1 ? gw : gw * ScreenPixelsPerInch() / dpi);
    item->SetHeight(dpi == -1 ? gh : gh * ScreenPixelsPerInch() / dpi);
    item->SetDisplayRect({item->X(), item->Y(), item->X() + item->Width(), item->Y() + item->Height()});
  } else {
    const bool larger = gw > f || gh > g;
    std::pair<double, double> size{gw, gh};
    // Stretch also enlarges small pictures, whereas KeepAspectRatio alone only shrinks those that
    // exceed the rectangle. A picture that fits and is not stretched keeps its pixel size.
    if (settings.Stretch() || (settings.KeepAspectRatio() && larger)) {
      // The test for positive sizes keeps FitKeepingAspect from dividing by zero; an empty picture
      // takes the whole rectangle.
      size = settings.KeepAspectRatio() && gw > 0 && gh > 0 ? FitKeepingAspect(gw, gh, f, g) : std::pair{f, g};
    } else if (larger) {
      size = {f, g};  // the back end crops the picture
    }
    item->SetWidth(RoundHalfEven(size.first));
    item->SetHeight(RoundHalfEven(size.second));
    if (settings.Center()) {
      // Half the unused room goes before the picture: a width of 50 in a rectangle of 100 moves it
      // by 25.
      item->SetX(item->X() + (f - size.first) / 2);
      item->SetY(item->Y() + (g - size.second) / 2);
    }
  }
  if (settings.IsFrame()) {
    item->SetFrame(*FFrame);
    item->SetPen(FPen);
  }
  item->SetBrush(FBrush);
  item->SetIndexNo(Index);
  // The pointer is taken before the move, which leaves item empty; the document list owns the
  // object from then on.
  FImageItem = item.get();
  AddDocumentItem(std::move(item));
}

// Sizes the picture to its cell and grows the column or the row as needed. The item's X and Y hold
// the column and row index here, not a position.
void TkvCustomDocumentEngine::DrawImage(int ColumnNo, double Width, double Height, const TGraphic& AGraphic) {
  if (!CanDrawImages() || !IsOpenTableCell(ColumnNo)) return;
  TkvTableItem& table = *FTableItem;
  auto item = std::make_unique<TkvImageItem>();
  item->SetSettings(*FImageSettings);
  if (item->Settings().IsFrame()) {
    item->SetFrame(*FFrame);
    item->SetPen(FPen);
  }
  item->SetBrush(FBrush);
  item->SetIndexNo(RegisterImage(AGraphic, FPreferences->UseImagesAsResources()));
  item->SetX(ColumnNo);
  item->SetY(table.RowCount());

  const bool autoSize = item->Settings().AutoSize();
  const double w = autoSize ? AGraphic.Width() : UnitToNativeX(Width);
  const double h = autoSize ? AGraphic.Height() : UnitToNativeY(Height);
  const TkvRect& margin = table.Settings().NativeInternalMargin();
  TkvColumn& column = *table.Columns()[static_cast<std::size_t>(ColumnNo)];
  // Cell width and row height include the inner margins, which are taken off again for the item's
  // own size.
  double cellWidth = RoundHalfEven(margin.Left + margin.Right + w);
  double rowHeight;
  if (table.Settings().AutoAdjustColumnWidth()) {
    // Columns only widen, so the widest content so far decides.
    if (column.Width() < cellWidth) column.SetWidth(cellWidth);
    rowHeight = RoundHalfEven(h + margin.Top + margin.Bottom);
  } else {
    // A fixed column limits the picture. With w = 200, h = 100, margins of 5 and a column of 110,
    // the cell shrinks from 210 to 110, scaled is 100 × 100 / 200 = 50 and the row needs 60.
    if (cellWidth > column.Width()) cellWidth = RoundHalfEven(column.Width());
    // The picture scaled to the column keeps its aspect ratio; an empty one keeps its height.
    const double scaled = w > 0 ? (cellWidth - margin.Left - margin.Right) * h / w : h;
    rowHeight = RoundHalfEven(scaled + margin.Top + margin.Bottom);
  }
  // A reference into the table, shared by the row's cells: it is only ever raised here, so the
  // tallest cell sets the row height.
  int& current = table.RowHeights()[static_cast<std::size_t>(table.RowCount())];
  if (rowHeight > current) current = static_cast<int>(rowHeight);

  // The size is settled by now; autoSize was read before this, so clearing the setting does not
  // change it.
  item->Settings().SetAutoSize(false);
  item->SetWidth(cellWidth - margin.Left - margin.Right);
  // Uses this picture's own height, which can be less than the row's when another cell is taller.
  item->SetHeight(rowHeight - margin.Top - margin.Bottom);
  item->SetDisplayRect({0, 0, item->Width(), item->Height()});
  FImageItem = item.get();
  table.RowItemsList()[static_cast<std::size_t>(table.RowCount())].push_back(std::move(item));
}

void TkvCustomDocumentEngine::DrawJPEGDirect(const TkvRect& ARect, int AImagePixelWidth, int AImagePixelHeight,
                                             TStream& AStream) {
  if (!CanDrawImages()) return;
  const TkvRect rect = UnitRectToNative(ARect);
  auto item = std::make_unique<TkvImageStream>(rect);
  item->SetX(rect.Left);
  item->SetY(rect.Top);
  item->SetDisplayRect(rect);
  AStream.SetPosition(0);
  item->Stream().CopyFrom(AStream, 0);
  item->SetImageWidth(AImagePixelWidth);
  item->SetImageHeight(AImagePixelHeight);
  item->SetSettings(*FImageSettings);
  // The resource entry only points at the stream inside the item, so it must be detached before
  // the item is freed.
  item->SetIndexNo(AddStreamResource(item->Stream()));
  FImageStream = item.get();
  AddDocumentItem(std::move(item));
}

void TkvCustomDocumentEngine::DrawJPEGDirect(const TkvRect& ImageRect, const TGraphic& AGraphic) {
  if (!CanDrawImages()) return;
  TMemoryStream data;
  AGraphic.SaveToStream(data);
  // The local stream may end with this call because the other overload rewinds it and copies its
  // data into the item.
  DrawJPEGDirect(ImageRect, AGraphic.Width(), AGraphic.Height(), data);
}

}  // namespace seitenwerk
