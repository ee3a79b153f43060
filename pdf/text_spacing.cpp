// Text from metafiles keeps the metafile's own advances: each gap between characters (simple
// runs) or glyph clusters (shaped runs) is corrected in a TJ array by the difference between
// the font's advance and the metafile's.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pdf/PdfFormatting.h"
#include "pdf/TextRuns.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/base/Screen.h"

namespace seitenwerk {

namespace {

// A character of a literal string inside a TJ array.
std::string LiteralCharacter(char16_t c) {
  const char byte = static_cast<char>(c & 0xFF);
  if (byte == '(' || byte == ')' || byte == '\\') return std::string("\\") + byte;
  return std::string(1, byte);
}

std::string HexGlyph(std::uint16_t id) {
  char buffer[7];
  std::snprintf(buffer, sizeof buffer, "<%04X>", static_cast<unsigned>(id));
  return buffer;
}

// How far the metafile's advances may differ from the glyphs' own before the glyphs are scaled
// to them; advances narrower than the first bound or wider than the last are kept as spacing
// (stacked or spread text) without scaling.
constexpr double kNarrowestFit = 0.4;
constexpr double kHintedFit = 0.03;
constexpr double kWidestFit = 1.15;

}  // namespace

std::string TkvCustomPDFEngine::GetSpacedShowText(const TkvRunStore& Run, const TkvPDFFont& PDFFont, double& Width) {
  const std::vector<double>& advances = FCurrentTextObj->FCharSpaceArray;
  const auto start = static_cast<std::size_t>(std::max(0, Run.RunInfo.StartPos));
  const double size = std::abs(Run.Font.Size());
  const double m = FPixelToPointMultiplier;

  // The show text as pieces (a character of a simple run, a glyph cluster of a shaped one), each
  // with its natural advance and the metafile's advance for it.
  std::vector<std::string> pieces;
  std::vector<double> naturals, targets;
  if (!Run.RunInfo.ScriptProcessingRequired) {
    for (std::size_t j = 0; j < Run.RunText.size(); ++j) {
      const char16_t c = Run.RunText[j];
      pieces.push_back("(" + LiteralCharacter(c) + ")");
      naturals.push_back(c >= 32 && c <= 255 ? PointsToPixels(PDFFont.FontInfo().FfiWidths[c - 32]) * size / 1000
                                             : GetWideTextSize(WideString(1, c), Run.Font).Width);
      targets.push_back(advances[start + j]);
    }
  } else {
    // Clusters: each starts at a glyph that some character's logical cluster names, and holds
    // the glyphs up to the next start and the characters that name it.
    const TkvGlyphInfoList& glyphs = *Run.GlyphInfoList;
    const int glyphCount = glyphs.Count();
    std::vector<bool> isStart(static_cast<std::size_t>(glyphCount), false);
    std::vector<double> target(static_cast<std::size_t>(glyphCount), 0);
    for (std::size_t j = 0; j < Run.LogClust.size() && j < Run.RunText.size(); ++j) {
      const std::uint16_t g = Run.LogClust[j];
      if (g >= glyphCount) continue;
      isStart[g] = true;
      target[g] += advances[start + j];
    }
    if (glyphCount > 0) isStart[0] = true;
    for (int g = 0; g < glyphCount; ++g) {
      // The advance the PDF viewer uses: the width array's value for the glyph, in pixels.
      const double thousandths =
          std::nearbyint(glyphs.Items(g)->AdvWidth() / static_cast<double>(ScreenPixelsPerInch()) * 72);
      const double natural = PointsToPixels(thousandths) * size / 1000;
      if (isStart[g] || pieces.empty()) {
        pieces.push_back(HexGlyph(glyphs.Items(g)->ID()));
        naturals.push_back(natural);
        targets.push_back(target[g]);
      } else {
        pieces.back() += HexGlyph(glyphs.Items(g)->ID());
        naturals.back() += natural;
      }
    }
  }

  // Glyphs wider than the advances the metafile gives them (a font measured for another
  // device, a wider substitute face) would run into each other, and glyphs a little narrower
  // (advances hinted at a small size) stand apart like words: they are scaled to fit. Blanks
  // and the last piece, whose advances may be stretched on purpose or not matter, are left out
  // of the comparison.
  double natural = 0, target = 0;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    if (!Run.RunInfo.ScriptProcessingRequired && Run.RunText[i] == u' ') continue;
    natural += naturals[i];
    target += targets[i];
  }
  const double fit = natural > 0 ? target / natural : 1.0;
  const bool scaled = (fit >= kNarrowestFit && fit < 1 - kHintedFit) || (fit > 1 + kHintedFit && fit <= kWidestFit);
  const double scale = scaled ? fit : 1.0;
  // The run ends after the metafile's advances; a shaped run's last cluster keeps its own.
  Width = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    Width += i + 1 < pieces.size() || !Run.RunInfo.ScriptProcessingRequired ? targets[i] : naturals[i] * scale;
  // Adjustments are in thousandths of text space, positive to the left; the horizontal scale
  // applies to them as well.
  std::string text = scaled ? FormatNumber(scale * 100) + " Tz [" : "[";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += FormatNumber(size > 0 ? (naturals[i - 1] - targets[i - 1] / scale) / size * 1000 * m : 0);
    text += pieces[i];
  }
  return text + "] TJ";
}

}  // namespace seitenwerk
