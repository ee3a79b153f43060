// The object table: creation, selection and deletion of pens, brushes and palettes, and the
// stock objects.

#include <cmath>

#include "metafile/Rounding.h"
#include "metafile/kvMetafileProcessor.h"
#include "platform/base/Exceptions.h"
#include "platform/metafile/EmfRecords.h"
#include "platform/metafile/WindowViewport.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {

// The handle table of an enhanced metafile has 16-bit indices; a larger index is corrupt.
constexpr std::uint32_t MaxObjectIndex = 0xFFFF;

TPenStyle PenStyleOf(std::uint32_t style) {
  switch (style) {
    case PS_DASH: return TPenStyle::psDash;
    case PS_DOT: return TPenStyle::psDot;
    case PS_DASHDOT: return TPenStyle::psDashDot;
    case PS_DASHDOTDOT: return TPenStyle::psDashDotDot;
    case PS_NULL: return TPenStyle::psClear;
    case PS_INSIDEFRAME: return TPenStyle::psInsideFrame;
    default: return TPenStyle::psSolid;
  }
}

TBrushStyle HatchStyleOf(std::uint32_t hatch) {
  switch (hatch) {
    case HS_HORIZONTAL: return TBrushStyle::bsHorizontal;
    case HS_VERTICAL: return TBrushStyle::bsVertical;
    case HS_FDIAGONAL: return TBrushStyle::bsFDiagonal;
    case HS_BDIAGONAL: return TBrushStyle::bsBDiagonal;
    case HS_CROSS: return TBrushStyle::bsCross;
    case HS_DIAGCROSS: return TBrushStyle::bsDiagCross;
    default: return TBrushStyle::bsSolid;
  }
}

// A pen is at least one pixel wide. Mirroring mappings give negative factors; the width is the
// magnitude.
TBrush SolidBrush(TColor color) {
  TBrush b;
  b.SetColor(color);
  return b;
}

}  // namespace

void TkvFont::Assign(const TFont& source) {
  TFont::Assign(source);
  if (const auto* font = dynamic_cast<const TkvFont*>(&source)) FRotateFont = font->FRotateFont;
}

double TkvMetafileProcessor::MapPenWidth(double w) const {
  // Widths are in logical units, like coordinates; the reference device's scale applies to both.
  if (!IsScaledMapMode(FMapMode)) return w * FXForm.eM11 * ModeScaleX() * FDeviceFactorX;
  const double e = NativeFactorX() / FDeviceFactorX;
  const double k = std::nearbyint(FViewPortExtent.cx / e);
  const double scaled = std::nearbyint(w / (FWindowExtent.cx / k) * e);
  return scaled * FXForm.eM11 * FDeviceFactorX;
}

TkvGDIOBJ* TkvMetafileProcessor::TableEntry(std::uint32_t ih) const {
  if (ih == 0 || ih > FGDIOBJList.size()) return nullptr;
  return FGDIOBJList[ih - 1].get();
}

void TkvMetafileProcessor::PutEntry(std::uint32_t ih, std::unique_ptr<TkvGDIOBJ> entry) {
  // Index 0 is reserved and indices beyond the handle table are corrupt: such an entry is
  // dropped, and FGDIOBJ keeps its last table entry.
  if (ih == 0 || ih > MaxObjectIndex) return;
  // The entry goes to its own index. Slots skipped over (objects this processor does not keep,
  // or files that leave gaps) are padded with empty entries, so later indices stay in place.
  while (FGDIOBJList.size() < ih - 1) FGDIOBJList.push_back(std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goNone));
  FGDIOBJ = entry.get();
  if (FGDIOBJList.size() < ih)
    FGDIOBJList.push_back(std::move(entry));
  else
    FGDIOBJList[ih - 1] = std::move(entry);
}

void TkvMetafileProcessor::DoCreatePen(const TEmrCreatePen& r) {
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goPen);
  const std::int32_t width = r.Width();
  const std::uint32_t style = r.Style();
  entry->FPen.SetWidth(width != 0 ? PenWidthOf(MapPenWidth(width)) : 1);
  // Writers put end-cap and join bits into the style as well; the line style is the low part.
  entry->FPen.SetStyle(PenStyleOf(style & PS_STYLE_MASK));
  entry->FPen.SetColor(ValidColor(r.Color()));
  // A pen wider than one logical unit is a geometric pen: round unless its bits say otherwise.
  // A thinner one draws device pixels, which have no ends or corners to shape.
  if (width > 1) SetPenGeometry(entry->FPen, style);
  PutEntry(r.Handle(), std::move(entry));
}

