// Analysing lines the way the PDF writer does, at 1000 points: plain Latin lines (simple runs),
// Latin lines with a euro sign (shaped), and Arabic, Hebrew, Chinese and mixed lines (shaped,
// partly in fallback faces).

#include <benchmark/benchmark.h>

#include "fonts/kvGlyphInfo.h"

namespace seitenwerk {

namespace {

TFont WriterFont(const WideString& name) {
  TFont font;
  font.SetName(name);
  font.SetSize(1000);
  return font;
}

void AnalyzeLines(benchmark::State& state, const std::vector<WideString>& lines, TBiDiMode mode) {
  TkvMapFont mapper;
  TkvStringAnalyzer analyzer;
  const TFont font = WriterFont(u"Liberation Sans");
  std::int64_t glyphs = 0;
  const TkvScriptRunCallback count = [&glyphs](const WideString& text, int, int,
                                               std::unique_ptr<TkvGlyphInfoList>& list, const TkvRunInfo&,
                                               const TkvWordArray&) {
    glyphs += list ? list->Count() : static_cast<std::int64_t>(text.size());
  };
  for (auto _ : state)
    for (const WideString& line : lines) analyzer.StringAnalyze(line, mode, font, count, mapper);
  benchmark::DoNotOptimize(glyphs);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

void BM_AnalyzePlainLatinLines(benchmark::State& state) {
  AnalyzeLines(state, {u"The quick brown fox jumps over the lazy dog, 0123456789.", u"Gr\u00f6\u00dfe, \u00c4rger und \u00fcbel: caf\u00e9 cr\u00e8me."},
               TBiDiMode::bdLeftToRight);
}
BENCHMARK(BM_AnalyzePlainLatinLines);

void BM_AnalyzeShapedLatinLines(benchmark::State& state) {
  AnalyzeLines(state, {u"Invoice total: 1.234,56 \u20ac \u2013 due \u201etoday\u201c.", u"\u0391\u03b8\u03ae\u03bd\u03b1 and \u041c\u043e\u0441\u043a\u0432\u0430"},
               TBiDiMode::bdLeftToRight);
}
BENCHMARK(BM_AnalyzeShapedLatinLines);

void BM_AnalyzeOtherScriptLines(benchmark::State& state) {
  AnalyzeLines(state,
               {u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 2026",
                u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd abc \u05d3\u05d4",
                u"\u4e2d\u6587\u6587\u672c\u548c\u65e5\u672c\u8a9e\u306e\u6587\u7ae0"},
               TBiDiMode::bdLeftToRight);
}
BENCHMARK(BM_AnalyzeOtherScriptLines);

// Characters no installed face has (private use, unassigned): the worst case of the fallback.
void BM_AnalyzeUncoveredLine(benchmark::State& state) {
  AnalyzeLines(state, {u"\ue000\ue001\ue002 \U000f0000 \u0378\u0379"}, TBiDiMode::bdLeftToRight);
}
BENCHMARK(BM_AnalyzeUncoveredLine);

// The same line once other scripts have been shaped: the fallback passes over the faces that shaped
// them at every installed face it tries.
void BM_AnalyzeUncoveredLineAfterOtherScripts(benchmark::State& state) {
  AnalyzeLines(state,
               {u"\u05e9\u05dc\u05d5\u05dd", u"\u4e2d\u6587", u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35",
                u"\u0928\u092e\u0938\u094d\u0924\u0947", u"\ue000\ue001\ue002 \U000f0000 \u0378\u0379"},
               TBiDiMode::bdLeftToRight);
}
BENCHMARK(BM_AnalyzeUncoveredLineAfterOtherScripts);

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
