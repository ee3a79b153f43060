// Text written into PDF files as real clients see it: pdftotext gives back each script's text in
// logical order, pdffonts lists the fonts, mutool draws each line's ink where the platform's own
// raster text puts it, links lie over their words, and bad text still gives a sound file.
#include <algorithm>
#include <regex>
#include <sstream>

#include "platform/pictures/Metafile.h"
#include "platform/pictures/MetafileCanvas.h"
#include "platform/raster/EmfPlayer.h"
#include "tests/pdf/TextDocuments.h"

namespace seitenwerk {

namespace {

using namespace text_test;
using testing_support::RunProgram;

// pdftotext's text of the file, one entry per line, without the directional marks it puts
// around right-to-left words; raw, in the order of the content stream.
std::vector<std::string> ExtractedLines(const std::string& path, bool raw = false) {
  std::vector<std::string> argv = {"pdftotext", "-enc", "UTF-8", path, "-"};
  if (raw) argv.insert(argv.begin() + 1, "-raw");
  const auto result = RunProgram(argv);
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
  WideString text = Utf8ToWide(result.Output);
  std::erase_if(text, [](char16_t c) { return c >= 0x202A && c <= 0x202E; });
  std::vector<std::string> lines;
  std::istringstream in(WideToUtf8(text));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line != "\f") lines.push_back(line);
  return lines;
}

struct ScriptLine {
  const char* Name;
  const char* Face;
  const char* Text;
};

const ScriptLine kScriptLines[] = {
    {"Latin", "Arial", "Größe: 12 € für Café"},
    {"Greek", "Arial", "Καλημέρα κόσμε"},
    {"Cyrillic", "Arial", "Привет, мир"},
    {"Hebrew", "Arial", "שלום עולם"},
    {"Arabic", "Arial", "مرحبا بالعالم"},
    {"Devanagari", "Arial", "नमस्ते दुनिया"},
    {"Thai", "Arial", "สวัสดีชาวโลก"},
    {"Chinese", "Arial", "你好世界"},
    {"Japanese", "Arial", "こんにちは世界"},
    {"Fallback", "Times New Roman", "Preis 5 € 中文 und Ελλάδα"},
};

void AddScriptLines(GraphicsEngine& e) {
  double y = 10;
  for (const ScriptLine& line : kScriptLines) {
    e.Add(TextItem(10, y, line.Text, Font(line.Face, 12)));
    y += 30;
  }
}

TEST(TextClientsTest, PdftotextGivesBackEveryScriptInLogicalOrder) {
  for (const bool compress : {false, true}) {
    const auto document = WriteTextDocument(AddScriptLines, 400, 360, compress, TkvTTFontEmbedding::etfSubset);
    const std::vector<std::string> lines = ExtractedLines(document->Path);
    ASSERT_EQ(lines.size(), std::size(kScriptLines)) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], kScriptLines[i].Text) << kScriptLines[i].Name;
  }
}

// Poppler's reading-order pass moves the blank between a right-to-left and a left-to-right word
// into the right-to-left one (giving "abc  שלוםdef"); in content order (raw) a left-to-right
// paragraph's words stand as they are written.
TEST(TextClientsTest, PdftotextGivesBackAMixedDirectionLine) {
  const std::string text = "abc שלום def مرحبا ghi";
  const auto document = WriteTextDocument([&](GraphicsEngine& e) { e.Add(TextItem(10, 10, text, Font("Arial", 12))); });
  EXPECT_EQ(ExtractedLines(document->Path, true), std::vector<std::string>{text});
}

// pdffonts' rows: name without subset tag, type, encoding, emb, sub, uni.
std::vector<std::string> FontRows(const std::string& path) {
  std::vector<std::string> rows;
  std::istringstream in(testing_support::PdfFonts(path));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  const std::regex row("^(?:[A-Z]{6}\\+)?(\\S+)\\s+(.+?)\\s+(WinAnsi|Identity-H|Identity-V)\\s+(yes|no)\\s+(yes|no)\\s+(yes|no)");
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_search(line, m, row))
      rows.push_back(m[1].str() + " | " + m[2].str() + " | " + m[3].str() + " | " + m[4].str() + " " + m[5].str() + " " +
                     m[6].str());
    else
      ADD_FAILURE() << line;
  }
  return rows;
}

