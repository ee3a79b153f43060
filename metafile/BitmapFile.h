#pragma once
// A BMP file image made from the device-independent bitmap that a metafile record carries: the
// file header, the 40-byte info header, the colour table the header calls for and the pixels.

#include <cstdint>
#include <span>
#include <vector>

namespace seitenwerk {

// Bytes of colour table (or bit-field masks) that a BITMAPINFOHEADER calls for; saturated, not
// wrapped, for headers that claim absurd counts.
std::uint64_t ColourTableSize(std::span<const std::uint8_t, 40> header);

// header: the info header as the file is to carry it; tableSource: the bytes the record holds
// after its info header (the colour table is copied from their start; entries missing there are
// black, and a monochrome bitmap without any takes black on white); bits: the pixel data.
std::vector<std::uint8_t> BuildBitmapFile(std::span<const std::uint8_t, 40> header,
                                          std::span<const std::uint8_t> tableSource,
                                          std::span<const std::uint8_t> bits);

}  // namespace seitenwerk
