/*
 * Keeps the page, image, text, frame, table and document options, and converts lengths at the
 * accessor: a setter multiplies by the unit factor, a getter divides by it, and the Native getters
 * bypass it. Assign moves stored values between objects without rescaling and leaves the target's
 * own parent and factor alone. Page, document-info and preference objects can also have a
 * TkvDocSettings parent, through which a change reaches the engines registered there. Set an
 * object's factor before writing lengths through it, since a later change reinterprets what is
 * already stored.
 */
#pragma once
// Settings objects: persistent values with copy semantics that the engine, its items and its
// saved states hold. Lengths are stored in native units; objects with a conversion factor read
// and write them in the engine's current measurement unit.

#include <memory>
#include <string>
#include <vector>

#include "engine/DocumentTypes.h"
#include "platform/base/Colors.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Unicode.h"
#include "platform/imaging/Graphic.h"
#include "platform/imaging/PixelFormat.h"

namespace seitenwerk {

// Forward declarations are enough because the engine appears below only as a pointer or reference.
// TkvDocSettings itself has to be defined last, since its private signatures use member-pointer
// types declared inside the page, info and preference classes.
class TkvCustomDocumentEngine;
class TkvDocSettings;

// Paper size in inches, portrait; false for Custom, which has no fixed size.
bool PaperSizeInches(TkvPaperSize paper, double& width, double& height);

// Page geometry with the unit conversion applied on access. With a factor of 96, a stored width of
// 816 reads as 816 / 96 = 8.5 through Width() and as 816 through NativeWidth(). Layout code
// working in native units should take the Native getters, which give the same answer whatever unit
// the caller has chosen.
class TkvPageSettings {
public:
  // A null parent gives standalone settings, as in a page item's own copy; a parent is referenced,
  // not owned, and must outlive this object.
  explicit TkvPageSettings(TkvDocSettings* parent = nullptr);

  TkvPaperSize PaperSize() const { return FPaperSize; }
  void SetPaperSize(TkvPaperSize value);
  // Width and Height change only while PaperSize is Custom.
  double Width() const { return FWidth / FNativeFactor; }
  void SetWidth(double value);
  double Height() const { return FHeight / FNativeFactor; }
  void SetHeight(double value);
  TPrinterOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation value);
  double LeftMargin() const { return FLeftMargin / FNativeFactor; }
  // The four margins and the header and footer heights share SetLength and differ only in the
  // member pointer they hand it. Width and height have setters of their own because they depend on
  // the paper size.
  void SetLeftMargin(double value) { SetLength(&TkvPageSettings::FLeftMargin, value); }
  double RightMargin() const { return FRightMargin / FNativeFactor; }
  void SetRightMargin(double value) { SetLength(&TkvPageSettings::FRightMargin, value); }
  double TopMargin() const { return FTopMargin / FNativeFactor; }
  void SetTopMargin(double value) { SetLength(&TkvPageSettings::FTopMargin, value); }
  double BottomMargin() const { return FBottomMargin / FNativeFactor; }
  void SetBottomMargin(double value) { SetLength(&TkvPageSettings::FBottomMargin, value); }
  double HeaderHeight() const { return FHeaderHeight / FNativeFactor; }
  void SetHeaderHeight(double value) { SetLength(&TkvPageSettings::FHeaderHeight, value); }
  double FooterHeight() const { return FFooterHeight / FNativeFactor; }
  void SetFooterHeight(double value) { SetLength(&TkvPageSettings::FFooterHeight, value); }
  int BinNumber() const { return FBinNumber; }
  void SetBinNumber(int value) { FBinNumber = value; }

  // Native values, whatever the factor.
  double NativeWidth() const { return FWidth; }
  double NativeHeight() const { return FHeight; }
  double NativeLeftMargin() const { return FLeftMargin; }
  double NativeRightMargin() const { return FRightMargin; }
  double NativeTopMargin() const { return FTopMargin; }
  double NativeBottomMargin() const { return FBottomMargin; }
  double NativeHeaderHeight() const { return FHeaderHeight; }
  double NativeFooterHeight() const { return FFooterHeight; }

