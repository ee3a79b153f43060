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
  DrawBandInto(target, 0, dest, mode);
}

void TMetafile::DrawBandInto(TBitmap& band, int bandTop, const TRect& dest, TCopyMode mode) const {
  if (Empty()) return;
  TEmfPlayOptions options;
  options.BandTop = bandTop;
  if (mode == TCopyMode::cmSrcCopy) {
    PlayEnhancedMetafile(FEmf, band, dest, options);
    return;
  }
  // AND copy: the drawing on white, combined with what the target holds. Only the part of the
  // destination that lies on the target is drawn; the drawing starts where it starts on the
  // whole target, so that a band gets the rows of the whole.
  const int left = std::max(std::min(dest.Left, dest.Right), 0);
  const int top = std::max(std::min(dest.Top, dest.Bottom), 0);
  const TRect box = Rect(left, std::max(top, bandTop), std::min(std::max(dest.Left, dest.Right), band.Width()),
                         std::min(std::max(dest.Top, dest.Bottom), bandTop + band.Height()));
  if (box.IsEmpty()) return;
  TBitmap drawing(box.Width(), box.Height(), TPixelFormat::pf24bit);
  drawing.Fill(clWhite);
  options.BandTop = box.Top - top;
  PlayEnhancedMetafile(FEmf, drawing, Rect(dest.Left - left, dest.Top - top, dest.Right - left, dest.Bottom - top),
                       options);
  drawing.DrawInto(band, Rect(box.Left, box.Top - bandTop, box.Right, box.Bottom - bandTop), TCopyMode::cmSrcAnd);
}

void TMetafile::Clear() {
  FEmf.clear();
  FWmf.clear();
  FWidth = 0;
  FHeight = 0;
}

}  // namespace seitenwerk
