#pragma once
// The common base of pictures that can be loaded, saved, copied and measured: bitmaps, JPEG
// images and metafiles.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Rect.h"

namespace seitenwerk {

class TBitmap;
class TStream;

// How a pixel that is drawn combines with the pixel already there.
enum class TCopyMode { cmSrcCopy, cmSrcAnd };

class TGraphic {
public:
  virtual ~TGraphic() = default;
  // Size in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  // Raise EInvalidGraphic (or a subclass) when the data does not decode.
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;
  // A deep copy of the same class.
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  // Paints the picture into dest of target, clipped to target. Raises EInvalidGraphicOperation
  // for classes that cannot be rasterised.
  virtual void DrawInto(TBitmap& target, const TRect& dest, TCopyMode mode) const;
  // Paints into band the rows from bandTop on of a target targetHeight rows high that the
  // picture is drawn into at dest (given in the whole target's coordinates): band gets exactly
  // the pixels those rows of the whole would get, so a picture can be drawn band by band where
  // the whole would not fit in memory.
  virtual void DrawBandInto(TBitmap& band, int bandTop, int targetHeight, const TRect& dest, TCopyMode mode) const;

  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value) { FTransparent = value; }

protected:
  // The bytes from the stream's position to its end.
  static std::vector<std::uint8_t> ReadRemainingBytes(TStream& stream);

  TGraphic() = default;
  TGraphic(const TGraphic&) = default;
  TGraphic& operator=(const TGraphic&) = default;

private:
  bool FTransparent = false;
};

}  // namespace seitenwerk