  double NativeFactor() const { return FNativeFactor; }
  // Changes only how stored lengths are read and written, not the lengths themselves: a native
  // margin of 96 reads as 96 at factor 1 and as 1 at factor 96. The value must not be zero,
  // because the getters divide by it.
  void SetNativeFactor(double value) { FNativeFactor = value; }

  // Copies paper size, the eight lengths, bin number and orientation.
  void Assign(const TkvPageSettings& source);

private:
  // Needed because TkvDocSettings names the private LengthField type in its own pass-on method.
  friend class TkvDocSettings;
  using LengthField = double TkvPageSettings::*;
  void SetLength(LengthField field, double value);

  double FFooterHeight = 0;
  double FWidth = 0;
  double FBottomMargin = 0;
  double FTopMargin = 0;
  double FHeight = 0;
  double FRightMargin = 0;
  double FLeftMargin = 0;
  double FHeaderHeight = 0;
  TkvPaperSize FPaperSize = TkvPaperSize::A4;
  TPrinterOrientation FOrientation = TPrinterOrientation::poPortrait;
  int FBinNumber = 0;
  TkvDocSettings* FParent;
  // At 1 the converting getters return the native values unchanged.
  double FNativeFactor = 1;
};

// Options for placing and encoding one image. Assign sends the format through the checking setter,
// so assigning into an object whose parent engine refuses that format can raise, whereas the other
// simple setters here store whatever they get, apart from the quality.
class TkvImageSettings {
public:
  // parent: the engine whose back end must accept output formats, or null.
  explicit TkvImageSettings(TkvCustomDocumentEngine* parent = nullptr);

  bool Center() const { return FCenter; }
  void SetCenter(bool value) { FCenter = value; }
  bool AutoSize() const { return FAutosize; }
  void SetAutoSize(bool value) { FAutosize = value; }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool value) { FStretch = value; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value) { FTransparent = value; }
  bool KeepAspectRatio() const { return FKeepAspectRatio; }
  void SetKeepAspectRatio(bool value) { FKeepAspectRatio = value; }
  int Inclination() const { return FInclination; }
  void SetInclination(int value) { FInclination = value; }
  bool IsFrame() const { return FIsFrame; }
  void SetIsFrame(bool value) { FIsFrame = value; }
  TkvOutputImageFormat OutputImageFormat() const { return FOutputImageFormat; }
  // Raises ExInvalidImageFormat, keeping the old value, when the parent engine refuses it.
  void SetOutputImageFormat(TkvOutputImageFormat value);
  TPixelFormat ImagePixelFormat() const { return FImagePixelFormat; }
  void SetImagePixelFormat(TPixelFormat value) { FImagePixelFormat = value; }
  int JPEGQuality() const { return FJPEGQuality; }
  // Kept within 1 … 100, the range a JPEG encoder accepts.
  void SetJPEGQuality(int value);
  // Pixels per inch of the source image; −1 takes its pixels as native units.
  int SourceDPI() const { return FSourceDPI; }
  // Stored without a range check, so code that scales by the resolution has to handle −1 before
  // dividing by it.
  void SetSourceDPI(int value) { FSourceDPI = value; }

  // Copies every value but the parent (the format through its checking setter).
  void Assign(const TkvImageSettings& source);

private:
  // Not owned. Assign leaves it alone, so the target goes on asking its own engine about formats,
  // not the source's.
  TkvCustomDocumentEngine* FParent;
  bool FCenter = false;
  bool FAutosize = false;
  bool FStretch = false;
  bool FTransparent = false;
  bool FKeepAspectRatio = false;
  int FInclination = 0;
  bool FIsFrame = false;
  TkvOutputImageFormat FOutputImageFormat = TkvOutputImageFormat::ifJPEG;
  TPixelFormat FImagePixelFormat = TPixelFormat::pf24bit;
  int FJPEGQuality = 100;
  // Has no initialiser here, unlike the option fields above, so the constructor has to supply the
  // starting value.
  int FSourceDPI;
};

