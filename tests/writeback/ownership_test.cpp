// The owner, group and permission bits of the files a save writes: each
// file made anew takes those of the file it replaces or was copied from,
// each kept copy those of its original, in a save and in a completion; the
// journal is the program's own. Where the program could not give a file its
// owner or group (it is not root), a file that would be open to more users
// than its original is refused before the save; on a file system that keeps
// no permission bits of its own nothing is.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "writeback/save_harness.h"
#include "writeback/start_after_stop.h"

namespace quorvel::writeback_test {
namespace {

// Owners no user of the test machine has: the tests run as root.
constexpr std::uint32_t OtherUser = 12345;
constexpr std::uint32_t OtherGroup = 12346;

struct Owner {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::uint32_t mode = 0;
  bool operator==(const Owner&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Owner& owner) {
  return out << owner.uid << ":" << owner.gid << " " << std::oct << owner.mode << std::dec;
}

Owner OwnerOf(const fs::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return Owner{};
  return Owner{info.st_uid, info.st_gid, static_cast<std::uint32_t>(info.st_mode & 07777)};
}

void Give(const fs::path& path, const Owner& owner) {
  ASSERT_EQ(::chown(path.c_str(), owner.uid, owner.gid), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), owner.mode), 0) << path;
}

// A system whose save rewrites every kind of file: numbered areas, so
// FILES.RDX; USERS.BBS and CONFIG.RA in their own directories. The test
// adds an earlier QUORVEL.MAP.
SaveFixture EveryKindOfFile() {
  demo::DemoOptions options = testing::SmallDemo();
  options.areaNumbers = {{1, 6}, {2, 12}, {3, 1}, {5, 3}, {6, 5}};
  options.failedScanArea = 12;
  options.userFileAreas = {12, 1, 0};
  return SaveFixture(options, [](demo::DemoOptions& o, const fs::path& home) {
    o.usersDirectory = home / "MSGBASE";
    o.msgBasePath = o.usersDirectory.string();
  });
}

// Record 5 (area 3) at position 1, record 2 (area 12) at 2, record 3 (area
// 1) at 3: each area's files move, and USERS.BBS and CONFIG.RA change.
const std::vector<std::uint16_t> Order = {5, 2, 3};

// The originals, one of each kind at 0600 and one at 0660, another user's.
const Owner Private{OtherUser, OtherUser, 0600};
const Owner Shared{OtherUser, OtherGroup, 0660};

void GiveOriginals(const SaveFixture& f) {
  WriteBytesTo(f.home / "QUORVEL.MAP", "an earlier map");
  Give(f.home / "FILES.RA", Private);
  Give(f.home / "FILES.RDX", Shared);
  Give(f.home / "MSGBASE" / "USERS.BBS", Shared);
  Give(f.home / "CONFIG.RA", Private);
  Give(f.home / "QUORVEL.MAP", Shared);
  for (const auto& entry : fs::directory_iterator(f.fileBase / "HDR")) Give(entry.path(), Private);
  for (const auto& entry : fs::directory_iterator(f.fileBase / "IDX")) Give(entry.path(), Shared);
}

// What every file the save leaves must have.
std::map<std::string, Owner> Expected(const SaveFixture& f) {
  return {
      {"FILES.RA", Private},     {"FILES.BAK", Private},          {"FILES.RDX", Shared},
      {"FILESRDX.BAK", Shared},  {"MSGBASE/USERS.BBS", Shared},   {"MSGBASE/USERS.BAK", Shared},
      {"CONFIG.RA", Private},    {"CONFIG.BAK", Private},         {"QUORVEL.MAP", Shared},
      // Copied from FDB3.BAK, FDB12.BAK, FDB1.BAK.
      {"FILEBASE/HDR/FDB1.HDR", Private}, {"FILEBASE/HDR/FDB2.HDR", Private},
      {"FILEBASE/IDX/FDB1.IDX", Shared},  {"FILEBASE/IDX/FDB3.IDX", Shared},
      // The text files keep the owner and mode they had.
      {"FILEBASE/TXT/FDB2.TXT", OwnerOf(f.fileBase / "TXT" / "FDB12.TXT")},
  };
}

struct Run {
  const char* name;
  bool completion;  // killed once the copies are made, then completed by a start
};

class Ownership : public ::testing::TestWithParam<Run> {};

TEST_P(Ownership, EveryFileMadeAnewTakesTheOwnerGroupAndModeOfItsOriginal) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's files can be made only by root";
  SaveFixture f = EveryKindOfFile();
  GiveOriginals(f);
  const std::map<std::string, Owner> expected = Expected(f);
  if (GetParam().completion) {
    f.countOnly = [](HostOperation op, const std::string&) { return op == HostOperation::RenameNoReplace; };
    EXPECT_THROW(f.Save(Order, [](FaultyHostFiles& faulty) { faulty.CrashAt(2); }), SimulatedCrash);
    f.countOnly = {};
    f.program.reset();
    ASSERT_TRUE(JournalThere(f));
    // The journal is the program's own.
    EXPECT_EQ(OwnerOf(f.home / "QUORVEL.JNL").mode, 0600u);
    const StartOutcome start = StartOn(f);
    ASSERT_EQ(start.code, 0) << start.screen << start.errorLine;
  } else {
    ASSERT_EQ(f.Save(Order), 0) << f.lastDetail;
  }
  for (const auto& [path, owner] : expected) EXPECT_EQ(OwnerOf(f.home / path), owner) << path;
}

