// Device-independent bitmaps carried inside records: pattern brushes, and bit-block transfers
// that become image items (combined by their raster operations, reassembled from bands).

#include <algorithm>
#include <cmath>
#include <cstring>

#include "metafile/BitmapFile.h"
#include "metafile/kvMetafileProcessor.h"
#include "platform/base/Arithmetic.h"
#include "platform/base/Exceptions.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/imaging/RasterOperations.h"
#include "platform/metafile/GdiConstants.h"
#include "platform/raster/DibPictures.h"

namespace seitenwerk {

namespace {

// The rectangle of a record's origin and size; sums beyond the 32-bit range stay at its ends.
TRect SourceRect(TPoint origin, TSize size) {
  return Rect(origin.X, origin.Y, SaturatingAdd(origin.X, size.cx), SaturatingAdd(origin.Y, size.cy));
}

// The bitmap in one record: info header, the rest of its bitmap information, and the pixels.
struct TRecordDIB {
  std::array<std::uint8_t, 40> Header{};
  std::span<const std::uint8_t> Info;
  std::span<const std::uint8_t> Table;
  std::span<const std::uint8_t> Bits;
};

// Null when the record carries no bitmap.
std::optional<TRecordDIB> FindDIB(const TEmfDib& carried) {
  if (carried.Info.Size() < 40 || carried.Bits.Size() == 0) return std::nullopt;
  TRecordDIB dib;
  std::memcpy(dib.Header.data(), carried.Info.Data(), 40);
  dib.Info = carried.Info.Span();
  // The colour table (or masks) follows the header's own size, which may exceed 40 bytes.
  const std::uint32_t headerSize = std::clamp<std::uint32_t>(carried.Info.U32(0), 40, carried.Info.Size());
  dib.Table = dib.Info.subspan(40);
  if (headerSize > 40 && carried.Info.U32(16) != BI_BITFIELDS) dib.Table = dib.Table.subspan(headerSize - 40);
  dib.Bits = carried.Bits.Span();
  return dib;
}

TBitmap DecodeRecordDIB(const TRecordDIB& dib) {
  if (!HoldsEmbeddedPicture(dib.Header)) return DecodeBMP(BuildBitmapFile(dib.Header, dib.Table, dib.Bits));
  TBitmap bitmap = DecodeDIBPicture(dib.Info, dib.Bits);
  if (bitmap.PixelFormat() != TPixelFormat::pf32bit) return bitmap;
  // Premultiplied samples with alpha, as they show on a white page.
  TBitmap onWhite(bitmap.Width(), bitmap.Height(), TPixelFormat::pf24bit);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* in = bitmap.ScanLine(y);
    std::uint8_t* out = onWhite.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      for (int c = 0; c < 3; ++c) out[3 * x + c] = static_cast<std::uint8_t>(std::min(255, in[4 * x + c] + 255 - in[4 * x + 3]));
  }
  return onWhite;
}

// Bytes per pixel of a transfer's working copy: 32-bit bitmaps keep their fourth byte, which
// may be an opacity; the others become 24-bit.
int WorkingPixelBytes(const TBitmap& bitmap) { return bitmap.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3; }

// The part of a bitmap inside a rectangle (clipped to the bitmap), as a 24-bit or 32-bit copy.
TBitmap Crop(const TBitmap& bitmap, const TRect& part) {
  const int left = std::max(part.Left, 0), top = std::max(part.Top, 0);
  const int right = std::min(part.Right, bitmap.Width()), bottom = std::min(part.Bottom, bitmap.Height());
  if (left == 0 && top == 0 && right == bitmap.Width() && bottom == bitmap.Height()) return bitmap;
  if (right <= left || bottom <= top) return TBitmap();
  const int bytes = WorkingPixelBytes(bitmap);
  if (bytes == 4) {
    TBitmap out(right - left, bottom - top, TPixelFormat::pf32bit);
    out.SetAlphaFormat(bitmap.AlphaFormat());
    for (int y = top; y < bottom; ++y)
      std::memcpy(out.ScanLine(y - top), bitmap.ScanLine(y) + std::size_t{4} * left, std::size_t{4} * (right - left));
    return out;
  }
  TBitmap out(right - left, bottom - top, TPixelFormat::pf24bit);
  out.Draw(-left, -top, bitmap);
  return out;
}

TBitmap Mirrored(TBitmap bitmap, bool horizontally, bool vertically) {
  if (!horizontally && !vertically) return bitmap;
  const int bytes = WorkingPixelBytes(bitmap);
  if (bytes == 3) bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  const int w = bitmap.Width(), h = bitmap.Height();
  if (vertically)
    for (int y = 0; y < h / 2; ++y)
      std::swap_ranges(bitmap.ScanLine(y), bitmap.ScanLine(y) + std::size_t{1} * bytes * w, bitmap.ScanLine(h - 1 - y));
  if (horizontally)
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < w / 2; ++x)
        std::swap_ranges(row + bytes * x, row + bytes * x + bytes, row + std::size_t{1} * bytes * (w - 1 - x));
    }
  return bitmap;
}

}  // namespace

