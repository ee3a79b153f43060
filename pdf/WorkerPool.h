#pragma once
// Up to a fixed number of threads that run submitted tasks in submission order. A caller that
// needs a result whose task no thread has taken yet runs it itself, so one task alone starts no
// thread: the first thread starts when a second task waits. After that a thread starts only when
// a task waits and no started thread is idle, so a small document that writes a few short
// streams starts one or two threads instead of one per core. With no threads every task runs at
// once on the caller's thread, which is the single-threaded writer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace seitenwerk {

// The number of cores this process may run on (sched_getaffinity), at least 1.
int UsableCores();

// One submitted task, shared by the pool's queue and the caller's handle: whoever takes it
// first runs it.
struct TkvPoolEntry {
  std::function<void()> Work;
  std::atomic<bool> Taken{false};

  bool Take() { return !Taken.exchange(true, std::memory_order_acq_rel); }
};

// The result of a submitted task.
template <typename Result>
class TkvTask {
public:
  TkvTask() = default;
  bool Valid() const { return FFuture.valid(); }
  bool Ready() const { return FFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
  // Runs the task here when no thread has taken it, otherwise waits for the thread.
  void Wait() {
    if (FEntry && FEntry->Take()) {
      FEntry->Work();
      // The queue may hold the entry a while longer; what the task captured goes now.
      FEntry->Work = nullptr;
    }
    FEntry.reset();
    FFuture.wait();
  }
  // Waits as Wait does and returns the result, or raises the task's exception.
  Result Get() {
    Wait();
    return FFuture.get();
  }
  // Drops the task when no thread has taken it (its result then reports a broken promise);
  // otherwise waits for it. Returns whether it was dropped.
  bool Cancel() {
    const bool dropped = FEntry && FEntry->Take();
    if (dropped) FEntry->Work = nullptr;
    FEntry.reset();
    if (!dropped && FFuture.valid()) FFuture.wait();
    return dropped;
  }

private:
  friend class TkvWorkerPool;
  std::shared_ptr<TkvPoolEntry> FEntry;  // null once the task is known to be taken
  std::future<Result> FFuture;
};

class TkvWorkerPool {
public:
  explicit TkvWorkerPool(int threads);
  // Waits for the tasks that already run; tasks not yet started are dropped (their results
  // report a broken promise).
  ~TkvWorkerPool();
  TkvWorkerPool(const TkvWorkerPool&) = delete;
  TkvWorkerPool& operator=(const TkvWorkerPool&) = delete;

  int Threads() const { return FThreadCount; }
  // The threads started so far; read on the owner's thread.
  int StartedThreads() const { return static_cast<int>(FThreads.size()); }

  // Called from one thread, the one that owns the pool.
  template <typename Result>
  TkvTask<Result> Submit(std::function<Result()> work) {
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    TkvTask<Result> result;
    result.FFuture = task->get_future();
    if (FThreadCount == 0) {
      (*task)();
      return result;
    }
    auto entry = std::make_shared<TkvPoolEntry>();
    entry->Work = [task] { (*task)(); };
    result.FEntry = entry;
    bool another = false;
    {
      std::lock_guard lock(FMutex);
      DropTakenLocked();
      FTasks.push_back(std::move(entry));
      // The caller runs one waiting task itself when it needs it, so the first thread waits for
      // a second task.
      const std::size_t waiting = FTasks.size();
      another = waiting > FIdle && FThreads.size() < static_cast<std::size_t>(FThreadCount) &&
                (!FThreads.empty() || waiting > 1);
    }
    if (another) FThreads.emplace_back([this] { Run(); });
    FWake.notify_one();
    return result;
  }

private:
  void Run();
  // Removes the tasks at the front of the queue that a caller ran itself.
  void DropTakenLocked();

  int FThreadCount;
  std::vector<std::thread> FThreads;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<std::shared_ptr<TkvPoolEntry>> FTasks;
  std::size_t FIdle = 0;  // started threads waiting for a task
  bool FStopping = false;
};

}  // namespace seitenwerk