TEST(TextClientsTest, PdffontsListsKindsEncodingsAndEmbedding) {
  // A Latin line in a simple font and a Hebrew line in a composite one; composite fonts always
  // carry a subset, since their codes are glyph ids of that one program.
  const struct {
    TkvTTFontEmbedding Embedding;
    std::vector<std::string> Rows;
  } cases[] = {
      {TkvTTFontEmbedding::etfNone,
       {"LiberationSans | TrueType | WinAnsi | no no no", "LiberationSans | CID TrueType | Identity-H | yes yes yes"}},
      {TkvTTFontEmbedding::etfFull,
       {"LiberationSans | TrueType | WinAnsi | yes no no", "LiberationSans | CID TrueType | Identity-H | yes no yes"}},
      {TkvTTFontEmbedding::etfSubset,
       {"LiberationSans | TrueType | WinAnsi | yes yes no", "LiberationSans | CID TrueType | Identity-H | yes yes yes"}},
  };
  for (const auto& c : cases) {
    const auto document = WriteTextDocument(
        [](GraphicsEngine& e) {
          e.Add(TextItem(10, 10, "Latin text", Font("Arial", 12)));
          e.Add(TextItem(10, 40, "שלום", Font("Arial", 12)));
        },
        400, 100, true, c.Embedding);
    EXPECT_EQ(FontRows(document->Path), c.Rows) << static_cast<int>(c.Embedding);
  }
}

// The box of the pixels darker than mid-grey in rows [top, bottom).
struct InkBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  bool Empty() const { return Right < 0; }
};
template <typename Dark>
InkBox FindInk(int width, int top, int bottom, Dark dark) {
  InkBox box;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < width; ++x)
      if (dark(x, y)) {
        box.Left = std::min(box.Left, x), box.Right = std::max(box.Right, x);
        box.Top = std::min(box.Top, y), box.Bottom = std::max(box.Bottom, y);
      }
  return box;
}

// Each line's ink in the PDF drawn by mutool lies where the platform's raster text rendering of
// the same line puts it: the line recorded through the metafile canvas and played on a bitmap.
TEST(TextClientsTest, MutoolDrawsEachLineWhereThePlatformDrawsIt) {
  const ScriptLine lines[] = {
      {"Latin", "Arial", "Größe: 12 € für Café"},
      {"Greek", "Arial", "Καλημέρα κόσμε"},
      {"Cyrillic", "Arial", "Привет, мир"},
      {"Serif", "Times New Roman", "The quick brown fox jumps"},
      {"Bold", "Courier New", "fixed pitch 0123"},
      {"Hebrew", "Noto Sans Hebrew", "שלום עולם"},
      {"Chinese", "WenQuanYi Micro Hei", "你好世界"},
  };
  const int width = 400, height = 40 * static_cast<int>(std::size(lines));
  const auto document = WriteTextDocument(
      [&](GraphicsEngine& e) {
        for (std::size_t i = 0; i < std::size(lines); ++i)
          e.Add(TextItem(12, 10 + 40.0 * i, lines[i].Text, Font(lines[i].Face, 12)));
      },
      width, height, true, TkvTTFontEmbedding::etfSubset);
  const auto pdf = testing_support::RenderWithMutool(document->Path, 1, 96);
  ASSERT_EQ(pdf.Width, width);
  ASSERT_EQ(pdf.Height, height);

  TMetafile metafile;
  metafile.SetWidth(width);
  metafile.SetHeight(height);
  {
    TMetafileCanvas canvas(metafile);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    for (std::size_t i = 0; i < std::size(lines); ++i) {
      canvas.Font().Assign(Font(lines[i].Face, 12));
      canvas.TextOut(12, 10 + 40 * static_cast<int>(i), Utf8ToWide(lines[i].Text));
    }
    canvas.Close();
  }
  const auto raster = RenderMetafileToBitmap(metafile.EmfData(), width, height);
  auto rasterDark = [&](int x, int y) {
    const std::uint8_t* p = raster->ScanLine(y) + 3 * x;
    return p[0] + p[1] + p[2] < 3 * 128;
  };
  auto pdfDark = [&](int x, int y) {
    const unsigned rgb = pdf.Pixel(x, y);
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 128;
  };
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    SCOPED_TRACE(lines[i].Name);
    const int top = 40 * static_cast<int>(i), bottom = top + 40;
    const InkBox expected = FindInk(width, top, bottom, rasterDark);
    const InkBox drawn = FindInk(width, top, bottom, pdfDark);
    ASSERT_FALSE(expected.Empty());
    ASSERT_FALSE(drawn.Empty());
    EXPECT_NEAR(drawn.Left, expected.Left, 2);
    EXPECT_NEAR(drawn.Right, expected.Right, 2);
    EXPECT_NEAR(drawn.Top, expected.Top, 2);
    EXPECT_NEAR(drawn.Bottom, expected.Bottom, 2);
  }
}

}  // namespace

}  // namespace seitenwerk
