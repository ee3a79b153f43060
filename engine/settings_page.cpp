#include <utility>

#include "engine/kvCstDocEng.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

namespace {

struct PaperEntry {
  double Width;
  double Height;
};

// Portrait sizes in inches, in the order of TkvPaperSize (Custom has none).
constexpr PaperEntry kPaperTable[] = {
    {8.5, 11},            // Letter
    {8.5, 11},            // LetterSmall
    {11, 17},             // Tabloid
    {17, 11},             // Ledger
    {8.5, 14},            // Legal
    {5.5, 8.5},           // Statement
    {7.25, 10.5},         // Executive
    {11.6929, 16.5354},   // A3
    {8.2677, 11.6929},    // A4
    {8.2677, 11.6929},    // A4Small
    {5.8267, 8.2677},     // A5
    {9.8425, 13.8976},    // B4
    {6.9291, 9.8425},     // B5
    {8.5, 13},            // Folio
    {8.4645, 10.8267},    // Quarto
    {10, 14},             // ps10X14
    {10, 17},             // ps11X17: 10 inches wide, as stored settings expect
    {8.5, 11},            // Note
    {4.125, 9.5},         // Env10
    {4.5, 10.375},        // Env11
    {4.75, 11},           // Env12
    {5, 11.5},            // Env14
    {17, 22},             // CSheet
    {22, 34},             // DSheet
    {34, 44},             // ESheet
    {4.3307, 8.6614},     // EnvDL
    {6.3779, 9.0157},     // EnvC5
    {12.7559, 18.0314},   // EnvC3
    {9.1057, 12.7559},    // EnvC4
    {4.4881, 6.3779},     // EnvC6
    {4.4881, 9.0157},     // EnvC65
    {9.8425, 13.8976},    // EnvB4
    {6.9291, 9.8425},     // EnvB5
    {6.9291, 4.9212},     // EnvB6
    {4.3307, 9.0551},     // EnvItaly
    {3.875, 7.5},         // EnvMonarch
    {3.625, 6.5},         // EnvPersonal
    {14.875, 11},         // FanfoldUS
    {8.5, 12},            // FanfoldStdGerman
    {9.8425, 13.8976},    // ISOB4
};
static_assert(std::size(kPaperTable) == static_cast<std::size_t>(TkvPaperSize::Custom));

}  // namespace

bool PaperSizeInches(TkvPaperSize paper, double& width, double& height) {
  const auto index = static_cast<std::size_t>(paper);
  if (index >= std::size(kPaperTable)) return false;
  width = kPaperTable[index].Width;
  height = kPaperTable[index].Height;
  return true;
}

TkvPageSettings::TkvPageSettings(TkvDocSettings* parent) : FParent(parent) {
  FPaperSize = TkvPaperSize::Custom;  // so that the A4 default is applied below
  SetPaperSize(TkvPaperSize::A4);
}

void TkvPageSettings::SetPaperSize(TkvPaperSize value) {
  if (FParent) FParent->PassOnPaperSize(FPaperSize, value);
  FPaperSize = value;
  double width = 0, height = 0;
  if (!PaperSizeInches(value, width, height)) return;  // Custom keeps the current size
  if (FOrientation == TPrinterOrientation::poLandscape) std::swap(width, height);
  FWidth = width * 72 * PixelsPerPoint();
  FHeight = height * 72 * PixelsPerPoint();
}

void TkvPageSettings::SetWidth(double value) {
  if (FPaperSize == TkvPaperSize::Custom) SetLength(&TkvPageSettings::FWidth, value);
}

void TkvPageSettings::SetHeight(double value) {
  if (FPaperSize == TkvPaperSize::Custom) SetLength(&TkvPageSettings::FHeight, value);
}

void TkvPageSettings::SetOrientation(TPrinterOrientation value) {
  if (value == FOrientation) return;
  if (FParent) FParent->PassOnOrientation(FOrientation, value);
  FOrientation = value;
  std::swap(FWidth, FHeight);
}

void TkvPageSettings::SetLength(LengthField field, double value) {
  const double native = value * FNativeFactor;
  if (FParent) FParent->PassOnPageLength(field, this->*field, native);
  this->*field = native;
}

void TkvPageSettings::Assign(const TkvPageSettings& source) {
  FPaperSize = source.FPaperSize;
  FFooterHeight = source.FFooterHeight;
  FWidth = source.FWidth;
  FBottomMargin = source.FBottomMargin;
  FTopMargin = source.FTopMargin;
  FHeight = source.FHeight;
  FRightMargin = source.FRightMargin;
  FLeftMargin = source.FLeftMargin;
  FHeaderHeight = source.FHeaderHeight;
  FBinNumber = source.FBinNumber;
  FOrientation = source.FOrientation;
}

}  // namespace seitenwerk
