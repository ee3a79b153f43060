/*
 * Checks that stopping file creation waits for a creation already begun and makes later ones fail,
 * while reading goes on working. Each case is a function run in a forked child, because the stop
 * cannot be undone within a process. It returns 0 for success or a number naming the step that
 * failed, which reaches the parent as the exit code.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/base/Exceptions.h"
#include "platform/base/FileCreation.h"
#include "platform/base/Streams.h"
#include "tests/support/Paths.h"

using namespace seitenwerk;

namespace {

// Stopping is for good, so each case runs in a child process; its exit code is the case's result.
int InChild(int (*body)(const std::string&), const std::string& folder) {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stream buffers inherited from the parent.
  if (child == 0) ::_exit(body(folder));
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal reports 100, which no case returns.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

int StopWaitsForACreationUnderWay(const std::string&) {
  if (!BeginFileCreation()) return 1;
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    StopFileCreation();
    stopped = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (stopped) return 2;  // it did not wait
  EndFileCreation();
  stopper.join();
  return BeginFileCreation() ? 3 : 0;
}

int NoFileIsCreatedAfterTheStop(const std::string& folder) {
  const std::string name = folder + "/late.pdf";
  StopFileCreation();
  try {
    TFileStream file(name, TFileMode::fmCreateExclusive);
    return 1;
  } catch (const EFCreateError&) {
  }
  if (std::filesystem::exists(name)) return 2;
  // Reading is not creating.
  try {
    TFileStream self("/proc/self/status", TFileMode::fmOpenRead);
  } catch (const Exception&) {
    return 3;
  }
  return 0;
}

}  // namespace

TEST(FileCreation, AStopWaitsForCreationsUnderWayAndRefusesLaterOnes) {
  testing_support::TempDir dir;
  EXPECT_EQ(InChild(StopWaitsForACreationUnderWay, dir.Path()), 0);
  EXPECT_EQ(InChild(NoFileIsCreatedAfterTheStop, dir.Path()), 0);
}
