/*
 * Creates output files and opens or deletes them; a failure caught during creation sets the error
 * status, aborts the document and reaches the caller as EFileCreateError.
 */
#include <filesystem>
#include <system_error>

#include "engine/kvCstDocEng.h"
#include "platform/base/ShellOpen.h"

namespace seitenwerk {

std::unique_ptr<TStream> TkvCustomDocumentEngine::CreateOutputFile(const std::string& fileName) {
  try {
    std::error_code error;
    // The entry itself counts, so that a dangling link is replaced as well.
    const auto status = std::filesystem::symlink_status(fileName, error);
    if (std::filesystem::exists(status) && !std::filesystem::remove(fileName, error))
      throw EFCreateError(error.message());
    return std::make_unique<TFileStream>(fileName, TFileMode::fmCreateExclusive);
  } catch (const Exception&) {
    FEngineStatus = TkvEngineStatus::esError;
    AbortDocument();
    throw EFileCreateError();
  }
}

void TkvCustomDocumentEngine::AbortDocument() {
  AbortDocumentOutput();
  DeleteCreatedFiles();
  // Without a started document there is nothing to finalize, though the files are deleted all the
  // same.
  if (FIsDocumentStarted) FinalizeDocument();
}

void TkvCustomDocumentEngine::DeleteCreatedFiles() {
  for (const auto& entry : FEngineFileNames.Items()) {
    // The error_code overload does not throw, so one file that cannot be removed does not keep the
    // others.
    std::error_code error;
    std::filesystem::remove(entry.String, error);
  }
}

void TkvCustomDocumentEngine::OpenCreatedFile(const std::string& fileName) { ShellOpen(fileName); }

}  // namespace seitenwerk
