#include "platform/base/Colors.h"

#include <array>

namespace seitenwerk {

namespace {

// The standard default value of each system colour, written as 0xRRGGBB for readability.
constexpr std::array<std::uint32_t, 31> kDefaultSystemColors = {
    0xC8C8C8,  // scroll bar
    0x000000,  // desktop background
    0x99B4D1,  // active caption
    0xBFCDDB,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xF4F7FC,  // inactive border
    0xABABAB,  // application workspace
    0x3399FF,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x434E54,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3D dark shadow
    0xE3E3E3,  // 3D light
    0x000000,  // tooltip text
    0xFFFFE1,  // tooltip background
    0x000000,  // (unused index)
    0x0066CC,  // hot-tracked item
    0xB9D1EA,  // gradient of the active caption
    0xD7E4F2,  // gradient of the inactive caption
    0x3399FF,  // highlighted menu item
    0xF0F0F0,  // menu bar
};

}  // namespace

std::uint32_t ColorToRGB(TColor color) {
  if (IsSystemColor(color)) {
    const unsigned index = static_cast<std::uint32_t>(color) & 0xFF;
    if (index >= kDefaultSystemColors.size()) return 0;
    const std::uint32_t rgb = kDefaultSystemColors[index];
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  }
  return static_cast<std::uint32_t>(color) & 0xFFFFFF;
}

}  // namespace seitenwerk
