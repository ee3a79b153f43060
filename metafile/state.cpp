// Playback state: logical-to-native mapping, window and viewport, world transform, simple modes,
// saving and restoring the state, and the end of the record stream.

#include <algorithm>
#include <cmath>
#include <string>

#include "metafile/kvMetafileProcessor.h"
#include "platform/base/Screen.h"
#include "platform/metafile/EmfRecords.h"
#include "platform/metafile/ShownArea.h"
#include "platform/metafile/WindowViewport.h"

namespace seitenwerk {

namespace {

// value × num div denom with 32-bit products and quotients truncated toward zero; a zero
// denominator leaves the value as it is. The translator keeps this 32-bit arithmetic where a
// device context computes in wider numbers.
std::int32_t ScaleExtent(std::int32_t value, std::int32_t num, std::int32_t denom) {
  if (denom == 0) return value;
  const auto product = static_cast<std::int32_t>(static_cast<std::int64_t>(value) * num);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(product) / denom);
}

}  // namespace

TXForm CombineTransform(const TXForm& a, const TXForm& b) {
  const double a11 = a.eM11, a12 = a.eM12, a21 = a.eM21, a22 = a.eM22, adx = a.eDx, ady = a.eDy;
  const double b11 = b.eM11, b12 = b.eM12, b21 = b.eM21, b22 = b.eM22, bdx = b.eDx, bdy = b.eDy;
  return {static_cast<float>(a11 * b11 + a12 * b21), static_cast<float>(a11 * b12 + a12 * b22),
          static_cast<float>(a21 * b11 + a22 * b21), static_cast<float>(a21 * b12 + a22 * b22),
          static_cast<float>(adx * b11 + ady * b21 + bdx), static_cast<float>(adx * b12 + ady * b22 + bdy)};
}

namespace {

// Screen pixels per device pixel of a reference device that has `pixels` across `millimetres`.
// The header gives whole millimetres, so a device within 2 % of the screen's resolution is taken
// to be the screen itself.
double DeviceFactor(std::int32_t pixels, std::int32_t millimetres) {
  if (pixels <= 0 || millimetres <= 0) return 1.0;
  const double factor = ScreenPixelsPerInch() * (millimetres / 25.4) / pixels;
  return std::fabs(factor - 1.0) < 0.02 ? 1.0 : factor;
}

}  // namespace

double TkvMetafileProcessor::NativeFactorX() const {
  const int res = FEngine.InputXRes();
  return (res > 0 ? static_cast<double>(ScreenPixelsPerInch()) / res : 1.0) * FDeviceFactorX;
}

double TkvMetafileProcessor::NativeFactorY() const {
  const int res = FEngine.InputYRes();
  return (res > 0 ? static_cast<double>(ScreenPixelsPerInch()) / res : 1.0) * FDeviceFactorY;
}

void TkvMetafileProcessor::DoHeader(const TEmrHeader& r) {
  // Logical units of MM_TEXT are pixels of the reference device. A metafile recorded against a
  // printer (1200 dpi, say) would otherwise come out many times the size of its own frame.
  const TSize device = r.Device(), millimetres = r.Millimeters();
  const std::int32_t devX = device.cx, devY = device.cy, mmX = millimetres.cx, mmY = millimetres.cy;
  FDeviceFactorX = DeviceFactor(devX, mmX);
  FDeviceFactorY = DeviceFactor(devY, mmY);
  // The picture is its frame: a frame that does not start at the device origin moves the
  // drawing, as playing the metafile into a rectangle would. The frame is in 0.01 mm.
  auto toDevice = [](std::int32_t hundredths, std::int32_t pixels, std::int32_t millimetres) {
    if (pixels <= 0 || millimetres <= 0) return hundredths * (ScreenPixelsPerInch() / 2540.0);
    return hundredths * static_cast<double>(pixels) / (millimetres * 100.0);
  };
  const TRect frame = r.Frame();
  FFrameOriginX = toDevice(frame.Left, devX, mmX);
  FFrameOriginY = toDevice(frame.Top, devY, mmY);
  const double frameWidth = toDevice(frame.Right, devX, mmX) - FFrameOriginX;
  const double frameHeight = toDevice(frame.Bottom, devY, mmY) - FFrameOriginY;
  const TDeviceArea shown = ShownArea({FFrameOriginX, FFrameOriginY, frameWidth, frameHeight}, r.Bounds());
  if (shown.Width != frameWidth || shown.Height != frameHeight || shown.Left != FFrameOriginX ||
      shown.Top != FFrameOriginY) {
    FFrameOriginX = shown.Left;
    FFrameOriginY = shown.Top;
    FDeviceFactorX *= frameWidth / shown.Width;
    FDeviceFactorY *= frameHeight / shown.Height;
  }
}

