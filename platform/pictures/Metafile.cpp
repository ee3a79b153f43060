#include "platform/pictures/Metafile.h"

#include <cstdlib>

#include "platform/base/Arithmetic.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Screen.h"
#include "platform/base/Streams.h"
#include "platform/imaging/Bitmap.h"
#include "platform/metafile/EmfReader.h"
#include "platform/metafile/WmfConverter.h"
#include "platform/raster/EmfPlayer.h"

namespace seitenwerk {

void TMetafile::LoadFromStream(TStream& stream) {
  std::vector<std::uint8_t> bytes = ReadRemainingBytes(stream);
  if (IsEnhancedMetafile(bytes)) return LoadFromEmfData(std::move(bytes));
  if (!IsWindowsMetafile(bytes)) throw EMetafileError("Not a metafile");
  TWmfConversion converted = ConvertWmfToEmf(bytes);
  FEmf = std::move(converted.Emf);
  FWmf = std::move(bytes);
  FWidth = converted.Width;
  FHeight = converted.Height;
}

void TMetafile::LoadFromEmfData(std::vector<std::uint8_t> emf) {
  const TEmfReader reader(emf);
  // The frame is inclusive at both ends; an upside-down frame still tells the size.
  const TRect& frame = reader.Header().Frame;
  const int width = HundredthsOfMillimetreToPixels(std::llabs(std::int64_t{frame.Right} - frame.Left) + 1);
  const int height = HundredthsOfMillimetreToPixels(std::llabs(std::int64_t{frame.Bottom} - frame.Top) + 1);
  FEmf = std::move(emf);
  FWmf.clear();
  FWidth = width;
  FHeight = height;
}

void TMetafile::SaveToStream(TStream& stream) const {
  const std::vector<std::uint8_t>& bytes = Enhanced() ? FEmf : FWmf;
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), bytes.size());
}

std::unique_ptr<TGraphic> TMetafile::Clone() const { return std::make_unique<TMetafile>(*this); }

void TMetafile::DrawInto(TBitmap& target, const TRect& dest, TCopyMode mode) const {
  if (Empty()) return;
  if (mode == TCopyMode::cmSrcCopy) {
    PlayEnhancedMetafile(FEmf, target, dest);
    return;
  }
  // AND copy: the drawing on white, combined with what the target holds.
  // Only the part of the destination that lies on the target is drawn.
  const TRect box = Rect(std::max(std::min(dest.Left, dest.Right), 0), std::max(std::min(dest.Top, dest.Bottom), 0),
                         std::min(std::max(dest.Left, dest.Right), target.Width()),
                         std::min(std::max(dest.Top, dest.Bottom), target.Height()));
  if (box.IsEmpty()) return;
  TBitmap drawing(box.Width(), box.Height(), TPixelFormat::pf24bit);
  drawing.Fill(clWhite);
  PlayEnhancedMetafile(FEmf, drawing, Rect(dest.Left - box.Left, dest.Top - box.Top, dest.Right - box.Left,
                                            dest.Bottom - box.Top));
  drawing.DrawInto(target, box, TCopyMode::cmSrcAnd);
}

void TMetafile::Clear() {
  FEmf.clear();
  FWmf.clear();
  FWidth = 0;
  FHeight = 0;
}

}  // namespace seitenwerk
