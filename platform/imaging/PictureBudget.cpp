/*
 * Checks bitmap sizes against one atomic limit for all threads but keeps a running total per
 * thread, so a scope counts only charges made on its own thread.
 */
#include "platform/imaging/PictureBudget.h"

#include <atomic>

#include "platform/base/Exceptions.h"

namespace seitenwerk {

namespace {

std::atomic<std::int64_t> Budget{std::int64_t{256} << 20};

// The charges of the current thread's outermost scope; -1 outside a scope.
thread_local std::int64_t Charged = -1;

// Rounds up, so one byte reads as 1 MiB.
std::string MiB(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

}  // namespace

std::int64_t PictureMemoryBudget() { return Budget.load(std::memory_order_relaxed); }

void SetPictureMemoryBudget(std::int64_t bytes) {
  if (bytes < 1) throw EInvalidGraphicOperation("The picture memory budget must be at least one byte");
  Budget.store(bytes, std::memory_order_relaxed);
}

TPictureBudgetScope::TPictureBudgetScope() : FOutermost(Charged < 0) {
  if (FOutermost) Charged = 0;
}

TPictureBudgetScope::~TPictureBudgetScope() {
  // A nested scope keeps the total, so its charges still count for the outermost.
  if (FOutermost) Charged = -1;
}

void ChargePictureMemory(std::uint64_t bytes, const std::string& what) {
  const auto budget = static_cast<std::uint64_t>(PictureMemoryBudget());
  const std::uint64_t before = Charged < 0 ? 0 : static_cast<std::uint64_t>(Charged);
  // Testing bytes first keeps budget - bytes from wrapping; with a budget of 256, 200 charged and
  // 100 asked, 200 > 156 raises and leaves the total unchanged.
  if (bytes > budget || before > budget - bytes)
    throw EInvalidGraphic("Invalid bitmap: " + what + " needs " + MiB(bytes) + (before > 0 ? " more" : "") +
                          ", beyond the picture memory budget of " + MiB(budget));
  if (Charged >= 0) Charged = static_cast<std::int64_t>(before + bytes);
}

}  // namespace seitenwerk
