#include "platform/text/FamilyNameIndex.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

namespace seitenwerk {

WideString FoldedFamilyName(const WideString& name) {
  // Family names are nearly always ASCII, whose folding is its lower case; ICU folds the rest.
  if (std::all_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x80; })) {
    WideString folded = name;
    for (char16_t& unit : folded)
      if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + (u'a' - u'A'));
    return folded;
  }
  // Full folding can lengthen a name (ß -> ss), by at most three units per unit.
  WideString folded(name.size() * 3, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()),
                    reinterpret_cast<const UChar*>(name.data()), static_cast<int32_t>(name.size()),
                    U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return name;
  folded.resize(static_cast<std::size_t>(length));
  return folded;
}

TFamilyNameIndex::TFamilyNameIndex(const std::vector<WideString>& names) {
  FPositions.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) Add(names[i], static_cast<int>(i));
}

}  // namespace seitenwerk
