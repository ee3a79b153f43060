#pragma once
// Up to a fixed number of threads that run submitted tasks in submission order. A thread starts
// only when a task waits and no started thread is idle, so a small document that writes a few
// short streams starts one or two threads instead of one per core. With no threads every task
// runs at once on the caller's thread, which is the single-threaded writer.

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
  // The threads started so far; read on the owner's thread.
  int StartedThreads() const { return static_cast<int>(FThreads.size()); }

  // Called from one thread, the one that owns the pool.
  template <typename Result>
  std::future<Result> Submit(std::function<Result()> work) {
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> result = task->get_future();
    if (FThreadCount == 0) {
      (*task)();
      return result;
    }
    bool another = false;
    {
      std::lock_guard lock(FMutex);
      FTasks.emplace_back([task] { (*task)(); });
      another = FTasks.size() > FIdle && FThreads.size() < static_cast<std::size_t>(FThreadCount);
    }
    if (another) FThreads.emplace_back([this] { Run(); });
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
  std::size_t FIdle = 0;  // started threads waiting for a task
  bool FStopping = false;
};

}  // namespace seitenwerk
