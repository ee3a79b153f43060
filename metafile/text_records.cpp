// Text records: logical fonts and their sizes under the map modes, text alignment, and text output
// as text items with their anchor, spacing, clip and opaque background.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "metafile/kvMetafileProcessor.h"
#include "platform/base/Screen.h"
#include "platform/base/Unicode.h"
#include "platform/metafile/EmfRecords.h"
#include "platform/metafile/WindowViewport.h"
#include "platform/text/FontSystem.h"
#include "platform/text/GlyphCharacters.h"
#include "platform/text/SymbolEncoding.h"
#include "platform/text/TextMeasurement.h"

namespace seitenwerk {

namespace {

using TA = TkvEMFAlignments;

// Sizes of more than 2^24 pixels or points, or none at all, come only from damaged records; they
// are bounded so that later unit conversions stay inside int.
int RoundHalfEven(double v) {
  if (std::isnan(v)) return 0;
  constexpr double limit = 1 << 24;
  return static_cast<int>(std::nearbyint(std::clamp(v, -limit, limit)));
}

// Points of a pixel height at the screen's resolution.
int PointSize(double height) { return RoundHalfEven(-height * 72 / ScreenPixelsPerInch()); }

// The Symbol face's codes stand for Greek letters and signs; where the face that stands in for it
// is another one, the text is written as those characters so that it shows and can be searched,
// as the raster player draws it.
bool WritesSymbolCodesAsUnicode(const TFont& font) {
  return WideCompareText(font.Name(), u"Symbol") == 0 && WideCompareText(ResolveFontFace(font).FamilyName, u"Symbol") != 0;
}

bool HasWideUnit(const WideString& text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 255; });
}

}  // namespace

void TkvMetafileProcessor::DoSetTextAlign(const TEmrValue& r) {
  std::uint32_t mode = r.Value();
  TkvEMFAlignment set{TA::TA_NOUPDATECP, TA::TA_LEFT, TA::TA_TOP};
  if ((mode & TA_BASELINE) == TA_BASELINE) {
    set = {TA::TA_NOUPDATECP, TA::TA_LEFT, TA::TA_BASELINE};
    mode &= ~TA_BASELINE;
  } else if (mode & TA_BOTTOM) {
    set = {TA::TA_NOUPDATECP, TA::TA_LEFT, TA::TA_BOTTOM};
    mode &= ~TA_BOTTOM;
  }
  if ((mode & TA_CENTER) == TA_CENTER) {
    set.Exclude(TA::TA_LEFT);
    set.Include(TA::TA_CENTER);
    mode &= ~TA_CENTER;
  } else if (mode & TA_RIGHT) {
    set.Exclude(TA::TA_LEFT);
    set.Include(TA::TA_RIGHT);
    mode &= ~TA_RIGHT;
  }
  if (mode & TA_UPDATECP) {
    set.Exclude(TA::TA_NOUPDATECP);
    set.Include(TA::TA_UPDATECP);
  }
  if (mode & TA_RTLREADING) set.Include(TA::TA_RTLREADING);
  FTextAlignment = set;
}

