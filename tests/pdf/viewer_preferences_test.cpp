/*
 * Checks the text that viewer preferences write into a PDF: the catalog entries and a page's
 * transition entries. Each result is compared as one whole string, so the order and spacing of the
 * keys count as much as their values. Settings arrive either through setters on an object or as
 * arguments of a static function, and both ways lead to the same form of text. The last test
 * checks that a copied or assigned object has a presentation mode of its own.
 */
#include "pdf/ViewerPreferences.h"

#include <gtest/gtest.h>

namespace seitenwerk {

namespace {

TEST(ViewerPreferences, CatalogEntries) {
  TkvViewerPreferences prefs;
  // Page mode and layout are written even at their defaults, while a flag that is false leaves no
  // key, so the dictionary is there but empty.
  EXPECT_EQ(prefs.CatalogEntries(), "/PageMode/UseNone/PageLayout/OneColumn/ViewerPreferences << >>");

  // The toolbar is set before the centring, yet CenterWindow leads the result: the order of the
  // keys does not follow the calls.
  prefs.SetPageMode(TkvPageMode::pmFullScreen);
  prefs.SetNonFullScreenPageMode(TkvNonFullScreenPageMode::nfspmUseThumbs);
  prefs.SetPageLayout(TkvPageLayout::plTwoColumnRight);
  prefs.SetHideToolBar(true);
  prefs.SetHideMenuBar(true);
  prefs.SetHideWindowUI(true);
  prefs.SetFitWindow(true);
  prefs.SetCenterWindow(true);
  EXPECT_EQ(prefs.CatalogEntries(),
            "/PageMode/FullScreen/PageLayout/TwoColumnRight/ViewerPreferences <</CenterWindow true/FitWindow true"
            "/HideWindowUI true/HideMenubar true/HideToolbar true/NonFullScreenPageMode/UseThumbs >>");

  // The non-full-screen mode only counts in full-screen mode.
  EXPECT_EQ(TkvViewerPreferences::GetViewerPreferences(TkvPageMode::pmUseThumbs, TkvPageLayout::plSinglePage,
                                                       TkvNonFullScreenPageMode::nfspmUseOutlines, false, false,
                                                       false, true, false),
            "/PageMode/UseThumbs/PageLayout/SinglePage/ViewerPreferences <</FitWindow true >>");
  EXPECT_EQ(TkvViewerPreferences::GetViewerPreferences(TkvPageMode::pmUseOutlines, TkvPageLayout::plTwoColumnLeft,
                                                       TkvNonFullScreenPageMode::nfspmUseNone, false, false, false,
                                                       false, false),
            "/PageMode/UseOutlines/PageLayout/TwoColumnLeft/ViewerPreferences << >>");
}

TEST(ViewerPreferences, TransitionEntries) {
  TkvViewerPreferences prefs;
  // One duration feeds two keys, /Dur for the page and /D for the effect, so both read 1 here and
  // 12 below.
  EXPECT_EQ(prefs.PageTransitionEntries(), "/Dur 1/Trans <</Type/Trans/D 1/S/R >>");
  using E = TkvTransitionEffect;
  const struct {
    E Effect;
    // Everything between /S and the closing brackets: the style's name, then its direction keys.
    // /Di is an angle counted counterclockwise from left to right, so top to bottom is 270, not
    // 90.
    const char* Style;
  } cases[] = {
      {E::teSplitHorizontalInward, "/Split/Dm/H/M/I"}, {E::teSplitHorizontalOutward, "/Split/Dm/H/M/O"},
      {E::teSplitVerticalInward, "/Split/Dm/V/M/I"},   {E::teSplitVerticalOutward, "/Split/Dm/V/M/O"},
      {E::teBlindsHorizontal, "/Blinds/Dm/H"},         {E::teBlindsVertical, "/Blinds/Dm/V"},
      {E::teBoxInward, "/Box/M/I"},                    {E::teBoxOutward, "/Box/M/O"},
      {E::teWipeLeftToRight, "/Wipe/Di 0"},            {E::teWipeBottomToTop, "/Wipe/Di 90"},
      {E::teWipeRightToLeft, "/Wipe/Di 180"},          {E::teWipeTopToBottom, "/Wipe/Di 270"},
      {E::teDissolve, "/Dissolve"},                    {E::teGlitterLeftToRight, "/Glitter/Di 0"},
      {E::teGlitterTopToBottom, "/Glitter/Di 270"},    {E::teGlitterTopLeftToBottomRight, "/Glitter/Di 315"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TkvViewerPreferences::GetTransitionEffectAndDuration(12, c.Effect),
              std::string("/Dur 12/Trans <</Type/Trans/D 12/S") + c.Style + " >>");
}

TEST(ViewerPreferences, CopiesOwnTheirPresentationMode) {
  TkvViewerPreferences a;
  a.PresentationMode().SetDuration(5);
  TkvViewerPreferences b(a);
  // Changed after the copy was made: if b shared the presentation mode of a, it would read 7 here
  // instead of 5.
  a.PresentationMode().SetDuration(7);
  EXPECT_EQ(b.PresentationMode().Duration(), 5);
  b.Assign(a);
  EXPECT_EQ(b.PresentationMode().Duration(), 7);
}

}  // namespace

}  // namespace seitenwerk
