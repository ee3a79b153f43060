/*
 * Keeps the engine's image resources in one list and addresses them by position. Entries are
 * appended and later emptied in place, so an index stored in an image item keeps meaning the same
 * slot.
 */
#include "engine/kvCstDocEng.h"

namespace seitenwerk {

// The result points into the vector, so a later append can invalidate it; hold on to the index
// instead.
const TkvImageResource* TkvCustomDocumentEngine::GetImageResource(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(FImageResourceList.size())) return nullptr;
  return &FImageResourceList[static_cast<std::size_t>(Index)];
}

int TkvCustomDocumentEngine::AddImageResource(std::unique_ptr<TGraphic> graphic) {
  FImageResourceList.push_back(TkvImageResource{std::move(graphic), nullptr});
  return static_cast<int>(FImageResourceList.size()) - 1;
}

void TkvCustomDocumentEngine::SetImageResource(int Index, std::unique_ptr<TGraphic> graphic) {
  if (Index < 0 || Index >= static_cast<int>(FImageResourceList.size())) return;
  FImageResourceList[static_cast<std::size_t>(Index)].Graphic = std::move(graphic);
}

int TkvCustomDocumentEngine::AddStreamResource(TMemoryStream& stream) {
  FImageResourceList.push_back(TkvImageResource{nullptr, &stream});
  return static_cast<int>(FImageResourceList.size()) - 1;
}

void TkvCustomDocumentEngine::DetachStreamResources() {
  for (TkvImageResource& resource : FImageResourceList) resource.Stream = nullptr;
}

// Resetting the graphics but keeping the entries leaves the list's size, and so the range check,
// unchanged.
void TkvCustomDocumentEngine::FreeImageResources() {
  for (TkvImageResource& resource : FImageResourceList) {
    resource.Graphic.reset();
    resource.Stream = nullptr;
  }
}

}  // namespace seitenwerk