// Has neither a parent nor a unit factor, which is why copying and comparing can cover the whole
// object.
class TkvTextEffects {
public:
  TkvTextRenderMode TextRenderMode() const { return FTextRenderMode; }
  void SetTextRenderMode(TkvTextRenderMode value) { FTextRenderMode = value; }
  TkvTextRise TextRise() const { return FTextRise; }
  void SetTextRise(TkvTextRise value) { FTextRise = value; }
  // Plain assignment picks up a newly added field by itself; the other settings classes need their
  // Assign extended by hand.
  void Assign(const TkvTextEffects& source) { *this = source; }
  bool operator==(const TkvTextEffects&) const = default;

private:
  TkvTextRenderMode FTextRenderMode = TkvTextRenderMode::trmFill;
  TkvTextRise FTextRise = TkvTextRise::trNormal;
};

// Says which sides of a frame apply and how much margin lies inside it. Unlike the page, text and
// table settings it stores no factor, and relies on its engine parent for the unit.
class TkvFrame {
public:
  // With an engine parent, InternalMargin is read and written in the engine's unit.
  explicit TkvFrame(TkvCustomDocumentEngine* parent = nullptr) : FParent(parent) {}

  bool IsLeft() const { return FIsLeft; }
  void SetIsLeft(bool value) { FIsLeft = value; }
  bool IsRight() const { return FIsRight; }
  void SetIsRight(bool value) { FIsRight = value; }
  bool IsTop() const { return FIsTop; }
  void SetIsTop(bool value) { FIsTop = value; }
  bool IsBottom() const { return FIsBottom; }
  void SetIsBottom(bool value) { FIsBottom = value; }
  // Returns a converted copy, so changing a member of the result does not alter the frame. To
  // change one side, read the rectangle, edit it and hand it back to SetInternalMargin.
  TkvRect InternalMargin() const;
  void SetInternalMargin(const TkvRect& value);
  // The stored (native) margin.
  const TkvRect& NativeInternalMargin() const { return FInternalMargin; }

  // Copies the four flags and the stored margin.
  void Assign(const TkvFrame& source);

private:
  // Supplies the scale between the stored margin and the unit that InternalMargin speaks. With no
  // factor field to read, it has to be worked out on each call.
  double Factor() const;

  // Assign does not copy this, so a frame copied into an item keeps the item's parent, and the
  // same stored margin may read differently there. NativeInternalMargin gives equal values on both
  // sides.
  TkvCustomDocumentEngine* FParent;
  // A new frame has all four sides on, the opposite of TkvBorder, whose sides all start off.
  bool FIsLeft = true;
  bool FIsRight = true;
  bool FIsTop = true;
  bool FIsBottom = true;
  TkvRect FInternalMargin;
};

// Line attributes plus one switch per side. Width is a plain integer that no unit factor touches.
class TkvBorder {
public:
  virtual ~TkvBorder() = default;
  bool DrawLeft() const { return FDrawLeft; }
  void SetDrawLeft(bool value) { FDrawLeft = value; }
  bool DrawRight() const { return FDrawRight; }
  void SetDrawRight(bool value) { FDrawRight = value; }
  bool DrawTop() const { return FDrawTop; }
  void SetDrawTop(bool value) { FDrawTop = value; }
  bool DrawBottom() const { return FDrawBottom; }
  void SetDrawBottom(bool value) { FDrawBottom = value; }
  int Width() const { return FWidth; }
  void SetWidth(int value) { FWidth = value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle value) { FStyle = value; }
  // Not virtual: called through a TkvBorder reference to a TkvParaBorder, it copies the base
  // attributes and leaves SpaceFromText as it was.
  void Assign(const TkvBorder& source);

private:
  bool FDrawBottom = false;
  bool FDrawLeft = false;
  bool FDrawTop = false;
  bool FDrawRight = false;
  int FWidth = 1;
  TColor FColor = clBlack;
  TPenStyle FStyle = TPenStyle::psSolid;
};

class TkvParaBorder : public TkvBorder {
public:
  // An integer outside the unit conversion: changing the factor of the TkvTextFormatting that
  // holds this border does not affect it.
  int SpaceFromText() const { return FSpaceFromText; }
  void SetSpaceFromText(int value) { FSpaceFromText = value; }
  // Hides the base version, so a plain TkvBorder cannot be passed here without naming
  // TkvBorder::Assign explicitly.
  void Assign(const TkvParaBorder& source);

private:
  int FSpaceFromText = 0;
};

