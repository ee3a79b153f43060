// Device-independent bitmaps carried inside records (pattern brushes).

#include "metafile/kvMetafileProcessor.h"
#include "platform/base/Exceptions.h"
#include "platform/imaging/BmpCodec.h"

namespace seitenwerk {

std::shared_ptr<TBitmap> TkvMetafileProcessor::RecordBitmap(const TEmfRecord& r, std::uint32_t offBmi,
                                                            std::uint32_t cbBmi, std::uint32_t offBits,
                                                            std::uint32_t cbBits) {
  const TByteView& bytes = r.Bytes();
  if (cbBmi < 40 || cbBits == 0 || !bytes.Contains(offBmi, cbBmi) || !bytes.Contains(offBits, cbBits)) return nullptr;
  std::vector<std::uint8_t> info(bytes.Data() + offBmi, bytes.Data() + offBmi + cbBmi);
  // A monochrome pattern may come without its two colours; it then paints black on white.
  const std::uint16_t bitCount = static_cast<std::uint16_t>(info[14] | (info[15] << 8));
  if (bitCount == 1 && info.size() < 48) {
    info.resize(40);
    info.insert(info.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
  }
  try {
    return std::make_shared<TBitmap>(DecodeDIB(info, bytes.Span().subspan(offBits, cbBits)));
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
}

void TkvMetafileProcessor::DoCreatePatternBrush(const TEmfRecord& r) {
  // A record without bitmap information or bits, or with a bitmap that does not decode, makes
  // no entry.
  auto bitmap = RecordBitmap(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28));
  if (!bitmap) return;
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goBrush);
  entry->FBrush.SetBitmap(std::move(bitmap));
  PutEntry(r.U32(8), std::move(entry));
}

}  // namespace seitenwerk
