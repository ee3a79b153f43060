#pragma once
// A fixed set of threads that run submitted tasks in submission order. With no threads every
// task runs at once on the caller's thread, which is the single-threaded writer.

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

  int Threads() const { return static_cast<int>(FThreads.size()); }

  template <typename Result>
  std::future<Result> Submit(std::function<Result()> work) {
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> result = task->get_future();
    if (FThreads.empty()) {
      (*task)();
    } else {
      std::lock_guard lock(FMutex);
      FTasks.emplace_back([task] { (*task)(); });
    }
    FWake.notify_one();
    return result;
  }

private:
  void Run();

  std::vector<std::thread> FThreads;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FTasks;
  bool FStopping = false;
};

}  // namespace seitenwerk
