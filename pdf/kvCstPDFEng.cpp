/*
 * Sets up the PDF engine's file type, capabilities and preferences, and holds the encryption steps
 * for streams, strings and the security dictionary. These steps hinge on FPDFEncrypt: while it is
 * null, data passes unchanged and no dictionary is written. The handler is given the object number
 * with the data, so a string must be encoded for the object it is written into.
 */
#include "pdf/kvCstPDFEng.h"

#include "pdf/PdfFormatting.h"
#include "pdf/TextRuns.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

// A source without PDF settings leaves the two fields below as they were.
void TkvPDFPreferences::Assign(const TkvPreferences& source) {
  TkvPlainSheetPreferences::Assign(source);
  if (auto* pdf = dynamic_cast<const TkvPDFPreferences*>(&source)) {
    FEmbedTrueTypeFonts = pdf->FEmbedTrueTypeFonts;
    FApplyEmfCharSpacing = pdf->FApplyEmfCharSpacing;
  }
}

TkvCustomPDFEngine::TkvCustomPDFEngine()
    : FPixelToPointMultiplier(72.0 / ScreenPixelsPerInch()) {
  CreatePreferences();
  SetFileExtension("pdf");
  SetFileDescription(u"Adobe PDF Files");
  SetCapabilities({TkvCapabilityKind::ckText, TkvCapabilityKind::ckImage, TkvCapabilityKind::ckShape,
                   TkvCapabilityKind::ckImageStretch, TkvCapabilityKind::ckImageFrame,
                   TkvCapabilityKind::ckInputRes});
}

// Defaulted here because the header only forward-declares TkvRunStore, and destroying the
// unique_ptr members needs its full type.
TkvCustomPDFEngine::~TkvCustomPDFEngine() = default;

TkvMapFont& TkvCustomPDFEngine::MapFont() {
  if (!FMapFont) FMapFont = std::make_unique<TkvMapFont>();
  return *FMapFont;
}

void TkvCustomPDFEngine::SetFontEmbedExcludeList(const TStringList& value) {
  FFontEmbedExcludeList.Clear();
  for (int i = 0; i < value.Count(); ++i) FFontEmbedExcludeList.Add(value.Strings(i));
}

TkvPDFPreferences& TkvCustomPDFEngine::Preferences() {
  // The unchecked cast relies on the stored object being the kind GetPreferencesClass makes; an
  // override there must return TkvPDFPreferences or a class derived from it.
  return static_cast<TkvPDFPreferences&>(TkvCustomPlainSheetEngine::Preferences());
}

std::unique_ptr<TkvPreferences> TkvCustomPDFEngine::GetPreferencesClass() {
  return std::make_unique<TkvPDFPreferences>();
}

// Message is written only on refusal.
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

// The handler, not the settings, decides: it exists only when the document began encrypted, so
// a change of the settings during the document cannot leave half of it encrypted.
void TkvCustomPDFEngine::EncryptStream(TMemoryStream& stream, std::int64_t dataSize, int genNo, TPdfObjRef obj) {
  if (FPDFEncrypt) FPDFEncrypt->EncryptStream(stream, dataSize, obj.Number(), genNo);
}

std::string TkvCustomPDFEngine::EncryptString(const std::string& text, TPdfObjRef obj, int genNo) {
  if (!FPDFEncrypt) return text;
  std::string result(text.size(), '\0');
  FPDFEncrypt->EncryptBuffer(text.data(), result.data(), text.size(), obj.Number(), genNo);
  return result;
}

void TkvCustomPDFEngine::WriteEncryptionDictionary() {
  if (!FPDFEncrypt) return;
  FEncryptionObjNo = GetNewObjNo();
  // The handler's level, fixed when the keys were computed, so that /R always matches O and U.
  const bool full = FPDFEncrypt->Level() == TkvPDFEncryptionLevel::el128bit;
  TPdfDictionary text;
  // V 1 with R 2 implies a 40-bit key, so only the 128-bit level states its length.
  text.Add("/V ", full ? 2 : 1).Add("/R ", full ? 3 : 2).Add("/P ", FPDFEncrypt->PermissionValue());
  if (full) text.Add("/Length ", 128);
  // O and U are written without encryption, since a reader needs them before it can derive the
  // key.
  text.Add("/Filter", "/Standard")
      .AddHexString("/O ", HexOfBytes(FPDFEncrypt->OwnerKey()))
      .AddHexString("/U ", HexOfBytes(FPDFEncrypt->UserKey()))
      .EndLine();
  WriteObject(text.Text(), FEncryptionObjNo, true);
}

std::string TkvCustomPDFEngine::EncodeTextString(const WideString& text, TPdfObjRef obj) {
  // The bytes are encrypted before they become hexadecimal text. Unencrypted, "A" gives the bytes
  // FE FF 00 41; a character beyond 16 bits stays a surrogate pair of two units.
  std::string bytes = "\xFE\xFF";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xFF);
  }
  return HexOfBytes(EncryptString(bytes, obj));
}

}  // namespace seitenwerk