void TkvMetafileProcessor::SetPenGeometry(TPen& pen, std::uint32_t style) {
  switch (style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_ROUND: pen.SetEndCap(TPenEndCap::pecRound); break;
    case PS_ENDCAP_SQUARE: pen.SetEndCap(TPenEndCap::pecSquare); break;
    case PS_ENDCAP_FLAT: pen.SetEndCap(TPenEndCap::pecFlat); break;
    default: break;
  }
  switch (style & PS_JOIN_MASK) {
    case PS_JOIN_ROUND: pen.SetJoin(TPenJoin::pjRound); break;
    case PS_JOIN_BEVEL: pen.SetJoin(TPenJoin::pjBevel); break;
    case PS_JOIN_MITER: pen.SetJoin(TPenJoin::pjMiter); break;
    default: break;
  }
}

std::vector<double> TkvMetafileProcessor::MapDashes(const std::vector<std::uint32_t>& entries, bool geometric) const {
  // A geometric pen's entries are logical lengths, a cosmetic pen's device pixels; both along
  // the x axis, like the pen width.
  const TkvPoint origin = geometric ? MapExtent(0, 0) : DevicePoint(0, 0);
  std::vector<double> dashes;
  dashes.reserve(entries.size());
  double total = 0;
  for (const std::uint32_t entry : entries) {
    const TkvPoint end = geometric ? MapExtent(entry, 0) : DevicePoint(entry, 0);
    const double length = std::hypot(end.X - origin.X, end.Y - origin.Y);
    if (!std::isfinite(length)) return {};
    dashes.push_back(length);
    total += length;
  }
  // A pattern without length cannot be drawn; the pen draws solid instead.
  if (!(total > 0) || !std::isfinite(total)) return {};
  return dashes;
}

void TkvMetafileProcessor::DoExtCreatePen(const TEmrExtCreatePen& r) {
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goPen);
  const std::uint32_t style = r.Style();
  const std::uint32_t width = r.Width();
  const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  entry->FPen.SetWidth(PenWidthOf(MapPenWidth(width != 0 ? width : 1)));
  entry->FPen.SetStyle(PenStyleOf(style & PS_STYLE_MASK));
  entry->FPen.SetColor(ValidColor(r.Color()));
  std::vector<double> dashes;
  if ((style & PS_STYLE_MASK) == PS_USERSTYLE) {
    // Entries that run past the record leave the pen solid.
    try {
      dashes = MapDashes(r.StyleEntries(), geometric);
    } catch (const EMetafileError&) {
    }
  }
  // Every other device pixel.
  if ((style & PS_STYLE_MASK) == PS_ALTERNATE && !geometric) dashes = MapDashes({1, 1}, false);
  if (!dashes.empty()) {
    entry->FPen.SetStyle((style & PS_STYLE_MASK) == PS_USERSTYLE ? TPenStyle::psUserStyle : TPenStyle::psAlternate);
    entry->FPen.SetUserDashes(std::move(dashes));
  }
  if (geometric) {
    SetPenGeometry(entry->FPen, style);
    switch (style & PS_JOIN_MASK) {
      case PS_JOIN_ROUND: entry->FPenJoinStyle = TkvPenJoinStyle::pjsRound; break;
      case PS_JOIN_BEVEL: entry->FPenJoinStyle = TkvPenJoinStyle::pjsBevel; break;
      case PS_JOIN_MITER: entry->FPenJoinStyle = TkvPenJoinStyle::pjsMiter; break;
      default: break;
    }
    switch (style & PS_ENDCAP_MASK) {
      case PS_ENDCAP_ROUND: entry->FPenCapStyle = TkvPenCapStyle::pcsRound; break;
      case PS_ENDCAP_SQUARE: entry->FPenCapStyle = TkvPenCapStyle::pcsSquare; break;
      case PS_ENDCAP_FLAT: entry->FPenCapStyle = TkvPenCapStyle::pcsFlat; break;
      default: break;
    }
  }
  PutEntry(r.Handle(), std::move(entry));
}

void TkvMetafileProcessor::DoCreateBrushIndirect(const TEmrCreateBrush& r) {
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goBrush);
  entry->FBrush.SetColor(static_cast<TColor>(r.Color()));
  switch (r.Style()) {
    case BS_SOLID: entry->FBrush.SetStyle(TBrushStyle::bsSolid); break;
    case BS_NULL: entry->FBrush.SetStyle(TBrushStyle::bsClear); break;
    case BS_HATCHED: entry->FBrush.SetStyle(HatchStyleOf(r.Hatch())); break;
    default: break;
  }
  PutEntry(r.Handle(), std::move(entry));
}