void TkvMetafileProcessor::DoExtCreateFont(const TEmrCreateFont& r) {
  auto entry = std::make_unique<TkvGDIOBJ>(TkvGDIOBJType::goFont);
  TkvFont& F = entry->FFont;
  F.SetName(r.FaceName());
  F.SetCharset(r.CharSet());
  switch (r.PitchAndFamily() & 3) {
    case 0: F.SetPitch(TFontPitch::fpDefault); break;
    case 1: F.SetPitch(TFontPitch::fpFixed); break;
    case 2: F.SetPitch(TFontPitch::fpVariable); break;
    default: break;
  }
  TFontStyles style;
  if (r.Italic() != 0) style.Include(TFontStyle::fsItalic);
  if (r.Weight() == 700) style.Include(TFontStyle::fsBold);
  if (r.Underline() != 0) style.Include(TFontStyle::fsUnderline);
  if (r.StrikeOut() != 0) style.Include(TFontStyle::fsStrikeOut);
  F.SetStyle(style);

  // Heights follow the points of the picture: a reference device other than the screen and the
  // engine's input resolution scale them as they scale coordinates.
  const double lfHeight = r.Height();
  const bool scaled = IsScaledMapMode(FMapMode);
  if (FMapMode != 0 && !scaled) F.SetHeight(r.Height());
  else F.SetSize(PointSize(lfHeight));
  if (scaled) {
    const int res = FEngine.InputXRes();
    const double e = res > 0 ? static_cast<double>(ScreenPixelsPerInch()) / res : 1.0;
    const double t = std::nearbyint(FViewPortExtent.cx / e);
    // A zero extent leaves the size the logical height gave; a mirroring one keeps the height's
    // sign, which tells a character height from a cell height.
    if (t != 0 && FWindowExtent.cx != 0)
      F.SetHeight(RoundHalfEven(F.Height() / std::fabs(FWindowExtent.cx / t) * e * FDeviceFactorY));
  } else if (FMapMode != 0) {
    // Fixed modes measure the height in physical units, MM_TEXT in device pixels.
    F.SetHeight(RoundHalfEven(F.Height() * FXForm.eM22 * std::fabs(ModeScaleY()) * NativeFactorY()));
  } else {
    F.SetSize(PointSize(lfHeight * FXForm.eM22 * NativeFactorY()));
  }
  // Only the scaled modes use the window's extent: in the others a size above 100 points is
  // what the picture draws (its advances say so), not a height in hundredths. Nor is it one
  // where the letters fit the picture (of a known height) as mapped.
  const bool fitsPicture = FHeight > 0 && std::abs(F.Height()) <= FHeight;
  if (F.Size() > 100 && FIsWindowsExt && scaled && !fitsPicture) F.SetSize(RoundHalfEven(F.Size() / 100.0));
  F.FRotateFont = r.Escapement();
  PutEntry(r.Handle(), std::move(entry));
}

void TkvMetafileProcessor::AppendOpaqueBox(const TRect& rcl) {
  const TkvPoint p1 = MapPoint(rcl.Left, rcl.Top), p2 = MapPoint(rcl.Right, rcl.Bottom);
  const TkvPoints points{{p1.X + FStartX, p1.Y + FStartY}, {p2.X + FStartX, p2.Y + FStartY}};
  if (p1.X != p2.X && p1.Y != p2.Y) {
    // The box is filled with the background colour whatever brush is selected: pictures that
    // paint gradients as opaque boxes under a null brush would otherwise lose them.
    auto box = NewPlainShape(TkvShapeType::stRectangle, points);
    box->Brush()->SetBitmap(nullptr);
    box->Brush()->SetStyle(TBrushStyle::bsSolid);
    box->Brush()->SetColor(FBKColor);
    box->Pen().SetStyle(TPenStyle::psClear);
    AppendItem(std::move(box));
  } else {
    auto line = NewPlainShape(TkvShapeType::stLine, points);
    line->Pen().SetColor(FCurrentBrush->Color());
    AppendItem(std::move(line));
  }
}

