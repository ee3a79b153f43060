/*
 * Turns the program's arguments into a conversion job, runs it and reports the outcome as an exit
 * status. RunCommandLine() drives it: ParseCommandLine() fills a TCommandLine with the help of the
 * small value parsers, which reject bad input by throwing ECommandLineError, and a local factory
 * then builds engines from it for RunConversion(). Passwords are read between parsing and the
 * first engine, so every engine of a run gets the same ones. Errors in the arguments end with
 * ExitUsageError; failures after that, a password file's included, end with ExitConversionFailed.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <ostream>

#include "app/ConversionProgress.h"
#include "app/ConverterEngine.h"
#include "app/PasswordInput.h"
#include "app/Version.h"
#include "pdf/kvPDFEng.h"
#include "platform/base/Unicode.h"
#include "platform/imaging/PictureBudget.h"

namespace seitenwerk {

namespace {

// rfind() with position 0 can match only at the start, so a long argument is not searched through.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

TkvTTFontEmbedding ParseEmbedFonts(const std::string& value) {
  if (value == "none") return TkvTTFontEmbedding::etfNone;
  if (value == "full") return TkvTTFontEmbedding::etfFull;
  if (value == "subset") return TkvTTFontEmbedding::etfSubset;
  throw ECommandLineError("--embed-fonts takes none, full or subset, not '" + value + "'");
}

// Messages may carry Windows line ends; a terminal wants plain ones.
std::string PlainLineEnds(std::string text) {
  // Erasing one character at p drops the carriage return and keeps the line feed. The search
  // restarts each time, so "\r\r\n" also shrinks to "\n"; a carriage return with no line feed
  // after it stays.
  for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 1);
  return text;
}

// The document information entry an option names, or null.
std::string* InfoEntry(TDocumentInfoOptions& info, const std::string& option) {
  // The pointer leads into the caller's info, so the parser can store the value through it. Null
  // tells the parser to go on to its other options.
  if (option == "--title") return &info.Title;
  if (option == "--author") return &info.Author;
  if (option == "--subject") return &info.Subject;
  if (option == "--keywords") return &info.Keywords;
  return nullptr;
}

int ThreadCount(const std::string& text) {
  // from_chars() leaves value alone when it finds no number or one too large, and reports an
  // error. It stops at the first character that does not fit, so "8x" is caught only by comparing
  // end with the end of the text.
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 1024)
    throw ECommandLineError("--threads takes a number from 0 (every core) to 1024, not " + text);
  return value;
}

// A size in MiB, as bytes.
std::int64_t MemoryBudget(const std::string& mebibytes) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(mebibytes.data(), mebibytes.data() + mebibytes.size(), value);
  // The lower bound keeps the result apart from 0, which in TCommandLine means that no budget was
  // given. The upper bound keeps the shift in range: 2^30 MiB become 2^50 bytes, and 256 become
  // 268435456.
  if (error != std::errc() || end != mebibytes.data() + mebibytes.size() || value < 1 || value > (std::int64_t{1} << 30))
    throw ECommandLineError("--memory-budget takes a whole number of MiB from 1 to 1073741824, not " + mebibytes);
  return value << 20;
}

TkvPDFEncryptionLevel EncryptionLevel(const std::string& bits) {
  if (bits == "40") return TkvPDFEncryptionLevel::el40bit;
  if (bits == "128") return TkvPDFEncryptionLevel::el128bit;
  throw ECommandLineError("--encrypt takes 40 or 128, not " + bits);
}

// The permissions of a comma-separated list such as "print,copy".
TkvUserPermissions Permissions(const std::string& list) {
  static const std::pair<const char*, TkvUserPermissionsType> names[] = {
      {"print", TkvUserPermissionsType::AllowPrint},
      {"print-high", TkvUserPermissionsType::AllowHighResPrint},
      {"copy", TkvUserPermissionsType::AllowCopy},
      {"modify", TkvUserPermissionsType::AllowModify},
      {"annotate", TkvUserPermissionsType::AllowAnnotation},
      {"fill-forms", TkvUserPermissionsType::AllowFormFill},
      {"accessibility", TkvUserPermissionsType::AllowAccessibility},
      {"assemble", TkvUserPermissionsType::AllowDocAssembly},
  };
  TkvUserPermissions permissions;
  std::size_t start = 0;
  // "print,copy" has 10 characters: the first pass takes "print" and sets start to 6, the second
  // finds no comma, takes "copy" up to 10 and sets start to 11, which ends the loop.
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string name = list.substr(start, comma - start);
    // Moved on before the checks below, because their continue would otherwise repeat the same
    // name forever.
    start = comma + 1;
    // Empty names, as in "print,,copy", are passed over. "none" adds nothing but does not cancel
    // other names: "none,print" still allows printing.
    if (name.empty() || name == "none") continue;
    const auto* known = std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return name == n.first; });
    if (known == std::end(names))
      throw ECommandLineError("unknown permission " + name +
                              " (print, print-high, copy, modify, annotate, fill-forms, accessibility, assemble, none)");
    permissions.Include(known->second);
  }
  return permissions;
}

// A password from its file, else typed at a prompt, else empty.
std::string Password(const std::string& file, const std::string& prompt) {
  // A given file rules out the prompt.
  if (!file.empty()) return ReadPasswordFile(file);
  return PromptPassword(prompt).value_or("");
}

struct TPasswords {
  std::string User, Owner;
};

// Asked once per run, however many engines it uses.
TPasswords ReadPasswords(const TEncryptionOptions& options) {
  // Without --encrypt no file is opened and nobody is prompted.
  if (!options.Enabled) return {};
  TPasswords passwords;
  passwords.User = Password(options.UserPasswordFile, "User password (to open): ");
  passwords.Owner = Password(options.OwnerPasswordFile, "Owner password (all rights): ");
  return passwords;
}

// Runs once for each engine, with passwords that were read beforehand. The settings are taken by
// reference, so the setters act on the engine's own object.
void ApplyEncryption(TkvPDFEngine& engine, const TEncryptionOptions& options, const TPasswords& passwords) {
  if (!options.Enabled) return;
  TkvPDFEncryptionSettings& settings = engine.Encryption();
  settings.SetEnabled(true);
  settings.SetLevel(options.Level);
  settings.SetUserPasswordText(Utf8ToWide(passwords.User));
  settings.SetOwnerPasswordText(Utf8ToWide(passwords.Owner));
  settings.SetUserPermissions(options.Permissions);
}

// An empty entry skips its setter, so --title "" has the same effect as no --title.
void ApplyDocumentInfo(TkvPDFEngine& engine, const TDocumentInfoOptions& info) {
  TkvDocInfo& docInfo = engine.DocInfo();
  if (!info.Title.empty()) docInfo.SetTitle(Utf8ToWide(info.Title));
  if (!info.Author.empty()) docInfo.SetAuthor(Utf8ToWide(info.Author));
  if (!info.Subject.empty()) docInfo.SetSubject(Utf8ToWide(info.Subject));
  if (!info.Keywords.empty()) docInfo.SetKeywords(Utf8ToWide(info.Keywords));
}

}  // namespace

// Reads the arguments from left to right and checks what depends on several of them after the
// loop. An option that takes a value consumes the next argument whatever it looks like, so
// "--title --help" sets the title to "--help". Apart from the output file, a repeated option with
// a value replaces the earlier one.
TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLine result;
  bool haveOutput = false;
  bool optionsEnded = false;
  bool passwordOptions = false;
  // Shared by both spellings of the output option, so that "-o a --output=b" is refused as well.
  auto setOutput = [&](const std::string& name) {
    if (haveOutput) throw ECommandLineError("only one output file may be given");
    if (name.empty()) throw ECommandLineError("the output file name is empty");
    result.Job.FileName = name;
    haveOutput = true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A reference to this element, so arg still names the option after ++i has moved on to its
    // value.
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as pictures. After "--" even "-o" does, so the output
    // file has to be named before it.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      result.Job.Pictures.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      result.Action = TCommandLineAction::caHelp;
      // Returns past the final checks, since help needs neither pictures nor an output file. An
      // error in an earlier argument is still raised first.
      return result;
    } else if (arg == "--version") {
      result.Action = TCommandLineAction::caVersion;
      return result;
    } else if (arg == "--one-per-picture") {
      result.Job.Mode = TOutputMode::omOnePerPicture;
    } else if (arg == "--metafiles-as-raster") {
      result.Job.MetafilesAsRaster = true;
    } else if (arg == "--embed-fonts") {
      if (i + 1 >= args.size()) throw ECommandLineError("option --embed-fonts needs none, full or subset");
      result.EmbedFonts = ParseEmbedFonts(args[++i]);
    } else if (StartsWith(arg, "--embed-fonts=")) {
      // 14 is the length of "--embed-fonts="; the 9 for "--output=" below is found the same way.
      result.EmbedFonts = ParseEmbedFonts(arg.substr(14));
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
    } else if (arg == "--threads") {
      if (i + 1 >= args.size()) throw ECommandLineError("option --threads needs a number");
      result.Threads = ThreadCount(args[++i]);
    } else if (arg == "--memory-budget") {
      if (i + 1 >= args.size()) throw ECommandLineError("option --memory-budget needs a size in MiB");
      result.MemoryBudget = MemoryBudget(args[++i]);
    } else if (arg == "--encrypt") {
      if (i + 1 >= args.size()) throw ECommandLineError("option --encrypt needs 40 or 128");
      result.Encryption.Enabled = true;
      result.Encryption.Level = EncryptionLevel(args[++i]);
    } else if (arg == "--user-password-file" || arg == "--owner-password-file") {
      if (i + 1 >= args.size()) throw ECommandLineError("option " + arg + " needs a file name");
      (arg == "--user-password-file" ? result.Encryption.UserPasswordFile : result.Encryption.OwnerPasswordFile) =
          args[++i];
      passwordOptions = true;
    } else if (arg == "--allow") {
      if (i + 1 >= args.size()) throw ECommandLineError("option --allow needs a list of permissions");
      // Replaces the default of every permission instead of adding to it.
      result.Encryption.Permissions = Permissions(args[++i]);
      passwordOptions = true;
    } else {
      throw ECommandLineError("unknown option " + arg);
    }
  }
  // Checked only now, so that --allow or a password file may stand before --encrypt.
  if (passwordOptions && !result.Encryption.Enabled)
    throw ECommandLineError("password files and --allow go with --encrypt 40|128");
  if (result.Job.Pictures.empty()) throw ECommandLineError("no pictures given");
  if (!haveOutput) throw ECommandLineError("no output file given (-o FILE)");
  return result;
}

// The limits, defaults, permission names and exit statuses are written out by hand here, so a
// change to the parsers, TCommandLine or the exit constants needs the same change in this text.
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
         "  --embed-fonts none|full|subset\n"
         "                       TrueType fonts of the text in metafiles: not embedded, embedded\n"
         "                       whole, or embedded with only the glyphs used (the default here;\n"
         "                       the window keeps the engine's default, none)\n"
         "  --keep-jpeg          write JPEG pictures as their own compressed data (faster,\n"
         "                       smaller) instead of decoding and deflating their pixels\n"
         "  --keep-going         leave out pictures that cannot be converted, name each on\n"
         "                       standard error, write the rest, and exit with status 1\n"
         "  --title TEXT, --author TEXT, --subject TEXT, --keywords TEXT\n"
         "                       the PDF's document information\n"
         "  --threads N          work on at most N threads (default 0: every core the\n"
         "                       program may use): one PDF converts several pictures at once,\n"
         "                       one PDF compresses its large streams on them\n"
         "  --memory-budget MIB  the memory a picture may spend on bitmaps whose data does not\n"
         "                       prove their size (RLE bitmaps, JPEG or PNG inside metafiles);\n"
         "                       a picture beyond it fails (default 256)\n"
         "  --encrypt 40|128     encrypt the PDF (RC4 with a 40 or 128 bit key)\n"
         "  --user-password-file FILE   the password that opens the PDF: the first line of FILE\n"
         "  --owner-password-file FILE  the password that gives every right: the first line of FILE\n"
         "                       Without these files, a terminal asks for the passwords\n"
         "                       (nothing is echoed); passwords never go on the command line.\n"
         "  --allow LIST         what a reader with the user password may do, comma-separated:\n"
         "                       print, print-high, copy, modify, annotate, fill-forms,\n"
         "                       accessibility, assemble, or none (default: everything)\n"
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
  // The two classes share only their base, so the conditional needs the cast to find a common
  // type.
  TConversionProgress& progress = errIsTerminal ? static_cast<TConversionProgress&>(bar) : silent;
  TConversionResult result;
  try {
    // Set before any picture is loaded; 0 means the option was not given.
    if (commandLine.MemoryBudget > 0) SetPictureMemoryBudget(commandLine.MemoryBudget);
    const TPasswords passwords = ReadPasswords(commandLine.Encryption);
    // Captures by reference, which holds because commandLine and passwords outlive the
    // RunConversion() call that uses it.
    auto makeEngine = [&](int deflateThreads) {
      auto engine = CreateConverterEngine();
      engine->Preferences().SetEmbedTrueTypeFonts(commandLine.EmbedFonts);
      // The first engine gets the user's number. In a parallel run each further engine gets a
      // share: 8 usable cores and 4 pictures give 4 engines with 2 threads each.
      engine->Compression().SetThreads(deflateThreads);
      ApplyDocumentInfo(*engine, commandLine.Info);
      ApplyEncryption(*engine, commandLine.Encryption, passwords);
      return engine;
    };
    // Does the whole conversion unless several threads write one PDF per picture; then it only
    // checks the names, and the factory's engines do the work.
    const auto engine = makeEngine(commandLine.Threads);
    // RunConversion() sees only the job, and the parser does not fill in its thread count.
    commandLine.Job.Threads = commandLine.Threads;
    result = RunConversion(*engine, commandLine.Job, progress,
                           [&](int deflateThreads) -> std::unique_ptr<TkvCustomDocumentEngine> {
                             return makeEngine(deflateThreads);
                           });
  } catch (const std::exception& e) {
    // A failed run does not call Finish(), so the bar may still stand on the current line.
    if (errIsTerminal) err << '\n';
    err << "seitenwerk: " << PlainLineEnds(e.what()) << '\n';
    return ExitConversionFailed;
  }
  if (result.Skipped.empty()) return ExitSuccess;
  if (errIsTerminal) err << '\n';
  // Pictures that failed the check beforehand come first, then those that failed while being
  // converted.
  for (const TConversionFailure& failure : result.Skipped)
    err << "seitenwerk: left out " << failure.Picture << ": " << PlainLineEnds(failure.Message) << '\n';
  // Status 1 although the other pictures were written, so that a script notices the gap.
  return ExitConversionFailed;
}

}  // namespace seitenwerk