TkvPoint TkvMetafileProcessor::DevicePoint(double x, double y) const {
  return {(x - FFrameOriginX) * FDeviceFactorX, (y - FFrameOriginY) * FDeviceFactorY};
}

TkvPoint TkvMetafileProcessor::TransformPoint(double x, double y) const {
  return {x * FXForm.eM11 + y * FXForm.eM21 + FXForm.eDx, x * FXForm.eM12 + y * FXForm.eM22 + FXForm.eDy};
}

double TkvMetafileProcessor::ModeScaleX() const {
  if (IsScaledMapMode(FMapMode)) return FMapMXmul;
  // Fixed modes measure in physical units; the translator takes device pixels from the screen's
  // resolution and the reference device's factor, not from a device context's extents.
  if (const auto units = FixedMapModeUnits(FMapMode)) return ScreenPixelsPerInch() / FDeviceFactorX / units->PerInch;
  return 1.0;
}

double TkvMetafileProcessor::ModeScaleY() const {
  if (IsScaledMapMode(FMapMode)) return FMapMYmul;
  // The fixed modes have y growing upward.
  if (const auto units = FixedMapModeUnits(FMapMode)) return -ScreenPixelsPerInch() / FDeviceFactorY / units->PerInch;
  return 1.0;
}

TkvPoint TkvMetafileProcessor::MapExtent(double x, double y) const {
  const TkvPoint t = TransformPoint(x, y);
  return {(t.X - FWindowOrigin.X) * ModeScaleX() * NativeFactorX(),
          (t.Y - FWindowOrigin.Y) * ModeScaleY() * NativeFactorY()};
}

TkvPoint TkvMetafileProcessor::MapPoint(double x, double y) const {
  // The viewport origin is in device units: only the reference device's scale applies to it.
  const TkvPoint e = MapExtent(x, y);
  const TkvPoint origin = DevicePoint(FViewPortOrigin.X, FViewPortOrigin.Y);
  return {e.X + origin.X, e.Y + origin.Y};
}

TkvRect TkvMetafileProcessor::MapRect(double left, double top, double right, double bottom) const {
  const TkvPoint a = MapPoint(left, top);
  const TkvPoint b = MapPoint(right, bottom);
  return {a.X, a.Y, b.X, b.Y};
}

void TkvMetafileProcessor::UpdateMapFactors() {
  // The translator's factors change only when extents do, and take extents set in any mode (a
  // device context ignores those set outside the scaled modes).
  if (!IsScaledMapMode(FMapMode)) return;
  const TExtentScale scale = ScaleOfExtents(FMapMode, FWindowExtent.cx, FWindowExtent.cy, FViewPortExtent.cx,
                                            FViewPortExtent.cy, {FMapMXmul, FMapMYmul});
  FMapMXmul = scale.X;
  FMapMYmul = scale.Y;
}

TColor TkvMetafileProcessor::ValidColor(std::uint32_t c) {
  return (c >> 24) == 0 ? static_cast<TColor>(c) : 0;
}

void TkvMetafileProcessor::DoSetWindowExtEx(const TEmrExtent& r) {
  FWindowExtent = r.Extent();
  UpdateMapFactors();
  FIsWindowsExt = true;
}

void TkvMetafileProcessor::DoSetWindowOrgEx(const TEmrPoint& r) { FWindowOrigin = r.Point(); }

void TkvMetafileProcessor::DoSetViewportExtEx(const TEmrExtent& r) {
  FViewPortExtent = r.Extent();
  UpdateMapFactors();
}

void TkvMetafileProcessor::DoSetViewportOrgEx(const TEmrPoint& r) { FViewPortOrigin = r.Point(); }

void TkvMetafileProcessor::DoScaleViewportExtEx(const TEmrScaleExtent& r) {
  FViewPortExtent.cx = ScaleExtent(FViewPortExtent.cx, r.XNum(), r.XDenom());
  FViewPortExtent.cy = ScaleExtent(FViewPortExtent.cy, r.YNum(), r.YDenom());
  UpdateMapFactors();
}

void TkvMetafileProcessor::DoScaleWindowExtEx(const TEmrScaleExtent& r) {
  FWindowExtent.cx = ScaleExtent(FWindowExtent.cx, r.XNum(), r.XDenom());
  FWindowExtent.cy = ScaleExtent(FWindowExtent.cy, r.YNum(), r.YDenom());
  UpdateMapFactors();
}

void TkvMetafileProcessor::DoSetMapMode(const TEmrValue& r) {
  FMapMode = r.Value();
  // Unlike a device context, the translator's MM_TEXT also resets both origins.
  if (FMapMode != MM_TEXT) return;
  FViewPortOrigin = {};
  FViewPortExtent = {1, 1};
  FWindowOrigin = {};
  FWindowExtent = {1, 1};
  FMapMXmul = 1.0;
  FMapMYmul = 1.0;
}

