// The checks before a save, one case of a file base that would stop a save
// midway or lose a file each: every one is refused with its name and reason
// before anything changes, byte for byte. And the rename passes' own guard
// for what the checks refuse: no pass erases a backup this save made.

#include <gtest/gtest.h>

#include <linux/fs.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/program_exit.h"
#include "support/file_protection.h"
#include "writeback/save_harness.h"
#include "writeback/save_plan.h"
#include "app/save/save_screen.h"

namespace quorvel::writeback_test {
namespace {

using Undo = std::vector<std::shared_ptr<void>>;
constexpr std::uint16_t E = SlotEmpty;

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string MakeFifo(const fs::path& path) {
  fs::remove(path);
  return ::mkfifo(path.c_str(), 0644) == 0 ? "" : Errno("mkfifo");
}

std::string MakeSocket(const fs::path& path) {
  fs::remove(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof(address.sun_path)) return "the socket's path is too long";
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return Errno("socket");
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  ::close(fd);
  return bound == 0 ? "" : Errno("bind");
}

std::string MakeDevice(const fs::path& path) {
  fs::remove(path);
  return ::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0 ? "" : Errno("mknod");
}

std::string Link(const fs::path& path, const fs::path& target) {
  fs::remove(path);
  fs::create_symlink(target, path);
  return "";
}

std::string Flag(Undo& undo, const fs::path& path, int flag) {
  auto guard = std::make_shared<testing::FileFlag>(path, flag);
  undo.push_back(guard);
  return guard->why();
}

struct CheckCase {
  const char* name;
  // Makes the fault below the fixture's home; returns why it cannot be made
  // here, or "".
  std::function<std::string(SaveFixture&, Undo&)> prepare;
  const char* refusedName;  // the end of the refusal's name, below the home
  const char* reason;
};

const CheckCase CheckCases[] = {
    // HDR, IDX and TXT must be three directories.
    {"HdrIsALinkToIdx",
     [](SaveFixture& f, Undo&) {
       for (const auto& entry : fs::directory_iterator(f.fileBase / "HDR")) {
         fs::rename(entry.path(), f.fileBase / "IDX" / entry.path().filename());
       }
       fs::remove(f.fileBase / "HDR");
       fs::create_directory_symlink("IDX", f.fileBase / "HDR");
       return std::string();
     },
     "FILEBASE/IDX", "is the same directory as HDR (DOS error 5)"},
    {"TxtIsABindMountOfHdr",
     [](SaveFixture& f, Undo& undo) {
       struct BindMount {
         fs::path point;
         bool mounted = false;
         ~BindMount() {
           if (mounted) ::umount2(point.c_str(), MNT_DETACH);
         }
       };
       if (::geteuid() != 0) return std::string("needs root to mount");
       auto bind = std::make_shared<BindMount>();
       bind->point = f.fileBase / "TXT";
       if (::mount((f.fileBase / "HDR").c_str(), bind->point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
         return Errno("mount");
       }
       bind->mounted = true;
       undo.push_back(bind);
       return std::string();
     },
     "FILEBASE/TXT", "is the same directory as HDR (DOS error 5)"},
    // Every entry a rename pass moves must be a file or a directory that
    // can be renamed.
    {"ALiveFifo", [](SaveFixture& f, Undo&) { return MakeFifo(f.fileBase / "HDR" / "FDB5.HDR"); },
     "FILEBASE/HDR/FDB5.HDR", "is a FIFO (DOS error 5)"},
    {"ALiveSocket", [](SaveFixture& f, Undo&) { return MakeSocket(f.fileBase / "IDX" / "FDB5.IDX"); },
     "FILEBASE/IDX/FDB5.IDX", "is a socket (DOS error 5)"},
    {"ALiveDevice", [](SaveFixture& f, Undo&) { return MakeDevice(f.fileBase / "TXT" / "FDB5.TXT"); },
     "FILEBASE/TXT/FDB5.TXT", "is a device (DOS error 5)"},
    {"ADanglingLiveLink",
     [](SaveFixture& f, Undo&) { return Link(f.fileBase / "HDR" / "FDB7.HDR", "nowhere"); },
     "FILEBASE/HDR/FDB7.HDR", "is a symbolic link (DOS error 5)"},
    {"ASelfLoopingLiveLink",
     [](SaveFixture& f, Undo&) { return Link(f.fileBase / "HDR" / "FDB7.HDR", "FDB7.HDR"); },
     "FILEBASE/HDR/FDB7.HDR", "is a symbolic link (DOS error 5)"},
    {"ALiveLinkToAnotherLiveFile",
     [](SaveFixture& f, Undo&) { return Link(f.fileBase / "HDR" / "FDB5.HDR", "FDB6.HDR"); },
     "FILEBASE/HDR/FDB5.HDR", "is a symbolic link (DOS error 5)"},
    {"AnImmutableLiveFile",
     [](SaveFixture& f, Undo& undo) { return Flag(undo, f.fileBase / "IDX" / "FDB2.IDX", FS_IMMUTABLE_FL); },
     "FILEBASE/IDX/FDB2.IDX", "is immutable (DOS error 5)"},
    {"AnAppendOnlyLiveFile",
     [](SaveFixture& f, Undo& undo) { return Flag(undo, f.fileBase / "TXT" / "FDB3.TXT", FS_APPEND_FL); },
     "FILEBASE/TXT/FDB3.TXT", "is append-only (DOS error 5)"},
    {"TwoLiveFilesDifferingOnlyInCase",
     [](SaveFixture& f, Undo&) {
       WriteBytesTo(f.fileBase / "HDR" / "fdb2.hdr", "the other case");
       return std::string();
     },
     "FILEBASE/HDR/fdb2.hdr", "differs only in case from FDB2.HDR (DOS error 5)"},
    // An old backup in the way must be a file the save can erase.
    {"ADanglingOldBackup",
     [](SaveFixture& f, Undo&) { return Link(f.fileBase / "HDR" / "FDB5.BAK", "nowhere"); },
     "FILEBASE/HDR/FDB5.BAK", "is a symbolic link (DOS error 5)"},
    {"AnOldBackupThatIsADirectory",
     [](SaveFixture& f, Undo&) {
       fs::create_directory(f.fileBase / "IDX" / "FDB5.BAK");
       return std::string();
     },
     "FILEBASE/IDX/FDB5.BAK", "is a directory (DOS error 5)"},
    {"AnOldBackupThatIsAFifo", [](SaveFixture& f, Undo&) { return MakeFifo(f.fileBase / "TXT" / "FDB1.BAK"); },
     "FILEBASE/TXT/FDB1.BAK", "is a FIFO (DOS error 5)"},
    {"AReadOnlyOldBackup",
     [](SaveFixture& f, Undo&) {
       WriteBytesTo(f.fileBase / "HDR" / "FDB2.BAK", "stale");
       fs::permissions(f.fileBase / "HDR" / "FDB2.BAK", fs::perms::owner_read | fs::perms::group_read);
       return std::string();
     },
     "FILEBASE/HDR/FDB2.BAK", "is read-only (DOS error 5)"},
    {"AnImmutableOldBackup",
     [](SaveFixture& f, Undo& undo) {
       WriteBytesTo(f.fileBase / "IDX" / "FDB6.BAK", "stale");
       return Flag(undo, f.fileBase / "IDX" / "FDB6.BAK", FS_IMMUTABLE_FL);
     },
     "FILEBASE/IDX/FDB6.BAK", "is immutable (DOS error 5)"},
    {"TwoBackupsDifferingOnlyInCase",
     [](SaveFixture& f, Undo&) {
       WriteBytesTo(f.fileBase / "TXT" / "FDB2.BAK", "stale");
       WriteBytesTo(f.fileBase / "TXT" / "fdb2.bak", "stale too");
       return std::string();
     },
     "FILEBASE/TXT/fdb2.bak", "differs only in case from FDB2.BAK (DOS error 5)"},
    // In the RA home each of the three names is one file.
    {"FilesRaAndFilesRaInLowerCase",
     [](SaveFixture& f, Undo&) {
       WriteBytesTo(f.home / "files.ra", "my notes");
       return std::string();
     },
     "files.ra", "differs only in case from FILES.RA (DOS error 5)"},
    {"FilesBakTwice",
     [](SaveFixture& f, Undo&) {
       WriteBytesTo(f.home / "FILES.BAK", "old");
       WriteBytesTo(f.home / "Files.Bak", "older");
       return std::string();
     },
     "Files.Bak", "differs only in case from FILES.BAK (DOS error 5)"},
    {"FilesRdxTwice",
     [](SaveFixture& f, Undo&) {
       WriteBytesTo(f.home / "FILES.RDX", "index");
       WriteBytesTo(f.home / "files.rdx", "stale index");
       return std::string();
     },
     "files.rdx", "differs only in case from FILES.RDX (DOS error 5)"},
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class RefusedBeforeTheSave : public ::testing::TestWithParam<CheckCase> {};

TEST_P(RefusedBeforeTheSave, WithItsNameAndNothingTouched) {
  const CheckCase& c = GetParam();
  SaveFixture f;
  Undo undo;
  if (const std::string why = c.prepare(f, undo); !why.empty()) GTEST_SKIP() << why;
  const auto before = testing::SnapshotTree(f.dir.path());
  EXPECT_EQ(f.Save({2, 1, 3, E, 5, 6}), 5);
  ASSERT_TRUE(f.refusal.has_value()) << f.lastDetail;
  EXPECT_EQ(f.refusal->name, (f.home / c.refusedName).string());
  EXPECT_EQ(f.refusal->reason, c.reason);
  EXPECT_EQ(testing::SnapshotTree(f.dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Save, RefusedBeforeTheSave, ::testing::ValuesIn(CheckCases),
                         [](const ::testing::TestParamInfo<CheckCase>& param) { return param.param.name; });

// Entries the checks let through: a directory that matches is moved aside,
// and an old backup that is a plain file is replaced.
TEST(SaveChecks, ADirectoryAsALiveEntryAndAPlainOldBackupPass) {
  SaveFixture f(SmallDemo(), [](demo::DemoOptions& o, const fs::path&) { o.staleBakNumbers = {2}; });
  fs::create_directory(f.fileBase / "HDR" / "FDB9.HDR");
  ASSERT_EQ(f.Save({2, 1}), 0) << f.lastDetail;
  EXPECT_TRUE(fs::is_directory(f.fileBase / "HDR" / "FDB9.BAK"));
  EXPECT_EQ(f.FileDb("HDR", "FDB2.BAK"), f.Contents(2, "HDR"));
}

// Were HDR and IDX one directory after all, the IDX pass would find the
// FDB1.BAK that the HDR pass has just made in its way. It never erases it:
// the rename onto it fails, and both files stay whole.
TEST(SaveChecks, NoPassErasesABackupThatAnotherPassMade) {
  SaveFixture f;
  for (const auto& entry : fs::directory_iterator(f.fileBase / "HDR")) {
    fs::rename(entry.path(), f.fileBase / "IDX" / entry.path().filename());
  }
  fs::remove(f.fileBase / "HDR");
  fs::create_directory_symlink("IDX", f.fileBase / "HDR");
  f.Start();
  ProgramState& state = f.program->state;
  AreaList& list = state.NewList;
  list.Slots[1] = 1;
  list.Slots[2] = SlotLastDummy;
  list.Count = 2;
  const PlannedSave plan = PlanSave(state, state.Areas, list);
  int code = 0;
  try {
    SaveOnScreen(state, plan);  // without the checks
  } catch (const FatalError& error) {
    code = error.code();
  }
  EXPECT_EQ(code, 5);
  EXPECT_EQ(ReadBytesOf(f.fileBase / "IDX" / "FDB1.BAK"), f.Contents(1, "HDR"));
  EXPECT_EQ(ReadBytesOf(f.fileBase / "IDX" / "FDB1.IDX"), f.Contents(1, "IDX"));
}

}  // namespace
}  // namespace quorvel::writeback_test
