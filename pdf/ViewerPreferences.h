/*
 * Holds the settings that decide how a viewer shows the document and how its pages change, and
 * turns them into PDF text. The setters store their values unchecked, and nothing is written until
 * CatalogEntries or PageTransitionEntries reads them. The engine appends CatalogEntries to the
 * catalog when the document ends, so a setting that belongs there still counts if it is changed
 * before then. The static builders take plain values and need no object.
 */
#pragma once
// How a viewer opens the document (catalog entries) and how pages change in a presentation
// (page transition entries).

#include <memory>
#include <string>

namespace seitenwerk {

enum class TkvPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum class TkvPageMode { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
// The page mode to use after leaving full-screen mode, which is why it has no full-screen value of
// its own.
enum class TkvNonFullScreenPageMode { nfspmUseNone, nfspmUseOutlines, nfspmUseThumbs };
enum class TkvTransitionEffect {
  teNone,
  teSplitHorizontalInward,
  teSplitHorizontalOutward,
  teSplitVerticalInward,
  teSplitVerticalOutward,
  teBlindsHorizontal,
  teBlindsVertical,
  teBoxInward,
  teBoxOutward,
  teWipeLeftToRight,
  teWipeBottomToTop,
  teWipeRightToLeft,
  teWipeTopToBottom,
  teDissolve,
  teGlitterLeftToRight,
  teGlitterTopToBottom,
  teGlitterTopLeftToBottomRight
};

class TkvPresentationMode {
public:
  // Display duration of every page and of its transition, in seconds.
  int Duration() const { return FDuration; }
  // No range check: zero and negative values are stored as given.
  void SetDuration(int seconds) { FDuration = seconds; }
  TkvTransitionEffect TransitionEffect() const { return FTransitionEffect; }
  void SetTransitionEffect(TkvTransitionEffect effect) { FTransitionEffect = effect; }
  void Assign(const TkvPresentationMode& source) { *this = source; }

private:
  int FDuration = 1;
  TkvTransitionEffect FTransitionEffect = TkvTransitionEffect::teNone;
};

class TkvViewerPreferences {
public:
  TkvViewerPreferences();
  // Both copy operations are declared because the unique_ptr member rules out the generated ones.
  // Declaring them also suppresses the implicit moves, so moving from an object of this class
  // copies it.
  TkvViewerPreferences(const TkvViewerPreferences& source);
  TkvViewerPreferences& operator=(const TkvViewerPreferences& source);

  TkvPageLayout PageLayout() const { return FPageLayout; }
  void SetPageLayout(TkvPageLayout value) { FPageLayout = value; }
  TkvPageMode PageMode() const { return FPageMode; }
  void SetPageMode(TkvPageMode value) { FPageMode = value; }
  bool HideToolBar() const { return FHideToolBar; }
  void SetHideToolBar(bool value) { FHideToolBar = value; }
  bool HideMenuBar() const { return FHideMenuBar; }
  void SetHideMenuBar(bool value) { FHideMenuBar = value; }
  bool HideWindowUI() const { return FHideWindowUI; }
  void SetHideWindowUI(bool value) { FHideWindowUI = value; }
  bool FitWindow() const { return FFitWindow; }
  void SetFitWindow(bool value) { FFitWindow = value; }
  bool CenterWindow() const { return FCenterWindow; }
  void SetCenterWindow(bool value) { FCenterWindow = value; }
  TkvNonFullScreenPageMode NonFullScreenPageMode() const { return FNonFullScreenPageMode; }
  void SetNonFullScreenPageMode(TkvNonFullScreenPageMode value) { FNonFullScreenPageMode = value; }
  // The reference points into this object and must not outlive it. Changes made through it take
  // effect directly, without a call to SetPresentationMode.
  TkvPresentationMode& PresentationMode() { return *FPresentationMode; }
  const TkvPresentationMode& PresentationMode() const { return *FPresentationMode; }
  // Copies the values into the owned object.
  void SetPresentationMode(const TkvPresentationMode& value) { FPresentationMode->Assign(value); }
  void Assign(const TkvViewerPreferences& source) { *this = source; }

  // The catalog entries: /PageMode, /PageLayout and the /ViewerPreferences dictionary.
  static std::string GetViewerPreferences(TkvPageMode pageMode, TkvPageLayout pageLayout,
                                          TkvNonFullScreenPageMode nonFullScreenPageMode, bool hideToolBar,
                                          bool hideMenuBar, bool hideWindowUI, bool fitWindow, bool centerWindow);
  // The page entries /Dur and /Trans.
  static std::string GetTransitionEffectAndDuration(int duration, TkvTransitionEffect effect);

  // The same two texts built from this object's values.
  std::string CatalogEntries() const;
  std::string PageTransitionEntries() const;

private:
  // The default is not the first enumerator, so a value-initialised TkvPageLayout (plSinglePage)
  // differs from a fresh object's layout.
  TkvPageLayout FPageLayout = TkvPageLayout::plOneColumn;
  TkvPageMode FPageMode = TkvPageMode::pmUseNone;
  bool FHideToolBar = false;
  bool FHideMenuBar = false;
  bool FHideWindowUI = false;
  bool FFitWindow = false;
  bool FCenterWindow = false;
  TkvNonFullScreenPageMode FNonFullScreenPageMode = TkvNonFullScreenPageMode::nfspmUseNone;
  // Must not be null: both PresentationMode accessors and SetPresentationMode dereference it
  // without a check.
  std::unique_ptr<TkvPresentationMode> FPresentationMode;
};

}  // namespace seitenwerk
