#include "pdf/kvCstPDFEng.h"

#include "pdf/PdfFormatting.h"
#include "platform/Screen.h"

void TkvPDFPreferences::Assign(const TkvPreferences& source) {
  TkvPlainSheetPreferences::Assign(source);
  if (auto* pdf = dynamic_cast<const TkvPDFPreferences*>(&source)) {
    FEmbedTrueTypeFonts = pdf->FEmbedTrueTypeFonts;
    FApplyEmfCharSpacing = pdf->FApplyEmfCharSpacing;
  }
}

TkvCustomPDFEngine::TkvCustomPDFEngine() : FPixelToPointMultiplier(72.0 / ScreenPixelsPerInch()) {
  CreatePreferences();
  SetFileExtension("pdf");
  SetFileDescription(u"Adobe PDF Files");
  SetCapabilities({TkvCapabilityKind::ckText, TkvCapabilityKind::ckImage, TkvCapabilityKind::ckShape,
                   TkvCapabilityKind::ckImageStretch, TkvCapabilityKind::ckImageFrame,
                   TkvCapabilityKind::ckInputRes});
}

TkvCustomPDFEngine::~TkvCustomPDFEngine() = default;

void TkvCustomPDFEngine::SetFontEmbedExcludeList(const TStringList& value) {
  FFontEmbedExcludeList.Clear();
  for (int i = 0; i < value.Count(); ++i) FFontEmbedExcludeList.Add(value.Strings(i));
}

TkvPDFPreferences& TkvCustomPDFEngine::Preferences() {
  return static_cast<TkvPDFPreferences&>(TkvCustomPlainSheetEngine::Preferences());
}

std::unique_ptr<TkvPreferences> TkvCustomPDFEngine::GetPreferencesClass() {
  return std::make_unique<TkvPDFPreferences>();
}

bool TkvCustomPDFEngine::IsImageFormatSupported(TkvOutputImageFormat Format, std::string& Message) {
  switch (Format) {
    case TkvOutputImageFormat::ifBMP:
    case TkvOutputImageFormat::ifJPEG:
    case TkvOutputImageFormat::ifCCITT3:
    case TkvOutputImageFormat::ifCCITT4:
      return true;
    default:
      Message = "The PDF Engine does not support image format";
      return false;
  }
}

void TkvCustomPDFEngine::EncryptStream(TMemoryStream&, std::int64_t, int, int) {}

std::string TkvCustomPDFEngine::EncryptString(const std::string& text, int, int) { return text; }

void TkvCustomPDFEngine::WriteEncryptionDictionary() {}

std::string TkvCustomPDFEngine::EncodeTextString(const WideString& text, int objNo) {
  std::string bytes = "\xFE\xFF";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xFF);
  }
  return HexOfBytes(EncryptString(bytes, objNo));
}
