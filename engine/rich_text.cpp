// Rich text: laid out in a page rectangle and continued in the same rectangle on new pages.

#include <cmath>
#include <vector>

#include "engine/kvCstDocEng.h"
#include "platform/base/Screen.h"
#include "platform/text/RichTextLayout.h"

namespace seitenwerk {

// Each pass of the loop fills one page: the background first, then the text pieces that fit the
// height, then NewPage if text is left. The rectangle is computed once, so continued text lands in
// the same place.
void TkvCustomDocumentEngine::DrawRichText(const TRichTextDocument& RichEdit, double ALeft, double ATop,
                                           double ARight, double ABottom, int StartPos, int EndPos,
                                           TColor BackgroundColor) {
  if (!FIsDocumentStarted || !FCanvas) return;
  // The rectangle on the twips grid a rich-edit control formats on.
  const int ppi = ScreenPixelsPerInch();
  const double left = UnitToNativeX(ALeft), right = UnitToNativeX(ARight);
  const double top = UnitToNativeY(ATop), bottom = UnitToNativeY(ABottom);
  const auto toTwips = [ppi](double pixels) { return static_cast<long long>(pixels * 1440 / ppi); };
  // The origin is rounded to whole pixels before it becomes twips, and the integer division drops
  // any remainder. At 96 pixels per inch a left of 100.4 becomes 100 pixels and 1500 twips.
  const long long leftTwips = static_cast<long long>(std::nearbyint(left)) * 1440 / ppi;
  const long long topTwips = static_cast<long long>(std::nearbyint(top)) * 1440 / ppi;
  // The size comes from the unrounded edges, so rounding the origin moves the rectangle without
  // stretching it. At 96 pixels per inch a width of 200.3 gives 3004 twips, about 200.27 pixels.
  const long long rightTwips = leftTwips + toTwips(right - left);
  const long long bottomTwips = topTwips + toTwips(bottom - top);
  const auto toPixels = [ppi](long long twips) { return static_cast<double>(twips) * ppi / 1440; };
  const double x0 = toPixels(leftTwips), y0 = toPixels(topTwips);
  const double width = toPixels(rightTwips - leftTwips), height = toPixels(bottomTwips - topTwips);

  const TRichTextLayout layout(RichEdit, width, StartPos, EndPos);
  int from = layout.Start();
  for (;;) {
    if (BackgroundColor != clWhite && CanAddShape()) {
      // Built directly rather than through AddShape, which would convert these native coordinates
      // again and add the band offset.
      auto background = std::make_unique<TkvShapeItem>(true, TkvShapeType::stRectangle);
      background->SetPoints({{x0, y0}, {x0 + width, y0 + height}});
      TPen pen;
      pen.SetStyle(TPenStyle::psClear);
      background->SetPen(pen);
      TBrush brush;
      brush.SetColor(BackgroundColor);
      background->SetBrush(brush);
      AddDocumentItem(std::move(background));
    }
    std::vector<TRichTextPiece> pieces;
    // Formatting runs even when no text may be drawn, because its result decides whether another
    // page follows.
    const int next = layout.FormatRange(from, height, pieces);
    if (CanDrawText()) {
      FNoSorting = false;
      TBrush clear;
      clear.SetStyle(TBrushStyle::bsClear);
      for (const TRichTextPiece& piece : pieces) {
        auto item = std::make_unique<TkvTextItem>();
        item->SetX(x0 + piece.X);
        item->SetY(y0 + piece.Y);
        item->Lines().Add(piece.Text);
        item->SetFont(piece.Font);
        item->SetBrush(clear);
        FTextItem = static_cast<TkvTextItem*>(AddDocumentItem(std::move(item)));
      }
    }
    // A result that has not moved past the start also ends the loop; otherwise a height that takes
    // no text would add pages forever.
    if (next >= layout.End() || next < 0 || next <= from) break;
    NewPage();
    // NewPage ends the document when its creation was aborted.
    if (!FIsDocumentStarted || !FCanvas) break;
    from = next;
  }
}

void TkvCustomDocumentEngine::ExportRichText(const std::string& FilePath, double ALeft, double ATop, double ARight,
                                             double ABottom, int StartPos, int EndPos, TColor BackgroundColor) {
  TFileStream file(FilePath, TFileMode::fmOpenRead);
  ExportRichText(file, ALeft, ATop, ARight, ABottom, StartPos, EndPos, BackgroundColor);
}

void TkvCustomDocumentEngine::ExportRichText(TStream& FileStream, double ALeft, double ATop, double ARight,
                                             double ABottom, int StartPos, int EndPos, TColor BackgroundColor) {
  // The stream is read from its beginning, wherever the caller left it.
  FileStream.SetPosition(0);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  while (const std::size_t n = FileStream.Read(buffer, sizeof buffer)) bytes.insert(bytes.end(), buffer, buffer + n);
  DrawRichText(ReadRichText(bytes), ALeft, ATop, ARight, ABottom, StartPos, EndPos, BackgroundColor);
}

}  // namespace seitenwerk
