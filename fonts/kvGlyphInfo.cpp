/*
 * Glyph records sit in a list of raw pointers whose ownership flag decides whether removal also
 * frees them. Delete and Extract look the item up through GetItem first, so a bad index raises
 * before anything changes.
 */
#include "fonts/kvGlyphInfo.h"

#include <algorithm>

#include "platform/base/Exceptions.h"

namespace seitenwerk {

TkvGlyphInfo::TkvGlyphInfo(std::uint16_t AID, int AAdvWidth, const TABC& AABCWidth, int APos, const TFont& AFont)
    : FID(AID), FAdvWidth(AAdvWidth), FABCWidth(AABCWidth), FPosition(APos), FFontName(AFont.Name()) {}

TkvGlyphInfoList::~TkvGlyphInfoList() { Clear(); }

TkvGlyphInfo* TkvGlyphInfoList::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FItems[static_cast<std::size_t>(index)];
}

int TkvGlyphInfoList::Add(TkvGlyphInfo* item) {
  FItems.push_back(item);
  return Count() - 1;
}

void TkvGlyphInfoList::Delete(int index) {
  TkvGlyphInfo* item = GetItem(index);
  FItems.erase(FItems.begin() + index);
  if (FOwnsObjects) delete item;
}

void TkvGlyphInfoList::Clear() {
  if (FOwnsObjects)
    for (TkvGlyphInfo* item : FItems) delete item;
  FItems.clear();
}

std::unique_ptr<TkvGlyphInfo> TkvGlyphInfoList::Extract(int index) {
  // The caller gets ownership whatever the list's flag says, so an item from a non-owning list
  // must have no other owner.
  std::unique_ptr<TkvGlyphInfo> item(GetItem(index));
  FItems.erase(FItems.begin() + index);
  return item;
}

std::vector<WideString> GlyphCharacters(const WideString& ARunText, const TkvWordArray& ALogClust, int AGlyphCount) {
  std::vector<WideString> characters(static_cast<std::size_t>(std::max(AGlyphCount, 0)));
  const std::size_t count = std::min(ARunText.size(), ALogClust.size());
  for (std::size_t i = 0; i < count; ++i)
    if (ALogClust[i] < characters.size()) characters[ALogClust[i]] += ARunText[i];
  return characters;
}

}  // namespace seitenwerk
