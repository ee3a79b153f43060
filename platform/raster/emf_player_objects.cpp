// The player's object table: pens, extended pens, brushes (solid, hatched, pattern), fonts and
// the stock objects, created by index and selected into the device context by value, so that
// deleting a selected object leaves the selection drawing as before.

#include <cmath>

#include "platform/base/Unicode.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/raster/EmfPlayerContext.h"

namespace seitenwerk {

namespace emf_player {

void TPlayer::CreatePen(const TEmrCreatePen& r) {
  TPenObject pen;
  pen.Style = r.Style();
  pen.Width = std::abs(r.Width());
  pen.Color = r.Color();
  // A width of zero is one pixel; any other width is in logical units and follows the mapping.
  pen.Cosmetic = pen.Width == 0;
  FObjects[r.Handle()] = pen;
}

void TPlayer::ExtCreatePen(const TEmrExtCreatePen& r) {
  TPenObject pen;
  pen.Style = r.Style();
  pen.Width = r.Width();
  pen.Color = r.Color();
  pen.Cosmetic = (pen.Style & PS_TYPE_MASK) == PS_COSMETIC;
  if (r.BrushStyle() == BS_NULL) pen.Style = (pen.Style & ~PS_STYLE_MASK) | PS_NULL;
  if ((pen.Style & PS_STYLE_MASK) == PS_USERSTYLE)
    for (const std::uint32_t entry : r.StyleEntries()) pen.UserDashes.push_back(entry);
  FObjects[r.Handle()] = pen;
}

void TPlayer::CreateBrushIndirect(const TEmrCreateBrush& r) {
  TBrushObject brush;
  const std::uint32_t style = r.Style();
  brush.Color = r.Color();
  brush.Hatch = r.Hatch();
  // Styles other than these paint solid.
  brush.Kind = style == BS_NULL      ? TBrushKind::bkNull
               : style == BS_HATCHED ? TBrushKind::bkHatched
                                     : TBrushKind::bkSolid;
  FObjects[r.Handle()] = brush;
}

void TPlayer::CreatePatternBrush(const TEmrCreateDibBrush& r, bool monochrome) {
  std::vector<std::uint8_t> storage;
  const TEmfDib dib = r.Dib();
  const TByteView info = ResolvePaletteColors(dib.Info, r.Usage(), storage);
  TBrushObject brush;
  brush.Kind = TBrushKind::bkPattern;
  const TBitmap pattern = DecodeDIB(info.Span(), dib.Bits.Span());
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
  if (!brush.Monochrome) brush.Pattern = SurfaceFromBitmap(pattern, false);
  FObjects[r.Handle()] = brush;
}

void TPlayer::CreateFont(const TEmrCreateFont& r) {
  TFontObject font;
  font.Height = r.Height();
  font.Escapement = r.Escapement();
  font.Orientation = r.Orientation();
  font.Weight = r.Weight();
  font.Italic = r.Italic() != 0;
  font.Underline = r.Underline() != 0;
  font.StrikeOut = r.StrikeOut() != 0;
  font.Charset = r.CharSet();
  font.PitchAndFamily = r.PitchAndFamily();
  font.Face = WideToUtf8(r.FaceName());
  FObjects[r.Handle()] = font;
}

void TPlayer::CreatePalette(const TEmrCreatePalette& r) {
  TPaletteObject palette;
  // PALETTEENTRY is red, green, blue, flags: the byte order of a COLORREF.
  for (const std::uint32_t entry : r.Entries()) palette.Entries.push_back(entry & 0xFFFFFF);
  FObjects[r.Handle()] = std::move(palette);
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
    if (null) FState.Pen.Style = PS_NULL;
  };
  switch (number) {
    case WHITE_BRUSH: solidBrush(0xFFFFFF); break;
    case LTGRAY_BRUSH: solidBrush(0xC0C0C0); break;
    case GRAY_BRUSH: solidBrush(0x808080); break;
    case DKGRAY_BRUSH: solidBrush(0x404040); break;
    case BLACK_BRUSH: solidBrush(0x000000); break;
    case NULL_BRUSH: FState.Brush = TBrushObject{}; FState.Brush.Kind = TBrushKind::bkNull; break;
    case WHITE_PEN: pen(0xFFFFFF, false); break;
    case BLACK_PEN: pen(0x000000, false); break;
    case NULL_PEN: pen(0, true); break;
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case ANSI_VAR_FONT: case SYSTEM_FONT: case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: case DEFAULT_GUI_FONT:
      FState.Font = TFontObject{};
      break;
    case DC_BRUSH: solidBrush(0xFFFFFF); break;  // with its default colour
    case DC_PEN: pen(0x000000, false); break;  // with its default colour
    default: break;
  }
}

}  // namespace emf_player

}  // namespace seitenwerk