WideString TkvMetafileProcessor::DecodeText(const TEmrExtTextOut& r, bool& wide, std::vector<bool>& kept) const {
  wide = false;
  kept.clear();
  // A string that runs past the record's end keeps the characters the record holds.
  if (r.Options() & ETO_GLYPH_INDEX) {
    // Glyph ids of the selected font: read back as the characters they draw, so that the text
    // is drawn with those glyphs and stays searchable. Glyphs that cannot be told are dropped.
    std::vector<std::uint16_t> glyphs;
    if (r.Wide())
      for (char16_t unit : r.WideText(TEmfArrays::kHeld)) glyphs.push_back(unit);
    else
      for (char byte : r.AnsiText(TEmfArrays::kHeld)) glyphs.push_back(static_cast<std::uint8_t>(byte));
    WideString text;
    for (char16_t c : GlyphCharacters(*FCurrentFont, glyphs)) {
      kept.push_back(c != 0);
      if (c == 0) continue;
      if (c > 255) wide = true;
      text.push_back(c);
    }
    return text;
  }
  const bool symbolCodes = WritesSymbolCodesAsUnicode(*FCurrentFont);
  if (!r.Wide()) {
    std::string bytes;
    for (char c : r.AnsiText(TEmfArrays::kHeld)) {
      kept.push_back(c != 0);
      if (c != 0) bytes.push_back(c);
    }
    if (symbolCodes) {
      // Symbol codes are bytes of the face itself, not of a code page.
      WideString codes;
      for (char c : bytes) codes.push_back(static_cast<std::uint8_t>(c));
      const WideString text = SymbolTextToUnicode(codes);
      wide = HasWideUnit(text);
      return text;
    }
    const WideString text = AnsiToWide(bytes);
    // A code page of several bytes a character has no one advance per byte.
    if (text.size() != bytes.size()) kept.clear();
    return text;
  }
  WideString text;
  for (char16_t unit : r.WideText(TEmfArrays::kHeld)) {
    // A symbol-only font (or none chosen yet) reads the low byte as its character code.
    const char16_t c = FSymbolCharsetFontIdx == 1 ? unit : static_cast<char16_t>(unit & 0xFF);
    kept.push_back(c != 0);
    if (c == 0) continue;
    if (FSymbolCharsetFontIdx == 1 && c == u'\u2019') {
      text.push_back(u'\'');
      continue;
    }
    if (c > 255) wide = true;
    text.push_back(c);
  }
  if (symbolCodes) {
    text = SymbolTextToUnicode(text);
    wide = HasWideUnit(text);
  }
  return text;
}

