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
    FStopping = true;
    FTasks.clear();
  }
  FWake.notify_all();
  for (std::thread& thread : FThreads) thread.join();
}

void TkvWorkerPool::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(FMutex);
      ++FIdle;
      FWake.wait(lock, [this] { return FStopping || !FTasks.empty(); });
      --FIdle;
      if (FStopping) return;
      task = std::move(FTasks.front());
      FTasks.pop_front();
    }
    task();
  }
}

}  // namespace seitenwerk
