/*
 * Turns viewer settings into fragments of PDF dictionary text: the opening mode, layout and window
 * flags on one side, the page's display time and transition on the other. Two const methods read
 * the stored fields and pass them to formatting methods that work from their arguments alone. The
 * fragments carry no enclosing brackets, so the caller places them inside a dictionary of its own.
 * Copies are deep: each object keeps its own presentation mode.
 */
#include "pdf/ViewerPreferences.h"

namespace seitenwerk {

TkvViewerPreferences::TkvViewerPreferences() : FPresentationMode(std::make_unique<TkvPresentationMode>()) {}

// The presentation mode must exist before the assignment runs, because operator= copies into the
// object behind the pointer and does not create one.
TkvViewerPreferences::TkvViewerPreferences(const TkvViewerPreferences& source)
    : FPresentationMode(std::make_unique<TkvPresentationMode>()) {
  *this = source;
}

TkvViewerPreferences& TkvViewerPreferences::operator=(const TkvViewerPreferences& source) {
  if (this == &source) return *this;
  FPageLayout = source.FPageLayout;
  FPageMode = source.FPageMode;
  FHideToolBar = source.FHideToolBar;
  FHideMenuBar = source.FHideMenuBar;
  FHideWindowUI = source.FHideWindowUI;
  FFitWindow = source.FFitWindow;
  FCenterWindow = source.FCenterWindow;
  FNonFullScreenPageMode = source.FNonFullScreenPageMode;
  // Copies the contents, not the pointer, so later changes to one object's transition leave the
  // other's alone.
  FPresentationMode->Assign(*source.FPresentationMode);
  return *this;
}

std::string TkvViewerPreferences::GetViewerPreferences(TkvPageMode pageMode, TkvPageLayout pageLayout,
                                                       TkvNonFullScreenPageMode nonFullScreenPageMode,
                                                       bool hideToolBar, bool hideMenuBar, bool hideWindowUI,
                                                       bool fitWindow, bool centerWindow) {
  // With pmUseNone, plSinglePage and only fitWindow set, the result is
  // "/PageMode/UseNone/PageLayout/SinglePage/ViewerPreferences <</FitWindow true >>". No blanks
  // are needed between names, since each slash ends the token before it.
  std::string text = "/PageMode";
  switch (pageMode) {
    case TkvPageMode::pmUseOutlines: text += "/UseOutlines"; break;
    case TkvPageMode::pmUseThumbs: text += "/UseThumbs"; break;
    case TkvPageMode::pmFullScreen: text += "/FullScreen"; break;
    case TkvPageMode::pmUseNone: text += "/UseNone"; break;
  }
  text += "/PageLayout";
  switch (pageLayout) {
    case TkvPageLayout::plSinglePage: text += "/SinglePage"; break;
    case TkvPageLayout::plTwoColumnLeft: text += "/TwoColumnLeft"; break;
    case TkvPageLayout::plTwoColumnRight: text += "/TwoColumnRight"; break;
    case TkvPageLayout::plOneColumn: text += "/OneColumn"; break;
  }
  text += "/ViewerPreferences <<";
  // A flag that is off is left out, because PDF takes false as the default for these entries.
  if (centerWindow) text += "/CenterWindow true";
  if (fitWindow) text += "/FitWindow true";
  if (hideWindowUI) text += "/HideWindowUI true";
  if (hideMenuBar) text += "/HideMenubar true";
  if (hideToolBar) text += "/HideToolbar true";
  // PDF gives this entry a meaning only when the document opens in full screen: it names what to
  // show after leaving that mode.
  if (pageMode == TkvPageMode::pmFullScreen) {
    text += "/NonFullScreenPageMode";
    switch (nonFullScreenPageMode) {
      case TkvNonFullScreenPageMode::nfspmUseOutlines: text += "/UseOutlines"; break;
      case TkvNonFullScreenPageMode::nfspmUseThumbs: text += "/UseThumbs"; break;
      case TkvNonFullScreenPageMode::nfspmUseNone: text += "/UseNone"; break;
    }
  }
  return text + " >>";
}

namespace {

// The text follows "/S" directly, so it starts with the style name and may go on with further keys
// of the same transition dictionary, such as /Dm, /M or /Di. Angles count counterclockwise from
// left to right, which makes top to bottom 270.
const char* TransitionStyle(TkvTransitionEffect effect) {
  switch (effect) {
    case TkvTransitionEffect::teNone: return "/R";
    case TkvTransitionEffect::teSplitHorizontalInward: return "/Split/Dm/H/M/I";
    case TkvTransitionEffect::teSplitHorizontalOutward: return "/Split/Dm/H/M/O";
    case TkvTransitionEffect::teSplitVerticalInward: return "/Split/Dm/V/M/I";
    case TkvTransitionEffect::teSplitVerticalOutward: return "/Split/Dm/V/M/O";
    case TkvTransitionEffect::teBlindsHorizontal: return "/Blinds/Dm/H";
    case TkvTransitionEffect::teBlindsVertical: return "/Blinds/Dm/V";
    case TkvTransitionEffect::teBoxInward: return "/Box/M/I";
    case TkvTransitionEffect::teBoxOutward: return "/Box/M/O";
    case TkvTransitionEffect::teWipeLeftToRight: return "/Wipe/Di 0";
    case TkvTransitionEffect::teWipeBottomToTop: return "/Wipe/Di 90";
    case TkvTransitionEffect::teWipeRightToLeft: return "/Wipe/Di 180";
    case TkvTransitionEffect::teWipeTopToBottom: return "/Wipe/Di 270";
    case TkvTransitionEffect::teDissolve: return "/Dissolve";
    case TkvTransitionEffect::teGlitterLeftToRight: return "/Glitter/Di 0";
    case TkvTransitionEffect::teGlitterTopToBottom: return "/Glitter/Di 270";
    case TkvTransitionEffect::teGlitterTopLeftToBottomRight: return "/Glitter/Di 315";
  }
  return "/R";
}

}  // namespace

std::string TkvViewerPreferences::GetTransitionEffectAndDuration(int duration, TkvTransitionEffect effect) {
  const std::string d = std::to_string(duration);
  // The one duration fills both /Dur and /D: 5 with teWipeTopToBottom gives "/Dur 5/Trans
  // <</Type/Trans/D 5/S/Wipe/Di 270 >>".
  return "/Dur " + d + "/Trans <</Type/Trans/D " + d + "/S" + TransitionStyle(effect) + " >>";
}

// The last five arguments are all bool, so the compiler would not notice a swapped pair; keep them
// in the parameter order.
std::string TkvViewerPreferences::CatalogEntries() const {
  return GetViewerPreferences(FPageMode, FPageLayout, FNonFullScreenPageMode, FHideToolBar, FHideMenuBar,
                              FHideWindowUI, FFitWindow, FCenterWindow);
}

std::string TkvViewerPreferences::PageTransitionEntries() const {
  return GetTransitionEffectAndDuration(FPresentationMode->Duration(), FPresentationMode->TransitionEffect());
}

}  // namespace seitenwerk
