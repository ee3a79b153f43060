// The object table: creation, selection and deletion of pens, brushes and palettes, and the
// stock objects.

#include <cmath>

#include "metafile/MapModes.h"
#include "metafile/Rounding.h"
#include "metafile/kvMetafileProcessor.h"
#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

namespace {

// The handle table of an enhanced metafile has 16-bit indices; a larger index is corrupt.
constexpr std::uint32_t MaxObjectIndex = 0xFFFF;
constexpr std::uint32_t StockObjectBit = 0x80000000u;

TPenStyle PenStyleOf(std::uint32_t style) {
  switch (style) {
    case 1: return TPenStyle::psDash;
    case 2: return TPenStyle::psDot;
    case 3: return TPenStyle::psDashDot;
    case 4: return TPenStyle::psDashDotDot;
    case 5: return TPenStyle::psClear;
    case 6: return TPenStyle::psInsideFrame;
    default: return TPenStyle::psSolid;
  }
}

TBrushStyle HatchStyleOf(std::uint32_t hatch) {
  switch (hatch) {
    case 0: return TBrushStyle::bsHorizontal;
    case 1: return TBrushStyle::bsVertical;
    case 2: return TBrushStyle::bsFDiagonal;
    case 3: return TBrushStyle::bsBDiagonal;
    case 4: return TBrushStyle::bsCross;
    case 5: return TBrushStyle::bsDiagCross;
    default: return TBrushStyle::bsSolid;
  }
}

// A pen is at least one pixel wide. Mirroring mappings give negative factors; the width is the
// magnitude.
int PenWidthOf(double mapped) {
  const double w = std::fabs(mapped);
  if (!std::isfinite(w)) return 1;
  const std::int32_t rounded = RoundToInt32(w);
  return rounded < 1 ? 1 : rounded;
}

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
  if (FMapMode != MM_ISOTROPIC && FMapMode != MM_ANISOTROPIC) return w * FXForm.eM11 * ModeScaleX() * FDeviceFactorX;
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

void TkvMetafileProcessor::DoCreatePen(const TEmfRecord& r) {
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goPen);
  const std::int32_t width = r.I32(16);
  entry->FPen.SetWidth(width != 0 ? PenWidthOf(MapPenWidth(width)) : 1);
  entry->FPen.SetStyle(PenStyleOf(r.U32(12)));
  entry->FPen.SetColor(ValidColor(r.U32(24)));
  PutEntry(r.U32(8), std::move(entry));
}

void TkvMetafileProcessor::DoExtCreatePen(const TEmfRecord& r) {
  constexpr std::uint32_t PS_GEOMETRIC = 0x10000;
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goPen);
  const std::uint32_t style = r.U32(28);
  const std::uint32_t width = r.U32(32);
  entry->FPen.SetWidth(PenWidthOf(MapPenWidth(width != 0 ? width : 1)));
  entry->FPen.SetStyle(PenStyleOf(style & 0x0F));
  entry->FPen.SetColor(ValidColor(r.U32(40)));
  if ((style & 0xF0000) == PS_GEOMETRIC) {
    switch (style & 0xF000) {
      case 0x0000: entry->FPenJoinStyle = TkvPenJoinStyle::pjsRound; break;
      case 0x1000: entry->FPenJoinStyle = TkvPenJoinStyle::pjsBevel; break;
      case 0x2000: entry->FPenJoinStyle = TkvPenJoinStyle::pjsMiter; break;
      default: break;
    }
    switch (style & 0xF00) {
      case 0x000: entry->FPenCapStyle = TkvPenCapStyle::pcsRound; break;
      case 0x100: entry->FPenCapStyle = TkvPenCapStyle::pcsSquare; break;
      case 0x200: entry->FPenCapStyle = TkvPenCapStyle::pcsFlat; break;
      default: break;
    }
  }
  PutEntry(r.U32(8), std::move(entry));
}

void TkvMetafileProcessor::DoCreateBrushIndirect(const TEmfRecord& r) {
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goBrush);
  entry->FBrush.SetColor(static_cast<TColor>(r.U32(16)));
  switch (r.U32(12)) {
    case 0: entry->FBrush.SetStyle(TBrushStyle::bsSolid); break;
    case 1: entry->FBrush.SetStyle(TBrushStyle::bsClear); break;
    case 2: entry->FBrush.SetStyle(HatchStyleOf(r.U32(20))); break;
    default: break;
  }
  PutEntry(r.U32(8), std::move(entry));
}

void TkvMetafileProcessor::DoCreatePalette(const TEmfRecord& r) {
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goPalette);
  TkvLogPalette& p = entry->FPalette.FLogPalette;
  p.palVersion = r.U16(12);
  p.palNumEntries = r.U16(14);
  if (r.Bytes().Contains(16, 4)) {
    p.peRed = r.U8(16);
    p.peGreen = r.U8(17);
    p.peBlue = r.U8(18);
    p.peFlags = r.U8(19);
  }
  PutEntry(r.U32(8), std::move(entry));
}

std::optional<TBrush> TkvMetafileProcessor::StockBrush(std::uint32_t n) {
  switch (n) {
    case 0:
    case 18: return TBrush{};  // WHITE_BRUSH, DC_BRUSH
    case 1: return SolidBrush(RGB(192, 192, 192));
    case 2:
    case 3: return SolidBrush(RGB(128, 128, 128));
    case 4: return SolidBrush(clBlack);
    case 5: {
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
    case 6:
      *FCurrentPen = TPen{};
      FCurrentPen->SetColor(clWhite);
      break;
    case 7:
    case 19: *FCurrentPen = TPen{}; break;
    case 8:
      *FCurrentPen = TPen{};
      FCurrentPen->SetStyle(TPenStyle::psClear);
      break;
    case 10: case 11: case 12: case 13: case 14: case 16: FCurrentFont->Assign(TkvFont{}); break;
    case 15: *FCurrentPalette = TkvPalette{}; break;
    default: break;
  }
}

void TkvMetafileProcessor::DoSelectObject(const TEmfRecord& r) {
  const std::uint32_t ih = r.U32(8);
  if (ih == 0) {
    SelectStockObject(0);
    return;
  }
  if (ih & StockObjectBit) {
    SelectStockObject(ih & ~StockObjectBit);
    return;
  }
  const TkvGDIOBJ* entry = TableEntry(ih);
  if (!entry) return;
  switch (entry->FGDIOBJType) {
    case TkvGDIOBJType::goPen: FCurrentPen->Assign(entry->FPen); break;
    case TkvGDIOBJType::goBrush: FCurrentBrush->Assign(entry->FBrush); break;
    case TkvGDIOBJType::goFont: FCurrentFont->Assign(entry->FFont); break;
    case TkvGDIOBJType::goPalette:
    case TkvGDIOBJType::goNone: break;
  }
}

void TkvMetafileProcessor::DoSelectPalette(const TEmfRecord& r) {
  const std::uint32_t ih = r.U32(8);
  if (ih & StockObjectBit) {
    SelectStockObject(ih & ~StockObjectBit);
    return;
  }
  if (const TkvGDIOBJ* entry = TableEntry(ih)) FCurrentPalette->FLogPalette = entry->FPalette.FLogPalette;
}

void TkvMetafileProcessor::DoDeleteObject(const TEmfRecord& r) {
  const std::uint32_t ih = r.U32(8);
  if (!TableEntry(ih)) return;
  auto empty = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goNone);
  FGDIOBJ = empty.get();
  FGDIOBJList[ih - 1] = std::move(empty);
}

}  // namespace seitenwerk
