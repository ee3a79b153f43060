// What the font answers cost once fontconfig is out of the way: a question answered from the
// table, the mapper every new engine builds from the installed-family list, and reading the kept
// file (with the stamp check) at the start of a run; and the widths a PDF font measures, hinted
// or answered.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fonts/kvGlyphInfo.h"
#include "platform/text/FontAnswers.h"
#include "platform/text/FontAnswersFile.h"
#include "platform/text/FontFiles.h"
#include "platform/text/FontSystem.h"
#include "platform/text/Fontconfig.h"

namespace seitenwerk {

namespace {

void BM_AnsweredFaceMatch(benchmark::State& state) {
  MatchFontFile(u"Arial", false, false);
  for (auto _ : state) benchmark::DoNotOptimize(MatchFontFile(u"Arial", false, false));
}
BENCHMARK(BM_AnsweredFaceMatch);

void BM_MapFontOfANewEngine(benchmark::State& state) {
  InstalledTrueTypeFamilies();
  for (auto _ : state) {
    TkvMapFont mapper;
    benchmark::DoNotOptimize(mapper.SysFontList().Count());
  }
}
BENCHMARK(BM_MapFontOfANewEngine);

// The answers a one-picture conversion of text asks for, kept in a file of their own.
void BM_ReadKeptAnswers(benchmark::State& state) {
  char folder[] = "/tmp/seitenwerk-bench-XXXXXX";
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string file = std::string(folder) + "/font-answers.v1";
  TFont font;
  font.SetSize(1000);  // as a PDF font measures its face
  for (const char16_t* face : {u"Arial", u"Times New Roman", u"Courier New", u"Symbol"}) {
    font.SetName(face);
    ResolveFontFace(font);
    IsSymbolOnlyFamily(face);
    GetCharWidths(font, u' ', u'\u00FF');
  }
  InstalledFontFamilies();
  InstalledTrueTypeFamilies();
  TKeptFontAnswers kept;
  {
    const TFontconfigSession session;
    kept.Stamp = TakeFontconfigStamp();
  }
  kept.Answers = FontAnswers().Answers();
  WriteFontAnswersFile(file, kept);
  for (auto _ : state) {
    const TFontAnswers answers(file);
    benchmark::DoNotOptimize(answers.FilledFromFile());
  }
  state.counters["answers"] = static_cast<double>(kept.Answers.Count());
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadKeptAnswers)->Unit(benchmark::kMicrosecond);

// The 224 widths of a PDF font's face: hinted glyph by glyph (a new size each time, as a run
// without kept answers sees it), or answered from the table.
void BM_PdfFontWidthsHinted(benchmark::State& state) {
  TFont font;
  font.SetName(u"Liberation Sans");
  int height = 1333;
  for (auto _ : state) {
    font.SetHeight(-(height++));
    for (char32_t c = U' '; c <= U'\u00FF'; ++c) benchmark::DoNotOptimize(GetCharWidth(font, c));
  }
}
BENCHMARK(BM_PdfFontWidthsHinted)->Unit(benchmark::kMicrosecond);

void BM_PdfFontWidthsAnswered(benchmark::State& state) {
  TFont font;
  font.SetName(u"Liberation Sans");
  font.SetSize(1000);
  GetCharWidths(font, u' ', u'\u00FF');
  for (auto _ : state) benchmark::DoNotOptimize(GetCharWidths(font, u' ', u'\u00FF'));
}
BENCHMARK(BM_PdfFontWidthsAnswered)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
