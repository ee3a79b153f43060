// The kept font answers across processes: a run that finds every answer in the file never loads
// fontconfig's configuration nor hints a glyph to measure a PDF font, and answers, and the PDFs
// made with them, as a run without the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pictures/Metafile.h"
#include "platform/pictures/MetafileCanvas.h"
#include "platform/text/FontAnswersFile.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::TempDir;

const std::string kKeptFile = "font-answers.v1";

struct TProbeRun {
  std::string Answers;
  int HintedGlyphs = -1;
  int Loads = -1;  // of fontconfig's configuration
};

// The probe's answers, with the kept answers in `folder` ("off": none) and extra variables.
TProbeRun Probe(const std::string& folder, const std::vector<std::string>& variables = {}) {
  std::vector<std::string> command = {"env", "SEITENWERK_FONT_CACHE=" + folder};
  command.insert(command.end(), variables.begin(), variables.end());
  command.push_back((fs::path(SEITENWERK_BINARY_DIR) / "tests" / "font_answers_probe").string());
  const testing_support::CommandResult result = RunProgram(command);
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
  const std::string glyphs = "hinted glyphs: ";
  const std::string loads = "fontconfig loads: ";
  const std::size_t glyphsAt = result.Output.rfind(glyphs);
  const std::size_t loadsAt = result.Output.rfind(loads);
  if (glyphsAt == std::string::npos || loadsAt < glyphsAt) return {result.Output};
  return {result.Output.substr(0, glyphsAt), std::stoi(result.Output.substr(glyphsAt + glyphs.size())),
          std::stoi(result.Output.substr(loadsAt + loads.size()))};
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontAnswersRuns, AWarmRunAnswersAsFontconfigDoesWithoutLoadingIt) {
  TempDir dir;
  const std::string folder = dir.File("answers");
  const TProbeRun fresh = Probe("off");
  EXPECT_EQ(fresh.Loads, 1);
  EXPECT_NE(fresh.Answers.find("truetype "), std::string::npos) << fresh.Answers;
  EXPECT_NE(fresh.Answers.find("pdf font Symbol: "), std::string::npos) << fresh.Answers;
  // Four faces measured at 1000 points, 224 codes each.
  EXPECT_GE(fresh.HintedGlyphs, 4 * 224);

  const TProbeRun cold = Probe(folder);
  EXPECT_EQ(cold.Loads, 1);
  EXPECT_EQ(cold.HintedGlyphs, fresh.HintedGlyphs);
  ASSERT_TRUE(fs::exists(folder + "/" + kKeptFile));
  const TProbeRun warm = Probe(folder);
  EXPECT_EQ(warm.Loads, 0);
  EXPECT_EQ(warm.HintedGlyphs, 0);
  EXPECT_EQ(cold.Answers, fresh.Answers);
  EXPECT_EQ(warm.Answers, fresh.Answers);

  // A variable that fontconfig reads changes the stamp: the file is rebuilt, and holds for runs
  // with that environment.
  const std::vector<std::string> other = {"FONTCONFIG_SEITENWERK_PROBE=1"};
  const TProbeRun changed = Probe(folder, other);
  EXPECT_EQ(changed.Loads, 1);
  EXPECT_EQ(changed.Answers, fresh.Answers);
  EXPECT_EQ(Probe(folder, other).Loads, 0);
  EXPECT_EQ(Probe(folder).Loads, 1);

  // A damaged file is passed over and rebuilt.
  const std::string file = folder + "/" + kKeptFile;
  const std::string whole = ReadAll(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 9);
  const TProbeRun damaged = Probe(folder);
  EXPECT_EQ(damaged.Loads, 1);
  EXPECT_EQ(damaged.Answers, fresh.Answers);
  EXPECT_EQ(Probe(folder).Loads, 0);
}

