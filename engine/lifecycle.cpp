/*
 * Runs a document from start to finish: BeginDoc prepares the state and opens page one, NewPage
 * closes one page and starts the next, and EndDoc renders what is left and tears everything down.
 * FIsDocumentStarted gates these steps, so NewPage and EndDoc do nothing outside a document.
 * FCurrentPage counts from one, while FPages is indexed from zero. Exceptions in the main steps
 * pass through AbortAfterFailure and are then rethrown to the caller.
 */
#include <cmath>

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

void TkvCustomDocumentEngine::BeginDoc() {
  FNoSorting = false;
  if (FIsDocumentStarted) return;
  FireEvent(FOnBeforeBeginDoc);
  // Cancelling leaves before InitDocument, so there is no document state to tear down.
  if (RunSetup() == TModalResult::mrCancel) {
    FEngineStatus = TkvEngineStatus::esCancelled;
    return;
  }
  try {
    // Must come first: it sets FIsDocumentStarted, without which NewPage returns at once and
    // AbortAfterFailure skips its cleanup.
    InitDocument();
    NewPage();
    BeginDocumentOutput();
  } catch (...) {
    AbortAfterFailure();
    throw;
  }
  FEngineStatus = TkvEngineStatus::esStarted;
  FTablenumber = -1;
  FireEvent(FOnAfterBeginDoc);
}

TModalResult TkvCustomDocumentEngine::RunSetup() {
  if (!FPreferences->ShowSetupDialog()) return TModalResult::mrOk;
  if (!FSetupDialog) return ShowDefaultSetupDialog();
  TkvSetupDialog& dialog = *FSetupDialog;
  dialog.FEngine = this;
  TModalResult result;
  try {
    result = dialog.ShowModal();
  } catch (...) {
    // The dialog holds the engine pointer only while it is shown, so it is cleared on the throwing
    // path too.
    dialog.FEngine = nullptr;
    throw;
  }
  dialog.FEngine = nullptr;
  return result;
}

void TkvCustomDocumentEngine::InitDocument() {
  FIsDocumentStarted = true;
  FPages.clear();
  FMetafile = std::make_unique<TMetafile>();
  FHeaderItem = std::make_unique<TkvBandItem>();
  FFooterItem = std::make_unique<TkvBandItem>();
  FWatermarkItem = std::make_unique<TkvBandItem>();
  FStampItem = std::make_unique<TkvBandItem>();
  FImageResourceList.clear();
  ResetTextLayoutState();
  FEngineStateList.clear();
  // Saved after the list is emptied; FinalizeDocument restores this state by its index.
  FDefaultState = SaveEngineState();
  FEngineFileNames.Clear();
  FCurrentPage = 0;
  FPageCount = 0;
}

void TkvCustomDocumentEngine::NewPage() {
  if (!FIsDocumentStarted) return;
  if (FAbortCreation) {
    // FinalizeDocument deletes an aborted document's files, so EndDoc must not open one.
    FPreferences->SetOpenAfterCreate(false);
    EndDoc();
    // Cleared only after EndDoc, which reads the flag for the final status and, through
    // FinalizeDocument, for deleting files.
    FAbortCreation = false;
    return;
  }
  try {
    const bool eachPage = FPreferences->ProcessAfterEachPage();
    TkvPageItem* current = CurrentPageItem();
    if (current) {
      current->SetOffsetY(FCurrentOffsetY);
      if (!eachPage) ClosePageCanvas(true);
    }
    // Runs before FCurrentPage moves on, while it still names the finished page. The first page
    // has no predecessor, so nothing is rendered.
    if (eachPage && current) RenderPage();

    FPageCount += 1;
    FCurrentPage = FPageCount;
    auto page = std::make_unique<TkvPageItem>(this);
    page->Settings().Assign(*FPage);
    FCurrentBand = page.get();
    FCurrentOffsetY = page->OffsetY();
    // In the default rounding mode nearbyint takes halves to the even number: 612.5 gives 612 and
    // 613.5 gives 614.
    OpenPageCanvas(static_cast<int>(std::nearbyint(page->Settings().NativeWidth())),
                   static_cast<int>(std::nearbyint(page->Settings().NativeHeight())));
    FPages.push_back(std::move(page));
    SetBandType(TkvBandType::btContent);
  } catch (...) {
    AbortAfterFailure();
    throw;
  }
}

