#include "platform/pictures/Metafile.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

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
  DrawBandInto(target, 0, target.Height(), dest, mode);
}

void TMetafile::DrawBandInto(TBitmap& band, int bandTop, int targetHeight, const TRect& dest, TCopyMode mode) const {
  if (Empty()) return;
  // Cairo cuts strokes at the edges of its surface, and a stroke cut near a band can differ by a
  // shade from the whole one, even some rows away. A band is therefore drawn with more of the
  // whole's rows above and below it, and only its own rows are kept.
  constexpr int kMargin = 64;
  const int bandBottom = bandTop + band.Height();
  TEmfPlayOptions options;
  if (mode == TCopyMode::cmSrcCopy) {
    const int above = std::clamp(bandTop, 0, kMargin);
    const int below = std::clamp(targetHeight - bandBottom, 0, kMargin);
    options.BandTop = bandTop;
    if (above == 0 && below == 0) {
      PlayEnhancedMetafile(FEmf, band, dest, options);
      return;
    }
    TBitmap work(band.Width(), band.Height() + above + below, band.PixelFormat());
    for (int y = 0; y < band.Height(); ++y)
      std::copy_n(std::as_const(band).ScanLine(y), band.BytesPerScanLine(), work.ScanLine(above + y));
    options.BandTop = bandTop - above;
    PlayEnhancedMetafile(FEmf, work, dest, options);
    for (int y = 0; y < band.Height(); ++y)
      std::copy_n(std::as_const(work).ScanLine(above + y), band.BytesPerScanLine(), band.ScanLine(y));
    return;
  }
  // AND copy: the drawing on white, combined with what the target holds. Only the part of the
  // destination that lies on the target is drawn; the drawing starts where it starts on the
  // whole target, so that a band gets the rows of the whole.
  const int left = std::max(std::min(dest.Left, dest.Right), 0);
  const int right = std::min(std::max(dest.Left, dest.Right), band.Width());
  const int top = std::max(std::min(dest.Top, dest.Bottom), 0);
  const int bottom = std::min(std::max(dest.Top, dest.Bottom), targetHeight);
  if (right <= left || std::min(bottom, bandBottom) <= std::max(top, bandTop)) return;
  const int drawTop = std::max(top, bandTop - kMargin);
  const int drawBottom = std::min(bottom, bandBottom + kMargin);
  TBitmap drawing(right - left, drawBottom - drawTop, TPixelFormat::pf24bit);
  drawing.Fill(clWhite);
  options.BandTop = drawTop - top;
  PlayEnhancedMetafile(FEmf, drawing, Rect(dest.Left - left, dest.Top - top, dest.Right - left, dest.Bottom - top),
                       options);
  // Rows of the drawing beyond the band fall outside it.
  drawing.DrawInto(band, Rect(left, drawTop - bandTop, right, drawBottom - bandTop), TCopyMode::cmSrcAnd);
}

void TMetafile::Clear() {
  FEmf.clear();
  FWmf.clear();
  FWidth = 0;
  FHeight = 0;
}

}  // namespace seitenwerk
