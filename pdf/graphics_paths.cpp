// The path bracket of metafile paths, poly-draw figures, clipping and the graphics state that
// clipping leaves open. A clip saves the graphics state with q; the number of such q still open
// is counted so that the page can close them all at its end.

#include <algorithm>

#include "pdf/PdfFormatting.h"
#include "pdf/graphics_geometry.h"
#include "pdf/graphics_style.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

namespace {

// Region-combine modes of clip items and clip paths.
constexpr std::uint32_t kRgnAnd = 1;
constexpr std::uint32_t kRgnCopy = 5;

// Point types of a poly-draw figure.
constexpr std::uint8_t kCloseFigure = 1;
constexpr std::uint8_t kLineTo = 2;
constexpr std::uint8_t kBezierTo = 4;
constexpr std::uint8_t kMoveTo = 6;

}  // namespace

void TkvCustomPDFEngine::ResetGraphicsState() {
  FIsClipState = false;
  FPathStatus = TkvPathStatus::psNoPath;
  FIsPathClosed = false;
  FFirstPoint = true;
  FInitialPos = TkvPoint{};
  FPath.clear();
  FIsClipPath = false;
  FOpenClipStates = 0;
}

std::string TkvCustomPDFEngine::CloseGraphicsState() {
  // Every q that clipping wrote and no restore closed, nested ones included.
  std::string text = "\r\n";
  for (; FOpenClipStates > 0; --FOpenClipStates) text += "Q\r\n";
  if (text == "\r\n") text += "\r\n";
  FIsClipState = false;
  return text;
}

void TkvCustomPDFEngine::SaveClipState(const std::string& text) {
  WriteContent(text);
  ++FOpenClipStates;
}

void TkvCustomPDFEngine::RestoreClipState(const std::string& text) {
  // Without a q of its own to close, a Q would undo the page's coordinate set-up.
  if (FOpenClipStates > 0) {
    WriteContent(text);
    --FOpenClipStates;
  }
  FIsClipState = false;
}

void TkvCustomPDFEngine::WritePaintPrefix(const TPen* pen, const TBrush* brush) {
  const bool stroke = IsVisible(pen), fill = IsVisible(brush);
  // The line break in front keeps the first number apart from whatever the content ends with
  // (a "Q" directly followed by a digit would read as one unknown operator).
  FContent += "\r\n";
  if (stroke) AppendPenOperators(FContent, *pen);
  if (fill) {
    // A hatch or pattern brush fills a path with its pattern, as it fills every other shape.
    if (brush->Bitmap() && !brush->Bitmap()->Empty()) {
      FContent.append("/Pattern cs /").append(GetBitmapPatternName(brush->Bitmap())).append(" scn");
    } else if (const std::string hatch = GetHatchPatternName(brush->Style()); hatch.empty()) {
      AppendColor(FContent, brush->Color());
      FContent += " rg";
    } else {
      FContent += "/CSP cs ";
      AppendColor(FContent, brush->Color());
      FContent.append(" /").append(hatch).append(" scn");
    }
    if (stroke) FContent += ' ';
  }
  FContent += "\r\n";
}

void TkvCustomPDFEngine::RenderPathItem(TkvPathItem& Item) {
  const TPen* pen = Item.Pen();
  const TBrush* brush = Item.Brush();
  const bool building = FPathStatus == TkvPathStatus::psPathBegins;
  switch (Item.PathOperation()) {
    case TkvPathOperation::poBeginPath:
      FPathStatus = TkvPathStatus::psPathBegins;
      FFirstPoint = true;
      FIsPathClosed = false;
      FPath.clear();
      return;
    case TkvPathOperation::poEndPath:
      if (building) {
        FIsPathClosed = false;
        FPathStatus = TkvPathStatus::psPathEnds;
      }
      return;
    case TkvPathOperation::poCloseFigure:
      if (building) {
        // Closing the figure in the path itself keeps its last side for every later painting
        // operator, whatever the figures after it do.
        if (!FFirstPoint) FPath += "h ";
        FIsPathClosed = true;
        FFirstPoint = true;
      }
      return;
    case TkvPathOperation::poAbortPath:
      WriteContent(" n \r\n");
      break;
    case TkvPathOperation::poFillPath:
      if (!FPath.empty()) {
        // A clear brush fills nothing; "n" ends the path without painting it.
        const bool fill = IsVisible(brush);
        FPath += fill ? (Item.FillAlternate() ? "h f*" : "h f") : "n";
        WritePaintPrefix(pen, brush);
        FContent.append(FPath).append("\r\n");
      }
      break;
    case TkvPathOperation::poStrokeAndFillPath:
      if (!FPath.empty()) {
        const bool stroke = IsVisible(pen), fill = IsVisible(brush), alt = Item.FillAlternate();
        const char* op = "n";
        if (fill && !stroke) op = FIsPathClosed ? (alt ? "f*" : "f") : (alt ? "f*" : "F");
        else if (stroke && !fill) op = FIsPathClosed ? "s" : "S";
        else if (stroke && fill) op = FIsPathClosed ? (alt ? "b*" : "b") : (alt ? "B*" : "B");
        WritePaintPrefix(pen, brush);
        FContent.append(FPath).append(op).append("\r\n");
      }
      break;
    case TkvPathOperation::poStrokePath:
      if (!FPath.empty()) {
        const char* op = !IsVisible(pen) ? "n" : FIsPathClosed ? "s" : "S";
        WritePaintPrefix(pen, brush);
        FContent.append(FPath).append(op).append("\r\n");
      }
      break;
    case TkvPathOperation::poSelectClipPath:
      SelectClipPath(Item.Mode());
      break;
  }
  FPathStatus = TkvPathStatus::psNoPath;
  FPath.clear();
}

