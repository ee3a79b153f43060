#pragma once
// A fixed set of threads that run submitted tasks in submission order; they start with the first
// task, so a document that never needs them costs none. With no threads every task runs at once
// on the caller's thread, which is the single-threaded writer.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace seitenwerk {

// The number of cores this process may run on (sched_getaffinity), at least 1.
int UsableCores();

class TkvWorkerPool {
public:
  explicit TkvWorkerPool(int threads);
  // Waits for the tasks that already run; tasks not yet started are dropped (their futures
  // report a broken promise).
  ~TkvWorkerPool();
  TkvWorkerPool(const TkvWorkerPool&) = delete;
  TkvWorkerPool& operator=(const TkvWorkerPool&) = delete;

  int Threads() const { return FThreadCount; }

  // Called from one thread, the one that owns the pool.
  template <typename Result>
  std::future<Result> Submit(std::function<Result()> work) {
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> result = task->get_future();
    if (FThreadCount == 0) {
      (*task)();
      return result;
    }
    if (FThreads.empty())
      for (int i = 0; i < FThreadCount; ++i) FThreads.emplace_back([this] { Run(); });
    {
      std::lock_guard lock(FMutex);
      FTasks.emplace_back([task] { (*task)(); });
    }
    FWake.notify_one();
    return result;
  }

private:
  void Run();

  int FThreadCount;
  std::vector<std::thread> FThreads;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FTasks;
  bool FStopping = false;
};

}  // namespace seitenwerk
