/*
 * Runs queued tasks on worker threads. Each worker sleeps in Run until a task arrives or the pool
 * stops; FMutex guards the queue, the idle count and the stop flag. Take settles whether a worker
 * or the caller runs an entry.
 */
#include "pdf/WorkerPool.h"

#include <sched.h>

namespace seitenwerk {

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

TkvWorkerPool::TkvWorkerPool(int threads) : FThreadCount(threads > 0 ? threads : 0) {}

TkvWorkerPool::~TkvWorkerPool() {
  {
    std::lock_guard lock(FMutex);
    // Set under the lock, so a worker that has just tested its wait condition cannot miss the
    // notification and sleep on.
    FStopping = true;
    for (const auto& entry : FTasks)
      if (entry->Take()) entry->Work = nullptr;
    FTasks.clear();
  }
  FWake.notify_all();
  for (std::thread& thread : FThreads) thread.join();
}

void TkvWorkerPool::DropTakenLocked() {
  while (!FTasks.empty() && FTasks.front()->Taken.load(std::memory_order_acquire)) FTasks.pop_front();
}

void TkvWorkerPool::Run() {
  for (;;) {
    std::shared_ptr<TkvPoolEntry> entry;
    {
      std::unique_lock lock(FMutex);
      ++FIdle;
      FWake.wait(lock, [this] { return FStopping || !FTasks.empty(); });
      --FIdle;
      if (FStopping) return;
      entry = std::move(FTasks.front());
      FTasks.pop_front();
    }
    // A caller that needed the result may have run it already.
    if (entry->Take()) {
      entry->Work();
      entry->Work = nullptr;
    }
  }
}

}  // namespace seitenwerk
