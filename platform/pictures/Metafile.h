#pragma once
// A metafile picture. It always holds its drawing as enhanced-metafile (EMF) bytes; a Windows
// metafile is converted when it is loaded and its original bytes are kept for saving.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/imaging/Graphic.h"

namespace seitenwerk {

class TMetafile : public TGraphic {
public:
  TMetafile() = default;
  TMetafile(const TMetafile&) = default;
  TMetafile& operator=(const TMetafile&) = default;

  // Size in pixels at ScreenPixelsPerInch: from an EMF's frame (0.01 mm), from a Windows
  // metafile's placeable bounds and units per inch. Setting it sizes a metafile that a canvas
  // is about to record; it does not rescale recorded data.
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int value) { FWidth = value; }
  void SetHeight(int value) { FHeight = value; }
  bool Empty() const override { return FEmf.empty(); }

  // Reads an EMF, or a Windows metafile with or without placeable header; raises
  // EMetafileError (an EInvalidGraphic) when the data is neither.
  void LoadFromStream(TStream& stream) override;
  // Writes the EMF bytes, or for a picture loaded from a Windows metafile its original bytes.
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;
  // Plays the drawing into dest of target (see platform/raster/EmfPlayer.h).
  void DrawInto(TBitmap& target, const TRect& dest, TCopyMode mode) const override;
  void DrawBandInto(TBitmap& band, int bandTop, int targetHeight, const TRect& dest, TCopyMode mode) const override;

  // True for pictures loaded or recorded as EMF, false for those loaded from a Windows metafile.
  bool Enhanced() const { return FWmf.empty(); }
  // The enhanced-format bytes that enumeration reads.
  const std::vector<std::uint8_t>& EmfData() const { return FEmf; }
  // Takes recorded or otherwise produced EMF bytes; the size follows the header's frame.
  // Raises EMetafileError when the bytes have no valid EMF header.
  void LoadFromEmfData(std::vector<std::uint8_t> emf);
  void Clear();

private:
  std::vector<std::uint8_t> FEmf;
  std::vector<std::uint8_t> FWmf;
  int FWidth = 0;
  int FHeight = 0;
};

}  // namespace seitenwerk
