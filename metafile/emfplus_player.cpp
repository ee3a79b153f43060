// EMF+ playback: the records of comment records, the object table, the world and page transforms,
// saved states, and which GDI records a file with EMF+ records leaves undrawn.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "metafile/EmfPlusPlayer.h"
#include "metafile/Rounding.h"

namespace seitenwerk {

namespace {

// More dash lengths than any pattern needs make one line's dash operator a burden to every reader.
constexpr std::size_t MaxPenDashes = 64;

}  // namespace

void TEmfPlusPlayer::PlayComment(const TEmrComment& comment) {
  if (!IsEmfPlusComment(comment)) return;
  EnumerateEmfPlusRecords(comment, [&](const TEmfPlusRecord& r) {
    // Any EMF+ record ends the GDI records that the record before it let draw.
    FDrawsGdi = false;
    if (FClipOverridden) {
      // Whatever GDI left as the page's clip is ended, and the clip of EMF+ drawing shown again.
      FClipOverridden = false;
      if (FClip) ShowClip(FClip);
    }
    const std::size_t before = FDrawnItems;
    try {
      HandleRecord(r);
    } catch (const EMetafileError&) {
      // A record too short for what it announces is left out, as a short GDI record is; the
      // records after it are whole records of their own.
    }
    if (FHeaderSeen && IsEmfPlusDrawingRecord(r.Type()) && FDrawnItems == before) FDrawsGdi = true;
  });
}

void TEmfPlusPlayer::Append(std::unique_ptr<TkvDocumentItem> item) {
  ++FDrawnItems;
  FProcessor.AppendItem(std::move(item));
}

bool TEmfPlusPlayer::SkipsGdiRecord(std::uint32_t type) {
  if (!FHeaderSeen) return false;
  if (FDrawsGdi) {
    // A restored device context ends every clip on the page, ours too, and a GDI clip replaces it.
    if (type == EMR_RESTOREDC || type == EMR_EXTSELECTCLIPRGN || type == EMR_SELECTCLIPPATH) FClipOverridden = true;
    return false;
  }
  if (type == EMR_RESTOREDC) FClipOverridden = true;
  // The state records still play, as the GDI records after a GetDC record rely on them.
  return IsEmfPlusFallbackRecord(type);
}

void TEmfPlusPlayer::HandleRecord(const TEmfPlusRecord& r) {
  const std::uint16_t type = r.Type();
  if (type == EMFPLUS_HEADER) {
    DoHeader(TEmfPlusHeader(r));
    return;
  }
  // Records before the header belong to no EMF+ picture.
  if (!FHeaderSeen) return;
  if (type != EMFPLUS_OBJECT) FPartial.clear();
  const bool shapes = FProcessor.FProcessShape, text = FProcessor.FProcessText;
  switch (type) {
    case EMFPLUS_GETDC: FDrawsGdi = true; break;
    case EMFPLUS_OBJECT: DoObject(TEmfPlusObjectRecord(r)); break;
    case EMFPLUS_FILLRECTS: if (shapes) FillRects(TEmfPlusRects(r)); break;
    case EMFPLUS_DRAWRECTS: if (shapes) DrawRects(TEmfPlusRects(r)); break;
    case EMFPLUS_FILLPOLYGON: if (shapes) FillPolygon(TEmfPlusPolygon(r)); break;
    case EMFPLUS_DRAWLINES: if (shapes) DrawLines(TEmfPlusPolygon(r)); break;
    case EMFPLUS_FILLELLIPSE: if (shapes) Ellipse(TEmfPlusEllipse(r), true); break;
    case EMFPLUS_DRAWELLIPSE: if (shapes) Ellipse(TEmfPlusEllipse(r), false); break;
    case EMFPLUS_FILLPIE: if (shapes) Arc(TEmfPlusArc(r), true, true); break;
    case EMFPLUS_DRAWPIE: if (shapes) Arc(TEmfPlusArc(r), true, false); break;
    case EMFPLUS_DRAWARC: if (shapes) Arc(TEmfPlusArc(r), false, false); break;
    case EMFPLUS_FILLCLOSEDCURVE:
    case EMFPLUS_DRAWCLOSEDCURVE:
    case EMFPLUS_DRAWCURVE: if (shapes) Curve(TEmfPlusCurve(r), type); break;
    case EMFPLUS_DRAWBEZIERS: if (shapes) DrawBeziers(TEmfPlusPolygon(r)); break;
    case EMFPLUS_FILLPATH: if (shapes) FillOrDrawPath(TEmfPlusPathRecord(r), true); break;
    case EMFPLUS_DRAWPATH: if (shapes) FillOrDrawPath(TEmfPlusPathRecord(r), false); break;
    case EMFPLUS_DRAWIMAGE:
    case EMFPLUS_DRAWIMAGEPOINTS: if (FProcessor.FProcessImage) DrawImage(TEmfPlusDrawImage(r)); break;
    case EMFPLUS_DRAWSTRING: if (text) DrawString(TEmfPlusDrawString(r)); break;
    case EMFPLUS_DRAWDRIVERSTRING: if (text) DrawDriverString(TEmfPlusDrawDriverString(r)); break;
    case EMFPLUS_CLEAR: if (shapes) Clear(TEmfPlusClear(r)); break;
    case EMFPLUS_FILLREGION: if (shapes) FillRegion(TEmfPlusFillRegion(r)); break;
    case EMFPLUS_RESETCLIP:
    case EMFPLUS_SETCLIPRECT:
    case EMFPLUS_SETCLIPPATH:
    case EMFPLUS_SETCLIPREGION:
    case EMFPLUS_OFFSETCLIP: DoClip(r); break;
    case EMFPLUS_SETWORLDTRANSFORM:
    case EMFPLUS_RESETWORLDTRANSFORM:
    case EMFPLUS_MULTIPLYWORLDTRANSFORM:
    case EMFPLUS_TRANSLATEWORLDTRANSFORM:
    case EMFPLUS_SCALEWORLDTRANSFORM:
    case EMFPLUS_ROTATEWORLDTRANSFORM: DoTransform(r); break;
    case EMFPLUS_SETPAGETRANSFORM: {
      const TEmfPlusPageTransform page(r);
      if (std::isfinite(page.Scale()) && page.Scale() != 0) {
        FPageUnit = page.Unit();
        FPageScale = page.Scale();
      }
      break;
    }
    // Containers are kept as saved states: their own transform starts from the one outside.
    case EMFPLUS_SAVE:
    case EMFPLUS_BEGINCONTAINERNOPARAMS: DoSave(TEmfPlusStackIndex(r).Index()); break;
    case EMFPLUS_BEGINCONTAINER: DoSave(TEmfPlusBeginContainer(r).Index()); break;
    case EMFPLUS_RESTORE:
    case EMFPLUS_ENDCONTAINER: DoRestore(TEmfPlusStackIndex(r).Index()); break;
    default: break;
  }
}

void TEmfPlusPlayer::DoHeader(const TEmfPlusHeader& r) {
  FHeaderSeen = true;
  FVideoDisplay = r.IsVideoDisplay();
  // A resolution of zero (or an absurd one) would make every fixed unit vanish or explode.
  if (r.DpiX() > 0 && r.DpiX() <= 100000) FDpiX = r.DpiX();
  if (r.DpiY() > 0 && r.DpiY() <= 100000) FDpiY = r.DpiY();
}

// ---- Objects.

void TEmfPlusPlayer::DoObject(const TEmfPlusObjectRecord& r) {
  const TEmfPlusObjectType type = r.ObjectType();
  const std::uint8_t id = r.ObjectId();
  if (!r.IsContinued()) {
    FPartial.clear();
    StoreObject(id, type, r.Part());
    return;
  }
  // Parts of one object follow each other; a part of another object drops what was gathered.
  const std::uint16_t key = static_cast<std::uint16_t>(r.Flags() & 0x7FFF);
  if (FPartial.empty() || key != FPartialKey || r.TotalSize() != FPartialTotal) {
    FPartial.clear();
    FPartialKey = key;
    FPartialTotal = r.TotalSize();
  }
  // Gathered as the parts arrive: a total that lies cannot make the buffer larger than the file.
  const TByteView part = r.Part();
  FPartial.insert(FPartial.end(), part.Data(), part.Data() + part.Size());
  if (FPartial.size() >= FPartialTotal) {
    std::vector<std::uint8_t> whole = std::move(FPartial);
    FPartial.clear();
    whole.resize(FPartialTotal);
    StoreObject(id, type, TByteView(whole.data(), whole.size()));
  }
}

void TEmfPlusPlayer::StoreObject(std::uint8_t id, TEmfPlusObjectType type, TByteView bytes) {
  if (id >= FObjects.size()) return;
  // A new object replaces the one before it at its id, also when it cannot be read.
  FObjects[id] = std::monostate{};
  switch (type) {
    case TEmfPlusObjectType::otBrush: FObjects[id] = DecodeEmfPlusBrush(bytes); break;
    case TEmfPlusObjectType::otPen: FObjects[id] = DecodeEmfPlusPen(bytes); break;
    case TEmfPlusObjectType::otPath: FObjects[id] = DecodeEmfPlusPath(bytes); break;
    case TEmfPlusObjectType::otFont: FObjects[id] = DecodeEmfPlusFont(bytes); break;
    case TEmfPlusObjectType::otStringFormat: FObjects[id] = DecodeEmfPlusStringFormat(bytes); break;
    case TEmfPlusObjectType::otRegion: FObjects[id] = DecodeEmfPlusRegion(bytes); break;
    case TEmfPlusObjectType::otImage:
      if (TImage image = DecodeImage(bytes)) FObjects[id] = std::move(image);
      break;
    default: break;
  }
}

std::optional<TColor> TEmfPlusPlayer::VisibleColor(TEmfPlusArgb argb) {
  const unsigned alpha = argb >> 24;
  if (alpha == 0) return std::nullopt;
  // Items have no transparency: a translucent colour is drawn as it shows on a white page.
  auto channel = [&](int shift) {
    const unsigned c = (argb >> shift) & 0xFF;
    return (c * alpha + 255 * (255 - alpha) + 127) / 255;
  };
  return static_cast<TColor>(channel(16) | (channel(8) << 8) | (channel(0) << 16));
}

std::optional<TBrush> TEmfPlusPlayer::FillBrush(const TEmfPlusBrushRef& ref) const {
  std::optional<TEmfPlusArgb> argb;
  if (ref.IsColor) argb = ref.Value;
  else if (const TEmfPlusBrush* brush = Object<TEmfPlusBrush>(ref.Value)) argb = brush->Color;
  if (!argb) return std::nullopt;
  const std::optional<TColor> color = VisibleColor(*argb);
  if (!color) return std::nullopt;
  TBrush brush;
  brush.SetColor(*color);
  return brush;
}

std::optional<TPen> TEmfPlusPlayer::StrokePen(std::uint32_t penId) const {
  const TEmfPlusPen* source = Object<TEmfPlusPen>(penId);
  if (!source || !source->Brush.Color) return std::nullopt;
  const std::optional<TColor> color = VisibleColor(*source->Brush.Color);
  if (!color) return std::nullopt;
  TPen pen;
  pen.SetColor(*color);
  // A world-unit width scales with the transforms; other units are fixed lengths on the device.
  // Zero asks for the thinnest line there is.
  const TXForm t = Total();
  const double width = source->Unit == EMFPLUS_UNIT_WORLD
                           ? source->Width * NativeScale(t)
                           : source->Width * UnitPixelsX(source->Unit) * FProcessor.FDeviceFactorX;
  pen.SetWidth(PenWidthOf(width));
  switch (source->LineStyle) {
    case TEmfPlusLineStyle::lsDash: pen.SetStyle(TPenStyle::psDash); break;
    case TEmfPlusLineStyle::lsDot: pen.SetStyle(TPenStyle::psDot); break;
    case TEmfPlusLineStyle::lsDashDot: pen.SetStyle(TPenStyle::psDashDot); break;
    case TEmfPlusLineStyle::lsDashDotDot: pen.SetStyle(TPenStyle::psDashDotDot); break;
    case TEmfPlusLineStyle::lsCustom: {
      // The lengths are in pen widths; a pattern without a usable length draws as a dashed line.
      const bool usable = !source->Dashes.empty() && source->Dashes.size() <= MaxPenDashes &&
                          std::all_of(source->Dashes.begin(), source->Dashes.end(),
                                      [](double d) { return std::isfinite(d) && d > 0 && d < 1e6; });
      if (!usable) {
        pen.SetStyle(TPenStyle::psDash);
        break;
      }
      std::vector<double> dashes;
      for (double d : source->Dashes) dashes.push_back(d * pen.Width());
      pen.SetStyle(TPenStyle::psUserStyle);
      pen.SetUserDashes(std::move(dashes));
      break;
    }
    case TEmfPlusLineStyle::lsSolid: break;
  }
  return pen;
}

// ---- Transforms and mapping.

double TEmfPlusPlayer::UnitPixelsX(std::uint32_t unit) const {
  switch (unit) {
    case EMFPLUS_UNIT_DISPLAY: return FVideoDisplay ? 1.0 : FDpiX / 100.0;
    case EMFPLUS_UNIT_POINT: return FDpiX / 72.0;
    case EMFPLUS_UNIT_INCH: return FDpiX;
    case EMFPLUS_UNIT_DOCUMENT: return FDpiX / 300.0;
    case EMFPLUS_UNIT_MILLIMETER: return FDpiX / 25.4;
    default: return 1.0;  // pixels, and world units where a fixed unit is expected
  }
}

double TEmfPlusPlayer::UnitPixelsY(std::uint32_t unit) const {
  switch (unit) {
    case EMFPLUS_UNIT_DISPLAY: return FVideoDisplay ? 1.0 : FDpiY / 100.0;
    case EMFPLUS_UNIT_POINT: return FDpiY / 72.0;
    case EMFPLUS_UNIT_INCH: return FDpiY;
    case EMFPLUS_UNIT_DOCUMENT: return FDpiY / 300.0;
    case EMFPLUS_UNIT_MILLIMETER: return FDpiY / 25.4;
    default: return 1.0;
  }
}

TXForm TEmfPlusPlayer::Total() const {
  const TXForm page{static_cast<float>(UnitPixelsX(FPageUnit) * FPageScale), 0, 0,
                    static_cast<float>(UnitPixelsY(FPageUnit) * FPageScale), 0, 0};
  return CombineTransform(FWorld, page);
}

TkvPoint TEmfPlusPlayer::Native(const TXForm& t, double x, double y) const {
  const double dx = x * t.eM11 + y * t.eM21 + t.eDx, dy = x * t.eM12 + y * t.eM22 + t.eDy;
  const TkvPoint p = FProcessor.DevicePoint(dx, dy);
  return {p.X + FProcessor.FStartX, p.Y + FProcessor.FStartY};
}

double TEmfPlusPlayer::NativeScale(const TXForm& t) const {
  const double area = std::fabs(double(t.eM11) * t.eM22 - double(t.eM12) * t.eM21);
  return std::sqrt(area * FProcessor.FDeviceFactorX * FProcessor.FDeviceFactorY);
}

void TEmfPlusPlayer::SetWorld(const TXForm& world) {
  if (world.IsFinite()) FWorld = world;
}

void TEmfPlusPlayer::MultiplyWorld(const TXForm& m, bool appends) {
  // Appended, the new transform applies after the current one; otherwise before it.
  SetWorld(appends ? CombineTransform(FWorld, m) : CombineTransform(m, FWorld));
}

void TEmfPlusPlayer::DoTransform(const TEmfPlusRecord& r) {
  switch (r.Type()) {
    case EMFPLUS_SETWORLDTRANSFORM: SetWorld(TEmfPlusTransform(r, 24).Matrix()); break;
    case EMFPLUS_RESETWORLDTRANSFORM: FWorld = TXForm{}; break;
    case EMFPLUS_MULTIPLYWORLDTRANSFORM: {
      const TEmfPlusTransform t(r, 24);
      MultiplyWorld(t.Matrix(), t.Appends());
      break;
    }
    case EMFPLUS_TRANSLATEWORLDTRANSFORM: {
      const TEmfPlusTransform t(r, 8);
      MultiplyWorld({1, 0, 0, 1, static_cast<float>(t.Value(0)), static_cast<float>(t.Value(1))}, t.Appends());
      break;
    }
    case EMFPLUS_SCALEWORLDTRANSFORM: {
      const TEmfPlusTransform t(r, 8);
      MultiplyWorld({static_cast<float>(t.Value(0)), 0, 0, static_cast<float>(t.Value(1)), 0, 0}, t.Appends());
      break;
    }
    case EMFPLUS_ROTATEWORLDTRANSFORM: {
      const TEmfPlusTransform t(r, 4);
      const double a = t.Value(0) * std::numbers::pi / 180;
      const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
      MultiplyWorld({c, s, -s, c, 0, 0}, t.Appends());
      break;
    }
    default: break;
  }
}

void TEmfPlusPlayer::DoSave(std::uint32_t index) {
  // As deep as a device context's saved states may go; beyond it a save is ignored.
  if (FSaved.size() >= MaxSavedDeviceStates) return;
  FSaved.push_back({index, FWorld, FPageUnit, FPageScale, FClip});
}

void TEmfPlusPlayer::DoRestore(std::uint32_t index) {
  // Restoring a state drops every state saved after it; an index never saved changes nothing.
  const auto it = std::find_if(FSaved.rbegin(), FSaved.rend(), [&](const TSavedState& s) { return s.Index == index; });
  if (it == FSaved.rend()) return;
  FWorld = it->World;
  FPageUnit = it->PageUnit;
  FPageScale = it->PageScale;
  // The clip saved with the state comes back; an unchanged one need not be shown again.
  if (it->Clip != FClip) ShowClip(it->Clip);
  FSaved.erase(std::prev(it.base()), FSaved.end());
}

}  // namespace seitenwerk
