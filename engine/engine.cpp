/*
 * Builds and tears down a document engine and manages its links to shared settings and to a setup
 * dialog. Both links are plain pointers with an entry on the other side, so whichever object dies
 * first must clear the other's reference. The setters for stream and file name are ignored while a
 * document is running.
 */
#include <algorithm>
#include <mutex>

#include "engine/kvCstDocEng.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

namespace {

// Native lengths are screen pixels and texts convert through the ANSI code page: neither may
// change under an existing engine. The first engine fixes both for the rest of the process.
void FixStartupSettings() {
  static std::once_flag once;
  // Engines created at the same time on other threads wait here until both values are locked.
  std::call_once(once, [] {
    LockScreenPixelsPerInch();
    LockAnsiCodePage();
  });
}

}  // namespace

TkvCustomDocumentEngine::TkvCustomDocumentEngine()
    : FFont(std::make_unique<TFont>()),
      FFrame(std::make_unique<TkvFrame>(this)),
      FImageSettings(std::make_unique<TkvImageSettings>(this)),
      FTextFormatting(std::make_unique<TkvTextFormatting>()),
      FTableSettings(std::make_unique<TkvTableSettings>()),
      FDocInfo(std::make_unique<TkvDocInfo>()),
      FPage(std::make_unique<TkvPageSettings>()),
      FDefaultFont(std::make_unique<TFont>()) {
  // Must come before the resolution is read, so that the input resolution starts from the locked
  // value.
  FixStartupSettings();
  FInputXRes = FInputYRes = ScreenPixelsPerInch();
  CreatePreferences();
  SetMeasurementUnit(TkvUnitType::muInches);
}

TkvCustomDocumentEngine::~TkvCustomDocumentEngine() {
  // A document that never ended leaves no partial output behind.
  if (FIsDocumentStarted) {
    DeleteCreatedFiles();
    FinalizeDocument();
  }
  // Leaves the settings' list, which would otherwise keep a pointer to a destroyed engine.
  // FSettings is already null if the settings died first.
  if (FSettings) FSettings->UnregisterEngine(*this);
  SetSetupDialog(nullptr);
}

void TkvCustomDocumentEngine::CreatePreferences() { FPreferences = GetPreferencesClass(); }

std::unique_ptr<TkvPreferences> TkvCustomDocumentEngine::GetPreferencesClass() {
  return std::make_unique<TkvPreferences>();
}

// Null detaches the engine. Attaching replaces the engine's own values with the shared ones, so
// individual values must be set afterwards.
void TkvCustomDocumentEngine::SetSettings(TkvDocSettings* value) {
  if (value == FSettings) return;
  if (FSettings) FSettings->UnregisterEngine(*this);
  FSettings = value;
  if (FSettings) FSettings->RegisterEngine(*this);
}

void TkvCustomDocumentEngine::SetSetupDialog(TkvSetupDialog* value) {
  // Also keeps the engine from being entered twice in the dialog's user list.
  if (value == FSetupDialog) return;
  if (FSetupDialog) {
    auto& users = FSetupDialog->FUsers;
    users.erase(std::remove(users.begin(), users.end(), this), users.end());
  }
  FSetupDialog = value;
  if (FSetupDialog) FSetupDialog->FUsers.push_back(this);
}

TkvSetupDialog::~TkvSetupDialog() {
  // Written directly, since SetSetupDialog would erase from FUsers while it is being walked.
  for (TkvCustomDocumentEngine* engine : FUsers) engine->FSetupDialog = nullptr;
}

// The engine holds its own clone; null or an empty graphic clears it.
void TkvCustomDocumentEngine::SetBackgroundImage(const TGraphic* value) {
  if (value && !value->Empty())
    FBackgroundImage = value->Clone();
  else
    FBackgroundImage.reset();
}

void TkvCustomDocumentEngine::SetTextFormatting(const TkvTextFormatting& value) {
  FTextFormatting->Assign(value);
  FTextFormatting->SetLeftIndent(value.LeftIndent());
  FTextFormatting->SetRightIndent(value.RightIndent());
  FTextFormatting->SetFirstLineIndent(value.FirstLineIndent());
}

void TkvCustomDocumentEngine::SetTableSettings(const TkvTableSettings& value) {
  FTableSettings->Assign(value);
  FTableSettings->SetColumnWidth(value.ColumnWidth());
  FTableSettings->SetRowHeight(value.RowHeight());
  FTableSettings->SetTitleHeight(value.TitleHeight());
  FTableSettings->SetInternalMargin(value.InternalMargin());
}

void TkvCustomDocumentEngine::SetUserStream(TStream* value) {
  if (!FIsDocumentStarted) FUserStream = value;
}

void TkvCustomDocumentEngine::SetFileName(const std::string& value) {
  if (FIsDocumentStarted) return;
  // The extension is what follows the last dot of the last path component.
  const std::size_t slash = value.find_last_of('/');
  // With the extension "pdf", "a/report.PDF" becomes "a/report", while "report.txt" stays whole.
  // In "out.d/report" the dot lies before the slash and does not count.
  const std::size_t dot = value.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (hasExtension && Utf8UpperCase(value.substr(dot + 1)) == Utf8UpperCase(FFileExtension))
    FFileName = value.substr(0, dot);
  else
    FFileName = value;
}

// Accepts every format and leaves the string untouched.
bool TkvCustomDocumentEngine::IsImageFormatSupported(TkvOutputImageFormat, std::string&) { return true; }

void TkvCustomDocumentEngine::FireEvent(const TNotifyEvent& handler) {
  if (handler) handler(*this);
}

}  // namespace seitenwerk
