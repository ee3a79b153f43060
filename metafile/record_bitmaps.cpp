// Device-independent bitmaps carried inside records (pattern brushes).

#include "metafile/kvMetafileProcessor.h"
#include "platform/base/Exceptions.h"
#include "platform/imaging/BmpCodec.h"

namespace seitenwerk {

std::shared_ptr<TBitmap> TkvMetafileProcessor::RecordBitmap(const TEmrCreateDibBrush& r) {
  if (!r.HoldsDib()) return nullptr;
  const TEmfDib dib = r.Dib();
  if (dib.Info.Size() < 40 || dib.Bits.Size() == 0) return nullptr;
  std::vector<std::uint8_t> info(dib.Info.Data(), dib.Info.Data() + dib.Info.Size());
  // A monochrome pattern may come without its two colours; it then paints black on white.
  const std::uint16_t bitCount = static_cast<std::uint16_t>(info[14] | (info[15] << 8));
  if (bitCount == 1 && info.size() < 48) {
    info.resize(40);
    info.insert(info.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
  }
  try {
    return std::make_shared<TBitmap>(DecodeDIB(info, dib.Bits.Span()));
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
}

void TkvMetafileProcessor::DoCreatePatternBrush(const TEmrCreateDibBrush& r) {
  // A record without bitmap information or bits, or with a bitmap that does not decode, makes
  // no entry.
  auto bitmap = RecordBitmap(r);
  if (!bitmap) return;
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goBrush);
  entry->FBrush.SetBitmap(std::move(bitmap));
  PutEntry(r.Handle(), std::move(entry));
}

}  // namespace seitenwerk
