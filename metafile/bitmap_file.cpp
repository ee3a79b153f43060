#include "metafile/BitmapFile.h"

#include <algorithm>
#include <cstring>

namespace seitenwerk {

namespace {

std::uint32_t Le32(std::span<const std::uint8_t, 40> h, std::size_t at) {
  return h[at] | (h[at + 1] << 8) | (h[at + 2] << 16) | (std::uint32_t{h[at + 3]} << 24);
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

constexpr std::uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

}  // namespace

std::uint64_t ColourTableSize(std::span<const std::uint8_t, 40> header) {
  const std::uint16_t bitCount = static_cast<std::uint16_t>(header[14] | (header[15] << 8));
  const std::uint32_t compression = Le32(header, 16);
  const std::uint32_t clrUsed = Le32(header, 32);
  if (compression == BI_BITFIELDS) return 12;
  if (compression == BI_RGB && bitCount >= 9 && clrUsed == 0) return 0;
  if (clrUsed != 0) return std::uint64_t{clrUsed} * 4;
  return bitCount >= 32 ? std::uint64_t{1} << 34 : (std::uint64_t{1} << bitCount) * 4;
}

std::vector<std::uint8_t> BuildBitmapFile(std::span<const std::uint8_t, 40> header,
                                          std::span<const std::uint8_t> tableSource,
                                          std::span<const std::uint8_t> bits) {
  // A header that claims more entries than the record holds and than a full 8-bit table is cut
  // to the larger of the two, so that a lying count costs no memory.
  const std::uint64_t wanted = ColourTableSize(header);
  const std::size_t table =
      static_cast<std::size_t>(std::min<std::uint64_t>(wanted, std::max<std::size_t>(tableSource.size(), 1024)));
  const std::size_t present = std::min(table, tableSource.size());
  const std::size_t bitsOffset = 14 + 40 + table;
  std::vector<std::uint8_t> file;
  file.reserve(bitsOffset + bits.size());
  file.push_back('B');
  file.push_back('M');
  PutLe32(file, static_cast<std::uint32_t>(bitsOffset + bits.size()));
  PutLe32(file, 0);
  PutLe32(file, static_cast<std::uint32_t>(bitsOffset));
  file.insert(file.end(), header.begin(), header.end());
  // A longer (version 4 or 5) header is cut to the 40 bytes written here.
  file[14] = 40;
  file[15] = file[16] = file[17] = 0;
  file.insert(file.end(), tableSource.begin(), tableSource.begin() + static_cast<std::ptrdiff_t>(present));
  const std::uint16_t bitCount = static_cast<std::uint16_t>(header[14] | (header[15] << 8));
  if (present == 0 && bitCount == 1 && table >= 8) file.insert(file.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
  file.resize(bitsOffset, 0);
  file.insert(file.end(), bits.begin(), bits.end());
  return file;
}

}  // namespace seitenwerk
