#pragma once
// Where the conversion run writes its PDFs. Every PDF is written under a temporary name beside its
// target and moved into place only when it is complete, so that a failure or a signal never
// leaves a truncated PDF under the final name and an older PDF of that name survives a failure.

#include <string>

#include "platform/base/Exceptions.h"

namespace seitenwerk {

// A target that cannot be written: a folder, a name without a file part, a read-only file. The
// message names the file.
class EOutputFileError : public Exception {
public:
  using Exception::Exception;
};

// Raises EOutputFileError unless the name the user chose has a file part ("out/" has none).
void CheckChosenName(const std::string& name);
// Raises EOutputFileError unless a PDF may be written to path: no folder of that name exists and
// an existing file may be replaced.
void CheckOutputTarget(const std::string& path);

// One PDF being written. TemporaryPath is the name to write to; Commit moves it to the target.
// A temporary file that was not committed is removed when the object goes, and by the signal
// handlers of InstallOutputCleanupOnSignals while the object lives. Objects on several threads
// may live at once (up to 256); one more raises EOutputFileError.
class TTemporaryOutput {
public:
  // target is the final path, ending in "." and extension; the temporary path ends the same way,
  // so that the engine's file-name rule leaves it as it is.
  TTemporaryOutput(std::string target, const std::string& extension);
  ~TTemporaryOutput();
  TTemporaryOutput(const TTemporaryOutput&) = delete;
  TTemporaryOutput& operator=(const TTemporaryOutput&) = delete;

  const std::string& TemporaryPath() const { return FTemporary; }
  const std::string& Target() const { return FTarget; }
  // Moves the finished file into place. Raises EOutputFileError when that fails.
  void Commit();

private:
  std::string FTarget;
  std::string FTemporary;
  bool FCommitted = false;
  // Where the signal handlers find the temporary path; -1 once committed.
  int FSlot = -1;
};

// SIGINT, SIGTERM and SIGHUP remove every temporary file being written, then end the program as
// the signal would have. For programs, not for libraries: it replaces the handlers.
void InstallOutputCleanupOnSignals();

}  // namespace seitenwerk