TEST(FontAnswersRuns, ProcessesStartedTogetherLeaveAFileTheNextRunTrusts) {
  TempDir dir;
  const std::string folder = dir.File("answers");
  std::vector<TProbeRun> runs(6);
  std::vector<std::thread> threads;
  for (TProbeRun& run : runs) threads.emplace_back([&run, &folder] { run = Probe(folder); });
  for (std::thread& thread : threads) thread.join();
  for (const TProbeRun& run : runs) EXPECT_EQ(run.Answers, runs.front().Answers);
  EXPECT_TRUE(ReadFontAnswersFile(folder + "/" + kKeptFile).has_value());
  const TProbeRun next = Probe(folder);
  EXPECT_EQ(next.Loads, 0);
  EXPECT_EQ(next.Answers, runs.front().Answers);
  // Only the file: every writer's temporary file has gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Lines in faces that are installed, stand-ins (Arial, Courier, MS Sans Serif), missing (Tahoma)
// and the symbol face, in scripts that need fallback faces and font linking.
void WriteTextMetafile(const std::string& path) {
  struct TLine {
    const char16_t* Face;
    const char16_t* Text;
  };
  const TLine lines[] = {
      {u"Arial", u"Hello, world \u20AC"},
      {u"Arial", u"abc \u05E9\u05DC\u05D5\u05DD"},
      {u"Times New Roman", u"\u4F60\u597D\u4E16\u754C"},
      {u"MS Sans Serif", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"},
      {u"Tahoma", u"\u0928\u092E\u0938\u094D\u0924\u0947"},
      {u"Courier", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {u"Symbol", u"abg"},
      {u"Liberation Serif", u"\u0645\u0631\u062D\u0628\u0627 \u3053\u3093\u306B\u3061\u306F"},
  };
  TMetafile metafile;
  metafile.SetWidth(400);
  metafile.SetHeight(40 * static_cast<int>(std::size(lines)));
  {
    TMetafileCanvas canvas(metafile);
    int y = 5;
    for (const TLine& line : lines) {
      canvas.Font().SetName(line.Face);
      canvas.Font().SetHeight(-20);
      canvas.TextOut(10, y, line.Text);
      y += 40;
    }
    canvas.Close();
  }
  metafile.SaveToFile(path);
}

// The PDF with its dates blanked: they are the only bytes that differ between runs.
std::string WithoutDates(const std::string& pdf) {
  static const std::regex date("/(CreationDate|ModDate) <[0-9A-F]*>");
  return std::regex_replace(pdf, date, "/$1 <>");
}

TEST(FontAnswersRuns, ConversionsWriteTheSameBytesWithTheKeptAnswers) {
  TempDir dir;
  const std::string emf = dir.File("lines.emf");
  WriteTextMetafile(emf);
  const std::string program = (fs::path(SEITENWERK_BINARY_DIR) / "seitenwerk-convert").string();
  const std::vector<std::string> pictures = {emf, (testing_support::CorpusDir() / "emf" / "test-109.emf").string()};
  // Vector pages with subset fonts (shaping, font linking), and raster pages (stand-in faces).
  for (const std::vector<std::string>& mode : {std::vector<std::string>{}, std::vector<std::string>{"--metafiles-as-raster"}}) {
    SCOPED_TRACE(mode.size());
    std::vector<std::string> pdfs;
    for (const std::string& folder : {std::string("off"), dir.File("answers"), dir.File("answers")}) {
      const std::string pdf = dir.File("run" + std::to_string(pdfs.size()) + ".pdf");
      std::vector<std::string> command = {"env", "SEITENWERK_FONT_CACHE=" + folder, program};
      command.insert(command.end(), mode.begin(), mode.end());
      command.insert(command.end(), pictures.begin(), pictures.end());
      command.insert(command.end(), {"-o", pdf});
      const testing_support::CommandResult result = RunProgram(command);
      ASSERT_EQ(result.ExitCode, 0) << result.Output;
      ASSERT_TRUE(testing_support::QpdfCheck(pdf));
      pdfs.push_back(WithoutDates(ReadAll(pdf)));
    }
    EXPECT_EQ(pdfs[1], pdfs[0]);
    EXPECT_EQ(pdfs[2], pdfs[0]);
  }
}

}  // namespace

}  // namespace seitenwerk
