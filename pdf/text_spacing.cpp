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

}  // namespace

std::string TkvCustomPDFEngine::GetSpacedShowText(const TkvRunStore& Run, const TkvPDFFont& PDFFont, double& Width) {
  const std::vector<double>& advances = FCurrentTextObj->FCharSpaceArray;
  const auto start = static_cast<std::size_t>(std::max(0, Run.RunInfo.StartPos));
  const double size = std::abs(Run.Font.Size());
  const double m = FPixelToPointMultiplier;
  // Adjustments are in thousandths of text space, positive to the left.
  auto adjustment = [&](double natural, double advance) {
    return FormatNumber(size > 0 ? (natural - advance) / size * 1000 * m : 0);
  };
  std::string text = "[";
  Width = 0;

  if (!Run.RunInfo.ScriptProcessingRequired) {
    for (std::size_t j = 0; j < Run.RunText.size(); ++j) {
      const char16_t c = Run.RunText[j];
      if (j > 0) {
        const char16_t previous = Run.RunText[j - 1];
        const double natural = previous >= 32 && previous <= 255
                                   ? PointsToPixels(PDFFont.FontInfo().FfiWidths[previous - 32]) * size / 1000
                                   : GetWideTextSize(WideString(1, previous), Run.Font).Width;
        text += adjustment(natural, advances[start + j - 1]);
      }
      text.append("(").append(LiteralCharacter(c)).append(")");
      Width += advances[start + j];
    }
    return text + "] TJ";
  }

  // Clusters: each starts at a glyph that some character's logical cluster names, and holds the
  // glyphs up to the next start and the characters that name it.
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
  // The advance the PDF viewer uses: the width array's value for the glyph, in pixels.
  auto natural = [&](int g) {
    const double thousandths = std::nearbyint(glyphs.Items(g)->AdvWidth() / static_cast<double>(ScreenPixelsPerInch()) * 72);
    return PointsToPixels(thousandths) * size / 1000;
  };
  double clusterNatural = 0;
  int clusterStart = 0;
  for (int g = 0; g < glyphCount; ++g) {
    if (g > 0 && isStart[g]) {
      text += adjustment(clusterNatural, target[clusterStart]);
      Width += target[clusterStart];
      clusterNatural = 0;
      clusterStart = g;
    }
    clusterNatural += natural(g);
    text += HexGlyph(glyphs.Items(g)->ID());
  }
  Width += clusterNatural;
  return text + "] TJ";
}

}  // namespace seitenwerk
