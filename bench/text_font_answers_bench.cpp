// What the font answers cost once fontconfig is out of the way: a question answered from the
// table, the mapper every new engine builds from the installed-family list, and reading the kept
// file (with the stamp check) at the start of a run.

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
  for (const char16_t* face : {u"Arial", u"Times New Roman", u"Courier New", u"Symbol"}) {
    font.SetName(face);
    ResolveFontFace(font);
    IsSymbolOnlyFamily(face);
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

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
