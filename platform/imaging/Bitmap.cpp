/*
 * Stores, converts and draws bitmaps whose rows lie in one zero-filled buffer that copies share
 * until one of them asks for a writable row. Allocate checks sizes and sets up the buffer and
 * palette; resizing and format changes build a second bitmap with it and then take over its
 * buffer. Colours travel between formats as 0x00BBGGRR values, read by ReadPixel and written by
 * PixelWriter, which looks up the nearest palette entry for indexed formats. Drawing a graphic
 * hands control to its DrawInto, which clips, scales and writes into the target. Loading and
 * saving go through the BMP codec.
 */
#include "platform/imaging/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/imaging/BmpCodec.h"

namespace seitenwerk {

namespace {

bool IsIndexed(TPixelFormat f) {
  return f == TPixelFormat::pf1bit || f == TPixelFormat::pf4bit || f == TPixelFormat::pf8bit;
}

// Turns a requested format into one that can be stored, so that the pixel loops need not deal with
// pfDevice or pfCustom.
TPixelFormat Resolve(TPixelFormat f) {
  if (f == TPixelFormat::pfCustom) throw EInvalidGraphicOperation("A bitmap cannot have a custom pixel format");
  return f == TPixelFormat::pfDevice ? TPixelFormat::pf24bit : f;
}

// n-bit channel value to 8 bits, rounded.
constexpr std::uint32_t Expand5(std::uint32_t v) { return (v * 255 * 2 + 31) / 62; }
// Expanding and then reducing gives back the same value, so same-format copies through 8 bits lose
// nothing: 32 expands to 130, and Reduce6(130) is 32 again.
constexpr std::uint32_t Expand6(std::uint32_t v) { return (v * 255 * 2 + 63) / 126; }
constexpr std::uint32_t Reduce5(std::uint32_t v) { return (v * 31 + 127) / 255; }
constexpr std::uint32_t Reduce6(std::uint32_t v) { return (v * 63 + 127) / 255; }

// Red sits in the lowest byte, as in TColor, so packed values and palette entries can be compared
// directly.
constexpr std::uint32_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

// Black comes first in each palette, so freshly allocated pixels, which are 0, show as black.
std::vector<TColor> DefaultPalette(TPixelFormat f) {
  if (f == TPixelFormat::pf1bit) return {clBlack, clWhite};
  // The 16 colours of the standard VGA palette.
  const std::vector<TColor> vga = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clSilver,
                                   clGray,  clRed,    clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
  if (f == TPixelFormat::pf4bit) return vga;
  // 8 bits: the VGA colours, a 6 × 6 × 6 colour cube and 24 further greys.
  std::vector<TColor> p = vga;
  // Six steps of 51 run from 0 to 255 in each channel. The 16 + 216 + 24 entries make exactly 256.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back(RGB(r * 51, g * 51, b * 51));
  // The greys run from 10 to 244; black and white are already in the palette.
  for (int i = 1; i <= 24; ++i) {
    const int v = i * 255 / 25;
    p.push_back(RGB(v, v, v));
  }
  return p;
}

int DistanceSquared(std::uint32_t a, std::uint32_t b) {
  const int dr = int(a & 0xFF) - int(b & 0xFF);
  const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
  const int db = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// On a tie the lower index wins, because only a smaller distance replaces the best one. An exact
// match ends the search, and an empty palette gives 0.
std::uint8_t SearchNearest(const std::vector<TColor>& palette, std::uint32_t rgb) {
  int best = 0;
  // Larger than the greatest possible distance, 3 × 255² = 195075, so the first entry is always
  // taken.
  int bestDistance = 1 << 30;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int d = DistanceSquared(static_cast<std::uint32_t>(palette[i]) & 0xFFFFFF, rgb);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// Nearest palette entries, remembered per colour: pictures have far fewer colours than pixels.
class NearestIndexCache {
public:
  // Keeps a reference, so the palette has to outlive the cache and stay unchanged while it is in
  // use; remembered answers are not checked again.
  explicit NearestIndexCache(const std::vector<TColor>& palette) : FPalette(palette) {}
  std::uint8_t operator()(std::uint32_t rgb) {
    auto [it, inserted] = FCache.try_emplace(rgb, 0);
    if (inserted) it->second = SearchNearest(FPalette, rgb);
    return it->second;
  }

private:
  const std::vector<TColor>& FPalette;
  std::unordered_map<std::uint32_t, std::uint8_t> FCache;
};

// The leftmost pixel occupies the highest bits of its byte: at 1 bit, x = 10 is bit 5 of byte 1;
// at 4 bits, an even x is the upper half. The caller has to keep x inside the row.
int IndexAt(TPixelFormat f, const std::uint8_t* row, int x) {
  switch (f) {
    case TPixelFormat::pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case TPixelFormat::pf4bit: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    default: return row[x];
  }
}

// Changes only the bits of pixel x and leaves its neighbours in the same byte alone. At 1 bit any
// index other than 0 sets the bit.
void PutIndex(TPixelFormat f, std::uint8_t* row, int x, std::uint8_t index) {
  switch (f) {
    case TPixelFormat::pf1bit: {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = index ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case TPixelFormat::pf4bit: {
      std::uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (index & 0xF))
                  : static_cast<std::uint8_t>((b & 0x0F) | (index << 4));
      break;
    }
    default: row[x] = index;
  }
}

// Returns the pixel as 0x00BBGGRR whatever the format. The 32-bit alpha byte is dropped, and an
// index past the end of the palette reads as black.
std::uint32_t ReadPixel(TPixelFormat f, const std::vector<TColor>& palette, const std::uint8_t* row, int x) {
  switch (f) {
    case TPixelFormat::pf15bit: {
      // The two bytes are stored low byte first. Red is in the top bits and blue in the lowest,
      // and the 15-bit format leaves bit 15 unused.
      const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
      return Pack(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
    }
    case TPixelFormat::pf16bit: {
      const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
      return Pack(Expand5((v >> 11) & 31), Expand6((v >> 5) & 63), Expand5(v & 31));
    }
    case TPixelFormat::pf24bit: return Pack(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case TPixelFormat::pf32bit: return Pack(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default: {
      const auto i = static_cast<std::size_t>(IndexAt(f, row, x));
      return i < palette.size() ? static_cast<std::uint32_t>(palette[i]) & 0xFFFFFF : 0;
    }
  }
}

// Writes colours into one bitmap's rows; indexed formats go through the nearest-entry cache.
class PixelWriter {
public:
  // Use one writer for a whole operation: its cache of nearest entries lives only as long as the
  // writer. The palette is held by reference and has to outlive it.
  PixelWriter(TPixelFormat format, const std::vector<TColor>& palette) : FFormat(format), FNearest(palette) {}
  void operator()(std::uint8_t* row, int x, std::uint32_t rgb) {
    const std::uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    switch (FFormat) {
      case TPixelFormat::pf15bit: {
        const std::uint32_t v = (Reduce5(r) << 10) | (Reduce5(g) << 5) | Reduce5(b);
        row[2 * x] = v & 0xFF;
        row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        break;
      }
      case TPixelFormat::pf16bit: {
        const std::uint32_t v = (Reduce5(r) << 11) | (Reduce6(g) << 5) | Reduce5(b);
        row[2 * x] = v & 0xFF;
        row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        break;
      }
      case TPixelFormat::pf24bit:
        row[3 * x] = static_cast<std::uint8_t>(b);
        row[3 * x + 1] = static_cast<std::uint8_t>(g);
        row[3 * x + 2] = static_cast<std::uint8_t>(r);
        break;
      case TPixelFormat::pf32bit:
        row[4 * x] = static_cast<std::uint8_t>(b);
        row[4 * x + 1] = static_cast<std::uint8_t>(g);
        row[4 * x + 2] = static_cast<std::uint8_t>(r);
        // A written pixel becomes fully opaque, since the incoming colour carries no alpha.
        row[4 * x + 3] = 0xFF;
        break;
      default: PutIndex(FFormat, row, x, FNearest(rgb));
    }
  }

private:
  TPixelFormat FFormat;
  NearestIndexCache FNearest;
};

// Rounds the row up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, which take 3 words or
// 12 bytes. The 64-bit arithmetic keeps wide rows from overflowing.
std::int64_t StrideFor(int width, int bits) { return ((std::int64_t{width} * bits + 31) / 32) * 4; }

}  // namespace

int BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    // 15-bit pixels also take up two bytes, so strides and byte offsets have to count 16 bits.
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf32bit: return 32;
    default: return 24;
  }
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) { Allocate(width, height, Resolve(format)); }

// Expects a format that has been through Resolve. The size checks run before any member changes,
// so a refused size leaves the bitmap as it was.
void TBitmap::Allocate(int width, int height, TPixelFormat format) {
  if (width < 0 || height < 0) throw EInvalidGraphic("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
  const std::int64_t stride = StrideFor(width, BitsPerPixel(format));
  // Dividing the limit by the height avoids forming a product that could overflow.
  if (height != 0 && stride > MaxBitmapBytes / height) {
    throw EInvalidGraphic("A bitmap of " + std::to_string(width) + " x " + std::to_string(height) + " pixels at " +
                          std::to_string(BitsPerPixel(format)) + " bits per pixel exceeds the limit of " +
                          std::to_string(MaxBitmapBytes >> 20) + " MiB");
  }
  FPixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(stride * height), 0);
  FWidth = width;
  FHeight = height;
  FStride = static_cast<int>(stride);
  FPixelFormat = format;
  // A palette already set that fits the format is kept; SetSize and SetPixelFormat rely on this by
  // filling FPalette before the call.
  if (!IsIndexed(format)) FPalette.clear();
  else if (FPalette.empty() || FPalette.size() > (std::size_t{1} << BitsPerPixel(format))) FPalette = DefaultPalette(format);
}

void TBitmap::LoadFromStream(TStream& stream) {
  // Decoding into a temporary means that an exception from the decoder leaves this bitmap
  // untouched. The transparency settings are not taken from the file.
  TBitmap decoded = DecodeBMP(stream);
  FWidth = decoded.FWidth;
  FHeight = decoded.FHeight;
  FPixelFormat = decoded.FPixelFormat;
  FStride = decoded.FStride;
  FPixels = std::move(decoded.FPixels);
  FPalette = std::move(decoded.FPalette);
}

void TBitmap::SaveToStream(TStream& stream) const {
  // The image is encoded completely in memory before anything goes to the stream.
  const std::vector<std::uint8_t> bytes = EncodeBMP(*this);
  stream.WriteBuffer(bytes.data(), bytes.size());
}

// The copy shares the pixel buffer, so cloning stays cheap until one of the two is written to.
std::unique_ptr<TGraphic> TBitmap::Clone() const { return std::make_unique<TBitmap>(*this); }

void TBitmap::SetSize(int width, int height) {
  if (width == FWidth && height == FHeight) return;
  TBitmap resized;
  // Has to precede Allocate, which would otherwise fill in the default palette and change what the
  // kept indices mean.
  resized.FPalette = FPalette;
  resized.Allocate(width, height, FPixelFormat);
  const int bits = BitsPerPixel(FPixelFormat);
  const std::int64_t keptBits = std::int64_t{std::min(width, FWidth)} * bits;
  const auto fullBytes = static_cast<std::size_t>(keptBits / 8);
  const int restBits = static_cast<int>(keptBits % 8);
  for (int y = 0; y < std::min(height, FHeight); ++y) {
    std::uint8_t* dst = resized.ScanLine(y);
    // Reading through the const overload avoids Unshare, which would copy a shared buffer just to
    // read it.
    const std::uint8_t* src = std::as_const(*this).ScanLine(y);
    std::memcpy(dst, src, fullBytes);
    // Sub-byte formats: take only the kept pixels of the last byte.
    if (restBits != 0) dst[fullBytes] = static_cast<std::uint8_t>(src[fullBytes] & (0xFF00 >> restBits));
  }
  FWidth = width;
  FHeight = height;
  FStride = resized.FStride;
  FPixels = std::move(resized.FPixels);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  format = Resolve(format);
  if (format == FPixelFormat) return;
  TBitmap converted;
  // The test uses the palette's actual length, so an 8-bit bitmap with 16 colours or fewer turns
  // into 4 bits without any colour change.
  if (IsIndexed(format) && IsIndexed(FPixelFormat) &&
      FPalette.size() <= (std::size_t{1} << BitsPerPixel(format))) {
    // The palette fits: keep it and copy the indices.
    converted.FPalette = FPalette;
    converted.Allocate(FWidth, FHeight, format);
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x)
        PutIndex(format, converted.ScanLine(y), x,
                 static_cast<std::uint8_t>(IndexAt(FPixelFormat, std::as_const(*this).ScanLine(y), x)));
  } else {
    converted.Allocate(FWidth, FHeight, format);
    // Refers to the palette of the new bitmap, which Allocate has just set, so the move into
    // FPalette has to wait until the loops are done.
    PixelWriter write(format, converted.FPalette);
    for (int y = 0; y < FHeight; ++y) {
      const std::uint8_t* src = std::as_const(*this).ScanLine(y);
      std::uint8_t* dst = converted.ScanLine(y);
      // 24 and 32 bits share the order blue, green, red, so three bytes can be copied as they are
      // without unpacking the colour.
      if (FPixelFormat == TPixelFormat::pf32bit && format == TPixelFormat::pf24bit) {
        for (int x = 0; x < FWidth; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
      } else if (FPixelFormat == TPixelFormat::pf24bit && format == TPixelFormat::pf32bit) {
        for (int x = 0; x < FWidth; ++x) {
          std::memcpy(dst + 4 * x, src + 3 * x, 3);
          dst[4 * x + 3] = 0xFF;
        }
      } else {
        for (int x = 0; x < FWidth; ++x) write(dst, x, ReadPixel(FPixelFormat, FPalette, src, x));
      }
    }
  }
  FPixelFormat = format;
  FStride = converted.FStride;
  FPixels = std::move(converted.FPixels);
  FPalette = std::move(converted.FPalette);
}

// Copies the whole buffer when another bitmap also holds it; a sole owner goes on writing in
// place.
void TBitmap::Unshare() {
  if (FPixels.use_count() > 1) FPixels = std::make_shared<std::vector<std::uint8_t>>(*FPixels);
}

// Fetch the pointer again after this bitmap has been copied: an older one still points into the
// buffer that both now share, and writing through it would change the copy as well.
std::uint8_t* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  Unshare();
  return FPixels->data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(FStride);
}

const std::uint8_t* TBitmap::ScanLine(int row) const {
  if (row < 0 || row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  return FPixels->data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(FStride);
}

// Replaces colours only; the pixel indices stay, so the picture is recoloured. Pixels whose index
// lies beyond a shorter palette then read as black.
void TBitmap::SetPalette(std::vector<TColor> palette) {
  if (!IsIndexed(FPixelFormat)) throw EInvalidGraphicOperation("Only indexed bitmaps have a palette");
  if (palette.empty() || palette.size() > (std::size_t{1} << BitsPerPixel(FPixelFormat)))
    throw EInvalidGraphicOperation("Invalid palette size " + std::to_string(palette.size()));
  // Stores resolved colours, since ReadPixel uses the entries as plain RGB values.
  for (TColor& c : palette) c = static_cast<TColor>(ColorToRGB(c));
  FPalette = std::move(palette);
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clNone;
  return static_cast<TColor>(ReadPixel(FPixelFormat, FPalette, ScanLine(y), x));
}

// Builds a new writer each time, so on an indexed bitmap each call searches the palette afresh;
// FillRect searches once for the whole area.
void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  PixelWriter(FPixelFormat, FPalette)(ScanLine(y), x, ColorToRGB(color));
}

void TBitmap::FillRect(const TRect& rect, TColor color) {
  const int left = std::max(rect.Left, 0), right = std::min(rect.Right, FWidth);
  const int top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, FHeight);
  if (left >= right || top >= bottom) return;
  PixelWriter write(FPixelFormat, FPalette);
  const std::uint32_t rgb = ColorToRGB(color);
  // The first row is written pixel by pixel and then serves as the pattern for the rows below it.
  for (int x = left; x < right; ++x) write(ScanLine(top), x, rgb);
  // Byte-aligned formats copy the first row's span; the others repeat the per-pixel write.
  const int bits = BitsPerPixel(FPixelFormat);
  for (int y = top + 1; y < bottom; ++y) {
    if (bits >= 8) {
      const std::size_t bytesPerPixel = static_cast<std::size_t>(bits / 8);
      std::memcpy(ScanLine(y) + left * bytesPerPixel, ScanLine(top) + left * bytesPerPixel,
                  static_cast<std::size_t>(right - left) * bytesPerPixel);
    } else {
      for (int x = left; x < right; ++x) write(ScanLine(y), x, rgb);
    }
  }
}

void TBitmap::Draw(int x, int y, const TGraphic& graphic, TCopyMode mode) {
  graphic.DrawInto(*this, Bounds(x, y, graphic.Width(), graphic.Height()), mode);
}

// The rectangle is passed on unclipped, because the scale depends on its full size.
void TBitmap::StretchDraw(const TRect& dest, const TGraphic& graphic, TCopyMode mode) {
  graphic.DrawInto(*this, dest, mode);
}

void TBitmap::DrawInto(TBitmap& target, const TRect& dest, TCopyMode mode) const {
  if (Empty() || dest.IsEmpty()) return;
  const int left = std::max(dest.Left, 0), right = std::min(dest.Right, target.FWidth);
  const int top = std::max(dest.Top, 0), bottom = std::min(dest.Bottom, target.FHeight);
  if (left >= right || top >= bottom) return;
  const std::int64_t dw = std::int64_t{dest.Right} - dest.Left, dh = std::int64_t{dest.Bottom} - dest.Top;
  const bool transparent = Transparent();
  const std::uint32_t transparentRGB = transparent ? ColorToRGB(TransparentColor()) : 0;
  const int bits = BitsPerPixel(FPixelFormat);
  // Palettes have to match too, since equal indices would otherwise mean different colours; below
  // 8 bits a pixel need not start on a byte boundary.
  const bool sameLayout = FPixelFormat == target.FPixelFormat && FPalette == target.FPalette && bits >= 8;
  if (dw == FWidth && dh == FHeight && sameLayout && !transparent && mode == TCopyMode::cmSrcCopy) {
    // Same size and layout: copy the visible part of each row.
    const std::size_t bytesPerPixel = static_cast<std::size_t>(bits / 8);
    for (int y = top; y < bottom; ++y) {
      std::memcpy(target.ScanLine(y) + left * bytesPerPixel, ScanLine(y - dest.Top) + (left - dest.Left) * bytesPerPixel,
                  static_cast<std::size_t>(right - left) * bytesPerPixel);
    }
    return;
  }
  // Nearest-neighbour sampling: each target pixel takes the source pixel under its centre.
  std::vector<int> sourceX(static_cast<std::size_t>(right - left));
  // Columns are worked out once and reused for each row. Doubling puts the sample at the pixel's
  // centre: 2 source pixels stretched to 4 give 2/8, 6/8, 10/8 and 14/8, so columns 0, 0, 1, 1.
  for (int x = left; x < right; ++x)
    sourceX[static_cast<std::size_t>(x - left)] =
        static_cast<int>(((std::int64_t{x} - dest.Left) * 2 + 1) * FWidth / (2 * dw));
  PixelWriter write(target.FPixelFormat, target.FPalette);
  for (int y = top; y < bottom; ++y) {
    const int sy = static_cast<int>(((std::int64_t{y} - dest.Top) * 2 + 1) * FHeight / (2 * dh));
    const std::uint8_t* src = ScanLine(sy);
    std::uint8_t* dst = target.ScanLine(y);
    for (int x = left; x < right; ++x) {
      std::uint32_t rgb = ReadPixel(FPixelFormat, FPalette, src, sourceX[static_cast<std::size_t>(x - left)]);
      // Compares the colour as read, after widening to 8 bits, so a fixed transparent colour has
      // to match that value exactly.
      if (transparent && rgb == transparentRGB) continue;
      // Combines the bits of source and target: white in the source leaves the target's colour,
      // black turns it black.
      if (mode == TCopyMode::cmSrcAnd) rgb &= ReadPixel(target.FPixelFormat, target.FPalette, dst, x);
      write(dst, x, rgb);
    }
  }
}

// In automatic mode the colour is read from the pixels on each call, so painting over the
// bottom-left corner changes which pixels are skipped.
TColor TBitmap::TransparentColor() const {
  if (FTransparentMode == TTransparentMode::tmFixed) return FTransparentColor;
  return Empty() ? clDefault : Pixel(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor color) {
  // Kept as given; DrawInto resolves system colours when it draws.
  FTransparentColor = color;
  FTransparentMode = TTransparentMode::tmFixed;
}

}  // namespace seitenwerk