std::shared_ptr<TBitmap> TkvMetafileProcessor::RecordBitmap(const TEmrCreateDibBrush& r) {
  if (!r.HoldsDib()) return nullptr;
  const auto dib = FindDIB(r.Dib());
  if (!dib) return nullptr;
  try {
    return std::make_shared<TBitmap>(DecodeRecordDIB(*dib));
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
}

TBitmap TkvMetafileProcessor::TransferBitmap(const TEmfDib& carried, std::int32_t bandRows) {
  auto dib = FindDIB(carried);
  if (!dib) return TBitmap();
  if (bandRows != 0) {
    std::int32_t height;
    std::memcpy(&height, dib->Header.data() + 8, 4);
    const std::int32_t rows = height < 0 ? -bandRows : bandRows;
    std::memcpy(dib->Header.data() + 8, &rows, 4);
    // The size field describes the whole bitmap, not the band.
    std::memset(dib->Header.data() + 20, 0, 4);
  }
  // A bitmap that does not decode is left out, like a device leaves out what it cannot draw;
  // the rest of the picture stays.
  try {
    return DecodeRecordDIB(*dib);
  } catch (const EInvalidGraphic&) {
    return TBitmap();
  }
}

void TkvMetafileProcessor::DoCreatePatternBrush(const TEmrCreateDibBrush& r) {
  // A record without bitmap information or bits, or with a bitmap that does not decode, makes
  // no entry.
  auto bitmap = RecordBitmap(r);
  if (!bitmap) return;
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goBrush);
  if (r.Record().Type() == EMR_CREATEMONOBRUSH && bitmap->PixelFormat() == TPixelFormat::pf1bit)
    FMonoPatterns.push_back(bitmap);
  entry->FBrush.SetBitmap(std::move(bitmap));
  PutEntry(r.Handle(), std::move(entry));
}

std::unique_ptr<TkvImageItem> TkvMetafileProcessor::NewImageItem() {
  auto item = std::make_unique<TkvImageItem>();
  FImageItem = item.get();
  item->SetSettings(FEngine.ImageSettings());
  if (!item->Settings().AutoSize()) item->Settings().SetStretch(true);
  return item;
}

namespace {

// A record carries a bitmap when both its bitmap information and its bits have a size. The
// parts themselves are checked against the record when they are read.
bool HasBitmap(const TEmfRecord& r, std::size_t bmiField) {
  return r.U32(bmiField + 4) != 0 && r.U32(bmiField + 12) != 0;
}

// The DIB of a transfer; none when its parts lie outside the record.
template <typename View>
TEmfDib DibOf(const View& view) {
  try {
    return view.Dib();
  } catch (const EMetafileError&) {
    return {};
  }
}

}  // namespace

