#pragma once
// Converts a Windows metafile (with or without the placeable header) into an enhanced metafile of
// the same size, as if it were played onto a metafile canvas of that size: the metafile's window
// is mapped onto the picture, its object table (a new object takes the lowest free slot) onto EMF
// handles, and its drawing, text, object, bitmap, clipping and state records onto their EMF
// counterparts. Records without a counterpart, and escapes, are skipped.

#include <cstdint>
#include <span>
#include <vector>

namespace seitenwerk {

struct TWmfConversion {
  std::vector<std::uint8_t> Emf;
  int Width = 0;   // pixels at ScreenPixelsPerInch
  int Height = 0;
};

// True when the bytes begin with a placeable header or a Windows metafile header.
bool IsWindowsMetafile(std::span<const std::uint8_t> data);

// Raises EMetafileError when the data is no Windows metafile, when its record chain breaks off
// before its end record, or when a metafile without placeable header gives no window extent to
// take its size from.
TWmfConversion ConvertWmfToEmf(std::span<const std::uint8_t> wmf);

}  // namespace seitenwerk
