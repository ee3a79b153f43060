// A report through the PDF engine: header and footer bands on every page, 50 paragraphs and a
// long table that paginates itself, pages written and freed as soon as the next begins. Reports
// pages per second, and the peak memory (the resident high-water mark, reset before each run,
// minus the resident size when the run began), which must not grow with the number of pages.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_BENCH=ON -DSEITENWERK_TESTS=OFF
//   cmake --build build/bench --target report_bench && build/bench/bench/report_bench

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/ProcessMemory.h"
#include "pdf/kvPDFEng.h"

namespace seitenwerk {

namespace fs = std::filesystem;

namespace {

using bench::ResetPeak;
using bench::StatusKiB;

WideString Number(int value) { return Utf8ToWide(std::to_string(value)); }

TkvPDFEngine& SetUp(TkvPDFEngine& engine, const std::string& fileName) {
  engine.Preferences().SetShowSetupDialog(false);
  engine.Preferences().SetOpenAfterCreate(false);
  engine.Preferences().SetProcessAfterEachPage(true);
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.Page().SetHeaderHeight(40);
  engine.Page().SetFooterHeight(40);
  engine.Page().SetTopMargin(48);
  engine.Page().SetBottomMargin(48);
  engine.Page().SetLeftMargin(48);
  engine.Page().SetRightMargin(48);
  engine.Font().SetName(u"Arial");
  engine.Font().SetHeight(-13);
  engine.SetFileName(fileName);
  engine.BeginDoc();
  engine.BeginHeader();
  engine.TextOut(0, 10, u"Quartalsbericht <%Title%>");
  engine.Line(0, 38, 698, 38);
  engine.EndHeader();
  engine.BeginFooter();
  engine.TextOut(0, 10, u"Seite <%Pg#%> von <%PgCnt%>");
  engine.EndFooter();
  TkvTextFormatting formatting;
  formatting.SetBeforeSpace(8);
  formatting.SetFirstLineIndent(24);
  formatting.SetAlignment(TkvHAlignment::haJustify);
  engine.SetTextFormatting(formatting);
  TkvTableSettings table;
  table.SetColumnWidth(140);
  table.SetRowHeight(88);
  table.SetInternalMargin({4, 2, 4, 2});
  table.SetEnableTitle(true);
  table.SetTitleHeight(26);
  engine.SetTableSettings(table);
  return engine;
}

void Paragraphs(TkvPDFEngine& engine, int count) {
  for (int i = 0; i < count; ++i) {
    engine.BeginPara();
    engine.TextOut(u"Absatz " + Number(i + 1) +
                   u": Die Umsätze des Quartals stiegen in allen Regionen, getragen von der Nachfrage nach "
                   u"Ersatzteilen und Wartungsverträgen; die Kosten blieben im Rahmen der Planung, und der "
                   u"Auftragsbestand erreicht einen neuen Höchststand.");
    engine.EndPara();
  }
}

void Table(TkvPDFEngine& engine, int rows) {
  auto* columns = engine.BeginTable(0, engine.TextHeight(u"W"), 5);
  if (!columns) return;
  const char16_t* titles[] = {u"Position", u"Artikel", u"Menge", u"Preis", u"Summe"};
  for (int c = 0; c < 5; ++c) (*columns)[static_cast<std::size_t>(c)]->SetTitle(titles[c]);
  for (int row = 0; row < rows; ++row) {
    engine.NewRow();
    engine.TextOut(0, Number(row + 1));
    engine.TextOut(1, u"Artikel " + Number(row * 7 % 1000));
    engine.TextOut(2, Number(row % 40 + 1));
    engine.TextOut(3, Number(row % 97 + 3) + u",50");
    engine.TextOut(4, Number((row % 40 + 1) * (row % 97 + 3)) + u",00");
  }
  engine.EndTable();
}

// The report of the task: 50 paragraphs, then one table of `tableRows` rows. Returns the pages.
int WriteReport(const std::string& fileName, int tableRows) {
  TkvPDFEngine engine;
  SetUp(engine, fileName);
  Paragraphs(engine, 50);
  engine.NewPage();
  Table(engine, tableRows);
  const int pages = engine.PageCount();
  engine.EndDoc();
  return pages;
}

// A report that grows by sections of one page each (three paragraphs and a table of eight rows):
// a table keeps its cells until its last page, so the sections keep each page's share bounded.
int WriteSections(const std::string& fileName, int sections) {
  TkvPDFEngine engine;
  SetUp(engine, fileName);
  for (int i = 0; i < sections; ++i) {
    if (i > 0) engine.NewPage();
    Paragraphs(engine, 3);
    Table(engine, 8);
  }
  const int pages = engine.PageCount();
  engine.EndDoc();
  return pages;
}

struct Folder {
  fs::path Path = fs::temp_directory_path() / "seitenwerk-report-bench";
  Folder() { fs::create_directories(Path); }
  ~Folder() { fs::remove_all(Path); }
};

template <int (*Write)(const std::string&, int)>
void Measure(benchmark::State& state) {
  static const Folder folder;
  const std::string file = (folder.Path / "report").string();
  int pages = 0;
  double peak = 0;
  for (auto _ : state) {
    const double before = StatusKiB("VmRSS");
    ResetPeak();
    pages = Write(file, static_cast<int>(state.range(0)));
    peak = StatusKiB("VmHWM") - before;
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MiB"] = peak / 1024;
  state.counters["pdf_MiB"] = static_cast<double>(fs::file_size(file + ".pdf")) / 1048576.0;
}

// 2000 rows of 88 pixels and the paragraphs make about 200 pages.
void BM_Report(benchmark::State& state) { Measure<WriteReport>(state); }
BENCHMARK(BM_Report)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// 50 and 500 pages: the peak must not grow with them.
void BM_ReportPages(benchmark::State& state) { Measure<WriteSections>(state); }
BENCHMARK(BM_ReportPages)->Arg(50)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
