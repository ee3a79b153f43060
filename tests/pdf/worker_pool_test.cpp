#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <vector>

#include "pdf/WorkerPool.h"

using namespace seitenwerk;

// A task alone is run by the caller that needs it: no thread is started for it, and what it
// captured (a picture's data) goes once it has run, though the queue still holds it.
TEST(WorkerPool, ALoneTaskRunsOnTheCallerThatNeedsIt) {
  TkvWorkerPool pool(8);
  const auto caller = std::this_thread::get_id();
  auto data = std::make_shared<int>(5);
  const std::weak_ptr<int> watched = data;
  TkvTask<std::thread::id> task = pool.Submit<std::thread::id>([data = std::move(data)] {
    return std::this_thread::get_id();
  });
  EXPECT_EQ(task.Get(), caller);
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(pool.StartedThreads(), 0);
}

TEST(WorkerPool, StartsThreadsOnlyForTasksThatWouldWait) {
  TkvWorkerPool pool(8);
  // Nine tasks that all hold their thread need all eight; the ninth waits for one of them or
  // for the caller.
  std::latch release(1);
  std::vector<TkvTask<int>> held;
  for (int i = 0; i < 9; ++i)
    held.push_back(pool.Submit<int>([&release, i] {
      release.wait();
      return i;
    }));
  EXPECT_EQ(pool.StartedThreads(), 8);
  release.count_down();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(held[static_cast<std::size_t>(i)].Get(), i);
}

// Cancel drops a task that no thread took (its result reports a broken promise) and waits for
// one that runs, so that nothing reads the caller's data after it.
TEST(WorkerPool, CancelDropsATaskNotStartedAndWaitsForOneThatRuns) {
  TkvWorkerPool pool(1);
  std::latch started(1), release(1);
  std::atomic<bool> ran{false};
  TkvTask<int> running = pool.Submit<int>([&] {
    started.count_down();
    release.wait();
    return 1;
  });
  TkvTask<int> waiting = pool.Submit<int>([&] {
    ran = true;
    return 2;
  });
  started.wait();
  EXPECT_TRUE(waiting.Cancel());
  EXPECT_THROW(waiting.Get(), std::future_error);
  release.count_down();
  EXPECT_FALSE(running.Cancel());
  EXPECT_EQ(running.Get(), 1);
  EXPECT_FALSE(ran);
}

TEST(WorkerPool, WithoutThreadsRunsEachTaskOnTheCallersThread) {
  TkvWorkerPool pool(0);
  const auto caller = std::this_thread::get_id();
  EXPECT_EQ(pool.Submit<std::thread::id>([] { return std::this_thread::get_id(); }).Get(), caller);
  EXPECT_EQ(pool.StartedThreads(), 0);
}