INSTANTIATE_TEST_SUITE_P(Runs, Ownership, ::testing::Values(Run{"ASave", false}, Run{"ACompletion", true}),
                         [](const ::testing::TestParamInfo<Run>& param) { return std::string(param.param.name); });

// The program as an ordinary user (user and group 1000), its files its own
// but FILES.RA, which another user owns: the owner cannot be given, and the
// file would become the program's user's.
struct NotRoot {
  const char* name;
  std::uint32_t mode;
  bool keepsModes;
  const char* refused;  // the reason, or empty: the save runs
};

class AsAnOrdinaryUser : public ::testing::TestWithParam<NotRoot> {};

TEST_P(AsAnOrdinaryUser, AFileThatWouldBeOpenToMoreUsersIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's files can be made only by root";
  const NotRoot& c = GetParam();
  SaveFixture f;
  constexpr std::uint32_t Me = 1000;
  for (const auto& entry : fs::recursive_directory_iterator(f.home)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), Me, Me), 0);
  }
  Give(f.home / "FILES.RA", Owner{OtherUser, OtherGroup, c.mode});
  f.faulty.PretendNotRoot(Me, Me);
  if (!c.keepsModes) f.faulty.PretendNoModes();
  const auto before = testing::SnapshotTree(f.dir.path());
  const int code = f.Save({2, 1});
  if (std::string(c.refused).empty()) {
    EXPECT_EQ(code, 0) << f.lastDetail;
    // The owner and the group of the original could not be given, and the
    // save went on without them: only the mode of the original is kept,
    // where the file system keeps one.
    const Owner made = OwnerOf(f.home / "FILES.RA");
    if (c.keepsModes) {
      EXPECT_EQ(made.mode, c.mode);
    }
    EXPECT_NE(made.uid, OtherUser);
    EXPECT_NE(made.gid, OtherGroup);
    return;
  }
  ASSERT_TRUE(f.refusal.has_value()) << code << " " << f.lastDetail;
  EXPECT_EQ(f.refusal->name, (f.home / "FILES.RA").string());
  EXPECT_EQ(f.refusal->reason, c.refused);
  EXPECT_EQ(testing::SnapshotTree(f.dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AsAnOrdinaryUser,
    ::testing::Values(
        NotRoot{"APrivateFileOfAnotherUser", 0600, true,
                "would become readable and writable by user 1000, for its owner 12345 cannot be kept (not root)"},
        NotRoot{"AGroupFileOfAGroupNotOurs", 0464, true,
                "would become writable by group 1000, for its group 12346 cannot be kept"},
        NotRoot{"AFileEveryoneMayWrite", 0666, true, ""},
        NotRoot{"APrivateFileWhereNoModesAreKept", 0600, false, ""}),
    [](const ::testing::TestParamInfo<NotRoot>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorvel::writeback_test
