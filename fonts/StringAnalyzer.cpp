#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "fonts/kvGlyphInfo.h"
#include "platform/text/FontSystem.h"
#include "platform/text/TextShaping.h"

namespace seitenwerk {

namespace {
bool IsPlain(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit >= 32 && unit <= 255; });
}

int MissingGlyphCount(const TShapedText& shaped) {
  return static_cast<int>(
      std::count_if(shaped.Glyphs.begin(), shaped.Glyphs.end(), [](const TShapedGlyph& glyph) { return glyph.Id == 0; }));
}

struct TShapingOutcome {
  TShapedText Shaped;
  TFont Font;
  bool IsFontMapped = false;
};

// Shapes a run in the line's font and, while glyphs are missing, in the fallback faces: those
// that shaped earlier runs (the most recent first), then the face font linking picks for the run,
// then the installed faces in order. When no face has every glyph, the run is written in the face
// that misses the fewest (the line's own font among equals), so that its other characters are
// kept.
TShapingOutcome ShapeWithFallback(std::u16string_view run, const TScriptAnalysis& analysis, const TFont& font,
                                  TkvMapFont& mapFont) {
  TShapingOutcome best{ShapeText(run, analysis, font), font, false};
  if (!best.Shaped.MissingGlyphs) return best;
  int bestMissing = MissingGlyphCount(best.Shaped);
  // Shaping a run in every installed face is slow. Once the first fallback face has failed too, a
  // face whose character map already lacks as many of the run's characters as the best face
  // misses glyphs is passed over: it can be neither chosen nor better.
  std::optional<std::vector<char32_t>> needingOwnGlyph;
  int usedFontIndex = 0;
  int installedFontIndex = 0;
  bool fontLinkingTried = false;
  const bool verticalFont = !font.Name().empty() && font.Name()[0] == u'@';
  for (;;) {
    std::unique_ptr<TFont> next;
    if (usedFontIndex < mapFont.AllUsedFonts().Count()) {
      next = mapFont.GetNextFontFromUsedList(font, usedFontIndex);
      if (!verticalFont && !next->Name().empty() && next->Name()[0] == u'@') next->SetName(next->Name().substr(1));
    } else if (fontLinkingTried) {
      if (installedFontIndex >= mapFont.SysFontList().Count()) break;
      next = mapFont.GetNextInstalledFont(font, installedFontIndex);
    } else {
      fontLinkingTried = true;
      next = mapFont.GetMappedFont(WideString(run), font);
      if (mapFont.PrevCodePages() == 0 || WideCompareText(next->Name(), font.Name()) == 0)
        next = mapFont.GetNextInstalledFont(font, installedFontIndex);
    }
    // Only the face changes: a default font from font linking must not shape at its own size.
    TFont candidate = font;
    candidate.SetName(next->Name());
    if (needingOwnGlyph && !needingOwnGlyph->empty() &&
        CountCharactersWithoutGlyph(*needingOwnGlyph, candidate) >= bestMissing)
      continue;
    TShapedText shaped = ShapeText(run, analysis, candidate);
    if (!shaped.MissingGlyphs) return {std::move(shaped), candidate, true};
    const int missing = MissingGlyphCount(shaped);
    if (missing < bestMissing) {
      bestMissing = missing;
      best = {std::move(shaped), candidate, true};
    }
    if (!needingOwnGlyph) needingOwnGlyph = CharactersOnlyTheirGlyphShows(run);
  }
  return best;
}
}  // namespace

void TkvStringAnalyzer::StringAnalyze(const WideString& AText, TBiDiMode ABiDiMode, const TFont& AFont,
                                      const TkvScriptRunCallback& AScriptRunCallback, TkvMapFont& AMapFont) {
  if (AText.empty() || !AScriptRunCallback) return;
  FMapFont = &AMapFont;
  const bool rightToLeft = IsRightToLeft(ABiDiMode);
  const std::vector<TScriptItem> items = ItemizeText(AText, rightToLeft);
  std::vector<std::uint8_t> levels;
  levels.reserve(items.size());
  for (const TScriptItem& item : items) levels.push_back(item.Analysis.Level);
  const std::vector<int> visualOrder = LayoutItems(levels);
  const int count = static_cast<int>(items.size());
  const bool latinFace = FMapFont->IsLatinUnicodeRangePresent(AFont);
  int glyphCounter = 0;

  for (int p = 0; p < count; ++p) {
    const int i = visualOrder[static_cast<std::size_t>(p)];
    const TScriptItem& item = items[static_cast<std::size_t>(i)];
    const int start = item.CharPos;
    const int end = i + 1 < count ? items[static_cast<std::size_t>(i) + 1].CharPos : static_cast<int>(AText.size());
    const WideString runText = AText.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    const bool plain = IsPlain(runText);
    const bool complex = IsComplexText(runText);

    TkvRunInfo info;
    info.StartPos = start;
    info.EndPos = end;
    std::unique_ptr<TkvGlyphInfoList> glyphs;
    if (!rightToLeft && latinFace && !complex && plain) {
      info.MappedFontName = AFont.Name();
      AScriptRunCallback(runText, p, count, glyphs, info, TkvWordArray(runText.size(), 0));
      continue;
    }

    TShapingOutcome outcome = ShapeWithFallback(runText, item.Analysis, AFont, *FMapFont);
    if (!latinFace && plain && !complex) FMapFont->AddUnicodeRangeMappedFont(AFont.Name(), outcome.Font.Name());
    info.MappedFontName = outcome.Font.Name();
    info.IsFontMapped = outcome.IsFontMapped;
    info.ScriptProcessingRequired = true;
    const std::vector<TShapedGlyph>& shaped = outcome.Shaped.Glyphs;
    if (complex) info.GlyphType.Include(TkvGlyphType::gdComplex);
    if (!complex && shaped.size() < runText.size()) info.GlyphType.Include(TkvGlyphType::gdLigature);
    if (item.Analysis.RightToLeft()) info.GlyphType.Include(TkvGlyphType::gdRTL);
    // Only a face that drew the whole run is tried first for later runs.
    if (!outcome.Shaped.MissingGlyphs) FMapFont->AddUsedFont(outcome.Font.Name());

    glyphs = std::make_unique<TkvGlyphInfoList>(true);
    info.VisAttr.reserve(shaped.size());
    for (const TShapedGlyph& glyph : shaped) {
      glyphs->Add(std::make_unique<TkvGlyphInfo>(glyph.Id, glyph.Advance, glyph.ABC, glyphCounter++, outcome.Font));
      TkvScriptVisAttrs attributes;
      if (glyph.ClusterStart) attributes.Include(TkvScriptVisAttr::svClusterStart);
      if (glyph.Diacritic) attributes.Include(TkvScriptVisAttr::svDiacritic);
      if (glyph.ZeroWidth) attributes.Include(TkvScriptVisAttr::svZeroWidth);
      info.VisAttr.push_back(attributes);
    }
    AScriptRunCallback(runText, p, count, glyphs, info, outcome.Shaped.LogClust);
  }
}

}  // namespace seitenwerk
