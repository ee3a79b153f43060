/*
 * Tests measurement units and the settings objects that engines own or share. Lengths are stored
 * in native pixels, and an object's factor, taken from the engine's unit where it has an engine,
 * converts them on the way in and out. That is why a change of unit alters what is read but not
 * what is stored. The last two tests cover shared document settings, which push each change to
 * their registered engines. Creating an engine fixes the screen resolution for the process, so the
 * expected numbers assume 96 pixels per inch throughout.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"
#include "platform/base/Screen.h"
#include "platform/base/Unicode.h"
#include "tests/engine/RecordingEngine.h"

namespace seitenwerk {

namespace {

using engine_test::RecordingEngine;

TEST(UnitsTest, ConversionFactorsAndPixelInputResolution) {
  // Asserted first because the factors in the table are worked out for 96.
  ASSERT_EQ(ScreenPixelsPerInch(), 96);
  struct Case {
    TkvUnitType unit;
    double factor;
  } cases[] = {
      {TkvUnitType::muPixels, 1},
      {TkvUnitType::muInches, 96},
      {TkvUnitType::muMM, 2.83464 * 96 / 72},
      {TkvUnitType::muPoints, 96.0 / 72},
      {TkvUnitType::muTwips, 0.05 * 96 / 72},
  };
  RecordingEngine engine;
  // Native lengths depend on the resolution: an engine fixes it.
  EXPECT_TRUE(IsScreenPixelsPerInchLocked());
  EXPECT_EQ(engine.MeasurementUnit(), TkvUnitType::muInches);
  // Pixel input is scaled by 96 over the input resolution: 96 / 192 = 0.5 across and 96 / 48 = 2
  // down. An input of 10 pixels thus becomes 5 by 20, while 10 inches stay 960 both ways.
  engine.SetInputXRes(192);
  engine.SetInputYRes(48);
  for (const Case& c : cases) {
    engine.SetMeasurementUnit(c.unit);
    EXPECT_DOUBLE_EQ(engine.NativeConversionFactor(), c.factor);
    // Only pixel input is scaled by the input resolution.
    const double xScale = c.unit == TkvUnitType::muPixels ? 0.5 : 1;
    const double yScale = c.unit == TkvUnitType::muPixels ? 2 : 1;
    EXPECT_DOUBLE_EQ(engine.UnitToNativeX(10), 10 * c.factor * xScale);
    EXPECT_DOUBLE_EQ(engine.UnitToNativeY(10), 10 * c.factor * yScale);
  }
  const TkvRect native = engine.UnitRectToNative({1, 2, 3, 4});  // muTwips
  const double f = 0.05 * 96 / 72;
  EXPECT_DOUBLE_EQ(native.Left, 1 * f);
  EXPECT_DOUBLE_EQ(native.Top, 2 * f);
  EXPECT_DOUBLE_EQ(native.Right, 3 * f);
  EXPECT_DOUBLE_EQ(native.Bottom, 4 * f);
  // A resolution of 0 would make pixel input infinite: it is ignored.
  engine.SetInputXRes(0);
  EXPECT_EQ(engine.InputXRes(), 192);
}

// Both values are process-wide, and native lengths already worked out would no longer fit a new
// resolution. The setters therefore throw once an engine exists, and the old values stay in force.
TEST(UnitsTest, AnEngineFixesTheResolutionAndTheCodePageForTheProcess) {
  RecordingEngine engine;
  EXPECT_THROW(SetScreenPixelsPerInch(120), EInvalidGraphicOperation);
  EXPECT_THROW(SetAnsiCodePage(1250), EInvalidGraphicOperation);
  EXPECT_EQ(ScreenPixelsPerInch(), 96);
  EXPECT_EQ(AnsiCodePage(), 1252);
}

TEST(UnitsTest, ChangingTheUnitKeepsStoredLengths) {
  RecordingEngine engine;
  // Must come before SetWidth, which has no effect on any other paper size.
  engine.Page().SetPaperSize(TkvPaperSize::Custom);
  engine.Page().SetWidth(2);
  engine.Page().SetLeftMargin(0.5);
  engine.TextFormatting().SetLeftIndent(1);
  engine.SetMeasurementUnit(TkvUnitType::muMM);
  EXPECT_DOUBLE_EQ(engine.Page().NativeWidth(), 2 * 96);
  EXPECT_DOUBLE_EQ(engine.Page().NativeLeftMargin(), 48);
  EXPECT_DOUBLE_EQ(engine.TextFormatting().NativeLeftIndent(), 96);
  // 2 inches are stored as 192 and read back through the millimetre factor 2.83464 * 96 / 72 =
  // 3.77952, which gives about 50.8001. The factor is rounded, hence the tolerance.
  EXPECT_NEAR(engine.Page().Width(), 50.8, 1e-3);  // read in the new unit
}

TEST(PageSettingsTest, PaperSizesAndOrientation) {
  struct Case {
    TkvPaperSize paper;
    double width, height;  // inches
  } cases[] = {
      {TkvPaperSize::Letter, 8.5, 11},   {TkvPaperSize::A4, 8.2677, 11.6929},   {TkvPaperSize::A3, 11.6929, 16.5354},
      {TkvPaperSize::Ledger, 17, 11},    {TkvPaperSize::ps11X17, 10, 17},       {TkvPaperSize::EnvB6, 6.9291, 4.9212},
      {TkvPaperSize::ISOB4, 9.8425, 13.8976}, {TkvPaperSize::FanfoldUS, 14.875, 11},
  };
  TkvPageSettings page;
  page.SetNativeFactor(96);  // inches
  for (const Case& c : cases) {
    // The round before left the page in landscape, where a new paper size would come out with its
    // sides swapped.
    page.SetOrientation(TPrinterOrientation::poPortrait);
    page.SetPaperSize(c.paper);
    EXPECT_DOUBLE_EQ(page.Width(), c.width);
    EXPECT_DOUBLE_EQ(page.Height(), c.height);
    // Turning the page swaps the two sides whatever their proportion: Ledger, 17 by 11 in
    // portrait, becomes 11 by 17.
    page.SetOrientation(TPrinterOrientation::poLandscape);
    EXPECT_DOUBLE_EQ(page.Width(), c.height);
    EXPECT_DOUBLE_EQ(page.Height(), c.width);
    // A paper size chosen in landscape comes out in landscape.
    page.SetPaperSize(c.paper);
    EXPECT_DOUBLE_EQ(page.Width(), c.height);
  }
  // Every paper size but Custom has a size.
  for (int i = 0; i <= static_cast<int>(TkvPaperSize::Custom); ++i) {
    // The loop relies on Custom being the last value of the enumeration; a paper size added after
    // it would not be checked.
    double w = 0, h = 0;
    EXPECT_EQ(PaperSizeInches(static_cast<TkvPaperSize>(i), w, h), i != static_cast<int>(TkvPaperSize::Custom));
  }
}

TEST(PageSettingsTest, WidthAndHeightChangeOnlyForCustomPaper) {
  TkvPageSettings page;
  page.SetNativeFactor(96);
  EXPECT_EQ(page.PaperSize(), TkvPaperSize::A4);
  // Ignored, since the page starts out as A4.
  page.SetWidth(3);
  EXPECT_DOUBLE_EQ(page.Width(), 8.2677);
  page.SetPaperSize(TkvPaperSize::Custom);  // keeps the A4 size
  EXPECT_DOUBLE_EQ(page.Width(), 8.2677);
  page.SetWidth(3);
  page.SetHeight(4);
  // 3 inches times the factor 96.
  EXPECT_DOUBLE_EQ(page.NativeWidth(), 288);
  page.SetOrientation(TPrinterOrientation::poLandscape);
  EXPECT_DOUBLE_EQ(page.Width(), 4);
  EXPECT_DOUBLE_EQ(page.Height(), 3);
  // Assign copies values, never the factor.
  TkvPageSettings copy;
  copy.Assign(page);
  EXPECT_DOUBLE_EQ(copy.NativeFactor(), 1);
  // The copy holds the native width 384 and reads it with its own factor 1, so it shows 384 where
  // the source shows 4.
  EXPECT_DOUBLE_EQ(copy.Width(), 4 * 96);
  EXPECT_EQ(copy.Orientation(), TPrinterOrientation::poLandscape);
}

TEST(SettingsTest, EngineOwnedObjectsConvertWithTheEngineUnit) {
  RecordingEngine engine;  // muInches
  // Each side is converted on its own with the inch factor: 0.5 becomes 48, 0.25 becomes 24.
  engine.Frame().SetInternalMargin({0.5, 0.25, 1, 2});
  EXPECT_EQ(engine.Frame().InternalMargin(), (TkvRect{0.5, 0.25, 1, 2}));
  EXPECT_EQ(engine.Frame().NativeInternalMargin(), (TkvRect{48, 24, 96, 192}));
  // An item's frame has no engine: its margins are stored as given.
  TkvFrame itemFrame;
  itemFrame.SetInternalMargin({1, 2, 3, 4});
  EXPECT_EQ(itemFrame.NativeInternalMargin(), (TkvRect{1, 2, 3, 4}));

  TkvTextFormatting formatting;  // factor 1: values given in the engine's unit
  formatting.SetLeftIndent(1);
  formatting.SetRightIndent(0.5);
  formatting.SetFirstLineIndent(0.25);
  formatting.SetBeforeSpace(2);
  formatting.SetLineSpacing(1.5);
  // The setter reads the indents as lengths in the engine's unit and converts them, so 0.25 inch
  // becomes 24 pixels. The space before a paragraph does not go through this conversion and stays
  // at 2.
  engine.SetTextFormatting(formatting);
  EXPECT_DOUBLE_EQ(engine.TextFormatting().NativeLeftIndent(), 96);
  EXPECT_DOUBLE_EQ(engine.TextFormatting().NativeRightIndent(), 48);
  EXPECT_DOUBLE_EQ(engine.TextFormatting().NativeFirstLineIndent(), 24);
  EXPECT_DOUBLE_EQ(engine.TextFormatting().NativeBeforeSpace(), 2);  // copied as it is
  EXPECT_DOUBLE_EQ(engine.TextFormatting().LineSpacing(), 1.5);

  TkvTableSettings table;
  table.SetColumnWidth(1);
  table.SetRowHeight(0.5);
  table.SetTitleHeight(0.25);
  table.SetInternalMargin({0.125, 0.25, 0.5, 1});
  table.SetEnableTitle(true);
  // Table sizes and margins are converted in the same way, for example 0.125 inch to 12 pixels.
  engine.SetTableSettings(table);
  EXPECT_DOUBLE_EQ(engine.TableSettings().NativeColumnWidth(), 96);
  EXPECT_DOUBLE_EQ(engine.TableSettings().NativeRowHeight(), 48);
  EXPECT_DOUBLE_EQ(engine.TableSettings().NativeTitleHeight(), 24);
  EXPECT_EQ(engine.TableSettings().NativeInternalMargin(), (TkvRect{12, 24, 48, 96}));
  EXPECT_TRUE(engine.TableSettings().EnableTitle());
}

TEST(SettingsTest, RefusedImageFormatRaisesAndKeepsTheOldValue) {
  RecordingEngine engine;
  engine.refuseCCITT = true;
  // A known accepted format first, so that the check after the refusal can tell the old value from
  // the refused one.
  engine.ImageSettings().SetOutputImageFormat(TkvOutputImageFormat::ifBMP);
  try {
    engine.ImageSettings().SetOutputImageFormat(TkvOutputImageFormat::ifCCITT4);
    ADD_FAILURE() << "no error";
  } catch (const ExInvalidImageFormat& e) {
    EXPECT_STREQ(e.what(), "Invalid Image Format");
    // The error must also be caught by handlers written for the base class.
    EXPECT_NE(dynamic_cast<const EImageExceptions*>(&e), nullptr);
  }
  EXPECT_EQ(engine.ImageSettings().OutputImageFormat(), TkvOutputImageFormat::ifBMP);
  // Assigning a refused format changes nothing at all.
  TkvImageSettings other;
  other.SetOutputImageFormat(TkvOutputImageFormat::ifCCITT3);
  other.SetCenter(true);
  // The format has to be checked before anything is copied. Were it checked last, Center would
  // already be true when the error is thrown.
  EXPECT_THROW(engine.SetImageSettings(other), ExInvalidImageFormat);
  EXPECT_FALSE(engine.ImageSettings().Center());
  // Settings without an engine accept any format.
  EXPECT_EQ(other.OutputImageFormat(), TkvOutputImageFormat::ifCCITT3);
  // The quality is clamped to 1 through 100 rather than refused.
  other.SetJPEGQuality(0);
  EXPECT_EQ(other.JPEGQuality(), 1);
  other.SetJPEGQuality(500);
  EXPECT_EQ(other.JPEGQuality(), 100);
  EXPECT_EQ(TkvImageSettings().SourceDPI(), 96);
}

// A change reaches an engine only if the engine's value still equals the old shared one. This is
// decided for each property by itself, so an engine with its own author still takes a new shared
// title.
TEST(DocSettingsTest, SharedValuesReachOnlyEnginesThatStillShareThem) {
  TkvDocSettings shared;
  // Declared after the shared settings, so both engines are destroyed first, while still
  // registered.
  RecordingEngine white, red;
  white.SetSettings(&shared);
  red.SetSettings(&shared);
  // From here on red's colour differs from the shared one, which cuts it off from the change to
  // blue; white still matches and follows.
  red.SetBackgroundColor(clRed);
  shared.SetBackgroundColor(clBlue);
  EXPECT_EQ(white.BackgroundColor(), clBlue);
  EXPECT_EQ(red.BackgroundColor(), clRed);

  red.DocInfo().SetAuthor(u"Someone");
  shared.DocInfo().SetAuthor(u"Shared");
  shared.DocInfo().SetTitle(u"Title");
  EXPECT_EQ(white.DocInfo().Author(), u"Shared");
  EXPECT_EQ(red.DocInfo().Author(), u"Someone");
  EXPECT_EQ(red.DocInfo().Title(), u"Title");

  red.Preferences().SetProcessAfterEachPage(true);
  shared.Preferences().SetProcessAfterEachPage(true);
  shared.Preferences().SetUseImagesAsResources(false);
  EXPECT_TRUE(white.Preferences().ProcessAfterEachPage());
  EXPECT_FALSE(white.Preferences().UseImagesAsResources());
  EXPECT_FALSE(red.Preferences().UseImagesAsResources());
  // CalculateVariables is stored only.
  shared.Preferences().SetCalculateVariables(false);
  EXPECT_TRUE(white.Preferences().CalculateVariables());

  red.Page().SetPaperSize(TkvPaperSize::Letter);
  shared.Page().SetPaperSize(TkvPaperSize::A3);
  EXPECT_EQ(white.Page().PaperSize(), TkvPaperSize::A3);
  EXPECT_EQ(red.Page().PaperSize(), TkvPaperSize::Letter);
  shared.Page().SetLeftMargin(1);  // inches, the shared default unit
  EXPECT_DOUBLE_EQ(white.Page().NativeLeftMargin(), 96);
  // Red has its own paper size but never changed its left margin, so this change still arrives.
  EXPECT_DOUBLE_EQ(red.Page().NativeLeftMargin(), 96);
  // Sizes pass on only to engines whose page is Custom too.
  shared.Page().SetPaperSize(TkvPaperSize::Custom);
  EXPECT_EQ(white.Page().PaperSize(), TkvPaperSize::Custom);
  white.Page().SetPaperSize(TkvPaperSize::A3);  // the same width as shared, but not Custom
  red.Page().SetPaperSize(TkvPaperSize::Custom);
  // Equality alone decides: setting red by hand to the width that shared kept from A3 makes it
  // share again. The change to 5 inches therefore reaches red as 480 pixels.
  red.Page().SetWidth(white.Page().Width());
  shared.Page().SetWidth(5);
  EXPECT_DOUBLE_EQ(red.Page().NativeWidth(), 480);
  EXPECT_DOUBLE_EQ(white.Page().NativeWidth(), 11.6929 * 96);

  // Both engines still had the shared unit. Afterwards shared lengths are read in points too, so
  // 72 points give 96 pixels.
  shared.SetMeasurementUnit(TkvUnitType::muPoints);
  EXPECT_EQ(white.MeasurementUnit(), TkvUnitType::muPoints);
  shared.Page().SetTopMargin(72);
  EXPECT_DOUBLE_EQ(white.Page().NativeTopMargin(), 96);
}

TEST(DocSettingsTest, RegisteringPushesSharedValuesAndDestructionUnregisters) {
  // Declared outside the block so that it outlives both settings objects.
  RecordingEngine engine;
  {
    TkvDocSettings shared;
    shared.SetBackgroundColor(clYellow);
    shared.DocInfo().SetSubject(u"S");
    shared.Page().SetPaperSize(TkvPaperSize::Legal);
    shared.Preferences().SetOpenAfterCreate(false);
    shared.Preferences().SetShowSetupDialog(false);
    shared.SetMeasurementUnit(TkvUnitType::muMM);
    // Registering hands over the values set before it, not only later changes.
    engine.SetSettings(&shared);
    EXPECT_EQ(engine.BackgroundColor(), clYellow);
    EXPECT_EQ(engine.DocInfo().Subject(), u"S");
    EXPECT_EQ(engine.Page().PaperSize(), TkvPaperSize::Legal);
    EXPECT_EQ(engine.MeasurementUnit(), TkvUnitType::muMM);
    EXPECT_EQ(shared.Engines().size(), 1u);

    TkvDocSettings other;
    // An engine has one settings object at a time: registering with another removes it from the
    // first one's list.
    engine.SetSettings(&other);
    EXPECT_TRUE(shared.Engines().empty());
    shared.SetBackgroundColor(clRed);
    EXPECT_EQ(engine.BackgroundColor(), clWhite);  // took other's value, deaf to shared now
    // Registered once more so that shared is destroyed with the engine still in its list; its
    // destructor has to clear the engine's pointer, which would dangle otherwise.
    engine.SetSettings(&shared);
  }
  EXPECT_EQ(engine.Settings(), nullptr);
}

}  // namespace

}  // namespace seitenwerk
