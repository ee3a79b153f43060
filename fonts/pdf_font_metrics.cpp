// Measuring a font object's face once, at 1000 points: widths of the codes 32..255, descriptor
// flags and metrics, and whether the face is a TrueType face installed in the font's charset.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "fonts/kvPDFFont3.h"
#include "platform/base/Screen.h"
#include "platform/text/FontFiles.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {

constexpr int kMeasuringPoints = 1000;

// Faces that are selected through a font made by name in the symbol character set.
bool IsSymbolFace(const WideString& name) {
  static const WideString kSymbolFaces[] = {u"Symbol", u"Wingdings", u"Wingdings 2", u"Wingdings 3", u"Webdings",
                                            u"Marlett"};
  return std::find(std::begin(kSymbolFaces), std::end(kSymbolFaces), name) != std::end(kSymbolFaces);
}

// The font a symbol face is measured with: normal weight, upright, undecorated, symbol charset.
TFont SymbolFont(const TFont& font) {
  TFont symbol(font);
  symbol.SetStyle({});
  symbol.SetCharset(SYMBOL_CHARSET);
  return symbol;
}

// Pixels of the face at 1000 points as 1/1000 em.
double ToThousandths(double pixels) { return pixels / ScreenPixelsPerInch() * 72; }

}  // namespace

bool TkvPDFFont::IsTrueTypeFont(bool ACharset) {
  const WideString face = InstalledFaceName(FFont.Name());
  const TFont selected = IsSymbolFace(face) ? SymbolFont(FFont) : FFont;
  const TFontFileLocation file = MatchFontFile(face, selected.Style().Contains(TFontStyle::fsBold),
                                               selected.Style().Contains(TFontStyle::fsItalic));
  if (file.FileName.empty()) return false;
  if (!ACharset) return true;
  const TFontCharset charset = FFont.Charset() == DEFAULT_CHARSET ? SystemAnsiCharset() : FFont.Charset();
  const std::vector<TFontCharset> installed = FontFamilyCharsets(face);
  if (FFont.Charset() == DEFAULT_CHARSET && installed.size() == 1) {
    FFont.SetCharset(installed.front());
    return true;
  }
  return std::find(installed.begin(), installed.end(), charset) != installed.end();
}

// What measuring a face gives a font object, the same for every font object of that face, style,
// charset and pitch in the process: the metrics record apart from the object's number and the
// values that scale with its size, which are kept here per 1000 points.
struct TkvPDFFont::TMeasuredFace {
  explicit TMeasuredFace(const TFont& font) : Info(font) {}
  TkvPDFFontInfo Info;
  double StrikeoutSize = 0;
  double StrikeoutPosition = 0;
  double UnderscoreSize = 0;
  double UnderscorePosition = 0;
  TFontCharset Charset = DEFAULT_CHARSET;  // the font's charset once its face is known
};

namespace {

// Everything a measurement depends on: the font's face, style, charset and pitch, the two
// switches, and the process settings the measurement reads.
std::string MeasuredFaceKey(const TFont& font, bool subset, bool charset) {
  std::string key = WideToUtf8(font.Name());
  key += '\0';
  key += std::to_string(font.Style().Bits()) + ' ' + std::to_string(font.Charset()) + ' ' +
         std::to_string(static_cast<int>(font.Pitch())) + ' ' + std::to_string(subset) + std::to_string(charset) + ' ' +
         std::to_string(SystemAnsiCharset()) + ' ' + std::to_string(ScreenPixelsPerInch());
  return key;
}

std::mutex gMeasuredFacesLock;
std::unordered_map<std::string, std::shared_ptr<const TkvPDFFont::TMeasuredFace>> gMeasuredFaces;

}  // namespace

