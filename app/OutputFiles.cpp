#include "app/OutputFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace seitenwerk {

namespace {

namespace fs = std::filesystem;

// The temporary file being written, for the signal handlers. A handler may only read plain
// memory, so the path is a fixed buffer that is published through the flag.
char gPendingPath[4096];
volatile std::sig_atomic_t gPendingActive = 0;

void PublishPending(const std::string& path) {
  gPendingActive = 0;
  if (path.size() >= sizeof gPendingPath) return;
  std::memcpy(gPendingPath, path.c_str(), path.size() + 1);
  gPendingActive = 1;
}

void RemovePendingOnSignal(int signal) {
  if (gPendingActive) ::unlink(gPendingPath);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::atomic<unsigned> gTemporaryCounter{0};

}  // namespace

void CheckChosenName(const std::string& name) {
  const fs::path chosen(name);
  if (chosen.filename().empty() || chosen.filename() == "." || chosen.filename() == "..")
    throw EOutputFileError("\"" + name + "\" names a folder, not a PDF file");
}

void CheckOutputTarget(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) throw EOutputFileError("\"" + path + "\" is a folder");
  // Write permission bits too: a privileged user may write anything, yet a file nobody may
  // write was made read-only on purpose.
  constexpr fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (fs::exists(status) && (::access(path.c_str(), W_OK) != 0 || (status.permissions() & writable) == fs::perms::none))
    throw EOutputFileError("\"" + path + "\" is read-only and is not replaced");
}

TTemporaryOutput::TTemporaryOutput(std::string target, const std::string& extension)
    : FTarget(std::move(target)) {
  const fs::path path(FTarget);
  const std::string hidden = "." + path.filename().string() + "-" + std::to_string(::getpid()) + "-" +
                             std::to_string(gTemporaryCounter++) + "." + extension;
  FTemporary = (path.parent_path() / hidden).string();
  PublishPending(FTemporary);
}

TTemporaryOutput::~TTemporaryOutput() {
  gPendingActive = 0;
  if (FCommitted) return;
  std::error_code ignored;
  fs::remove(FTemporary, ignored);
}

void TTemporaryOutput::Commit() {
  // Checked again: the target may have become a folder or read-only while the PDF was written.
  CheckOutputTarget(FTarget);
  if (std::rename(FTemporary.c_str(), FTarget.c_str()) != 0)
    throw EOutputFileError("\"" + FTarget + "\" could not be written: " + std::strerror(errno));
  gPendingActive = 0;
  FCommitted = true;
}

void InstallOutputCleanupOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, RemovePendingOnSignal);
}

}  // namespace seitenwerk
