#pragma once
// JPEG pictures on libjpeg-turbo. The encoded bytes are kept as loaded, so saving gives them back
// unchanged; the pixels are decoded on first use into a 24-bit bitmap.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Graphic.h"

namespace seitenwerk {

class TJPEGImage : public TGraphic {
public:
  TJPEGImage() = default;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  bool Empty() const override { return FData.empty(); }
  // Reads the bytes from the stream's position to its end and parses the headers only (size and
  // colour space); raises EInvalidGraphic when they are not a JPEG picture or the picture would
  // exceed the bitmap memory limit.
  void LoadFromStream(TStream& stream) override;
  // Writes the bytes as they were loaded or compressed.
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;
  void DrawInto(TBitmap& target, const TRect& dest, TCopyMode mode) const override;

  // Decodes the pixels unless done already; raises EInvalidGraphic for corrupt or truncated data.
  void DIBNeeded() const;
  // Reads every scan as decoding does, raising what it raises, but keeps no pixels: the check
  // that the data is sound, at a fraction of the work and memory.
  void CheckPixels() const;
  // Decodes the rows one after another, top first, and hands each to row without keeping the
  // picture: one grey byte per pixel for grey pictures, red, green and blue bytes for the others
  // (CMYK converted as for Bitmap). Raises EInvalidGraphic for corrupt data, and what row raises.
  void DecodeSampleRows(const std::function<void(const std::uint8_t* row)>& row) const;
  // The decoded picture: 24 bits per pixel; grey pictures have equal channels. CMYK pictures are
  // converted without a colour profile: R = (1 − C)(1 − K), G = (1 − M)(1 − K),
  // B = (1 − Y)(1 − K) with ink amounts from 0 to 1, the stored samples taken as inverted (Adobe
  // convention) when the file has an Adobe marker.
  const TBitmap& Bitmap() const;

  // Replaces the picture with the bitmap encoded as baseline JPEG (YCbCr 4:2:0) at
  // CompressionQuality.
  void Compress(const TBitmap& source);
  int CompressionQuality() const { return FCompressionQuality; }
  // 1 … 100; other values raise EInvalidGraphicOperation.
  void SetCompressionQuality(int quality);

  // Colour space of the stored samples.
  bool Grayscale() const { return FComponents == 1; }
  bool CMYK() const { return FComponents == 4; }
  // Four-component samples stored inverted, as Adobe applications write them.
  bool AdobeInverted() const { return FComponents == 4 && FAdobeMarker; }
  const std::vector<std::uint8_t>& Data() const { return FData; }

private:
  void SetData(std::vector<std::uint8_t> data);
  // Rows at full size or at an eighth of it (for checking), red-green-blue, or else blue-green-red
  // for colour and one byte for grey pictures.
  void Decode(bool toScale, bool rgb, const std::function<void(const std::uint8_t*)>& row) const;

  std::vector<std::uint8_t> FData;
  int FWidth = 0;
  int FHeight = 0;
  int FComponents = 0;
  bool FAdobeMarker = false;
  int FCompressionQuality = 90;
  // Decoded once and shared by copies: the pixels never change after decoding.
  mutable std::shared_ptr<const TBitmap> FBitmap;
};

}  // namespace seitenwerk
