// What a text run draws besides its glyphs: the background of its text box and the stroked
// underline and strike-out lines.

#include <cmath>
#include <cstdlib>

#include "pdf/PdfFormatting.h"
#include "pdf/TextRuns.h"
#include "pdf/kvCstPDFEng.h"

namespace seitenwerk {

namespace {

std::string Point(double x, double y) { return FormatNumber(x) + " " + FormatNumber(y); }

}  // namespace

std::string TkvCustomPDFEngine::GetTextBackground(const TBrush& Brush, const TkvRunGeometry& g) {
  const std::string fill = FillOperators(&Brush);
  if (fill.empty()) return "";
  const std::string path = Point(g.BLx, g.BLy) + " m " + Point(g.BRx, g.BRy) + " l " + Point(g.TRx, g.TRy) + " l " +
                           Point(g.TLx, g.TLy) + " l";
  return "\r\nq\r\n" + fill + path + " f" + "\r\n" + "Q";
}

std::string TkvCustomPDFEngine::GetTextDecorations(const TkvRunStore& Run, const TkvPDFFont& PDFFont,
                                                   const TkvRunGeometry& Geometry, double Angle, double R) {
  const TkvPDFFontInfo& info = PDFFont.FontInfo();
  // The font object measured its face at the size it was created with; other sizes of the face
  // share it, so its line metrics are scaled to this run's size.
  const double objectSize = std::abs(PDFFont.Font().Size());
  const double scale = objectSize > 0 ? std::abs(Run.Font.Size()) / objectSize : 1;
  const double theta = DegToRad(Angle);
  const double cosT = std::cos(theta), sinT = std::sin(theta);
  const double length = R * FPixelToPointMultiplier;
  auto line = [&](double thickness, double position) {
    // Positions are measured from the baseline, which lies Ascent below the top of the text.
    const double e = Geometry.Ascent - position * scale;
    const double startX = Geometry.X0 + e * sinT, startY = Geometry.Y0 - e * cosT;
    return "\r\n" + std::string("q") + "\r\n" + FormatColor(Run.Font.Color()) + " RG " +
           FormatNumber(thickness * scale) + " w " + Point(startX, startY) + " m " +
           Point(startX + length * cosT, startY + length * sinT) + " l S" + "\r\n" + "Q";
  };
  std::string text;
  if (Run.Font.Style().Contains(TFontStyle::fsUnderline))
    text += line(info.FfiUnderscoreSize, info.FfiUnderscorePosition);
  if (Run.Font.Style().Contains(TFontStyle::fsStrikeOut))
    text += line(info.FfiStrikeoutSize, info.FfiStrikeoutPosition);
  if (!text.empty()) text += "\r\n";
  return text;
}

}  // namespace seitenwerk
