// Measuring text the way wrapping does: many short words in a few fonts, and one long text.

#include <benchmark/benchmark.h>

#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {

TFont BenchFont(const WideString& name, int height) {
  TFont font;
  font.SetName(name);
  font.SetHeight(height);
  return font;
}

void BM_MeasureWords(benchmark::State& state) {
  // Fonts and words are built before the timed loop, so an iteration covers only the measuring.
  const TFont fonts[] = {BenchFont(u"Arial", -16), BenchFont(u"Times New Roman", -13), BenchFont(u"Courier New", 20)};
  const WideString words[] = {u"Seitenwerk ", u"wraps ", u"every ", u"word ", u"of ", u"a ", u"paragraph "};
  for (auto _ : state) {
    int width = 0;
    for (const TFont& font : fonts)
      for (const WideString& word : words) width += GetTextExtent(word, font).cx;
    // Handing the sum over keeps the compiler from dropping the measurements as unused.
    benchmark::DoNotOptimize(width);
  }
  // 3 fonts times 7 words make 21 measurements per iteration; change this number along with either
  // array.
  state.SetItemsProcessed(state.iterations() * 21);
}
BENCHMARK(BM_MeasureWords);

void BM_MeasureLongText(benchmark::State& state) {
  // Whole 64-unit sentences are appended until the limit is reached, so the text ends at 100032
  // units, not 100000.
  WideString text;
  while (text.size() < 100000) text += u"The quick brown fox jumps over the lazy dog. Größe, Ärger, Жук. ";
  const TFont font = BenchFont(u"DejaVu Sans", -16);
  for (auto _ : state) benchmark::DoNotOptimize(GetTextExtent(text, font));
  // Bytes are counted in UTF-16, two per unit: 200064 per iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_MeasureLongText);

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
