#pragma once
// A save run in-process on a generated RA system: start-up, a New Area
// Listing set by the test, SaveNewOrder through a fault-injecting file layer
// that counts from the save's first operation; and the disk read back as a
// map of file contents.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo_ra_system.h"
#include "doubles/faulty_host_files.h"
#include "platform/files/host/real_host_files.h"
#include "support/in_process_program.h"
#include "support/small_demo.h"
#include "platform/failure.h"
#include "writeback/checks_before_save.h"

namespace quorvel::writeback_test {

namespace fs = std::filesystem;

// Every regular file below a directory: relative path ("FILEBASE/HDR/FDB3.HDR") -> bytes.
using Tree = std::map<std::string, std::string>;
Tree ReadTree(const fs::path& root);
std::string ReadBytesOf(const fs::path& path);
void WriteBytesTo(const fs::path& path, const std::string& bytes);

// The host operations of a run, in order, as the fault layer counted them.
struct LoggedOperation {
  HostOperation op;
  std::string path;
};

using testing::SmallDemo;

// The real host files, with a current directory of the test's choosing.
class TestHost : public RealHostFiles {
 public:
  std::string currentDirectory;  // empty: the process's own
  int CurrentDirectory(std::string* path) override;
};

class SaveFixture {
 public:
  // `configure` may change the options once the home directory is known.
  explicit SaveFixture(demo::DemoOptions options = SmallDemo(),
                       const std::function<void(demo::DemoOptions&, const fs::path& home)>& configure = {});

  testing::TempDirectory dir;
  fs::path home;      // the RA home directory
  fs::path fileBase;  // FILEBASE below it, with HDR, IDX and TXT
  demo::DemoOptions options;
  TestHost real;
  FaultyHostFiles faulty{real};
  // The threads the fault layer runs a batch of copies on: 1 in a fixed
  // order, 8 as the real host files run them. Set before Save or Start.
  std::size_t copyThreads = 1;
  std::map<std::string, std::string> variables;  // besides RA
  std::unique_ptr<testing::InProcessProgram> program;
  std::vector<LoggedOperation> log;  // of the last save
  std::string lastDetail;            // of the last fatal error or refusal
  // The refusal of the checks before the last save, which then did not begin.
  Problem refusal;
  // Why the last save stopped before its first change and went back to the
  // editor, the disk as it was.
  Problem wentBack;
  // How many operations the plan and the checks of the last save took.
  long checkOperations = 0;
  // When set, only the operations it accepts are counted (and may fail).
  std::function<bool(HostOperation, const std::string&)> countOnly;
  // Runs after start-up, just before the save.
  std::function<void(testing::InProcessProgram&)> beforeSave;
  // The time the plan of each save records as its beginning: one fixed
  // time, so that every save of a test writes the same QUORVEL.MAP.
  std::string savedAt = "2024-03-01 21:15:02";

  // Runs start-up on the RA home, sets NewList to `entries` and the dummy,
  // then plans and checks the save as F10 does, and runs SaveNewOrder when
  // the checks pass. `arm` is called once the fault layer counts from 0, to
  // plan a failure. Returns 0, the refusal's code (with `refusal` set; -1
  // for a refusal whose cause is no DOS error), the
  // code of the failure that sent the save back to the editor before its
  // first change (with `wentBack` set), the fatal error's code, or the code
  // of a deliberate end (a termination signal acted on after the save).
  int Save(const std::vector<std::uint16_t>& entries,
           const std::function<void(FaultyHostFiles&)>& arm = {});
  // A copy of the RA home to go back to; Restore puts it back in place.
  void Snapshot();
  void Restore();
  // Start-up only, for the semaphore tests.
  void Start();

  // The file-database file of `kind` ("HDR", "IDX", "TXT") named `name`
  // within its directory, found without regard to case.
  std::optional<std::string> FileDb(const std::string& kind, const std::string& name) const;
  std::string Contents(unsigned area, const std::string& kind) const;
};

// For a failing case of a run on several copy threads, the order in which
// the threads' operations ran (to replay it), from the fault layer's log of
// that run; nothing on one thread.
std::string ThreadOrderNote(const SaveFixture& f, const std::vector<CountedOperation>& log);

// The copy threads a sweep runs on, one in a fixed order and eight as the
// real host copies, and the name of each instance ("8Threads").
inline auto OneAndEightCopyThreads() { return ::testing::Values(std::size_t{1}, std::size_t{8}); }
std::string CopyThreadsName(const ::testing::TestParamInfo<std::size_t>& param);

// What a save must leave on disk when it stops early: the tables of what the
// RA directory and the file base hold at each point, and no byte of FILES.RA
// or of any file-database file lost; CONFIG.RA and a USERS.BBS below the RA
// home as they were, or replaced only once their backups hold them whole and
// the file base is complete; QUORVEL.MAP the old one or the new. `final` is
// the disk after the same save ran without a fault. Returns an empty string
// or what is wrong.
std::string CheckStoppedSave(const Tree& before, const Tree& final, const Tree& now);

}  // namespace quorvel::writeback_test
