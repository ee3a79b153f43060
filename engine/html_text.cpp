// A line with inline style tags: one text item per run of equally styled text.

#include "engine/kvCstDocEng.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

namespace {

// The style a tag switches, and whether it switches it on; false for a tag without effect.
bool StyleOfTag(const WideString& tag, TFontStyle& style, bool& on) {
  const WideString upper = WideUpperCase(tag);
  on = upper.size() == 2;
  const WideString name = on ? upper.substr(1) : upper.size() == 3 && upper[1] == u'/' ? upper.substr(2) : u"";
  if (name == u"B") style = TFontStyle::fsBold;
  else if (name == u"I") style = TFontStyle::fsItalic;
  else if (name == u"U") style = TFontStyle::fsUnderline;
  else if (name == u"S") style = TFontStyle::fsStrikeOut;
  else return false;
  return true;
}

// Points per unit of the hand conversion; pixels need none.
double PointsPerUnit(TkvUnitType unit) {
  switch (unit) {
    case TkvUnitType::muInches: return 72;
    case TkvUnitType::muMM: return 2.83464;
    case TkvUnitType::muTwips: return 0.05;
    case TkvUnitType::muPoints:
    case TkvUnitType::muPixels: break;
  }
  return 1;
}

}  // namespace

void TkvCustomDocumentEngine::HTMLTextOut(double X, double Y, const WideString& HTMLText) {
  if (!FIsDocumentStarted) return;
  FNoSorting = false;
  const TkvUnitType unit = FMeasurementUnit;
  if (unit != TkvUnitType::muPixels) {
    X *= PointsPerUnit(unit) * PixelsPerPoint();
    Y *= PointsPerUnit(unit) * PixelsPerPoint();
  }
  SetMeasurementUnit(TkvUnitType::muPixels);
  // The unit comes back however the call ends.
  struct TRestoreUnit {
    TkvCustomDocumentEngine& Engine;
    TkvUnitType Unit;
    ~TRestoreUnit() { Engine.SetMeasurementUnit(Unit); }
  } restore{*this, unit};

  double x = UnitToNativeX(X) + FBandRect.Left;
  const double y = UnitToNativeY(Y) + FBandRect.Top;
  TFontStyles switchedOn;
  WideString run;
  // Every run is emitted, empty ones too; each moves the pen on by its width.
  const auto emit = [&] {
    if (CanDrawText() && IsInBand(x, y)) FTextItem = static_cast<TkvTextItem*>(AddDocumentItem(NewTextItem(x, y, run)));
    x += GetTextSize(run, *FFont).Width;
    run.clear();
  };
  bool escaped = false;
  for (std::size_t i = 0; i < HTMLText.size(); ++i) {
    const char16_t c = HTMLText[i];
    if (c == u'/' && !escaped) {
      if (i + 1 < HTMLText.size() && HTMLText[i + 1] == u'/') {
        run += u'/';
        ++i;
      } else {
        escaped = true;
      }
      continue;
    }
    if (c == u'<' && !escaped) {
      emit();
      std::size_t end = i;
      while (end < HTMLText.size() && HTMLText[end] != u'>' && HTMLText[end] != u' ') ++end;
      if (end < HTMLText.size() && HTMLText[end] == u'>') {
        TFontStyle style;
        bool on;
        if (StyleOfTag(HTMLText.substr(i, end - i), style, on)) {
          TFontStyles styles = FFont->Style();
          if (on) {
            styles.Include(style);
            switchedOn.Include(style);
          } else {
            styles.Exclude(style);
            switchedOn.Exclude(style);
          }
          FFont->SetStyle(styles);
        }
        i = end;
      } else {
        // A tag broken off by a blank is dropped up to the blank; the rest is text.
        i = end - 1;
      }
      continue;
    }
    if (c != u'>' || escaped) run += c;
    escaped = false;
  }
  emit();
  TFontStyles styles = FFont->Style();
  for (TFontStyle style : {TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline, TFontStyle::fsStrikeOut})
    if (switchedOn.Contains(style)) styles.Exclude(style);
  FFont->SetStyle(styles);
}

}  // namespace seitenwerk
