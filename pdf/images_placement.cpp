// Where an image object is drawn: the placement matrix of an image item, turned about the top-left
// corner of its display rectangle by its inclination, and the frame around it.

#include <cmath>
#include <numbers>

#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

namespace {

// An inclination of a full turn is no turn.
double TurnInRadians(const TkvImageSettings& settings) {
  const int degrees = settings.Inclination();
  // A full turn gives exactly 0 here, so GetImagePlacement can pick its unturned branch by
  // comparing theta with 0.
  return degrees == 0 || degrees == 360 ? 0 : DegToRad(degrees);
}

}  // namespace

// An image XObject fills the unit square with its origin at the bottom-left, so both branches
// scale that square to w by h and move its origin to the item's bottom-left corner, inside q … Q
// to keep the matrix local.
std::string TkvCustomPDFEngine::GetImagePlacement(const std::string& Name, const TkvImageItem& Item) {
  // Drawn sizes grow with the input resolution: at 192 input and 96 screen pixels per inch, a
  // width of 100 becomes 100 × 0.75 × 2 = 150 points.
  const double rx = static_cast<double>(InputXRes()) / ScreenPixelsPerInch();
  const double ry = static_cast<double>(InputYRes()) / ScreenPixelsPerInch();
  // A zero size counts as 1, since a zero scale makes the matrix singular; the height's sign is
  // kept for the turned branch only.
  const double signedHeight = Item.Height() == 0 ? 1 : Item.Height();
  const double width = std::fabs(Item.Width() == 0 ? 1 : Item.Width());
  const double height = std::fabs(signedHeight);
  const std::string w = FormatNumber(width * FPixelToPointMultiplier * rx);
  const std::string h = FormatNumber(height * FPixelToPointMultiplier * ry);
  const int page = CurrentPage();
  const double theta = TurnInRadians(Item.Settings());
  std::string text;
  if (theta == 0) {
    text = "\r\nq\r\n" + w + " 0 0 " + h + " " + FormatNumber(ConvertX(Item.X())) + " " +
           FormatNumber(ConvertY(page, height + Item.Y())) + " cm\r\n/" + Name + " Do\r\nQ";
  } else {
    // The item's bottom-left corner, turned about the display rectangle's top-left corner.
    const double left = Item.DisplayRect().Left;
    const double top = Item.DisplayRect().Top;
    const double dx = Item.X() - left;
    const double dy = Item.Y() + signedHeight - top;
    // Polar form about that corner: c is the distance, phi the angle from straight down. With dx 0
    // and dy 100, c is 100 and phi equals theta, so a turn of 90 degrees puts the point 100 to the
    // right, level with the pivot.
    const double c = std::sqrt(dx * dx + dy * dy);
    const double phi = theta + (dy != 0 ? std::atan(dx / dy) : std::numbers::pi);
    // The last cm acts first: scale, then rotate, then move. Rotating before scaling would skew a
    // picture whose w and h differ.
    text = "\r\nq 1 0 0 1 " + FormatNumber(ConvertX(left + c * std::sin(phi))) + " " +
           FormatNumber(ConvertY(page, top + c * std::cos(phi))) + " cm\r" + FormatNumber(std::cos(theta)) + " " +
           FormatNumber(std::sin(theta)) + " " + FormatNumber(-std::sin(theta)) + " " +
           FormatNumber(std::cos(theta)) + " 0 0 cm\r" + w + " " + FormatNumber(0) + " " + FormatNumber(0) + " " + h +
           " 0 0 cm\r /" + Name + " Do\r\nQ";
  }
  // The frame comes first so that its fill lies under the picture.
  if (Item.Settings().IsFrame()) return GetImageFrame(Item) + "\r\n" + text;
  return text;
}

std::string TkvCustomPDFEngine::GetImageFrame(const TkvImageItem& Item) {
  const TkvRect& r = Item.DisplayRect();
  const double theta = TurnInRadians(Item.Settings());
  const double x0 = ConvertX(r.Left);
  const double y0 = ConvertY(CurrentPage(), r.Top);
  const double w = FPixelToPointMultiplier * (r.Right - r.Left);
  const double h = FPixelToPointMultiplier * (r.Bottom - r.Top);
  const double u = std::sqrt(w * w + h * h);
  // The diagonal's angle below the top side; a zero-width rectangle has its diagonal straight
  // down, so that its bottom-right corner is its bottom-left one.
  const double beta = theta - std::atan2(h, w);
  auto corner = [](double x, double y) { return FormatNumber(x) + " " + FormatNumber(y); };
  const std::string tl = corner(x0, y0);
  const std::string tr = corner(x0 + w * std::cos(theta), y0 + w * std::sin(theta));
  const std::string bl = corner(x0 + h * std::sin(theta), y0 - h * std::cos(theta));
  // With w 30 and h 40, u is 50; unturned, beta is about -53.13 degrees, which gives 30 right and
  // 40 down.
  const std::string br = corner(x0 + u * std::cos(beta), y0 + u * std::sin(beta));
  const std::string path = tl + " m " + bl + " l " + br + " l " + tr + " l " + tl + " l ";

  std::string text;
  const TBrush& brush = Item.Brush();
  if (brush.Style() == TBrushStyle::bsSolid) {
    text += "\r\nq\r\n" + FormatColor(brush.Color()) + " rg\r\n" + path + "\r\nf\r\nQ";
  } else if (brush.Style() != TBrushStyle::bsClear) {
    text += "\r\nq\r\n/CSP cs " + FormatColor(brush.Color()) + " /" + GetHatchPatternName(brush.Style()) +
            " scn\r\nn\r\n" + path + "\r\nh\r\nf\r\nQ";
  }
  const TPen& pen = Item.Pen();
  if (Item.Settings().IsFrame() && pen.Style() != TPenStyle::psClear) {
    text += "\r\nq\r\n" + GetLineStyleOperators(pen.Style()) + FormatNumber(pen.Width() * FPixelToPointMultiplier) +
            " w\r" + FormatColor(pen.Color()) + " RG";
    const TkvFrame& frame = Item.Frame();
    if (frame.IsLeft() && frame.IsTop() && frame.IsRight() && frame.IsBottom()) {
      text += "\r\n" + path + "\r\n s Q";
    } else {
      const std::pair<bool, std::pair<const std::string*, const std::string*>> sides[] = {
          {frame.IsLeft(), {&bl, &tl}}, {frame.IsTop(), {&tl, &tr}},
          {frame.IsRight(), {&tr, &br}}, {frame.IsBottom(), {&br, &bl}}};
      // Each side is a subpath of its own and S does not close it, so sides left out stay undrawn.
      for (const auto& [set, ends] : sides)
        if (set) text += "\r\n" + *ends.first + " m \r\n" + *ends.second + " l ";
      text += "\r\nS\r\nQ";
    }
  }
  return text;
}

}  // namespace seitenwerk