void TkvMetafileProcessor::DoCreatePalette(const TEmrCreatePalette& r) {
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goPalette);
  TkvLogPalette& p = entry->FPalette.FLogPalette;
  p.palVersion = r.Version();
  p.palNumEntries = r.EntryCount();
  // The first entry is kept where the record has room for it, whatever its count says.
  if (r.RoomForEntries() > 0) {
    const std::uint32_t first = r.Entry(0);
    p.peRed = static_cast<std::uint8_t>(first);
    p.peGreen = static_cast<std::uint8_t>(first >> 8);
    p.peBlue = static_cast<std::uint8_t>(first >> 16);
    p.peFlags = static_cast<std::uint8_t>(first >> 24);
  }
  PutEntry(r.Handle(), std::move(entry));
}

std::optional<TBrush> TkvMetafileProcessor::StockBrush(std::uint32_t n) {
  switch (n) {
    case WHITE_BRUSH:
    case DC_BRUSH: return TBrush{};
    case LTGRAY_BRUSH: return SolidBrush(RGB(192, 192, 192));
    case GRAY_BRUSH:
    case DKGRAY_BRUSH: return SolidBrush(RGB(128, 128, 128));
    case BLACK_BRUSH: return SolidBrush(clBlack);
    case NULL_BRUSH: {
      TBrush b;
      b.SetStyle(TBrushStyle::bsClear);
      return b;
    }
    default: return std::nullopt;
  }
}

void TkvMetafileProcessor::SelectStockObject(std::uint32_t n) {
  if (const auto brush = StockBrush(n)) {
    *FCurrentBrush = *brush;
    return;
  }
  switch (n) {
    case WHITE_PEN:
      *FCurrentPen = TPen{};
      FCurrentPen->SetColor(clWhite);
      break;
    case BLACK_PEN:
    case DC_PEN: *FCurrentPen = TPen{}; break;
    case NULL_PEN:
      *FCurrentPen = TPen{};
      FCurrentPen->SetStyle(TPenStyle::psClear);
      break;
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case ANSI_VAR_FONT: case SYSTEM_FONT: case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: FCurrentFont->Assign(TkvFont{}); break;
    case DEFAULT_PALETTE: *FCurrentPalette = TkvPalette{}; break;
    default: break;
  }
}

void TkvMetafileProcessor::DoSelectObject(const TEmrValue& r) {
  const std::uint32_t ih = r.Value();
  if (ih == 0) {
    SelectStockObject(WHITE_BRUSH);
    return;
  }
  if (ih & ENHMETA_STOCK_OBJECT) {
    SelectStockObject(ih & ~ENHMETA_STOCK_OBJECT);
    return;
  }
  const TkvGDIOBJ* entry = TableEntry(ih);
  if (!entry) return;
  switch (entry->FGDIOBJType) {
    case TkvGDIOBJType::goPen: FCurrentPen->Assign(entry->FPen); break;
    case TkvGDIOBJType::goBrush: FCurrentBrush->Assign(entry->FBrush); break;
    case TkvGDIOBJType::goFont:
      FCurrentFont->Assign(entry->FFont);
      FSymbolCharsetFontIdx = IsSymbolOnlyFamily(entry->FFont.Name()) ? -1 : 1;
      break;
    case TkvGDIOBJType::goPalette:
    case TkvGDIOBJType::goNone: break;
  }
}

void TkvMetafileProcessor::DoSelectPalette(const TEmrValue& r) {
  const std::uint32_t ih = r.Value();
  if (ih & ENHMETA_STOCK_OBJECT) {
    SelectStockObject(ih & ~ENHMETA_STOCK_OBJECT);
    return;
  }
  if (const TkvGDIOBJ* entry = TableEntry(ih)) FCurrentPalette->FLogPalette = entry->FPalette.FLogPalette;
}

void TkvMetafileProcessor::DoDeleteObject(const TEmrValue& r) {
  const std::uint32_t ih = r.Value();
  if (!TableEntry(ih)) return;
  auto empty = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goNone);
  FGDIOBJ = empty.get();
  FGDIOBJList[ih - 1] = std::move(empty);
}

}  // namespace seitenwerk
