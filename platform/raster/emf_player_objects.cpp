// The player's object table: pens, extended pens, brushes (solid, hatched, pattern), fonts and
// the stock objects, created by index and selected into the device context by value, so that
// deleting a selected object leaves the selection drawing as before.

#include <cmath>

#include "platform/base/Unicode.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/raster/EmfPlayerContext.h"

namespace seitenwerk {

namespace emf_player {

namespace {

constexpr std::uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2;

}  // namespace

void TPlayer::CreatePen(const TEmfRecord& r) {
  TPenObject pen;
  pen.Style = r.U32(12);
  pen.Width = std::abs(r.I32(16));
  pen.Color = r.U32(24);
  // A width of zero is one pixel; any other width is in logical units and follows the mapping.
  pen.Cosmetic = pen.Width == 0;
  FObjects[r.U32(8)] = pen;
}

void TPlayer::ExtCreatePen(const TEmfRecord& r) {
  TPenObject pen;
  pen.Style = r.U32(28);
  pen.Width = r.U32(32);
  const std::uint32_t brushStyle = r.U32(36);
  pen.Color = r.U32(40);
  pen.Cosmetic = (pen.Style & 0x000F0000) == 0;  // PS_COSMETIC rather than PS_GEOMETRIC
  if (brushStyle == BS_NULL) pen.Style = (pen.Style & ~0x0Fu) | 5;
  if ((pen.Style & 0x0F) == 7) {  // PS_USERSTYLE
    const std::uint32_t entries = r.U32(48);
    r.Require(52, std::size_t{entries} * 4, "pen style entries");
    for (std::uint32_t i = 0; i < entries; ++i) pen.UserDashes.push_back(r.U32(52 + 4 * std::size_t{i}));
  }
  FObjects[r.U32(8)] = pen;
}

void TPlayer::CreateBrushIndirect(const TEmfRecord& r) {
  TBrushObject brush;
  const std::uint32_t style = r.U32(12);
  brush.Color = r.U32(16);
  brush.Hatch = r.U32(20);
  brush.Kind = style == BS_NULL      ? TBrushKind::bkNull
               : style == BS_HATCHED ? TBrushKind::bkHatched
                                     : TBrushKind::bkSolid;
  if (style != BS_SOLID && style != BS_NULL && style != BS_HATCHED) brush.Kind = TBrushKind::bkSolid;
  FObjects[r.U32(8)] = brush;
}

void TPlayer::CreatePatternBrush(const TEmfRecord& r, bool monochrome) {
  std::vector<std::uint8_t> storage;
  const TByteView info = ResolvePaletteColors(OptionalPart(r, r.U32(16), r.U32(20)), r.U32(12), storage);
  const TByteView bits = OptionalPart(r, r.U32(24), r.U32(28));
  TBrushObject brush;
  brush.Kind = TBrushKind::bkPattern;
  const TBitmap pattern = DecodeDIB(info.Span(), bits.Span());
  if (pattern.Empty()) return;
  brush.PatternWidth = pattern.Width();
  brush.PatternHeight = pattern.Height();
  if (monochrome && pattern.PixelFormat() == TPixelFormat::pf1bit) {
    // Each pixel's bit decides between the text colour (0) and the background colour (1).
    brush.Monochrome = true;
    auto mono = std::make_shared<std::vector<std::uint8_t>>();
    for (int y = 0; y < pattern.Height(); ++y) {
      const std::uint8_t* row = pattern.ScanLine(y);
      for (int x = 0; x < pattern.Width(); ++x) mono->push_back((row[x / 8] >> (7 - x % 8)) & 1);
    }
    brush.MonoBits = mono;
  }
  if (!brush.Monochrome) brush.Pattern = SurfaceFromDIB(info, bits, false);
  FObjects[r.U32(8)] = brush;
}

void TPlayer::CreateFont(const TEmfRecord& r) {
  TFontObject font;
  font.Height = r.I32(12);
  font.Escapement = r.I32(20);
  font.Weight = r.I32(28);
  font.Italic = r.U8(32) != 0;
  font.Underline = r.U8(33) != 0;
  font.StrikeOut = r.U8(34) != 0;
  font.Charset = r.U8(35);
  font.PitchAndFamily = r.U8(39);
  WideString face;
  for (std::size_t i = 0; i < 32; ++i) {
    const char16_t c = r.U16(40 + 2 * i);
    if (c == 0) break;
    face.push_back(c);
  }
  font.Face = WideToUtf8(face);
  FObjects[r.U32(8)] = font;
}

void TPlayer::CreatePalette(const TEmfRecord& r) {
  TPaletteObject palette;
  const std::uint16_t entries = r.U16(14);
  r.Require(16, std::size_t{entries} * 4, "palette entries");
  // PALETTEENTRY is red, green, blue, flags: the byte order of a COLORREF.
  for (std::uint16_t i = 0; i < entries; ++i) palette.Entries.push_back(r.U32(16 + 4 * std::size_t{i}) & 0xFFFFFF);
  FObjects[r.U32(8)] = std::move(palette);
}

void TPlayer::SelectObject(std::uint32_t handle) {
  if (handle & ENHMETA_STOCK_OBJECT) {
    SelectStockObject(handle & ~ENHMETA_STOCK_OBJECT);
    return;
  }
  const auto found = FObjects.find(handle);
  if (found == FObjects.end()) return;
  std::visit(
      [this](const auto& object) {
        using T = std::decay_t<decltype(object)>;
        if constexpr (std::is_same_v<T, TPenObject>) FState.Pen = object;
        else if constexpr (std::is_same_v<T, TBrushObject>) FState.Brush = object;
        else if constexpr (std::is_same_v<T, TFontObject>) FState.Font = object;
      },
      found->second);
}

void TPlayer::SelectStockObject(std::uint32_t number) {
  auto solidBrush = [this](TColorRef color) {
    FState.Brush = TBrushObject{};
    FState.Brush.Color = color;
  };
  auto pen = [this](TColorRef color, bool null) {
    FState.Pen = TPenObject{};
    FState.Pen.Color = color;
    if (null) FState.Pen.Style = 5;
  };
  switch (number) {
    case 0: solidBrush(0xFFFFFF); break;
    case 1: solidBrush(0xC0C0C0); break;
    case 2: solidBrush(0x808080); break;
    case 3: solidBrush(0x404040); break;
    case 4: solidBrush(0x000000); break;
    case 5: FState.Brush = TBrushObject{}; FState.Brush.Kind = TBrushKind::bkNull; break;
    case 6: pen(0xFFFFFF, false); break;
    case 7: pen(0x000000, false); break;
    case 8: pen(0, true); break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17:
      FState.Font = TFontObject{};
      break;
    case 18: solidBrush(0xFFFFFF); break;  // DC_BRUSH with its default colour
    case 19: pen(0x000000, false); break;  // DC_PEN with its default colour
    default: break;
  }
}

}  // namespace emf_player

}  // namespace seitenwerk