void TkvMetafileProcessor::DoSetWorldTransform(const TEmrTransform& r) {
  const TXForm x = r.XForm();
  if (x.IsFinite()) FXForm = x;
}

void TkvMetafileProcessor::DoModifyWorldTransform(const TEmrTransform& r) {
  const TXForm x = r.XForm();
  if (!x.IsFinite()) return;
  switch (r.Mode()) {
    case MWT_IDENTITY: FXForm = TXForm{}; break;
    case MWT_LEFTMULTIPLY: FXForm = CombineTransform(x, FXForm); break;
    case MWT_RIGHTMULTIPLY: FXForm = CombineTransform(FXForm, x); break;
    default: FXForm = x; break;
  }
}

void TkvMetafileProcessor::DoMoveToEx(const TEmrPoint& r) {
  FCurrentPathPoint = r.Point();
  FUpdatePathX = 0;
  if (!FInPath) return;
  // Inside a path the move starts a new figure; without it the next line would go on from the
  // end of the last one.
  auto item = std::make_unique<TkvPolyDrawItem>();
  FPolyDrawItem = item.get();
  item->FNoPoints = 1;
  item->SetPoints();
  item->FPoints[0] = NativePoint(FCurrentPathPoint.X, FCurrentPathPoint.Y);
  item->FOperations[0] = PT_MOVETO;
  AppendItem(std::move(item));
}

void TkvMetafileProcessor::DoSimpleState(const TEmrValue& r) {
  const std::uint32_t value = r.Value();
  switch (r.Record().Type()) {
    case EMR_SETBKMODE: FBKMode = static_cast<std::uint8_t>(value & 0xFF); break;
    case EMR_SETPOLYFILLMODE: FPolyFillMode = value; break;
    case EMR_SETROP2: FROP2 = value; break;
    case EMR_SETSTRETCHBLTMODE: FStretchMode = value; break;
    case EMR_SETICMMODE: FICMMode = value; break;
    case EMR_SETMITERLIMIT: FMiterLimit = TEmrMiterLimit(r.Record()).Limit(); break;
    case EMR_SETTEXTCOLOR: FTextColor = ValidColor(value); break;
    case EMR_SETBKCOLOR: FBKColor = ValidColor(value); break;
    default: break;
  }
}

void TkvMetafileProcessor::DoSaveDC() {
  // Beyond the deepest nesting a save is ignored; its restore then restores an older state.
  if (FMetaState.size() >= MaxSavedDeviceStates) return;
  auto state = std::make_unique<TkvMetaState>();
  state->FFont.Assign(*FCurrentFont);
  state->FBrush.Assign(*FCurrentBrush);
  state->FPen.Assign(*FCurrentPen);
  state->FCurrentTextColor = FTextColor;
  state->FBKMode = FBKMode;
  state->FMapMode = FMapMode;
  state->FXForm = FXForm;
  state->FWinExtent = FWindowExtent;
  state->FViewExtent = FViewPortExtent;
  state->FWinOrg = FWindowOrigin;
  state->FViewOrg = FViewPortOrigin;
  state->FTextAlign = FTextAlignment;
  FMetaState.push_back(std::move(state));
}

void TkvMetafileProcessor::DoRestoreDC(const TEmrRestoreDC& r) {
  std::int64_t n = r.Relative();
  if (!FMetaState.empty() && n != 0) {
    if (n < 0) n += static_cast<std::int64_t>(FMetaState.size());
    if (n >= 0 && n < static_cast<std::int64_t>(FMetaState.size())) {
      const auto it = FMetaState.begin() + n;
      const TkvMetaState& s = **it;
      FCurrentFont->Assign(s.FFont);
      FCurrentBrush->Assign(s.FBrush);
      FCurrentPen->Assign(s.FPen);
      FBKMode = static_cast<std::uint8_t>(s.FBKMode);
      FMapMode = s.FMapMode;
      FXForm = s.FXForm;
      FWindowOrigin = s.FWinOrg;
      FWindowExtent = s.FWinExtent;
      FViewPortOrigin = s.FViewOrg;
      FViewPortExtent = s.FViewExtent;
      FTextColor = s.FCurrentTextColor;
      FTextAlignment = s.FTextAlign;
      UpdateMapFactors();
      // Restoring a state pops every state saved after it as well, so that keys stay indices.
      FMetaState.erase(it, FMetaState.end());
    }
  }
  FClipRect = {};
  AppendClipRestore();
}

void TkvMetafileProcessor::DoEOF() {
  auto item = std::make_unique<TkvEOFItem>();
  FEOFItem = item.get();
  FEOFItem->SetStatus(true);
  FIsClipRect = false;
  AppendItem(std::move(item));
}

}  // namespace seitenwerk
