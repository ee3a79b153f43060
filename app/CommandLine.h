#pragma once
// The command line: seitenwerk [options] PICTURE... -o FILE runs the same conversion as the
// window, with FILE in the place of the name chosen in the save dialog.

#include <iosfwd>
#include <string>
#include <vector>

#include "app/ConversionRun.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/base/Exceptions.h"
#include "security/kvPDFCrypt3.h"

namespace seitenwerk {

// A command line that cannot be understood; the message says why.
class ECommandLineError : public Exception {
public:
  using Exception::Exception;
};

enum class TCommandLineAction { caConvert, caHelp, caVersion };

// Document information entries given on the command line (UTF-8); empty ones are left unset.
struct TDocumentInfoOptions {
  std::string Title, Author, Subject, Keywords;
};

// --encrypt and its companions. Passwords come from files or a prompt, never from the arguments.
struct TEncryptionOptions {
  bool Enabled = false;
  TkvPDFEncryptionLevel Level = TkvPDFEncryptionLevel::el128bit;
  std::string UserPasswordFile, OwnerPasswordFile;
  // What a reader may do; every permission unless --allow names some.
  TkvUserPermissions Permissions = AllUserPermissions();
};

struct TCommandLine {
  TCommandLineAction Action = TCommandLineAction::caConvert;
  TConversionJob Job;
  // Subset by default, so that a file shows the same on every machine; the window keeps the
  // engine's own default.
  TkvTTFontEmbedding EmbedFonts = TkvTTFontEmbedding::etfSubset;
  TDocumentInfoOptions Info;
  TEncryptionOptions Encryption;
  // --memory-budget in bytes; 0 keeps the program's default.
  std::int64_t MemoryBudget = 0;
  // --threads: how many threads convert pictures (one PDF per picture) and deflate; 0 for every
  // core the process may use.
  int Threads = 0;
};

// Parses the arguments that follow the program name. Raises ECommandLineError.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text --help prints.
std::string CommandLineHelp();

// Exit statuses of RunCommandLine.
constexpr int ExitSuccess = 0;
constexpr int ExitConversionFailed = 1;
constexpr int ExitUsageError = 2;

// Parses and carries out the arguments. Results go to out; errors and, when errIsTerminal, a
// progress bar go to err.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal);

}  // namespace seitenwerk
