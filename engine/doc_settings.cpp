/*
 * Keeps one set of document settings in step across several registered engines. Registration gives
 * an engine all the shared values. After that, a changed value is passed to an engine only if the
 * engine still holds the old shared one, so a value set on a single engine survives. The
 * background image is the exception and goes to every engine without that test.
 */
#include <algorithm>
#include <cmath>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

namespace {

// Lengths that went through a unit conversion may differ in the last bits: still the same value.
bool SameLength(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

}  // namespace

TkvDocSettings::TkvDocSettings()
    : FDocInfo(std::make_unique<TkvDocInfo>(this)),
      FPreferences(std::make_unique<TkvPreferences>(this)),
      FPage(std::make_unique<TkvPageSettings>(this)),
      FNativeConversionFactor(UnitConversionFactor(FMeasurementUnit)) {
  FPage->SetNativeFactor(FNativeConversionFactor);
}

// Engines can outlive the settings, so their back pointers are cleared. The field is written
// directly because SetSettings(nullptr) would call UnregisterEngine and erase from the list during
// this loop.
TkvDocSettings::~TkvDocSettings() {
  for (TkvCustomDocumentEngine* engine : FEngineList) engine->FSettings = nullptr;
}

// The engines are compared with the old colour, so FBackgroundColor may change only after the
// loop. The same order holds for the display type and the measurement unit below.
void TkvDocSettings::SetBackgroundColor(TColor value) {
  for (TkvCustomDocumentEngine* engine : FEngineList)
    if (engine->BackgroundColor() == FBackgroundColor) engine->SetBackgroundColor(value);
  FBackgroundColor = value;
}

// Stores a clone, so the caller keeps its own graphic. Null or an empty graphic removes the image,
// here and in the engines.
void TkvDocSettings::SetBackgroundImage(const TGraphic* value) {
  if (value && !value->Empty())
    FBackgroundImage = value->Clone();
  else
    FBackgroundImage.reset();
  for (TkvCustomDocumentEngine* engine : FEngineList) engine->SetBackgroundImage(FBackgroundImage.get());
}

void TkvDocSettings::SetBackgroundImageDisplayType(TkvBackgroundDisplayType value) {
  for (TkvCustomDocumentEngine* engine : FEngineList)
    if (engine->BackgroundImageDisplayType() == FBackgroundDisplayType) engine->SetBackgroundImageDisplayType(value);
  FBackgroundDisplayType = value;
}

// If inches are shared and one engine was set to millimetres, a change to points moves the engines
// still on inches and leaves that one on millimetres.
void TkvDocSettings::SetMeasurementUnit(TkvUnitType value) {
  for (TkvCustomDocumentEngine* engine : FEngineList)
    if (engine->MeasurementUnit() == FMeasurementUnit) engine->SetMeasurementUnit(value);
  FMeasurementUnit = value;
  FNativeConversionFactor = UnitConversionFactor(value);
  FPage->SetNativeFactor(FNativeConversionFactor);
}

void TkvDocSettings::SetDocInfo(const TkvDocInfo& value) { FDocInfo->Assign(value); }

void TkvDocSettings::SetPreferences(const TkvPreferences& value) { FPreferences->Assign(value); }

void TkvDocSettings::SetPage(const TkvPageSettings& value) {
  // Field by field, so that each value reaches the engines that still share it.
  FPage->SetPaperSize(value.FPaperSize);
  FPage->SetOrientation(value.FOrientation);
  for (auto field : {&TkvPageSettings::FWidth, &TkvPageSettings::FHeight, &TkvPageSettings::FLeftMargin,
                     &TkvPageSettings::FRightMargin, &TkvPageSettings::FTopMargin, &TkvPageSettings::FBottomMargin,
                     &TkvPageSettings::FHeaderHeight, &TkvPageSettings::FFooterHeight}) {
    const bool isSize = field == &TkvPageSettings::FWidth || field == &TkvPageSettings::FHeight;
    // The paper size was set above, so it decides here: width and height are taken over only for
    // custom paper.
    if (isSize && FPage->FPaperSize != TkvPaperSize::Custom) continue;
    PassOnPageLength(field, (*FPage).*field, value.*field);
    (*FPage).*field = value.*field;
  }
  FPage->FBinNumber = value.FBinNumber;
}

// An engine is listed once, but registering it again still hands over all values and replaces its
// own. From then on its values match the shared ones and follow their changes.
void TkvDocSettings::RegisterEngine(TkvCustomDocumentEngine& engine) {
  if (std::find(FEngineList.begin(), FEngineList.end(), &engine) == FEngineList.end()) FEngineList.push_back(&engine);
  engine.SetBackgroundColor(FBackgroundColor);
  engine.SetBackgroundImage(FBackgroundImage.get());
  engine.SetBackgroundImageDisplayType(FBackgroundDisplayType);
  engine.SetDocInfo(*FDocInfo);
  engine.SetPage(*FPage);
  engine.SetPreferences(*FPreferences);
  engine.SetMeasurementUnit(FMeasurementUnit);
}

// Does nothing for an engine that is not listed. The engine keeps the values it has.
void TkvDocSettings::UnregisterEngine(TkvCustomDocumentEngine& engine) {
  FEngineList.erase(std::remove(FEngineList.begin(), FEngineList.end(), &engine), FEngineList.end());
}

void TkvDocSettings::PassOnPageLength(TkvPageSettings::LengthField field, double oldValue, double newValue) {
  const bool isSize = field == &TkvPageSettings::FWidth || field == &TkvPageSettings::FHeight;
  for (TkvCustomDocumentEngine* engine : FEngineList) {
    TkvPageSettings& page = engine->Page();
    // An engine on a named paper size keeps that paper's width and height, even if they equal the
    // old shared ones.
    if (isSize && page.FPaperSize != TkvPaperSize::Custom) continue;
    // The match allows a relative difference of 1e-9: for 8.5 that is 8.5e-9, so rounding does not
    // detach an engine. Zero matches only zero.
    if (SameLength(page.*field, oldValue)) page.*field = newValue;
  }
}

// Goes through the page's setter, as the orientation does, whereas lengths are written straight
// into the field.
void TkvDocSettings::PassOnPaperSize(TkvPaperSize oldValue, TkvPaperSize newValue) {
  for (TkvCustomDocumentEngine* engine : FEngineList)
    if (engine->Page().PaperSize() == oldValue) engine->Page().SetPaperSize(newValue);
}

void TkvDocSettings::PassOnOrientation(TPrinterOrientation oldValue, TPrinterOrientation newValue) {
  for (TkvCustomDocumentEngine* engine : FEngineList)
    if (engine->Page().Orientation() == oldValue) engine->Page().SetOrientation(newValue);
}

void TkvDocSettings::PassOnDocInfo(TkvDocInfo::TextField field, const WideString& oldValue,
                                   const WideString& newValue) {
  for (TkvCustomDocumentEngine* engine : FEngineList) {
    TkvDocInfo& info = engine->DocInfo();
    if (info.*field == oldValue) info.*field = newValue;
  }
}

// With only two values, an engine that differs from the old one already holds the new one. After a
// change from false to true all engines are true, and a later change back reaches them all.
void TkvDocSettings::PassOnPreference(TkvPreferences::Flag field, bool oldValue, bool newValue) {
  for (TkvCustomDocumentEngine* engine : FEngineList) {
    TkvPreferences& preferences = engine->Preferences();
    if (preferences.*field == oldValue) preferences.*field = newValue;
  }
}

}  // namespace seitenwerk
