// Text written into PDF files as real clients see it: pdftotext gives back each script's text in
// logical order, pdffonts lists the fonts, mutool draws each line's ink where the platform's own
// raster text puts it, links lie over their words, and bad text still gives a sound file.
#include <algorithm>
#include <array>
#include <map>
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
    {"Astral", "Arial", "𝐀𝐁𝐂 = abc"},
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
      {"Fixed", "Courier New", "fixed pitch 0123"},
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

// pdftotext's box of each word on page 1, in points from the page's top-left corner.
std::map<std::string, std::array<double, 4>> WordBoxes(const std::string& path) {
  const auto result = RunProgram({"pdftotext", "-bbox", path, "-"});
  std::map<std::string, std::array<double, 4>> boxes;
  const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(result.Output.begin(), result.Output.end(), word); it != std::sregex_iterator(); ++it)
    boxes[(*it)[5].str()] = {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
  return boxes;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST(TextClientsTest, WebMailAndPathLinksLieOverTheirWords) {
  const double pageHeight = 75;
  const auto document = WriteTextDocument([](GraphicsEngine& e) {
    e.Add(TextItem(10, 10, "Web www.example.com/a?b=1 Post jane.doe@example.org Datei C:\\Daten\\Bericht.txt",
                   Font("Arial", 10)));
  }, 600, 100);
  const std::regex annotation(
      "/Subtype/Link/F 0/C \\[11 00 01\\]/Rect \\[([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)\\]\r\n/A\r\n<<\r\n([\\s\\S]*?)>>");
  struct Link {
    double Left, Top, Right, Bottom;
    std::string Action;
  };
  std::vector<Link> links;
  for (auto it = std::sregex_iterator(document->Bytes.begin(), document->Bytes.end(), annotation);
       it != std::sregex_iterator(); ++it)
    links.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5].str()});
  ASSERT_EQ(links.size(), 3u);
  const std::regex annots("/Annots \\[([0-9]+) 0 R ([0-9]+) 0 R ([0-9]+) 0 R\\]");
  EXPECT_TRUE(std::regex_search(document->Bytes, annots)) << "the page lists its three annotations";

  std::smatch uri;
  ASSERT_TRUE(std::regex_match(links[0].Action, uri, std::regex("/S/URI /URI<([0-9A-F]+)>\r\n")));
  EXPECT_EQ(FromHex(uri[1]), "www.example.com/a?b=1");
  ASSERT_TRUE(std::regex_match(links[1].Action, uri, std::regex("/S/URI /URI<([0-9A-F]+)>\r\n")));
  EXPECT_EQ(FromHex(uri[1]), "mailto:jane.doe@example.org");
  EXPECT_EQ(links[2].Action, "/Type /Action/S /Launch/F (/C/Daten/Bericht.txt) /NewWindow true");

  const auto words = WordBoxes(document->Path);
  const char* linkedWords[] = {"www.example.com/a?b=1", "jane.doe@example.org", "C:\\Daten\\Bericht.txt"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(linkedWords[i]);
    ASSERT_TRUE(words.count(linkedWords[i]));
    const auto& box = words.at(linkedWords[i]);
    EXPECT_NEAR(links[i].Left, box[0], 0.5);
    EXPECT_NEAR(links[i].Right, box[2], 0.5);
    // The rectangle spans the line's cell; the word's glyph box lies within it.
    EXPECT_NEAR(links[i].Top, pageHeight - 7.5, 1e-4);
    EXPECT_LE(links[i].Bottom, pageHeight - box[3] + 0.5);
    EXPECT_GT(links[i].Bottom, pageHeight - box[3] - 3);
  }
}

// Text that no face can show well, or that is broken, still gives a sound file and keeps the
// good text around it.
TEST(TextClientsTest, BadTextGivesASoundFile) {
  const struct {
    WideString Text;
    const char* Face;
    std::string Readable;  // what pdftotext must find, empty when nothing
  } cases[] = {
      {u"high\xD800 alone", "Arial", "alone"},
      {u"\xDC00low first", "Arial", "first"},
      {u"tail\xD83D", "Arial", "tail"},
      {u"bell\x07 and\x01 nul\x1F", "Arial", "bell"},
      {u"Hallo Welt", "No Such Face 4711", "Hallo Welt"},
      {u"", "Arial", ""},
      {u"\r\n", "Arial", ""},
      {u"\u200B\u200E\uFEFF", "Arial", ""},
      {u"\U0001F600 smile", "Arial", "smile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Text));
    for (const bool compress : {false, true}) {
      const auto document = WriteTextDocument([&](GraphicsEngine& e) { e.Add(TextItem(10, 10, c.Text, Font(c.Face, 12))); },
                                              400, 100, compress, TkvTTFontEmbedding::etfSubset);
      const auto text = RunProgram({"pdftotext", "-enc", "UTF-8", document->Path, "-"});
      EXPECT_EQ(text.ExitCode, 0) << text.Output;
      EXPECT_EQ(text.Output.find("Error"), std::string::npos) << text.Output;
      EXPECT_NE(text.Output.find(c.Readable), std::string::npos) << text.Output;
      const auto fonts = RunProgram({"pdffonts", document->Path});
      EXPECT_EQ(fonts.ExitCode, 0) << fonts.Output;
      const auto drawn = RunProgram({"mutool", "draw", "-o", document->Path + ".png", document->Path});
      EXPECT_EQ(drawn.ExitCode, 0) << drawn.Output;
      EXPECT_EQ(drawn.Output.find("error"), std::string::npos) << drawn.Output;
    }
  }
}

}  // namespace

}  // namespace seitenwerk