void TkvCustomDocumentEngine::EndDoc() {
  if (!FIsDocumentStarted) return;
  try {
    if (FPreferences->ProcessAfterEachPage()) {
      RenderPage();
    } else {
      ClosePageCanvas(true);
      // With three pages, i runs from 1 to 3 and CurrentPageItem yields FPages[0] to FPages[2].
      for (int i = 1; i <= static_cast<int>(FPages.size()); ++i) {
        FCurrentPage = i;
        RenderPage();
      }
    }
    FireEvent(FOnBeforeEndDoc);
    FPages.clear();
    EndDocumentOutput();
    FireEvent(FOnAfterEndDoc);
    // Has to precede FinalizeDocument, which clears the file names.
    if (FPreferences->OpenAfterCreate() && FEngineFileNames.Count() > 0) OpenCreatedFile(FEngineFileNames.Strings(0));
  } catch (...) {
    AbortAfterFailure();
    throw;
  }
  // An aborted document's files are gone: it did not finish.
  const bool aborted = FAbortCreation;
  FinalizeDocument();
  FEngineStatus = aborted ? TkvEngineStatus::esCancelled : TkvEngineStatus::esFinished;
}

void TkvCustomDocumentEngine::FinalizeDocument() {
  // FDefaultState is −1 when no document is open, so the index is checked before use.
  if (FDefaultState >= 0 && FDefaultState < static_cast<int>(FEngineStateList.size()))
    RestoreEngineState(FDefaultState);
  FHeaderItem.reset();
  FFooterItem.reset();
  FWatermarkItem.reset();
  FStampItem.reset();
  FCanvas.reset();
  FMetafile.reset();
  FreeImageResources();
  FImageResourceList.clear();
  if (FAbortCreation) DeleteCreatedFiles();
  FEngineFileNames.Clear();
  ClearEngineStates();
  FDefaultState = -1;
  FPages.clear();
  // After the pages: their lists name the tables.
  ResetTextLayoutState();
  FCurrentBand = nullptr;
  FTextItem = nullptr;
  FImageItem = nullptr;
  FImageStream = nullptr;
  FShapeItem = nullptr;
  FCurrentPage = 0;
  FPageCount = 0;
  FTextRotationAngle = 0;
  FTextAlignment = TkvHAlignment::haLeft;
  FIsDocumentStarted = false;
}

void TkvCustomDocumentEngine::ResetTextLayoutState() {
  FTableItem = nullptr;
  FIsTableStarted = false;
  FTableItems.clear();
  FClosedTables.clear();
  RowsOnPage.clear();
  TableOnLastpage.clear();
  FParagraphItem.reset();
  FParaItem.clear();
  FIsParaStarted.clear();
  FIsParagraphStarted = false;
}

void TkvCustomDocumentEngine::AbortAfterFailure() {
  // A failure in NewPage during BeginDoc reaches this twice; the second call returns if the
  // document has already been closed.
  if (!FIsDocumentStarted) return;
  FEngineStatus = TkvEngineStatus::esError;
  AbortDocument();
}

TkvPageItem* TkvCustomDocumentEngine::GetPages(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(FPages.size())) return nullptr;
  return FPages[static_cast<std::size_t>(Index)].get();
}

// Before the first page FCurrentPage is 0, so GetPages receives −1 and returns null.
TkvPageItem* TkvCustomDocumentEngine::CurrentPageItem() const { return GetPages(FCurrentPage - 1); }

void TkvCustomDocumentEngine::SetWorkingPage(int PageNo) {
  // With per-page processing, earlier pages have already been rendered, so the request is ignored.
  if (FPreferences->ProcessAfterEachPage()) return;
  TkvPageItem* target = GetPages(PageNo - 1);
  if (PageNo < 1 || PageNo > FPageCount || !target) {
    ErrorMessage<EInvalidPageNumber>();
    return;
  }
  TkvPageItem* current = CurrentPageItem();
  if (current) {
    // Keeps the writing position, so returning to this page continues where it stopped.
    current->SetOffsetY(FCurrentOffsetY);
    ClosePageCanvas(true);
    OpenPageCanvas(static_cast<int>(std::nearbyint(current->Settings().NativeWidth())),
                   static_cast<int>(std::nearbyint(current->Settings().NativeHeight())));
  }
  FCurrentPage = PageNo;
  FCurrentBand = target;
  FCurrentOffsetY = target->OffsetY();
  // The band follows the page's own size and margins.
  UpdateBandRect();
}

TkvDocumentItem* TkvCustomDocumentEngine::AddDocumentItem(std::unique_ptr<TkvDocumentItem> item) {
  if (!item || !FCurrentBand) return nullptr;
  const TkvItemKind kind = item->Kind();
  if (kind == TkvItemKind::ikTable) {
    // FTableItems owns the table; the band only lists a raw pointer to it, unlike other items,
    // which are handed to the band.
    auto* table = static_cast<TkvTableItem*>(item.release());
    FTableItems.emplace_back(table);
    FCurrentBand->DocumentItems().push_back(table);
    return table;
  }
  const bool toTextList = FSortTextItems && kind == TkvItemKind::ikText;
  return FCurrentBand->AddOwnedItem(std::move(item), toTextList);
}

TkvDocumentItem* TkvCustomDocumentEngine::LastDocumentItem() const {
  if (!FCurrentBand || FCurrentBand->DocumentItems().empty()) return nullptr;
  return FCurrentBand->DocumentItems().back();
}

}  // namespace seitenwerk