void TkvCustomPDFEngine::SelectClipPath(std::uint32_t Mode) {
  // A clip without a path would clip everything away; the platform ignores it.
  if (FPath.empty()) return;
  if (FIsPathClosed) {
    AppendPoint(FPath, FInitialPos);
    FPath += " l ";
  }
  switch (Mode) {
    case kRgnCopy:
      SaveClipState("\r\n q \r\n" + FPath + " W* n " + "\r\n");
      FIsClipPath = true;
      break;
    case kRgnAnd:
      // The first clip path of a page saves the state too, so that the restore that ends it
      // closes its own q and not the page's.
      SaveClipState("\r\n q \r\n" + FPath + (FIsClipPath ? " W n " : " W* n ") + "\r\n");
      FIsClipPath = true;
      break;
    default:
      // Union, difference and exclusive-or have no clip operator; the path is dropped.
      WriteContent("\r\n" + FPath + " n " + "\r\n");
      break;
  }
  FIsClipState = true;
}

void TkvCustomPDFEngine::RenderPolyDrawItem(TkvPolyDrawItem& Item) {
  if (FPathStatus != TkvPathStatus::psPathBegins) return;
  const int n = std::min({Item.FNoPoints, static_cast<int>(Item.FPoints.size()),
                          static_cast<int>(Item.FOperations.size())});
  if (n <= 0 || !AllPointsFinite(Item.FPoints, n)) return;
  const auto& p = Item.FPoints;
  const auto& ops = Item.FOperations;
  for (int i = 0; i < n; ++i) {
    switch (ops[i]) {
      case kMoveTo:
        AppendPoint(FPath, p[i]);
        FPath += " m \r\n";
        // The figure's start is where a clip path closes it.
        FInitialPos = p[i];
        FFirstPoint = false;
        break;
      case kLineTo:
      case kLineTo | kCloseFigure:
        AppendPoint(FPath, p[i]);
        FPath += " l \r\n";
        if (ops[i] & kCloseFigure) FIsPathClosed = true;
        break;
      case kBezierTo:
        if (i + 2 >= n) return;  // an incomplete curve ends the figure list
        AppendPoint(FPath, p[i]);
        FPath += ' ';
        AppendPoint(FPath, p[i + 1]);
        FPath += ' ';
        AppendPoint(FPath, p[i + 2]);
        FPath += " c ";
        // The close flag sits on the curve's last point; a stray closing point after the curve
        // closes it too and is not a point of its own.
        if (ops[i + 2] & kCloseFigure) FIsPathClosed = true;
        i += 2;
        if (i + 1 < n && ops[i + 1] == (kBezierTo | kCloseFigure)) {
          FIsPathClosed = true;
          ++i;
        }
        break;
      default:
        break;  // a closing point alone and unknown types carry no figure
    }
  }
}

std::string TkvCustomPDFEngine::FormatClipRects(const TkvClipItem& Item) const {
  const int n = std::clamp(Item.NoRects(), 0, static_cast<int>(Item.FClipRects.size()));
  // With two or more rectangles entry 0 is only the bounds of the others.
  const int first = n < 2 ? 0 : 1;
  const int last = n < 2 ? std::min(n, 1) : n;
  std::string text;
  for (int i = first; i < last; ++i) {
    const auto& r = Item.FClipRects[i];
    const double xs[] = {double(r.Left), double(r.Right), double(r.Right), double(r.Left), double(r.Left)};
    const double ys[] = {double(r.Top), double(r.Top), double(r.Bottom), double(r.Bottom), double(r.Top)};
    for (int k = 0; k < 5; ++k) {
      AppendPoint(text, xs[k], ys[k]);
      text += k == 0 ? " m \r\n" : " l \r\n";
    }
  }
  return text;
}

void TkvCustomPDFEngine::RenderClipItem(TkvClipItem& Item) {
  if (Item.Restore()) {
    if (FIsClipState) RestoreClipState(" Q \r\n");
    return;
  }
  const std::string rects = FormatClipRects(Item);
  if (!FIsClipState) {
    if (Item.Mode() == kRgnAnd && !rects.empty())
      SaveClipState(" q " + rects + " W* n " + "\r\n");
    else if (Item.Mode() == kRgnCopy || Item.Mode() == kRgnAnd)
      SaveClipState(" q \r\n");
    FIsClipState = true;
  } else if (Item.Mode() == kRgnAnd && Item.NoRects() >= 2 && !rects.empty()) {
    SaveClipState(" q " + rects + " W* n " + "\r\n");
  }
}

void TkvCustomPDFEngine::RenderEOFItem(TkvEOFItem& Item) {
  if (Item.Status() && FIsClipState) RestoreClipState(" Q ");
}

}  // namespace seitenwerk