// Paragraph layout values. At factor 96, SetLeftIndent(0.5) stores 0.5 × 96 = 48; LeftIndent()
// then gives 0.5 again and NativeLeftIndent() gives 48.
class TkvTextFormatting {
public:
  double BeforeSpace() const { return FBeforeSpace / FNativeFactor; }
  void SetBeforeSpace(double value) { FBeforeSpace = value * FNativeFactor; }
  double LeftIndent() const { return FLeftIndent / FNativeFactor; }
  void SetLeftIndent(double value) { FLeftIndent = value * FNativeFactor; }
  double RightIndent() const { return FRightIndent / FNativeFactor; }
  void SetRightIndent(double value) { FRightIndent = value * FNativeFactor; }
  double FirstLineIndent() const { return FFirstLineIndent / FNativeFactor; }
  void SetFirstLineIndent(double value) { FFirstLineIndent = value * FNativeFactor; }
  // Kept out of the conversion, so it reads the same in every measurement unit; it starts at 1.0.
  double LineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(double value) { FLineSpacing = value; }
  TkvHAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TkvHAlignment value) { FAlignment = value; }
  TkvParaBorder& Border() { return FBorder; }
  const TkvParaBorder& Border() const { return FBorder; }
  void SetBorder(const TkvParaBorder& value) { FBorder.Assign(value); }

  double NativeBeforeSpace() const { return FBeforeSpace; }
  double NativeLeftIndent() const { return FLeftIndent; }
  double NativeRightIndent() const { return FRightIndent; }
  double NativeFirstLineIndent() const { return FFirstLineIndent; }
  double NativeFactor() const { return FNativeFactor; }
  // Set this before the lengths. SetLeftIndent(1) at factor 1 stores 1, and switching to 96
  // afterwards makes that indent read as about 0.0104 instead of 1. Zero is not allowed, since the
  // getters divide by the factor.
  void SetNativeFactor(double value) { FNativeFactor = value; }

  // Copies the four lengths, line spacing, alignment and border; never the factor.
  void Assign(const TkvTextFormatting& source);

private:
  double FBeforeSpace = 0;
  double FLeftIndent = 0;
  double FRightIndent = 0;
  double FFirstLineIndent = 0;
  double FLineSpacing = 1.0;
  TkvHAlignment FAlignment = TkvHAlignment::haLeft;
  double FNativeFactor = 1;
  TkvParaBorder FBorder;
};

// Table defaults, converted like the paragraph lengths. Because Assign leaves the factor out, a
// copy can read differently from its source: a row height of 0.25 at factor 96 is stored as 24,
// and a table item whose settings still have factor 1 returns 24 from RowHeight().
class TkvTableSettings {
public:
  double ColumnWidth() const { return FColumnWidth / FNativeFactor; }
  void SetColumnWidth(double value) { FColumnWidth = value * FNativeFactor; }
  double RowHeight() const { return FRowHeight / FNativeFactor; }
  void SetRowHeight(double value) { FRowHeight = value * FNativeFactor; }
  // Returned by value because the sides are converted; edits to the result are lost unless passed
  // to SetInternalMargin.
  TkvRect InternalMargin() const;
  void SetInternalMargin(const TkvRect& value);
  bool AutoAdjustColumnWidth() const { return FAutoAdjustColumnWidth; }
  void SetAutoAdjustColumnWidth(bool value) { FAutoAdjustColumnWidth = value; }
  bool EnableTitle() const { return FEnableTitle; }
  void SetEnableTitle(bool value) { FEnableTitle = value; }
  double TitleHeight() const { return FTitleHeight / FNativeFactor; }
  void SetTitleHeight(double value) { FTitleHeight = value * FNativeFactor; }

  double NativeColumnWidth() const { return FColumnWidth; }
  double NativeRowHeight() const { return FRowHeight; }
  // Refers to the stored rectangle itself, so it follows later changes and is valid only as long
  // as this object lives.
  const TkvRect& NativeInternalMargin() const { return FInternalMargin; }
  double NativeTitleHeight() const { return FTitleHeight; }
  double NativeFactor() const { return FNativeFactor; }
  void SetNativeFactor(double value) { FNativeFactor = value; }

