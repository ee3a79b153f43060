#include "app/ConverterEngine.h"

#include "pdf/kvPDFEng.h"

namespace seitenwerk {

void ApplyConverterSettings(TkvPDFEngine& engine) {
  engine.SetFileExtension("pdf");
  engine.SetFileDescription(u"Adobe PDF Files");
  engine.SetInputXRes(96);
  engine.SetInputYRes(96);
  engine.SetReferencePoint(TkvReferencePoint::rpBand);
  TFont font;
  font.SetName(u"MS Sans Serif");
  font.SetHeight(-11);
  engine.SetFont(font);
  engine.ImageSettings().SetSourceDPI(96);
  engine.ImageSettings().SetOutputImageFormat(TkvOutputImageFormat::ifBMP);
  // The page still has the A4 paper size here, so these two leave it unchanged; the run sets the
  // custom paper size before it writes a page size.
  engine.Page().SetWidth(8.2677);
  engine.Page().SetHeight(11.6929);
  engine.Page().SetBinNumber(0);
}

std::unique_ptr<TkvPDFEngine> CreateConverterEngine() {
  auto engine = std::make_unique<TkvPDFEngine>();
  ApplyConverterSettings(*engine);
  return engine;
}

}  // namespace seitenwerk
