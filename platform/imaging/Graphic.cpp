#include "platform/imaging/Graphic.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"

namespace seitenwerk {

void TGraphic::LoadFromFile(const std::string& fileName) {
  // Read from the file itself: a class that needs all the bytes reads them once, a bitmap reads
  // its rows into its pixels.
  TFileStream file(fileName, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TGraphic::SaveToFile(const std::string& fileName) const {
  TMemoryStream data;
  SaveToStream(data);
  data.SaveToFile(fileName);
}

void TGraphic::DrawInto(TBitmap&, const TRect&, TCopyMode) const {
  throw EInvalidGraphicOperation("This kind of picture cannot be drawn onto a bitmap");
}

void TGraphic::DrawBandInto(TBitmap& band, int bandTop, int /*targetHeight*/, const TRect& dest,
                            TCopyMode mode) const {
  // Pixels are sampled relative to dest, so moving both by the band's top changes nothing.
  DrawInto(band, Rect(dest.Left, dest.Top - bandTop, dest.Right, dest.Bottom - bandTop), mode);
}

std::vector<std::uint8_t> TGraphic::ReadRemainingBytes(TStream& stream) {
  const std::int64_t left = stream.Size() - stream.Position();
  std::vector<std::uint8_t> bytes(left > 0 ? static_cast<std::size_t>(left) : 0);
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace seitenwerk
