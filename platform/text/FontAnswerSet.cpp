/*
 * Counts and merges the seven answer tables. Both functions name each table by hand, so a table
 * added to the struct must be added to both, while the defaulted comparison picks it up by itself.
 */
#include "platform/text/FontAnswerSet.h"

namespace seitenwerk {

// Counts questions, not values: a family list of 500 names adds one.
std::size_t TFontAnswerSet::Count() const {
  return Matches.size() + FamilyFaces.size() + FamilyCharsets.size() + FamilyLists.size() + CoverageFamilies.size() +
         CodePageFaces.size() + HintedAdvances.size();
}

void TFontAnswerSet::MergeMissing(const TFontAnswerSet& other) {
  // map::insert keeps the answer already there.
  Matches.insert(other.Matches.begin(), other.Matches.end());
  FamilyFaces.insert(other.FamilyFaces.begin(), other.FamilyFaces.end());
  FamilyCharsets.insert(other.FamilyCharsets.begin(), other.FamilyCharsets.end());
  FamilyLists.insert(other.FamilyLists.begin(), other.FamilyLists.end());
  CoverageFamilies.insert(other.CoverageFamilies.begin(), other.CoverageFamilies.end());
  CodePageFaces.insert(other.CodePageFaces.begin(), other.CodePageFaces.end());
  HintedAdvances.insert(other.HintedAdvances.begin(), other.HintedAdvances.end());
}

}  // namespace seitenwerk
