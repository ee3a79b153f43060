#pragma once
// Family names found case-insensitively in constant time. Equal names are those WideCompareText
// calls equal (full case folding); the lists of installed families are searched this way once per
// face a document names, and the font mapper's fallback walks them once per missing glyph run.

#include <unordered_map>
#include <vector>

#include "platform/base/Unicode.h"

namespace seitenwerk {

// The key two names share when WideCompareText calls them equal: their full case folding.
WideString FoldedFamilyName(const WideString& name);

class TFamilyNameIndex {
public:
  TFamilyNameIndex() = default;
  // Each name at its position in the list; the first of equal names is kept.
  explicit TFamilyNameIndex(const std::vector<WideString>& names);

  // Keeps the earlier position when an equal name is indexed already.
  void Add(const WideString& name, int position) { AddFolded(FoldedFamilyName(name), position); }
  void AddFolded(WideString folded, int position) { FPositions.try_emplace(std::move(folded), position); }
  // Position of the name, -1 when it is not indexed.
  int Find(const WideString& name) const { return FindFolded(FoldedFamilyName(name)); }
  int FindFolded(const WideString& folded) const {
    const auto found = FPositions.find(folded);
    return found == FPositions.end() ? -1 : found->second;
  }

private:
  std::unordered_map<WideString, int> FPositions;
};

}  // namespace seitenwerk
