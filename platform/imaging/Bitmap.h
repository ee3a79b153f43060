#pragma once
// Device-independent bitmaps held in memory: 1, 4, 8, 15, 16, 24 or 32 bits per pixel with the
// row layout of a Windows DIB (rows padded to 4 bytes, blue-green-red byte order, palettes for
// the indexed formats), except that row 0 is the top row. Copies share their pixels until one
// of them is written to, so that a copy of a large picture costs nothing while it is only read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Colors.h"
#include "platform/base/Rect.h"
#include "platform/imaging/Graphic.h"
#include "platform/imaging/PixelFormat.h"

namespace seitenwerk {

// Whether the fourth byte of a 32-bit pixel is its opacity (afDefined) or unused (afIgnored).
enum class TAlphaFormat { afIgnored, afDefined };

// tmAuto takes the colour of the bottom-left pixel as the transparent colour.
enum class TTransparentMode { tmAuto, tmFixed };

// Bits per pixel of a format. pfDevice stands for the screen's format, 24 bits here; pfCustom
// is refused by the bitmap.
int BitsPerPixel(TPixelFormat format);

// Pixel buffers larger than this are refused, so that a lying header cannot exhaust memory.
constexpr std::int64_t MaxBitmapBytes = std::int64_t{512} << 20;

class TBitmap : public TGraphic {
public:
  TBitmap() = default;
  // Raises EInvalidGraphic for negative sizes or a buffer above MaxBitmapBytes.
  TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pf24bit);
  TBitmap(const TBitmap&) = default;
  TBitmap& operator=(const TBitmap&) = default;
  TBitmap(TBitmap&&) noexcept = default;
  TBitmap& operator=(TBitmap&&) noexcept = default;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  bool Empty() const override { return FWidth == 0 || FHeight == 0; }
  // Reads and writes BMP files.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;
  void DrawInto(TBitmap& target, const TRect& dest, TCopyMode mode) const override;

  // Resizing keeps the rows: the overlapping top-left part keeps its pixels, new pixels are 0
  // (black, or palette entry 0).
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, FHeight); }
  void SetHeight(int height) { SetSize(FWidth, height); }

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Converts the pixels. Going to an indexed format keeps the palette when it fits, otherwise
  // takes the format's default palette and maps every colour to its nearest entry.
  void SetPixelFormat(TPixelFormat format);

  // Only a 32-bit bitmap has opacities; the colours are not premultiplied by them.
  TAlphaFormat AlphaFormat() const { return FPixelFormat == TPixelFormat::pf32bit ? FAlphaFormat : TAlphaFormat::afIgnored; }
  void SetAlphaFormat(TAlphaFormat format) { FAlphaFormat = format; }

  // Row 0 is the top row; BytesPerScanLine() bytes each. The writable row gives this bitmap its
  // own pixels first when a copy shares them.
  std::uint8_t* ScanLine(int row);
  const std::uint8_t* ScanLine(int row) const;
  int BytesPerScanLine() const { return FStride; }

  // Colour table of the indexed formats, as 0x00BBGGRR values; empty for the others.
  const std::vector<TColor>& Palette() const { return FPalette; }
  // Raises EInvalidGraphicOperation for a palette longer than the format allows.
  void SetPalette(std::vector<TColor> palette);

  // The colour of a pixel (alpha ignored); clNone outside the bitmap.
  TColor Pixel(int x, int y) const;
  // Writes a colour (system colours resolved); indexed formats take the nearest palette entry.
  // Outside the bitmap it does nothing.
  void SetPixel(int x, int y, TColor color);

  void Fill(TColor color) { FillRect(Rect(0, 0, FWidth, FHeight), color); }
  void FillRect(const TRect& rect, TColor color);

  // Draws a graphic at its own size, or stretched into a rectangle, clipped to this bitmap.
  void Draw(int x, int y, const TGraphic& graphic, TCopyMode mode = TCopyMode::cmSrcCopy);
  void StretchDraw(const TRect& dest, const TGraphic& graphic, TCopyMode mode = TCopyMode::cmSrcCopy);

  // A transparent bitmap (TGraphic::Transparent) skips its pixels of the transparent colour when
  // it is drawn.
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode mode) { FTransparentMode = mode; }
  TColor TransparentColor() const;
  // Sets the colour and switches to tmFixed.
  void SetTransparentColor(TColor color);

private:
  void Allocate(int width, int height, TPixelFormat format);
  // Stops sharing the pixels with copies.
  void Unshare();

  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FPixelFormat = TPixelFormat::pf24bit;
  int FStride = 0;
  // Never null; shared by copies until one of them writes.
  std::shared_ptr<std::vector<std::uint8_t>> FPixels = std::make_shared<std::vector<std::uint8_t>>();
  std::vector<TColor> FPalette;
  TTransparentMode FTransparentMode = TTransparentMode::tmAuto;
  TColor FTransparentColor = clDefault;
  TAlphaFormat FAlphaFormat = TAlphaFormat::afIgnored;
};

}  // namespace seitenwerk
