#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <vector>

#include "pdf/WorkerPool.h"

using namespace seitenwerk;

TEST(WorkerPool, StartsThreadsOnlyForTasksThatWouldWait) {
  TkvWorkerPool pool(8);
  EXPECT_EQ(pool.StartedThreads(), 0);
  EXPECT_EQ(pool.Submit<int>([] { return 7; }).get(), 7);
  EXPECT_EQ(pool.StartedThreads(), 1);

  // Eight tasks that all hold their thread need all eight; a ninth waits for one of them.
  std::latch release(1);
  std::vector<std::future<int>> held;
  for (int i = 0; i < 9; ++i)
    held.push_back(pool.Submit<int>([&release, i] {
      release.wait();
      return i;
    }));
  EXPECT_EQ(pool.StartedThreads(), 8);
  release.count_down();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(held[static_cast<std::size_t>(i)].get(), i);
}

TEST(WorkerPool, WithoutThreadsRunsEachTaskOnTheCallersThread) {
  TkvWorkerPool pool(0);
  const auto caller = std::this_thread::get_id();
  EXPECT_EQ(pool.Submit<std::thread::id>([] { return std::this_thread::get_id(); }).get(), caller);
  EXPECT_EQ(pool.StartedThreads(), 0);
}
