#pragma once
// Reading order of a control's or a text's characters.

namespace seitenwerk {

enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// True for the modes whose paragraph reads from right to left.
constexpr bool IsRightToLeft(TBiDiMode mode) { return mode != TBiDiMode::bdLeftToRight; }

}  // namespace seitenwerk
