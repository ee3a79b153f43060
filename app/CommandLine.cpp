#include "app/CommandLine.h"

#include <ostream>

#include "app/ConversionProgress.h"
#include "app/ConverterEngine.h"
#include "app/Version.h"
#include "pdf/kvPDFEng.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Messages may carry Windows line ends; a terminal wants plain ones.
std::string PlainLineEnds(std::string text) {
  for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 1);
  return text;
}

// The document information entry an option names, or null.
std::string* InfoEntry(TDocumentInfoOptions& info, const std::string& option) {
  if (option == "--title") return &info.Title;
  if (option == "--author") return &info.Author;
  if (option == "--subject") return &info.Subject;
  if (option == "--keywords") return &info.Keywords;
  return nullptr;
}

void ApplyDocumentInfo(TkvPDFEngine& engine, const TDocumentInfoOptions& info) {
  TkvDocInfo& docInfo = engine.DocInfo();
  if (!info.Title.empty()) docInfo.SetTitle(Utf8ToWide(info.Title));
  if (!info.Author.empty()) docInfo.SetAuthor(Utf8ToWide(info.Author));
  if (!info.Subject.empty()) docInfo.SetSubject(Utf8ToWide(info.Subject));
  if (!info.Keywords.empty()) docInfo.SetKeywords(Utf8ToWide(info.Keywords));
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLine result;
  bool haveOutput = false;
  bool optionsEnded = false;
  auto setOutput = [&](const std::string& name) {
    if (haveOutput) throw ECommandLineError("only one output file may be given");
    if (name.empty()) throw ECommandLineError("the output file name is empty");
    result.Job.FileName = name;
    haveOutput = true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      result.Job.Pictures.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      result.Action = TCommandLineAction::caHelp;
      return result;
    } else if (arg == "--version") {
      result.Action = TCommandLineAction::caVersion;
      return result;
    } else if (arg == "--one-per-picture") {
      result.Job.Mode = TOutputMode::omOnePerPicture;
    } else if (arg == "--metafiles-as-raster") {
      result.Job.MetafilesAsRaster = true;
    } else if (arg == "--keep-jpeg") {
      result.Job.KeepJpeg = true;
    } else if (arg == "--keep-going") {
      result.Job.KeepGoing = true;
    } else if (arg == "-o" || arg == "--output") {
      if (i + 1 >= args.size()) throw ECommandLineError("option " + arg + " needs a file name");
      setOutput(args[++i]);
    } else if (StartsWith(arg, "--output=")) {
      setOutput(arg.substr(9));
    } else if (std::string* entry = InfoEntry(result.Info, arg)) {
      if (i + 1 >= args.size()) throw ECommandLineError("option " + arg + " needs a text");
      *entry = args[++i];
    } else {
      throw ECommandLineError("unknown option " + arg);
    }
  }
  if (result.Job.Pictures.empty()) throw ECommandLineError("no pictures given");
  if (!haveOutput) throw ECommandLineError("no output file given (-o FILE)");
  return result;
}

std::string CommandLineHelp() {
  return "Usage: seitenwerk [options] PICTURE... -o FILE\n"
         "       seitenwerk                  (opens the converter window)\n"
         "\n"
         "Converts BMP, JPEG, WMF and EMF pictures into PDF. Every picture becomes one page of\n"
         "its own size (96 pixels = 72 points). WMF and EMF pictures become vector content,\n"
         "or raster pictures with --metafiles-as-raster.\n"
         "\n"
         "Options:\n"
         "  -o, --output FILE    the PDF to write; \".pdf\" is added unless FILE ends in it\n"
         "  --one-per-picture    one PDF per picture, named FILE_<picture file name>.pdf\n"
         "  --metafiles-as-raster  embed WMF and EMF pictures as images drawn at their size\n"
         "  --keep-jpeg          write JPEG pictures as their own compressed data (faster,\n"
         "                       smaller) instead of decoding and deflating their pixels\n"
         "  --keep-going         leave out pictures that cannot be converted, name each on\n"
         "                       standard error, write the rest, and exit with status 1\n"
         "  --title TEXT, --author TEXT, --subject TEXT, --keywords TEXT\n"
         "                       the PDF's document information\n"
         "  -h, --help           show this text\n"
         "  --version            show the version\n"
         "  --                   treat every further argument as a picture\n"
         "\n"
         "Every name is checked before the first page is made. A PDF is written under a hidden\n"
         "temporary name and replaces an existing PDF of the same name only when it is complete;\n"
         "a failure or an interrupt leaves the old file as it was. Exit status: 0 when every\n"
         "picture was converted, 1 when the conversion failed (PDFs of pictures already finished\n"
         "stay), 2 for a command line that cannot be understood.\n";
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  TCommandLine commandLine;
  try {
    commandLine = ParseCommandLine(args);
  } catch (const ECommandLineError& e) {
    err << "seitenwerk: " << e.Message() << "\nTry 'seitenwerk --help' for more information.\n";
    return ExitUsageError;
  }
  switch (commandLine.Action) {
    case TCommandLineAction::caHelp:
      out << CommandLineHelp();
      return ExitSuccess;
    case TCommandLineAction::caVersion:
      out << seitenwerk::ProgramName() << ' ' << seitenwerk::ProgramVersion() << '\n';
      return ExitSuccess;
    case TCommandLineAction::caConvert:
      break;
  }
  TSilentProgress silent;
  TTerminalProgress bar(err);
  TConversionProgress& progress = errIsTerminal ? static_cast<TConversionProgress&>(bar) : silent;
  TConversionResult result;
  try {
    const auto engine = CreateConverterEngine();
    ApplyDocumentInfo(*engine, commandLine.Info);
    result = RunConversion(*engine, commandLine.Job, progress);
  } catch (const std::exception& e) {
    if (errIsTerminal) err << '\n';
    err << "seitenwerk: " << PlainLineEnds(e.what()) << '\n';
    return ExitConversionFailed;
  }
  if (result.Skipped.empty()) return ExitSuccess;
  if (errIsTerminal) err << '\n';
  for (const TConversionFailure& failure : result.Skipped)
    err << "seitenwerk: left out " << failure.Picture << ": " << PlainLineEnds(failure.Message) << '\n';
  return ExitConversionFailed;
}

}  // namespace seitenwerk
