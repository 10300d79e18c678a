// The fault layer's copies on eight threads: every step counted once, in
// the order it ran, with the thread that ran it; a failure lands on one
// copy's step, a crash on any thread stops every thread and leaves nothing
// open.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "doubles/faulty_host_files.h"
#include "platform/files/host/real_host_files.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr int Copies = 40;
constexpr long StepsPerCopy = 8;  // two opens, the size, the owner and the mode, the copy, two closes

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

class FaultyCopyThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < Copies; ++i) {
      std::ofstream(temp.path() / ("S" + std::to_string(i))) << std::string(100 + i, 'a' + i % 26);
    }
  }
  std::vector<HostFileCopy> Planned() const {
    std::vector<HostFileCopy> copies(Copies);
    for (int i = 0; i < Copies; ++i) {
      copies[i].source = (temp.path() / ("S" + std::to_string(i))).string();
      copies[i].destination = (temp.path() / ("D" + std::to_string(i))).string();
    }
    return copies;
  }

  testing::TempDirectory temp;
  RealHostFiles real;
  FaultyHostFiles faulty{real, 8};
};

TEST_F(FaultyCopyThreads, EveryStepIsCountedOnceInTheOrderItRanWithItsThread) {
  std::vector<HostFileCopy> copies = Planned();
  faulty.CopyFiles(copies);
  for (int i = 0; i < Copies; ++i) {
    EXPECT_EQ(copies[i].failedAt, HostCopyStep::None) << i;
    EXPECT_EQ(ReadText(copies[i].destination), ReadText(copies[i].source)) << i;
  }
  const std::vector<CountedOperation> log = faulty.log();
  ASSERT_EQ(static_cast<long>(log.size()), Copies * StepsPerCopy);
  EXPECT_EQ(faulty.operations(), Copies * StepsPerCopy);
  // Each copy's steps in their order, all on one thread.
  std::map<std::string, std::vector<HostOperation>> stepsOf;  // by destination
  std::map<std::string, std::set<int>> threadsOf;
  std::map<std::string, std::string> destinationOf;  // source -> destination
  for (const HostFileCopy& copy : copies) destinationOf[copy.source] = copy.destination;
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].number, static_cast<long>(i) + 1);
    EXPECT_GE(log[i].thread, 0);
    EXPECT_LE(log[i].thread, 7);
    const std::string copy =
        destinationOf.count(log[i].path) != 0 ? destinationOf[log[i].path] : log[i].path;
    stepsOf[copy].push_back(log[i].op);
    threadsOf[copy].insert(log[i].thread);
  }
  using Op = HostOperation;
  const std::vector<HostOperation> steps = {Op::Open,       Op::Open,         Op::FileStat, Op::ChangeOwner,
                                            Op::ChangeMode, Op::CopyContents, Op::Close,    Op::Close};
  ASSERT_EQ(stepsOf.size(), static_cast<std::size_t>(Copies));
  for (const auto& [copy, ops] : stepsOf) {
    EXPECT_EQ(ops, steps) << copy;
    EXPECT_EQ(threadsOf[copy].size(), 1u) << copy;
  }
  // The log in words, and the order of the threads to replay it in.
  const std::string text = FormatOperationLog(log);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), Copies * StepsPerCopy);
  const std::string fourth = "   4 t" + std::to_string(log[3].thread) + " " +
                             HostOperationName(log[3].op) + " " + log[3].path + "\n";
  EXPECT_NE(text.find(fourth), std::string::npos) << text.substr(0, 400);
  const std::string order = ThreadOrder(log);
  ASSERT_EQ(order.size(), log.size());
  for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(order[i] - '0', log[i].thread);
}

// A failure planned at any operation lands on exactly one copy's step.
TEST_F(FaultyCopyThreads, AFailureLandsOnOneCopyWhicheverThreadRunsIt) {
  for (long n = 1; n <= Copies * StepsPerCopy; n += 7) {
    SCOPED_TRACE(n);
    faulty.Reset();
    faulty.FailAt(n, EIO);
    std::vector<HostFileCopy> copies = Planned();
    faulty.CopyFiles(copies);
    EXPECT_TRUE(faulty.failed());
    int failedCopies = 0;
    for (const HostFileCopy& copy : copies) {
      if (copy.failedAt == HostCopyStep::None) continue;
      ++failedCopies;
      EXPECT_EQ(copy.error, EIO);
    }
    EXPECT_EQ(failedCopies, 1);
    EXPECT_EQ(faulty.log()[static_cast<std::size_t>(n - 1)].number, n);
  }
}

// A crash on any thread: CopyFiles throws it once every thread has stopped;
// nothing after it is counted or reaches the disk, and no descriptor is
// left open.
TEST_F(FaultyCopyThreads, ACrashOnAnyThreadStopsEveryThreadAndLeavesNothingOpen) {
  const std::size_t openBefore = OpenDescriptors();
  for (long planned : {1L, 2L, 4L, 37L, 120L, 200L}) {
    SCOPED_TRACE(planned);
    for (int i = 0; i < Copies; ++i) fs::remove(temp.path() / ("D" + std::to_string(i)));
    faulty.Reset();
    faulty.CrashAt(planned);
    std::vector<HostFileCopy> copies = Planned();
    long n = 0;  // where it came: a crash planned at a close comes at the next other operation
    try {
      faulty.CopyFiles(copies);
      ADD_FAILURE() << "no crash";
    } catch (const SimulatedCrash& crash) {
      n = crash.operation;
    }
    EXPECT_GE(n, planned);
    EXPECT_TRUE(faulty.crashed());
    EXPECT_EQ(faulty.operations(), n);
    ASSERT_EQ(static_cast<long>(faulty.log().size()), n);
    EXPECT_NE(faulty.log().back().op, HostOperation::Close);
    EXPECT_EQ(OpenDescriptors(), openBefore);
    // The destinations made are those whose create was counted before the
    // crash.
    std::set<std::string> created;
    for (const CountedOperation& op : faulty.log()) {
      if (op.op == HostOperation::Open && op.number < n && fs::path(op.path).filename().string()[0] == 'D') {
        created.insert(op.path);
      }
    }
    for (const HostFileCopy& copy : copies) {
      EXPECT_EQ(fs::exists(copy.destination), created.count(copy.destination) != 0) << copy.destination;
    }
  }
}

}  // namespace
}  // namespace quorvel
