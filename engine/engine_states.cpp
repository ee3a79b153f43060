/*
 * Keeps snapshots of the drawing settings while a document is running. Saving returns an index,
 * and restoring copies that snapshot back without removing it, so an index can be used repeatedly
 * until the list is cleared.
 */
#include "engine/kvCstDocEng.h"

namespace seitenwerk {

int TkvCustomDocumentEngine::SaveEngineState() {
  // -1 tells the caller that nothing was saved.
  if (!FIsDocumentStarted) return -1;
  auto state = std::make_unique<TkvEngineState>();
  state->Font.Assign(*FFont);
  state->Brush.Assign(FBrush);
  state->Pen.Assign(FPen);
  state->ImageSettings.Assign(*FImageSettings);
  state->TextFormatting.Assign(*FTextFormatting);
  state->TableSettings.Assign(*FTableSettings);
  state->TextEffects.Assign(FTextEffects);
  state->Page.Assign(*FPage);
  FEngineStateList.push_back(std::move(state));
  return static_cast<int>(FEngineStateList.size()) - 1;
}

void TkvCustomDocumentEngine::RestoreEngineState(int Index) {
  if (!FIsDocumentStarted) return;
  // -1 means the latest snapshot: after three saves it becomes 2. With an empty list it stays -1
  // and is reported as an error below.
  if (Index == -1) Index = static_cast<int>(FEngineStateList.size()) - 1;
  if (Index < 0 || Index >= static_cast<int>(FEngineStateList.size())) {
    ErrorMessage<EInvalidEngineState>();
    return;
  }
  const TkvEngineState& state = *FEngineStateList[static_cast<std::size_t>(Index)];
  FFont->Assign(state.Font);
  FPen.Assign(state.Pen);
  FBrush.Assign(state.Brush);
  FImageSettings->Assign(state.ImageSettings);
  FTextFormatting->Assign(state.TextFormatting);
  FTableSettings->Assign(state.TableSettings);
  FPage->Assign(state.Page);
  FTextEffects.Assign(state.TextEffects);
}

// Indexes handed out earlier become invalid; the next save returns 0 again.
void TkvCustomDocumentEngine::ClearEngineStates() {
  if (FIsDocumentStarted) FEngineStateList.clear();
}

}  // namespace seitenwerk