  // Copies everything but the factor.
  void Assign(const TkvTableSettings& source);

private:
  double FColumnWidth = 0;
  double FRowHeight = 0;
  TkvRect FInternalMargin;
  bool FAutoAdjustColumnWidth = false;
  bool FEnableTitle = false;
  double FTitleHeight = 0;
  double FNativeFactor = 1;
};

// Five descriptive texts. Their setters go through SetText so that each write has one place where
// a parent can be told of it; with a null parent there are no shared settings to tell.
class TkvDocInfo {
public:
  explicit TkvDocInfo(TkvDocSettings* parent = nullptr) : FParent(parent) {}

  const WideString& Author() const { return FAuthor; }
  void SetAuthor(const WideString& value) { SetText(&TkvDocInfo::FAuthor, value); }
  const WideString& Subject() const { return FSubject; }
  void SetSubject(const WideString& value) { SetText(&TkvDocInfo::FSubject, value); }
  const WideString& Creator() const { return FCreator; }
  void SetCreator(const WideString& value) { SetText(&TkvDocInfo::FCreator, value); }
  const WideString& Title() const { return FTitle; }
  void SetTitle(const WideString& value) { SetText(&TkvDocInfo::FTitle, value); }
  const WideString& Keywords() const { return FKeywords; }
  void SetKeywords(const WideString& value) { SetText(&TkvDocInfo::FKeywords, value); }

  // Copies the five texts.
  void Assign(const TkvDocInfo& source);

private:
  // Lets TkvDocSettings use the private TextField type in PassOnDocInfo.
  friend class TkvDocSettings;
  using TextField = WideString TkvDocInfo::*;
  // The member pointer selects the text to write. The previous text matters as well as the new
  // one, because the parent's pass-on method takes both to find the engines that still follow the
  // shared value.
  void SetText(TextField field, const WideString& value);

  TkvDocSettings* FParent;
  WideString FCreator;
  WideString FTitle;
  WideString FKeywords;
  WideString FAuthor;
  WideString FSubject;
};

// Flags that steer how output is produced. It is meant to be derived from, so destruction and
// Assign are virtual; an override of Assign should call this version too, or the base flags are
// not copied.
class TkvPreferences {
public:
  explicit TkvPreferences(TkvDocSettings* parent = nullptr) : FParent(parent) {}
  virtual ~TkvPreferences() = default;

  bool ProcessAfterEachPage() const { return FProcessAfterEachPage; }
  // Six of the seven flags are written through SetFlag, the route by which shared settings learn
  // of a change; a new flag that engines should follow has to use it too.
  void SetProcessAfterEachPage(bool value) { SetFlag(&TkvPreferences::FProcessAfterEachPage, value); }
  bool OutputToUserStream() const { return FOutputToUserStream; }
  void SetOutputToUserStream(bool value) { SetFlag(&TkvPreferences::FOutputToUserStream, value); }
  bool OpenAfterCreate() const { return FOpenAfterCreate; }
  void SetOpenAfterCreate(bool value) { SetFlag(&TkvPreferences::FOpenAfterCreate, value); }
  bool EmailAfterCreate() const { return FEmailAfterCreate; }
  void SetEmailAfterCreate(bool value) { SetFlag(&TkvPreferences::FEmailAfterCreate, value); }
  bool ShowSetupDialog() const { return FShowSetupDialog; }
  void SetShowSetupDialog(bool value) { SetFlag(&TkvPreferences::FShowSetupDialog, value); }
  // Stored only: shared settings do not pass it on.
  bool CalculateVariables() const { return FCalculateVariables; }
  void SetCalculateVariables(bool value) { FCalculateVariables = value; }
  bool UseImagesAsResources() const { return FUseImagesAsResources; }
  void SetUseImagesAsResources(bool value) { SetFlag(&TkvPreferences::FUseImagesAsResources, value); }

  // Copies the seven flags; subclasses add their own.
  virtual void Assign(const TkvPreferences& source);

private:
  friend class TkvDocSettings;
  using Flag = bool TkvPreferences::*;
  void SetFlag(Flag field, bool value);

  // Not owned; null for preferences that belong to no shared settings.
  TkvDocSettings* FParent;
  bool FProcessAfterEachPage = false;
  bool FOutputToUserStream = false;
  // Opening the result, the setup dialog, variable calculation and images as resources start
  // switched on; the other three flags start off.
  bool FOpenAfterCreate = true;
  bool FEmailAfterCreate = false;
  bool FShowSetupDialog = true;
  bool FCalculateVariables = true;
  bool FUseImagesAsResources = true;
};

