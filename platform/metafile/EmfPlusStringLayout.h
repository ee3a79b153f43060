#pragma once
// How EMF+ strings fall into lines inside their layout box, for every player: line breaks, word
// wrapping against a width test, and the share of the free space an alignment puts before a line.

#include <functional>
#include <vector>

#include "platform/base/Unicode.h"
#include "platform/metafile/EmfPlusRecords.h"

namespace seitenwerk {

// The lines of a string; a carriage return before a line feed belongs to the break.
std::vector<WideString> SplitEmfPlusLines(const WideString& text);
// Each line broken before the word that would make it too long; a word too long on its own
// keeps a line of its own.
std::vector<WideString> WrapEmfPlusLines(const std::vector<WideString>& lines,
                                         const std::function<bool(const WideString&)>& fits);
// 0 for near, ½ for centre, 1 for far.
double EmfPlusAlignmentShare(TEmfPlusAlignment alignment);

}  // namespace seitenwerk
