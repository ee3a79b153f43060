// Text pages into PDF: 100 pages of 60 lines of mixed Latin text and 20 pages of Arabic, Hebrew
// and CJK lines, written by the engine with subset fonts and, as the peer, by cairo's PDF surface
// with pango laying out the same lines. Counters give the file sizes. Build it as the other
// benchmarks (bench/CMakeLists.txt) and run build/bench/bench/text_pdf_bench.

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf/kvPDFEng.h"

namespace seitenwerk {

namespace {

constexpr int kLinesPerPage = 60;
constexpr double kPageWidth = 794, kPageHeight = 1123;  // A4 in pixels at 96 per inch
constexpr double kLineStep = 17;                        // pixels from line to line
constexpr double kMargin = 40;

struct TextPage {
  std::vector<std::string> Lines;  // UTF-8
};

std::vector<TextPage> MakePages() {
  const char* latin[] = {
      "Seitenwerk turns pictures into PDF documents, page by page, with text that stays text.",
      "Größe, Ärger, Übermaß: die Straße führt über Brücken nach Köln und München.",
      "Le cœur déçu mais l'âme plutôt naïve, Louÿs rêva de crapaüter en canoë au delà des îles.",
      "El pingüino Wenceslao hizo kilómetros bajo exhaustiva lluvia y frío, añoraba a su querido.",
      "Price list: 12.50 EUR, 7 % off, item #4711 (see www.example.com/catalogue?p=2).",
      "Pack my box with five dozen liquor jugs; the quick brown fox jumps over the lazy dog.",
  };
  const char* scripts[] = {
      "مرحبا بالعالم، هذه صفحة من النص العربي المكتوب في ملف PDF.",
      "שלום עולם, זהו עמוד של טקסט עברי בקובץ PDF אחד.",
      "你好世界，这是一页写进 PDF 文件的中文文本。",
      "こんにちは世界、これは PDF に書かれた日本語のテキストです。",
  };
  std::vector<TextPage> pages;
  for (int p = 0; p < 120; ++p) {
    TextPage page;
    for (int l = 0; l < kLinesPerPage; ++l) {
      const bool mixedLatin = p < 100;
      std::string line = mixedLatin ? latin[(p + l) % std::size(latin)] : scripts[(p + l) % std::size(scripts)];
      page.Lines.push_back(std::to_string(p + 1) + "." + std::to_string(l + 1) + " " + line);
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

const std::vector<TextPage>& Pages() {
  static const std::vector<TextPage> pages = MakePages();
  return pages;
}

std::string OutputPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

void BM_SeitenwerkTextPages(benchmark::State& state) {
  const std::string path = OutputPath("seitenwerk_text_bench");
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(10);
  font.SetColor(clBlack);
  for (auto _ : state) {
    TkvPDFEngine engine;
    engine.Preferences().SetShowSetupDialog(false);
    engine.Preferences().SetOpenAfterCreate(false);
    engine.Preferences().SetProcessAfterEachPage(true);
    engine.Preferences().SetEmbedTrueTypeFonts(TkvTTFontEmbedding::etfSubset);
    // The peer makes no links; with links off both files hold the same things.
    engine.Preferences().SetActiveHyperLinks(state.range(0) != 0);
    engine.Compression().SetEnabled(true);
    engine.SetMeasurementUnit(TkvUnitType::muPixels);
    engine.Page().SetPaperSize(TkvPaperSize::Custom);
    engine.Page().SetWidth(kPageWidth);
    engine.Page().SetHeight(kPageHeight);
    engine.SetFileName(path);
    engine.BeginDoc();
    engine.SetFont(font);
    // Text without a background, as the peer writes it.
    engine.Brush().SetStyle(TBrushStyle::bsClear);
    for (std::size_t p = 0; p < Pages().size(); ++p) {
      if (p > 0) engine.NewPage();
      double y = kMargin;
      for (const std::string& line : Pages()[p].Lines) {
        engine.TextOut(kMargin, y, Utf8ToWide(line));
        y += kLineStep;
      }
    }
    engine.EndDoc();
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path + ".pdf"));
  std::filesystem::remove(path + ".pdf");
}
BENCHMARK(BM_SeitenwerkTextPages)->ArgName("links")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// Many small documents in one process, as a batch of metafiles with a few words each makes them:
// one page with a Latin and a Chinese line, fonts embedded as subsets. What the fonts cost each
// document (reading the face, subsetting) shows here, not in the big document above.
void BM_SeitenwerkSmallTextDocuments(benchmark::State& state) {
  const std::string path = OutputPath("seitenwerk_small_text_bench");
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(10);
  for (auto _ : state) {
    TkvPDFEngine engine;
    engine.Preferences().SetShowSetupDialog(false);
    engine.Preferences().SetOpenAfterCreate(false);
    engine.Preferences().SetEmbedTrueTypeFonts(TkvTTFontEmbedding::etfSubset);
    engine.Compression().SetEnabled(true);
    engine.SetMeasurementUnit(TkvUnitType::muPixels);
    engine.SetFileName(path);
    engine.BeginDoc();
    engine.SetFont(font);
    engine.TextOut(kMargin, kMargin, u"Invoice 4711, page 1 of 1");
    engine.TextOut(kMargin, kMargin + kLineStep, u"\u4f60\u597d\u4e16\u754c\uff0c\u53d1\u7968");
    engine.EndDoc();
  }
  std::filesystem::remove(path + ".pdf");
}
BENCHMARK(BM_SeitenwerkSmallTextDocuments)->Unit(benchmark::kMillisecond);

void BM_CairoPangoTextPages(benchmark::State& state) {
  const std::string path = OutputPath("cairo_text_bench.pdf");
  const double scale = 72.0 / 96;
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kPageWidth * scale, kPageHeight * scale);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_from_string("Arial");
    pango_font_description_set_absolute_size(description, 10.0 * 96 / 72 * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    for (const TextPage& page : Pages()) {
      double y = kMargin;
      for (const std::string& line : page.Lines) {
        pango_layout_set_text(layout, line.c_str(), static_cast<int>(line.size()));
        cairo_move_to(cr, kMargin, y);
        pango_cairo_show_layout(cr, layout);
        y += kLineStep;
      }
      cairo_show_page(cr);
    }
    pango_font_description_free(description);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_CairoPangoTextPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

}  // namespace seitenwerk

BENCHMARK_MAIN();