// A component that several engines share: writing one of its settings passes the value on to
// every registered engine that still has the old shared value.
class TkvDocSettings {
public:
  // The document-info, page and preferences accessors dereference their pointers without a test,
  // so all three objects must exist once construction ends.
  TkvDocSettings();
  ~TkvDocSettings();
  // Engines are registered with this particular object and sub-objects can point back to it, so a
  // copy would share neither link. Deleting the copy operations also rules out moving.
  TkvDocSettings(const TkvDocSettings&) = delete;
  TkvDocSettings& operator=(const TkvDocSettings&) = delete;

  TColor BackgroundColor() const { return FBackgroundColor; }
  // If the shared colour is white and becomes red, a registered engine that is white turns red,
  // while one set to blue stays blue. The test is by value, so an engine that was given white on
  // purpose is treated as a follower too.
  void SetBackgroundColor(TColor value);
  // Null when empty.
  const TGraphic* BackgroundImage() const { return FBackgroundImage.get(); }
  // Copied into every registered engine, whatever it had.
  void SetBackgroundImage(const TGraphic* value);
  TkvBackgroundDisplayType BackgroundImageDisplayType() const { return FBackgroundDisplayType; }
  void SetBackgroundImageDisplayType(TkvBackgroundDisplayType value);
  TkvUnitType MeasurementUnit() const { return FMeasurementUnit; }
  void SetMeasurementUnit(TkvUnitType value);
  TkvDocInfo& DocInfo() { return *FDocInfo; }
  void SetDocInfo(const TkvDocInfo& value);
  TkvPageSettings& Page() { return *FPage; }
  void SetPage(const TkvPageSettings& value);
  TkvPreferences& Preferences() { return *FPreferences; }
  void SetPreferences(const TkvPreferences& value);

  // Called by the engine's Settings setter.
  void RegisterEngine(TkvCustomDocumentEngine& engine);
  // The list holds raw pointers, so an engine has to be taken out before it is destroyed;
  // otherwise the next shared change would reach through a dangling pointer.
  void UnregisterEngine(TkvCustomDocumentEngine& engine);
  // This is the live list, so registering or unregistering an engine while looping over it
  // invalidates the iteration; copy it first if the loop may do so.
  const std::vector<TkvCustomDocumentEngine*>& Engines() const { return FEngineList; }

private:
  // The sub-objects' setters need access to the private pass-on methods below. Friendship runs
  // both ways, as those classes in turn open their member-pointer types to this one.
  friend class TkvPageSettings;
  friend class TkvDocInfo;
  friend class TkvPreferences;
  // Taking the field as a member pointer lets one method serve every page length, applying the
  // same pointer to an engine's page settings. Paper size and orientation need separate methods
  // because their types differ.
  void PassOnPageLength(TkvPageSettings::LengthField field, double oldValue, double newValue);
  void PassOnPaperSize(TkvPaperSize oldValue, TkvPaperSize newValue);
  void PassOnOrientation(TPrinterOrientation oldValue, TPrinterOrientation newValue);
  void PassOnDocInfo(TkvDocInfo::TextField field, const WideString& oldValue, const WideString& newValue);
  void PassOnPreference(TkvPreferences::Flag field, bool oldValue, bool newValue);

  // Refers to the engines without owning them; destroying this object does not delete them.
  std::vector<TkvCustomDocumentEngine*> FEngineList;
  TColor FBackgroundColor = clWhite;
  TkvBackgroundDisplayType FBackgroundDisplayType = TkvBackgroundDisplayType::dtCenter;
  std::unique_ptr<TkvDocInfo> FDocInfo;
  std::unique_ptr<TkvPreferences> FPreferences;
  std::unique_ptr<TGraphic> FBackgroundImage;
  std::unique_ptr<TkvPageSettings> FPage;
  TkvUnitType FMeasurementUnit = TkvUnitType::muInches;
  // Without an initialiser here, it has to be set by the constructor before anything reads it.
  double FNativeConversionFactor;
};

}  // namespace seitenwerk