void TkvPDFFont::LoadFontInfo(bool ASubset, bool ACharset) {
  // Measuring asks the font system for hundreds of advances; documents of one process use the
  // same few faces again and again.
  const std::string key = MeasuredFaceKey(FFont, ASubset, ACharset);
  std::shared_ptr<const TMeasuredFace> face;
  {
    std::lock_guard lock(gMeasuredFacesLock);
    if (const auto known = gMeasuredFaces.find(key); known != gMeasuredFaces.end()) face = known->second;
  }
  if (!face) {
    face = std::make_shared<const TMeasuredFace>(MeasureFace(ASubset, ACharset));
    std::lock_guard lock(gMeasuredFacesLock);
    gMeasuredFaces.emplace(key, face);
  }
  TkvPDFFontInfo& info = *FFontInfo;
  const TkvPDFFontInfo ownSize = info;
  info = face->Info;
  info.FfiFontObjRef = ownSize.FfiFontObjRef;
  FFont.SetCharset(face->Charset);
  if (info.FfiType != TkvFontType::ftTrueType) {
    info.FfiStrikeoutSize = ownSize.FfiStrikeoutSize;
    info.FfiStrikeoutPosition = ownSize.FfiStrikeoutPosition;
    info.FfiUnderscoreSize = ownSize.FfiUnderscoreSize;
    info.FfiUnderscorePosition = ownSize.FfiUnderscorePosition;
    return;
  }
  const double size = FFont.Size();
  info.FfiStrikeoutSize = size * face->StrikeoutSize / 1000;
  info.FfiStrikeoutPosition = size * face->StrikeoutPosition / 1000;
  info.FfiUnderscoreSize = size * face->UnderscoreSize / 1000;
  info.FfiUnderscorePosition = size * face->UnderscorePosition / 1000;
}

TkvPDFFont::TMeasuredFace TkvPDFFont::MeasureFace(bool ASubset, bool ACharset) {
  TMeasuredFace face(FFont);
  TkvPDFFontInfo& info = face.Info;
  TFont measured;
  measured.SetCharset(FFont.Charset());
  measured.SetName(InstalledFaceName(FFont.Name()));
  measured.SetPitch(FFont.Pitch());
  measured.SetStyle(FFont.Style());
  measured.SetSize(kMeasuringPoints);
  if (FFont.Name() == u"Symbol") measured = SymbolFont(measured);

  const TTextMetric tm = GetTextMetrics(measured);
  const std::uint8_t pitch = tm.tmPitchAndFamily;
  constexpr std::uint8_t kType1Bits = TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_DEVICE;
  if ((pitch & TMPF_TRUETYPE) && IsTrueTypeFont(ACharset))
    info.FfiType = TkvFontType::ftTrueType;
  else if ((pitch & kType1Bits) == kType1Bits)
    info.FfiType = TkvFontType::ftType1;
  face.Charset = FFont.Charset();
  const bool fixedPitch = (pitch & TMPF_FIXED_PITCH) == 0;
  if (fixedPitch) info.FfiIsFixedPitch = true;

  // One question for all the codes: its answer is kept between runs.
  const std::vector<int> advances = GetCharWidths(measured, 32, 255);
  const auto width = [](int pixels) { return static_cast<std::int32_t>(std::nearbyint(ToThousandths(pixels))); };
  if (info.FfiIsFixedPitch && !ASubset) info.FfiMaxWidth = width(advances[0]);  // the space
  for (std::size_t c = 0; c < info.FfiWidths.size(); ++c) info.FfiWidths[c] = width(advances[c]);

  info.FfiFlags = 0;
  if (fixedPitch) info.FfiFlags += 1;
  if (pitch & FF_ROMAN) info.FfiFlags += 2;
  if (tm.tmCharSet == SYMBOL_CHARSET) info.FfiFlags += 4;
  if (pitch & FF_SCRIPT) info.FfiFlags += 8;
  if (tm.tmCharSet != SYMBOL_CHARSET) info.FfiFlags += 32;
  if (tm.tmItalic) info.FfiFlags += 64;

  info.FfiAscent = ToThousandths(tm.tmAscent);
  info.FfiDescent = -ToThousandths(std::abs(tm.tmDescent));
  info.FfiCapHeight = info.FfiAscent;
  info.FfiAvgWidth = tm.tmAveCharWidth / ScreenPixelsPerInch() * 72;
  if (!info.FfiIsFixedPitch) info.FfiMaxWidth = tm.tmMaxCharWidth / ScreenPixelsPerInch() * 72;
  info.FfiFontBBox.Top = static_cast<int>(std::nearbyint(info.FfiAscent));
  info.FfiFontBBox.Right = info.FfiMaxWidth;
  info.FfiFontBBox.Bottom = static_cast<int>(std::nearbyint(info.FfiDescent));

  if (info.FfiType != TkvFontType::ftTrueType) return face;
  const TOutlineTextMetric otm = GetOutlineTextMetrics(measured);
  info.FfiItalicAngle = otm.otmItalicAngle / 10;
  info.FfiStemV = 78;
  face.StrikeoutSize = ToThousandths(otm.otmsStrikeoutSize);
  face.StrikeoutPosition = ToThousandths(otm.otmsStrikeoutPosition);
  face.UnderscoreSize = ToThousandths(otm.otmsUnderscoreSize);
  face.UnderscorePosition = ToThousandths(otm.otmsUnderscorePosition);
  return face;
}

}  // namespace seitenwerk
