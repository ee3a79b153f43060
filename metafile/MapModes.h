#pragma once
// Map modes of a metafile's device context that the mapping treats specially.

#include <cstdint>

namespace seitenwerk {

constexpr std::uint32_t MM_TEXT = 1;
constexpr std::uint32_t MM_ISOTROPIC = 7;
constexpr std::uint32_t MM_ANISOTROPIC = 8;

}  // namespace seitenwerk