void TkvMetafileProcessor::DoBitBlt(const TEmrBitBlt& r) {
  const bool stretch = r.Record().Type() == EMR_STRETCHBLT;
  const TRect b = r.Bounds();
  if (!HasBitmap(r.Record(), 84)) {
    if (!stretch) {
      DoBitBltFill(r);
    } else if (FProcessText || FProcessImage || FProcessShape) {
      // The bounds are in device units.
      const TkvPoint p1 = DevicePoint(b.Left, b.Top), p2 = DevicePoint(b.Right, b.Bottom);
      BitmaplessTransfer({p1.X, p1.Y, p2.X, p2.Y});
    }
    return;
  }
  if (stretch && !FProcessImage) return;
  if (FIsClipRect) FClipRect = {double(b.Left), double(b.Top), double(b.Right), double(b.Bottom)};
  const TPoint src = r.Src();
  const TSize srcSize = r.SrcSize();
  TransferImage(TransferBitmap(DibOf(r)), SourceRect(src, srcSize), r.Dest(), r.Rop());
  if (!stretch) FClipRect = {};
}

void TkvMetafileProcessor::DoMaskBlt(const TEmrMaskBlt& r) {
  if (!FProcessText && !FProcessImage && !FProcessShape) return;
  const TRect b = r.Bounds();
  const TkvRect mb = MapRect(b.Left, b.Top, b.Right, b.Bottom);
  if (!HasBitmap(r.Record(), 84)) {
    BitmaplessTransfer(mb);
    return;
  }
  if (!FProcessImage) return;
  if (FIsClipRect) FClipRect = {double(b.Left), double(b.Top), double(b.Right), double(b.Bottom)};
  const TRect dest = r.Dest();
  // The mask is not applied: the source is transferred with the operation.
  TransferImage(TransferBitmap(DibOf(r)), Rect(r.Src().X, r.Src().Y, r.Src().X + dest.Width(), r.Src().Y + dest.Height()),
                dest, r.Rop());
  FClipRect = {};
}

void TkvMetafileProcessor::DoStretchDIBits(const TEmrStretchDIBits& r) {
  if (!FProcessText && !FProcessImage && !FProcessShape) return;
  const TRect b = r.Bounds();
  if (!HasBitmap(r.Record(), 48)) {
    BitmaplessTransfer(MapRect(b.Left, b.Top, b.Right, b.Bottom));
    return;
  }
  if (!FProcessImage) return;
  FClipRect = {double(b.Left), double(b.Top), double(b.Right), double(b.Bottom)};
  const TEmfDib dib = DibOf(r);
  TBitmap bitmap = TransferBitmap(dib);
  if (bitmap.Empty()) return;
  // The source rectangle counts its rows from the bottom in a bottom-up bitmap.
  const TPoint src = r.Src();
  const TSize size = r.SrcSize();
  std::int32_t sy = src.Y;
  if (dib.Info.I32(8) > 0) sy = SaturatingAdd(std::int64_t{bitmap.Height()} - sy, -std::int64_t{size.cy});
  const TPoint d = r.Dest();
  const TSize ds = r.DestSize();
  TransferImage(std::move(bitmap), SourceRect({src.X, sy}, size), SourceRect(d, ds),
                r.Rop());
}

std::unique_ptr<TkvImageItem> TkvMetafileProcessor::PlacedImage(TBitmap& bitmap, TRect source, TRect dest) {
  const bool flipSourceX = source.Right < source.Left, flipSourceY = source.Bottom < source.Top;
  if (flipSourceX) std::swap(source.Left, source.Right);
  if (flipSourceY) std::swap(source.Top, source.Bottom);
  bitmap = Crop(bitmap, source);
  if (bitmap.Empty()) return nullptr;
  const TkvPoint a = MapPoint(dest.Left, dest.Top), b = MapPoint(dest.Right, dest.Bottom);
  // A destination whose corners come out in the other order mirrors the picture, unless the
  // source is mirrored as well.
  bitmap = Mirrored(std::move(bitmap), (b.X < a.X) != flipSourceX, (b.Y < a.Y) != flipSourceY);
  auto item = NewImageItem();
  item->SetX(std::min(a.X, b.X) + FStartX);
  item->SetY(std::min(a.Y, b.Y) + FStartY);
  item->SetWidth(std::fabs(b.X - a.X));
  item->SetHeight(std::fabs(b.Y - a.Y));
  item->SetDisplayRect({item->X(), item->Y(), item->X() + item->Width(), item->Y() + item->Height()});
  return item;
}