void TkvMetafileProcessor::DoExtTextOut(const TEmrExtTextOut& r) {
  const std::uint32_t options = r.Options();
  // ETO_NO_RECT records carry no rectangle at all.
  const bool hasRect = (options & ETO_NO_RECT) == 0 && r.Record().Size() >= 72;
  const TRect rcl = hasRect ? r.ClipRect() : TRect{0, 0, -1, -1};
  if ((options & ETO_OPAQUE) && hasRect && rcl != TRect{0, 0, -1, -1} && FProcessShape) AppendOpaqueBox(rcl);
  if (r.CharCount() == 0) return;

  bool wide = false;
  std::vector<bool> kept;
  const WideString text = DecodeText(r, wide, kept);
  auto item = std::make_unique<TkvTextItem>();
  item->SetIsFromMetafile(true);
  item->SetIsWideString(wide);

  // Advances in native units, one per kept character; a short array leaves the spacing natural.
  // With ETO_PDY the array holds (dx, dy) pairs, of which the horizontal advances are kept. A
  // dropped character's advance goes to the character before it, so the ones after stay put.
  const std::vector<std::int32_t> dx = r.Dx(TEmfArrays::kHeld);
  const std::size_t stride = (options & ETO_PDY) ? 2 : 1;
  const double advanceScale = FXForm.eM11 * ModeScaleX() * NativeFactorX();
  double W = 0;
  if (dx.size() >= std::size_t{r.CharCount()} * stride) {
    std::vector<double>& spacing = item->FCharSpaceArray;
    for (std::size_t i = 0; i < r.CharCount(); ++i) {
      const double advance = dx[i * stride] * advanceScale;
      W += advance;
      if (i < kept.size() && kept[i]) spacing.push_back(advance);
      else if (!spacing.empty()) spacing.back() += advance;
    }
    if (spacing.size() != text.size()) spacing.clear();
  }
  const bool update = FTextAlignment.Contains(TA::TA_UPDATECP) && FCombineCharsToSentence;
  TkvPoint p = update ? MapPoint(FCurrentPathPoint.X, FCurrentPathPoint.Y) : MapPoint(r.Reference().X, r.Reference().Y);
  if (update) p.X += FUpdatePathX;
  item->SetX(p.X + FStartX);
  item->SetY(p.Y + FStartY);
  if (options & ETO_CLIPPED) {
    const TkvRect clip = MapRect(rcl.Left, rcl.Top, rcl.Right, rcl.Bottom);
    item->SetIsClipRect(true);
    item->SetClipRect({clip.Left + FStartX, clip.Top + FStartY, clip.Right + FStartX, clip.Bottom + FStartY});
  }
  item->SetFont(*FCurrentFont);
  // A mapping that mirrors the page (y growing upwards, as in the fixed modes or under a negative
  // extent) turns the escapement the other way round as seen on the page, while the glyphs stay
  // upright.
  const double mirror = ModeScaleX() * ModeScaleY() * (FXForm.eM11 * FXForm.eM22 - FXForm.eM12 * FXForm.eM21);
  const int escapement = RoundHalfEven(FCurrentFont->FRotateFont / 10.0);
  item->SetRotationAngle(mirror < 0 && escapement % 360 != 0 ? 360 - ((escapement % 360) + 360) % 360 : escapement);
  if (update) {
    const double w = MeasureText(text, item->Font()).Width;
    FUpdatePathX += FTextAlignment.Contains(TA::TA_RIGHT) ? -w : w;
  }
  if (FTextAlignment.Contains(TA::TA_RTLREADING)) item->SetBiDiMode(TBiDiMode::bdRightToLeft);
  const TkvPoint anchor = AdjustTextPosition(text, item->Font(), item->RotationAngle(), W, item->X(), item->Y());
  item->SetX(anchor.X);
  item->SetY(anchor.Y);
  item->Font().SetColor(FTextColor);
  item->Brush().SetColor(FBKColor);
  if (FBKMode == 1) item->Brush().SetStyle(TBrushStyle::bsClear);
  item->Lines().Add(text);
  AppendItem(std::move(item));
  FJustProcessedTextItem = 3;
}

TkvPoint TkvMetafileProcessor::AdjustTextPosition(const WideString& text, const TFont& font, int angle, double W,
                                                  double X, double Y) const {
  const double r = angle * std::numbers::pi / 180;
  const int res = FEngine.InputYRes();
  const double native = res > 0 ? static_cast<double>(ScreenPixelsPerInch()) / res : 1.0;
  const bool top = FTextAlignment.Contains(TA::TA_TOP), baseline = FTextAlignment.Contains(TA::TA_BASELINE),
             bottom = FTextAlignment.Contains(TA::TA_BOTTOM);
  // Drop: how far the reference point lies below the top along the text's vertical.
  double drop = 0;
  // The page puts the baseline the face's ascent below the anchor, so the baseline drops by the
  // ascent: by the em it would stand too high, and a cell height (a negative size) would even
  // move the text down below its reference point.
  if (baseline) drop = GetTextMetrics(font).tmAscent * native;
  else if (bottom) drop = MeasureText(text, font).Height * native;
  else if (!top) return {X, Y};
  // Run: how far it lies after the start along the text's direction.
  double run = 0;
  if (FTextAlignment.Contains(TA::TA_CENTER)) run = W / 2;
  else if (FTextAlignment.Contains(TA::TA_RIGHT)) run = W;
  else if (!FTextAlignment.Contains(TA::TA_LEFT)) return {X, Y};
  // Both offsets turned with the text: the run along (cos r, −sin r), the drop along (sin r, cos r).
  // This is the corner-distance form L·cos g, L·sin g written without its arctangent, which has no
  // limit trouble when the run is zero.
  return {X - run * std::cos(r) - drop * std::sin(r), Y + run * std::sin(r) - drop * std::cos(r)};
}

}  // namespace seitenwerk
