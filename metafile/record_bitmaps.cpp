// Device-independent bitmaps carried inside records: pattern brushes, and bit-block transfers
// that become image items (combined by their raster operations, reassembled from bands).

#include <algorithm>
#include <cmath>
#include <cstring>

#include "metafile/BitmapFile.h"
#include "metafile/kvMetafileProcessor.h"
#include "platform/base/Exceptions.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/imaging/RasterOperations.h"
#include "platform/metafile/GdiConstants.h"
#include "platform/raster/DibPictures.h"

namespace seitenwerk {

namespace {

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

// The part of a bitmap inside a rectangle (clipped to the bitmap), as a 24-bit copy.
TBitmap Crop(const TBitmap& bitmap, const TRect& part) {
  const int left = std::max(part.Left, 0), top = std::max(part.Top, 0);
  const int right = std::min(part.Right, bitmap.Width()), bottom = std::min(part.Bottom, bitmap.Height());
  if (left == 0 && top == 0 && right == bitmap.Width() && bottom == bitmap.Height()) return bitmap;
  if (right <= left || bottom <= top) return TBitmap();
  TBitmap out(right - left, bottom - top, TPixelFormat::pf24bit);
  out.Draw(-left, -top, bitmap);
  return out;
}

TBitmap Mirrored(TBitmap bitmap, bool horizontally, bool vertically) {
  if (!horizontally && !vertically) return bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  const int w = bitmap.Width(), h = bitmap.Height();
  if (vertically)
    for (int y = 0; y < h / 2; ++y) std::swap_ranges(bitmap.ScanLine(y), bitmap.ScanLine(y) + 3 * w, bitmap.ScanLine(h - 1 - y));
  if (horizontally)
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < w / 2; ++x) std::swap_ranges(row + 3 * x, row + 3 * x + 3, row + 3 * (w - 1 - x));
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
  TransferImage(TransferBitmap(DibOf(r)), Rect(src.X, src.Y, src.X + srcSize.cx, src.Y + srcSize.cy), r.Dest(), r.Rop());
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
  if (dib.Info.I32(8) > 0) sy = bitmap.Height() - sy - size.cy;
  const TPoint d = r.Dest();
  const TSize ds = r.DestSize();
  TransferImage(std::move(bitmap), Rect(src.X, sy, src.X + size.cx, sy + size.cy), Rect(d.X, d.Y, d.X + ds.cx, d.Y + ds.cy),
                r.Rop());
}

void TkvMetafileProcessor::TransferImage(TBitmap bitmap, TRect source, TRect dest, std::uint32_t dwRop) {
  const bool flipSourceX = source.Right < source.Left, flipSourceY = source.Bottom < source.Top;
  if (flipSourceX) std::swap(source.Left, source.Right);
  if (flipSourceY) std::swap(source.Top, source.Bottom);
  bitmap = Crop(bitmap, source);
  if (bitmap.Empty()) return;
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
  CombineBitmap(std::move(item), bitmap, dwRop);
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
    // The same place as the image before: the two become one bitmap.
    auto combined = std::make_unique<TBitmap>(*before);
    combined->SetPixelFormat(TPixelFormat::pf24bit);
    if (source.Width() == combined->Width() && source.Height() == combined->Height()) {
      ApplyRop3(*combined, 0, 0, source, rop, pattern);
    } else {
      // Both cover the same destination: the new one is brought to the size of the first.
      TBitmap scaled(combined->Width(), combined->Height(), TPixelFormat::pf24bit);
      scaled.StretchDraw(Rect(0, 0, combined->Width(), combined->Height()), source);
      ApplyRop3(*combined, 0, 0, scaled, rop, pattern);
    }
    FEngine.SetImageResource(previous, std::move(combined));
    FImageItem = nullptr;
    return;
  }
  // A fresh working bitmap starts white, like the page below it.
  auto bitmap = std::make_unique<TBitmap>(source);
  bitmap->SetPixelFormat(TPixelFormat::pf24bit);
  if (rop != ROP3_SRCCOPY) {
    bitmap->Fill(clWhite);
    ApplyRop3(*bitmap, 0, 0, source, rop, pattern);
  }
  item->SetIndexNo(FEngine.AddImageResource(std::move(bitmap)));
  AppendItem(std::move(item));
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

}  // namespace seitenwerk