void TkvMetafileProcessor::TransferImage(TBitmap bitmap, TRect source, TRect dest, std::uint32_t dwRop) {
  if (auto item = PlacedImage(bitmap, source, dest)) CombineBitmap(std::move(item), bitmap, dwRop);
}

int TkvMetafileProcessor::FindPreviousImage(const TkvImageItem& item) const {
  const auto* last = dynamic_cast<const TkvImageItem*>(FEngine.LastDocumentItem());
  if (!last || last->X() != item.X() || last->Y() != item.Y()) return -1;
  // Sizes agree when they round to the same pixels; mapped sizes are seldom whole.
  if (std::nearbyint(last->Width()) != std::nearbyint(item.Width()) ||
      std::nearbyint(last->Height()) != std::nearbyint(item.Height()))
    return -1;
  return last->IndexNo();
}

void TkvMetafileProcessor::CombineBitmap(std::unique_ptr<TkvImageItem> item, const TBitmap& source, std::uint32_t dwRop) {
  const std::uint8_t rop = Rop3Code(dwRop);
  // The device context's brush is the operation's pattern.
  const TColor pattern = FCurrentBrush->Style() == TBrushStyle::bsSolid && !FCurrentBrush->Bitmap() ? FCurrentBrush->Color()
                                                                                                       : clWhite;
  const int previous = FindPreviousImage(*item);
  const TkvImageResource* slot = FEngine.GetImageResource(previous);
  const auto* before = slot ? dynamic_cast<const TBitmap*>(slot->Graphic.get()) : nullptr;
  if (before && !before->Empty()) {
    // The same place as the image before: the two become one bitmap, on white and on black.
    TBitmap onWhite(*before);
    onWhite.SetPixelFormat(TPixelFormat::pf24bit);
    const bool tracked = previous == FCombinedSlot && FCombinedOnBlack.Width() == onWhite.Width() &&
                         FCombinedOnBlack.Height() == onWhite.Height();
    TBitmap onBlack = tracked ? FCombinedOnBlack : onWhite;
    TBitmap scaled;
    const TBitmap* drawn = &source;
    if (source.Width() != onWhite.Width() || source.Height() != onWhite.Height()) {
      // Both cover the same destination: the new one is brought to the size of the first.
      scaled = TBitmap(onWhite.Width(), onWhite.Height(), TPixelFormat::pf24bit);
      scaled.StretchDraw(Rect(0, 0, onWhite.Width(), onWhite.Height()), source);
      drawn = &scaled;
    }
    ApplyRop3(onWhite, 0, 0, *drawn, rop, pattern);
    ApplyRop3(onBlack, 0, 0, *drawn, rop, pattern);
    StoreCombined(previous, std::move(onWhite), std::move(onBlack));
    FImageItem = nullptr;
    return;
  }
  // A fresh working bitmap starts white, like the page below it; a second one starts black, so
  // that the pixels where the operations keep the destination can be told apart.
  TBitmap onWhite(source);
  onWhite.SetPixelFormat(TPixelFormat::pf24bit);
  std::optional<TBitmap> onBlack;
  if (rop != ROP3_SRCCOPY) {
    onBlack = onWhite;
    onWhite.Fill(clWhite);
    ApplyRop3(onWhite, 0, 0, source, rop, pattern);
    onBlack->Fill(clBlack);
    ApplyRop3(*onBlack, 0, 0, source, rop, pattern);
  }
  const int index = FEngine.AddImageResource(std::make_unique<TBitmap>());
  item->SetIndexNo(index);
  StoreCombined(index, std::move(onWhite), std::move(onBlack));
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::StoreCombined(int index, TBitmap onWhite, std::optional<TBitmap> onBlack) {
  // A picture copied in covers what lies below; there is nothing to tell apart.
  if (!onBlack) {
    FCombinedSlot = -1;
    FEngine.SetImageResource(index, std::make_unique<TBitmap>(std::move(onWhite)));
    return;
  }
  // Where the result on white is white and on black is black, the destination shows through.
  // Other pixels that depend on the destination (inverted, tinted) keep their look on white.
  auto kept = [](const std::uint8_t* w, const std::uint8_t* b) {
    return w[0] == 0xFF && w[1] == 0xFF && w[2] == 0xFF && b[0] == 0 && b[1] == 0 && b[2] == 0;
  };
  bool clear = false;
  for (int y = 0; y < onWhite.Height() && !clear; ++y)
    for (int x = 0; x < onWhite.Width() && !clear; ++x) clear = kept(onWhite.ScanLine(y) + 3 * x, onBlack->ScanLine(y) + 3 * x);
  FCombinedSlot = index;
  if (!clear) {
    FCombinedOnBlack = std::move(*onBlack);
    FEngine.SetImageResource(index, std::make_unique<TBitmap>(std::move(onWhite)));
    return;
  }
  auto masked = std::make_unique<TBitmap>(onWhite.Width(), onWhite.Height(), TPixelFormat::pf32bit);
  for (int y = 0; y < onWhite.Height(); ++y) {
    const std::uint8_t* w = onWhite.ScanLine(y);
    const std::uint8_t* b = onBlack->ScanLine(y);
    std::uint8_t* out = masked->ScanLine(y);
    for (int x = 0; x < onWhite.Width(); ++x, w += 3, b += 3, out += 4) {
      out[0] = w[0], out[1] = w[1], out[2] = w[2];
      out[3] = kept(w, b) ? 0 : 0xFF;
    }
  }
  masked->SetAlphaFormat(TAlphaFormat::afDefined);
  FCombinedOnBlack = std::move(*onBlack);
  FEngine.SetImageResource(index, std::move(masked));
}

void TkvMetafileProcessor::DoSetDIBitsToDevice(const TEmrSetDIBitsToDevice& r) {
  const TRect b = r.Bounds();
  if (!HasBitmap(r.Record(), 48)) {
    BitmaplessTransfer(MapRect(b.Left, b.Top, b.Right, b.Bottom));
    return;
  }
  if (!FProcessImage) return;
  const std::uint32_t scans = r.ScanCount();
  if (scans == 0 || scans > 0x7FFFFFFF) return;
  // The bits hold only the band's scan lines.
  const TBitmap band = TransferBitmap(DibOf(r), static_cast<std::int32_t>(scans));
  if (band.Empty()) return;
  if (r.StartScan() == 0) {
    auto item = NewImageItem();
    const TkvPoint at = MapPoint(r.Dest().X, r.Dest().Y);
    item->SetX(at.X + FStartX);
    item->SetY(at.Y + FStartY);
    item->SetIndexNo(FEngine.AddImageResource(std::make_unique<TBitmap>()));
    AppendItem(std::move(item));
  }
  AppendBand(band);
}

void TkvMetafileProcessor::AppendBand(const TBitmap& band) {
  auto* item = dynamic_cast<TkvImageItem*>(FEngine.LastDocumentItem());
  // A band with no image before it has nowhere to go.
  if (!item) return;
  const TkvImageResource* slot = FEngine.GetImageResource(item->IndexNo());
  const auto* before = slot ? dynamic_cast<const TBitmap*>(slot->Graphic.get()) : nullptr;
  auto joined = before && !before->Empty() ? std::make_unique<TBitmap>(*before) : std::make_unique<TBitmap>();
  const int firstFree = joined->Height();
  joined->SetPixelFormat(TPixelFormat::pf24bit);
  joined->SetSize(band.Width(), firstFree + band.Height());
  joined->Draw(0, firstFree, band);
  // Device pixels, in native units.
  const TkvPoint size = DevicePoint(joined->Width(), joined->Height()), origin = DevicePoint(0, 0);
  item->SetWidth(size.X - origin.X);
  item->SetHeight(size.Y - origin.Y);
  item->SetDisplayRect({item->X(), item->Y(), item->X() + item->Width(), item->Y() + item->Height()});
  FEngine.SetImageResource(item->IndexNo(), std::move(joined));
}

namespace {

// A copy of a bitmap with an opacity per pixel: opacity(colour bytes b, g, r, fourth byte) gives
// it, and the colours are divided by it when they came premultiplied.
template <typename Opacity>
TBitmap WithOpacity(const TBitmap& source, bool premultiplied, Opacity opacity) {
  TBitmap in(source);
  const bool fourBytes = in.PixelFormat() == TPixelFormat::pf32bit;
  if (!fourBytes) in.SetPixelFormat(TPixelFormat::pf24bit);
  const int bytes = fourBytes ? 4 : 3;
  TBitmap out(in.Width(), in.Height(), TPixelFormat::pf32bit);
  for (int y = 0; y < in.Height(); ++y) {
    const std::uint8_t* p = in.ScanLine(y);
    std::uint8_t* q = out.ScanLine(y);
    for (int x = 0; x < in.Width(); ++x, p += bytes, q += 4) {
      const std::uint8_t fourth = fourBytes ? p[3] : 0xFF;
      for (int c = 0; c < 3; ++c)
        q[c] = premultiplied ? (fourth ? static_cast<std::uint8_t>(std::min(255, (p[c] * 255 + fourth / 2) / fourth)) : 0) : p[c];
      q[3] = opacity(p, fourth);
    }
  }
  out.SetAlphaFormat(TAlphaFormat::afDefined);
  return out;
}

}  // namespace

void TkvMetafileProcessor::AppendBlended(const TEmrBitBlt& r, TBitmap blended) {
  const TPoint src = r.Src();
  const TSize srcSize = r.SrcSize();
  auto item = PlacedImage(blended, SourceRect(src, srcSize), r.Dest());
  if (!item) return;
  // Blended pictures are drawn over what lies below; they are never combined with it.
  item->SetIndexNo(FEngine.AddImageResource(std::make_unique<TBitmap>(std::move(blended))));
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoAlphaBlend(const TEmrBitBlt& r) {
  if (!FProcessImage || !HasBitmap(r.Record(), 84)) return;
  const std::uint32_t blend = r.BlendFunction();
  // Source-over is the only blend operation there is; a device refuses others.
  constexpr std::uint32_t AC_SRC_OVER = 0;
  if ((blend & 0xFF) != AC_SRC_OVER) return;
  const std::uint32_t constant = (blend >> 16) & 0xFF;
  const TBitmap source = TransferBitmap(DibOf(r));
  if (source.Empty()) return;
  // Per-pixel opacities come premultiplied in a 32-bit source; the constant scales them.
  const bool perPixel = (blend >> 24) & AC_SRC_ALPHA && source.PixelFormat() == TPixelFormat::pf32bit;
  AppendBlended(r, WithOpacity(source, perPixel, [&](const std::uint8_t*, std::uint8_t fourth) {
                  return static_cast<std::uint8_t>(((perPixel ? fourth : 0xFF) * constant + 127) / 255);
                }));
}

void TkvMetafileProcessor::DoTransparentBlt(const TEmrBitBlt& r) {
  if (!FProcessImage || !HasBitmap(r.Record(), 84)) return;
  const TBitmap source = TransferBitmap(DibOf(r));
  if (source.Empty()) return;
  const std::uint32_t key = ColorToRGB(static_cast<TColor>(r.TransparentColor() & 0xFFFFFF));
  const std::uint8_t red = key & 0xFF, green = (key >> 8) & 0xFF, blue = (key >> 16) & 0xFF;
  AppendBlended(r, WithOpacity(source, false, [&](const std::uint8_t* p, std::uint8_t) {
                  return static_cast<std::uint8_t>(p[0] == blue && p[1] == green && p[2] == red ? 0 : 0xFF);
                }));
}

}  // namespace seitenwerk
