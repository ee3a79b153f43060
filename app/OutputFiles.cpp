#include "app/OutputFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "platform/base/FileCreation.h"

namespace seitenwerk {

namespace {

namespace fs = std::filesystem;

// The temporary files being written, for the signal handlers; a run on several threads writes
// several at once. A handler may only read plain memory, so each path sits in a fixed slot that
// is published through its state, which lock-free atomics keep safe to read in a handler.
enum : int { kSlotFree, kSlotFilling, kSlotPublished };
constexpr std::size_t kPendingSlots = 256;
// Zero-initialised, so that a program start touches none of it.
constinit std::atomic<int> gPendingState[kPendingSlots];
constinit char gPendingPath[kPendingSlots][4096];
static_assert(std::atomic<int>::is_always_lock_free);

// The slot that now holds path. Raises EOutputFileError when the path cannot be tracked, so that
// no temporary file is ever written that a signal would leave behind.
int PublishPending(const std::string& path) {
  if (path.size() >= sizeof gPendingPath[0]) throw EOutputFileError("\"" + path + "\" is too long a name");
  for (std::size_t i = 0; i < kPendingSlots; ++i) {
    int expected = kSlotFree;
    if (!gPendingState[i].compare_exchange_strong(expected, kSlotFilling)) continue;
    std::memcpy(gPendingPath[i], path.c_str(), path.size() + 1);
    gPendingState[i].store(kSlotPublished, std::memory_order_release);
    return static_cast<int>(i);
  }
  throw EOutputFileError("too many PDFs are being written at once to write \"" + path + "\"");
}

void WithdrawPending(int slot) {
  if (slot >= 0) gPendingState[slot].store(kSlotFree, std::memory_order_release);
}

void RemovePendingOnSignal(int signal) {
  // No thread may create one of the files after the loop has passed it.
  StopFileCreation();
  for (std::size_t i = 0; i < kPendingSlots; ++i)
    if (gPendingState[i].load(std::memory_order_acquire) == kSlotPublished) ::unlink(gPendingPath[i]);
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
  FSlot = PublishPending(FTemporary);
}

TTemporaryOutput::~TTemporaryOutput() {
  WithdrawPending(FSlot);
  if (FCommitted) return;
  std::error_code ignored;
  fs::remove(FTemporary, ignored);
}

void TTemporaryOutput::Commit() {
  // Checked again: the target may have become a folder or read-only while the PDF was written.
  CheckOutputTarget(FTarget);
  if (std::rename(FTemporary.c_str(), FTarget.c_str()) != 0)
    throw EOutputFileError("\"" + FTarget + "\" could not be written: " + std::strerror(errno));
  WithdrawPending(FSlot);
  FSlot = -1;
  FCommitted = true;
}

void InstallOutputCleanupOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, RemovePendingOnSignal);
}

}  // namespace seitenwerk
