/*
 * Checks how command line arguments become a conversion job and what the user sees when they
 * don't. ParseCommandLine is called directly for the options, their defaults and the exact text of
 * each tested rejection, which arrives as an ECommandLineError. RunCommandLine is then run on
 * string streams to see how help, version and a usage error are divided between output, error and
 * exit status. The last test holds the help text against the documentation in the source tree. The
 * picture names are plain strings, and no test here converts a picture.
 */
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/Version.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

TEST(CommandLineTest, ParsesPicturesOutputAndMode) {
  // Pictures keep their order and their repeats, wherever the options stand between them. The
  // output name is expected exactly as typed: "out" gains no extension at this stage.
  struct Case {
    std::vector<std::string> Args;
    std::vector<std::string> Pictures;
    std::string FileName;
    TOutputMode Mode;
  };
  const Case cases[] = {
      {{"a.bmp", "b.jpg", "-o", "album.pdf"}, {"a.bmp", "b.jpg"}, "album.pdf", TOutputMode::omOneDocument},
      {{"-o", "out", "a.bmp"}, {"a.bmp"}, "out", TOutputMode::omOneDocument},
      {{"--output=x/y", "--one-per-picture", "c.emf"}, {"c.emf"}, "x/y", TOutputMode::omOnePerPicture},
      {{"--output", "o", "a.wmf", "--one-per-picture", "a.wmf"}, {"a.wmf", "a.wmf"}, "o",
       TOutputMode::omOnePerPicture},
      // After "--" even names that look like options are pictures.
      {{"-o", "o", "--", "-odd.bmp", "--help"}, {"-odd.bmp", "--help"}, "o", TOutputMode::omOneDocument},
  };
  for (const Case& c : cases) {
    const TCommandLine parsed = ParseCommandLine(c.Args);
    EXPECT_EQ(parsed.Action, TCommandLineAction::caConvert);
    EXPECT_EQ(parsed.Job.Pictures, c.Pictures) << c.Args.front();
    EXPECT_EQ(parsed.Job.FileName, c.FileName);
    EXPECT_EQ(parsed.Job.Mode, c.Mode);
    EXPECT_FALSE(parsed.Job.MetafilesAsRaster);
  }
  EXPECT_TRUE(ParseCommandLine({"a.emf", "--metafiles-as-raster", "-o", "o"}).Job.MetafilesAsRaster);
  // Neither call names an output file, which a conversion would be refused for. Asking for help or
  // the version takes precedence, and the unknown -x after --version is not reported either.
  EXPECT_EQ(ParseCommandLine({"a.bmp", "--help"}).Action, TCommandLineAction::caHelp);
  EXPECT_EQ(ParseCommandLine({"--version", "-x"}).Action, TCommandLineAction::caVersion);
}

TEST(CommandLineTest, EmbedFontsChoosesTheEmbeddingAndDefaultsToSubset) {
  EXPECT_EQ(ParseCommandLine({"a.emf", "-o", "o"}).EmbedFonts, TkvTTFontEmbedding::etfSubset);
  // The last case gives the option twice and expects the later value, subset, to win. This differs
  // from -o, where a second use is an error.
  const std::pair<std::vector<std::string>, TkvTTFontEmbedding> cases[] = {
      {{"--embed-fonts", "none", "a.emf", "-o", "o"}, TkvTTFontEmbedding::etfNone},
      {{"a.emf", "--embed-fonts=full", "-o", "o"}, TkvTTFontEmbedding::etfFull},
      {{"--embed-fonts=none", "--embed-fonts", "subset", "a.emf", "-o", "o"}, TkvTTFontEmbedding::etfSubset},
  };
  for (const auto& [args, embedding] : cases) EXPECT_EQ(ParseCommandLine(args).EmbedFonts, embedding) << args[1];
}

TEST(CommandLineTest, RejectsWhatItCannotUnderstand) {
  // An option that takes a value uses the next argument even if it looks like an option, so
  // "--embed-fonts -o x" complains about the value '-o'. Only at the end of the line is the value
  // reported as missing. Values are case-sensitive, and an option name with one letter too many is
  // unknown.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"a.bmp"}, "no output file given (-o FILE)"},
      {{"-o", "out"}, "no pictures given"},
      {{"a.bmp", "-o"}, "option -o needs a file name"},
      {{"a.bmp", "-o", "x", "-o", "y"}, "only one output file may be given"},
      {{"a.bmp", "--output="}, "the output file name is empty"},
      {{"a.bmp", "-o", "x", "--metafiles-as-rasters"}, "unknown option --metafiles-as-rasters"},
      {{"a.emf", "-o", "x", "--embed-fonts"}, "option --embed-fonts needs none, full or subset"},
      {{"a.emf", "-o", "x", "--embed-fonts=Subset"}, "--embed-fonts takes none, full or subset, not 'Subset'"},
      {{"a.emf", "--embed-fonts", "-o", "x"}, "--embed-fonts takes none, full or subset, not '-o'"},
  };
  for (const auto& [args, message] : cases) {
    try {
      ParseCommandLine(args);
      ADD_FAILURE() << "accepted: " << message;
    } catch (const ECommandLineError& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

TEST(CommandLineTest, HelpVersionAndUsageErrorsSetTheExitStatus) {
  // The streams are shared by the three calls. Output is emptied between them so that each
  // comparison sees one call's text, while the error stream must stay empty until the bogus
  // option.
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine({"--help"}, out, err, false), ExitSuccess);
  EXPECT_EQ(out.str(), CommandLineHelp());
  EXPECT_NE(out.str().find("--one-per-picture"), std::string::npos);
  EXPECT_NE(out.str().find("--embed-fonts none|full|subset"), std::string::npos);
  out.str("");
  EXPECT_EQ(RunCommandLine({"--version"}, out, err, false), ExitSuccess);
  EXPECT_EQ(out.str(), std::string(seitenwerk::ProgramName()) + " " + seitenwerk::ProgramVersion() + "\n");
  EXPECT_TRUE(err.str().empty());
  out.str("");
  EXPECT_EQ(RunCommandLine({"--bogus", "a.bmp", "-o", "x"}, out, err, false), ExitUsageError);
  EXPECT_TRUE(out.str().empty());
  EXPECT_EQ(err.str(), "seitenwerk: unknown option --bogus\nTry 'seitenwerk --help' for more information.\n");
}

// Every option --help names is described in the README and in the man page too.
TEST(CommandLineTest, HelpReadmeAndManPageNameTheSameOptions) {
  // A file that cannot be opened yields an empty string, which the assertions below turn into a
  // failure. The loop drops only the backslash, so "\-\-output" becomes "--output".
  const auto read = [](const char* name) {
    std::ifstream in(testing_support::SourceDir() / name);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The man page writes a hyphen as "\-".
    for (std::size_t p; (p = text.find("\\-")) != std::string::npos;) text.erase(p, 1);
    return text;
  };
  const std::string help = CommandLineHelp(), readme = read("README.md"), manPage = read("docs/seitenwerk.1");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manPage.empty());
  std::set<std::string> options;
  // Matches long options only: "--embed-fonts none|full|subset" gives "--embed-fonts", and -o is
  // passed over. The set merges options that the help names more than once.
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  // Without a minimum, a help text in which the pattern found nothing would pass the loop below
  // unchecked.
  EXPECT_GE(options.size(), 8u);
  for (const std::string& name : options) {
    EXPECT_NE(readme.find(name), std::string::npos) << name << " is not in the README";
    EXPECT_NE(manPage.find(name), std::string::npos) << name << " is not in the man page";
  }
}

}  // namespace

}  // namespace seitenwerk
