// A two-page document: shapes in pens and brushes of several colours, a picture made in memory,
// and an outline with an entry for each page.
//   two_pages OUTPUT.pdf
#include <cstdint>
#include <cstdio>
#include <exception>

#include <seitenwerk/seitenwerk.h>

using namespace seitenwerk;

namespace {

// A 64 × 48 colour gradient; a pixel of a 24-bit scan line is blue, green, red.
TBitmap Gradient() {
  TBitmap bitmap(64, 48, TPixelFormat::pf24bit);
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      row[3 * x] = static_cast<std::uint8_t>(4 * x);
      row[3 * x + 1] = static_cast<std::uint8_t>(5 * y);
      row[3 * x + 2] = 200;
    }
  }
  return bitmap;
}

void DrawShapes(TkvPDFEngine& engine) {
  engine.Pen().SetColor(clNavy);
  engine.Pen().SetWidth(2);
  engine.Brush().SetColor(0x00CCFF);  // 0x00BBGGRR: orange
  engine.Rectangle(40, 40, 300, 160, true);
  engine.Brush().SetColor(clTeal);
  engine.Ellipse(340, 40, 560, 160, true);
  engine.Brush().SetStyle(TBrushStyle::bsDiagCross);
  engine.Brush().SetColor(clMaroon);
  engine.RoundRect(40, 200, 300, 320, 30, 30, true);
  engine.Brush().SetStyle(TBrushStyle::bsSolid);
  engine.Pen().SetColor(clGreen);
  engine.Polygon({{340, 320}, {450, 200}, {560, 320}}, false);
  engine.Line(40, 360, 560, 360);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.pdf\n", argv[0]);
    return 2;
  }
  try {
    TkvPDFEngine engine;
    // A program, not a desktop: no setup dialog, and no viewer opened on the result.
    engine.Preferences().SetShowSetupDialog(false);
    engine.Preferences().SetOpenAfterCreate(false);
    engine.SetMeasurementUnit(TkvUnitType::muPixels);
    engine.Page().SetPaperSize(TkvPaperSize::Custom);
    engine.Page().SetWidth(600);
    engine.Page().SetHeight(400);
    engine.DocInfo().SetTitle(u"Two pages");
    // A name ending in ".pdf" is taken as it is; the engine adds the extension to any other.
    engine.SetFileName(argv[1]);

    engine.BeginDoc();
    DrawShapes(engine);
    engine.AddTOCItem(u"Shapes", -1, 1, 0);
    engine.NewPage();
    const TBitmap picture = Gradient();
    engine.DrawImage(TkvRect{40, 40, 296, 232}, picture);
    engine.Pen().SetColor(clBlack);
    engine.Rectangle(40, 40, 296, 232, false);
    const int pictures = engine.AddTOCItem(u"Picture", -1, 2, 0);
    engine.AddTOCItem(u"Its frame", pictures, 2, 40);
    engine.EndDoc();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
