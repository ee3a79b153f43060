#pragma once
// The character codes of the Symbol face (Greek letters, mathematical signs, arrows) as Unicode,
// for drawing its text in a face that has these characters under their Unicode code points.

#include <string_view>

#include "platform/base/Unicode.h"

namespace seitenwerk {

// Each code 0x20–0xFE, whether given as itself or in the private-use page as U+F020–U+F0FE,
// becomes its Unicode character; other units stay as they are.
WideString SymbolTextToUnicode(std::u16string_view text);

}  // namespace seitenwerk
