/*
 * Checks, converts and copies the values of the engine's settings objects. Internal margins are
 * stored in native units, multiplied by a factor when set and divided by it when read. Document
 * info and preferences hand the old and the new value to their parent, if there is one, before
 * storing. The Assign methods copy stored values or go through setters, and leave the target's
 * parent and conversion factor as they are.
 */
#include <algorithm>
#include <string>

#include "engine/kvCstDocEng.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

TkvImageSettings::TkvImageSettings(TkvCustomDocumentEngine* parent)
    : FParent(parent), FSourceDPI(ScreenPixelsPerInch()) {}

// Without a parent there is nothing to ask and the format is taken as it is. With one, a refused
// format throws before the field is written, so the old format stays.
void TkvImageSettings::SetOutputImageFormat(TkvOutputImageFormat value) {
  if (FParent) {
    std::string message;
    if (!FParent->IsImageFormatSupported(value, message)) throw ExInvalidImageFormat();
  }
  FOutputImageFormat = value;
}

// Values out of range are moved to the nearest limit, not refused: 0 becomes 1 and 150 becomes
// 100.
void TkvImageSettings::SetJPEGQuality(int value) { FJPEGQuality = std::clamp(value, 1, 100); }

void TkvImageSettings::Assign(const TkvImageSettings& source) {
  // The format goes first: when the engine refuses it, nothing else changes either.
  SetOutputImageFormat(source.FOutputImageFormat);
  FCenter = source.FCenter;
  FAutosize = source.FAutosize;
  FStretch = source.FStretch;
  FTransparent = source.FTransparent;
  FKeepAspectRatio = source.FKeepAspectRatio;
  FInclination = source.FInclination;
  FIsFrame = source.FIsFrame;
  FImagePixelFormat = source.FImagePixelFormat;
  FJPEGQuality = source.FJPEGQuality;
  FSourceDPI = source.FSourceDPI;
}

double TkvFrame::Factor() const { return FParent ? FParent->NativeConversionFactor() : 1; }

// The factor is fetched on each call. With a factor of 2, a margin set as 5 is stored as 10 and
// reads as 5 again.
TkvRect TkvFrame::InternalMargin() const {
  const double f = Factor();
  return {FInternalMargin.Left / f, FInternalMargin.Top / f, FInternalMargin.Right / f, FInternalMargin.Bottom / f};
}

void TkvFrame::SetInternalMargin(const TkvRect& value) {
  const double f = Factor();
  FInternalMargin = {value.Left * f, value.Top * f, value.Right * f, value.Bottom * f};
}

void TkvFrame::Assign(const TkvFrame& source) {
  FIsLeft = source.FIsLeft;
  FIsRight = source.FIsRight;
  FIsTop = source.FIsTop;
  FIsBottom = source.FIsBottom;
  FInternalMargin = source.FInternalMargin;
}

void TkvBorder::Assign(const TkvBorder& source) {
  FDrawBottom = source.FDrawBottom;
  FDrawLeft = source.FDrawLeft;
  FDrawTop = source.FDrawTop;
  FDrawRight = source.FDrawRight;
  FWidth = source.FWidth;
  FColor = source.FColor;
  FStyle = source.FStyle;
}

void TkvParaBorder::Assign(const TkvParaBorder& source) {
  TkvBorder::Assign(source);
  FSpaceFromText = source.FSpaceFromText;
}

void TkvTextFormatting::Assign(const TkvTextFormatting& source) {
  FBeforeSpace = source.FBeforeSpace;
  FLeftIndent = source.FLeftIndent;
  FRightIndent = source.FRightIndent;
  FFirstLineIndent = source.FFirstLineIndent;
  FLineSpacing = source.FLineSpacing;
  FAlignment = source.FAlignment;
  FBorder.Assign(source.FBorder);
}

TkvRect TkvTableSettings::InternalMargin() const {
  const double f = FNativeFactor;
  return {FInternalMargin.Left / f, FInternalMargin.Top / f, FInternalMargin.Right / f, FInternalMargin.Bottom / f};
}

void TkvTableSettings::SetInternalMargin(const TkvRect& value) {
  const double f = FNativeFactor;
  FInternalMargin = {value.Left * f, value.Top * f, value.Right * f, value.Bottom * f};
}

// Stored values are copied without conversion. A margin stored as 10 reads as 5 from a source with
// factor 2, but as 10 from a target with factor 1.
void TkvTableSettings::Assign(const TkvTableSettings& source) {
  FColumnWidth = source.FColumnWidth;
  FRowHeight = source.FRowHeight;
  FInternalMargin = source.FInternalMargin;
  FAutoAdjustColumnWidth = source.FAutoAdjustColumnWidth;
  FEnableTitle = source.FEnableTitle;
  FTitleHeight = source.FTitleHeight;
}

// The field argument selects the member to change. The parent must be called first, while that
// member still holds the old value.
void TkvDocInfo::SetText(TextField field, const WideString& value) {
  if (FParent) FParent->PassOnDocInfo(field, this->*field, value);
  this->*field = value;
}

void TkvDocInfo::Assign(const TkvDocInfo& source) {
  SetCreator(source.FCreator);
  SetTitle(source.FTitle);
  SetKeywords(source.FKeywords);
  SetAuthor(source.FAuthor);
  SetSubject(source.FSubject);
}

void TkvPreferences::SetFlag(Flag field, bool value) {
  if (FParent) FParent->PassOnPreference(field, this->*field, value);
  this->*field = value;
}

// Uses the setters instead of plain copies, so that whatever they pass on is passed on here too.
void TkvPreferences::Assign(const TkvPreferences& source) {
  SetProcessAfterEachPage(source.FProcessAfterEachPage);
  SetOutputToUserStream(source.FOutputToUserStream);
  SetOpenAfterCreate(source.FOpenAfterCreate);
  SetEmailAfterCreate(source.FEmailAfterCreate);
  SetShowSetupDialog(source.FShowSetupDialog);
  SetCalculateVariables(source.FCalculateVariables);
  SetUseImagesAsResources(source.FUseImagesAsResources);
}

}  // namespace seitenwerk
