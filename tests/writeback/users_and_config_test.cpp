// USERS.BBS in the message base and CONFIG.RA's FailedScanArea after a save:
// each follows its areas to the new order, is kept whole as its .BAK first
// and replaced in one rename, and is left untouched where nothing in it
// changes. What the save cannot update is refused before anything changes;
// a file found changed after it was kept halts the save, and every start
// after it, with both files whole.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lists/editor_keys.h"
#include "support/file_protection.h"
#include "support/saved_records.h"
#include "support/special_files.h"
#include "writeback/save_table.h"
#include "platform/crc32.h"
#include "ra/users_bbs.h"
#include "writeback/save_harness.h"
#include "writeback/start_after_stop.h"

namespace quorvel::writeback_test {
namespace {

using testing::ExpectedUsersBbs;
using testing::PutWordAt;
using testing::WordAt;
constexpr std::uint16_t E = SlotEmpty;
constexpr std::size_t FailedScanAreaAt = 2436;
constexpr std::size_t FileAreaAt = 955;

// The small demo with its areas numbered apart from their records, as RA's
// set-up leaves them after a move: records 1, 2, 3, 5, 6 are areas 6, 12, 1,
// 3, 5. The message base is C:\MSGBASE (drive C: is the RA home's parent's
// RA, so the base lies below the RA home) and holds a USERS.BBS of one user
// for each of `fileAreas`; CONFIG.RA names `failedScan`.
struct UsersSystem {
  explicit UsersSystem(std::vector<std::uint16_t> fileAreas, std::uint16_t failedScan = 0,
                       const std::function<void(demo::DemoOptions&)>& more = {})
      : f(SmallDemo(), [&](demo::DemoOptions& o, const fs::path& home) {
          o.areaNumbers = {{1, 6}, {2, 12}, {3, 1}, {5, 3}, {6, 5}};
          o.msgBasePath = "C:\\MSGBASE";
          o.usersDirectory = home / "MSGBASE";
          o.userFileAreas = fileAreas;
          o.failedScanArea = failedScan;
          if (more) more(o);
        }) {
    f.variables["QUORVEL_DRIVE_C"] = f.home.string();
  }
  fs::path Users() const { return f.home / "MSGBASE" / "USERS.BBS"; }
  fs::path UsersBak() const { return f.home / "MSGBASE" / "USERS.BAK"; }
  std::string Screen() const {
    std::string rows;
    for (int row = 1; row <= 25; ++row) rows += f.program->TrimmedRow(row) + "\n";
    return rows;
  }

  SaveFixture f;
};

// The order the tests save: record 5 (area 3) at position 1, record 2 (area
// 12) at 2, an empty entry, record 3 (area 1) at 4, record 6 (area 5) at 5,
// where it keeps its number. Record 1, area 6, is left out.
const std::vector<std::uint16_t> Order = {5, 2, E, 3, 6};

// Every kind of FileArea a user may have.
TEST(UsersBbs, EveryUsersFileAreaFollowsItsArea) {
  const struct {
    const char* what;
    std::uint16_t before;
    std::uint16_t after;
  } users[] = {
      {"moved", 12, 2},           {"moved", 3, 1},      {"moved", 1, 4},
      {"keeps its number", 5, 5}, {"left out", 6, 0},   {"no such area", 77, 0},
      {"none", 0, 0},             {"the same area", 12, 2}, {"the same area", 12, 2},
  };
  std::vector<std::uint16_t> fileAreas;
  for (const auto& user : users) fileAreas.push_back(user.before);
  UsersSystem s(fileAreas);
  const std::string oldUsers = ReadBytesOf(s.Users());
  const std::string oldRa = ReadBytesOf(s.f.home / "FILES.RA");
  ASSERT_EQ(s.f.Save(Order), 0) << s.f.lastDetail;

  const std::string newUsers = ReadBytesOf(s.Users());
  ASSERT_EQ(newUsers.size(), oldUsers.size());
  for (std::size_t i = 0; i < std::size(users); ++i) {
    EXPECT_EQ(WordAt(newUsers, i * 1016 + FileAreaAt), users[i].after) << "user " << i + 1 << ": " << users[i].what;
  }
  // Every other byte as it was, and the old file kept whole.
  std::string expected = oldUsers;
  for (std::size_t i = 0; i < std::size(users); ++i) PutWordAt(expected, i * 1016 + FileAreaAt, users[i].after);
  EXPECT_TRUE(newUsers == expected);
  EXPECT_TRUE(newUsers == ExpectedUsersBbs(oldUsers, oldRa, Order));
  EXPECT_TRUE(ReadBytesOf(s.UsersBak()) == oldUsers);
  EXPECT_FALSE(fs::exists(s.f.home / "MSGBASE" / "USERSBBS.$$$"));
  EXPECT_EQ(testing::SnapshotTree(s.f.home / "MSGBASE").size(), 2u);

  EXPECT_EQ(s.f.program->TrimmedRow(10), "5.BAK -> 5.hdr,idx,txt");
  EXPECT_EQ(s.f.program->TrimmedRow(11), "Updating: USERS.BBS (7 of 9 users) ... o.k.");
  EXPECT_EQ(s.f.program->TrimmedRow(12), "Writing: QUORVEL.MAP ... o.k.");
  // CONFIG.RA names no failed-scan area: it is not touched.
  EXPECT_FALSE(fs::exists(s.f.home / "CONFIG.BAK"));
}

// An earlier save's USERS.BAK is replaced; the message base's directory is
// what a save writes besides the RA home, with the file base.
TEST(UsersBbs, ASecondSaveReplacesTheFirstSavesBackup) {
  UsersSystem s({12, 1});
  const std::string first = ReadBytesOf(s.Users());
  ASSERT_EQ(s.f.Save({2, 3, 5}), 0) << s.f.lastDetail;
  const std::string second = ReadBytesOf(s.Users());
  EXPECT_EQ(WordAt(second, FileAreaAt), 1);
  EXPECT_EQ(WordAt(second, 1016 + FileAreaAt), 2);
  ASSERT_EQ(s.f.Save({3, 2, 1}), 0) << s.f.lastDetail;
  EXPECT_TRUE(ReadBytesOf(s.UsersBak()) == second);
  EXPECT_NE(ReadBytesOf(s.UsersBak()), first);
}

// USERS.BBS is not touched where no user's area changes, where there is no
// USERS.BBS, and where no message base is set; the save goes on without a
// word about it.
TEST(UsersBbs, IsLeftUntouchedWhereNothingInItChanges) {
  const struct {
    const char* what;
    std::vector<std::uint16_t> fileAreas;
    std::function<void(UsersSystem&)> prepare;
  } cases[] = {
      {"no user's area changes", {5, 0, 5}, {}},
      {"no users at all", {}, {}},
      {"no USERS.BBS in the message base", {12}, [](UsersSystem& s) { fs::remove(s.Users()); }},
      {"a read-only USERS.BBS that needs no change", {5},
       [](UsersSystem& s) { fs::permissions(s.Users(), fs::perms::owner_read); }},
      {"an empty MsgBasePath", {12},
       [](UsersSystem& s) {
         std::string config = ReadBytesOf(s.f.home / "CONFIG.RA");
         config[995] = 0;
         WriteBytesTo(s.f.home / "CONFIG.RA", config);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UsersSystem s(c.fileAreas);
    if (c.prepare) c.prepare(s);
    const auto before = testing::SnapshotTree(s.f.home / "MSGBASE");
    ASSERT_EQ(s.f.Save(Order), 0) << s.f.lastDetail;
    EXPECT_EQ(testing::SnapshotTree(s.f.home / "MSGBASE"), before);
    EXPECT_EQ(s.f.program->TrimmedRow(11), "Writing: QUORVEL.MAP ... o.k.");
    EXPECT_EQ(s.Screen().find("USERS"), std::string::npos);
  }
}

// In a FILES.RA that numbers no area, an area's number is its record
// number, and the users follow that.
TEST(UsersBbs, InAFileWithoutNumbersUsersFollowTheAreasPositions) {
  UsersSystem s({1, 2, 3, 5, 6}, 0, [](demo::DemoOptions& o) {
    o.numberAreas = false;
    o.areaNumbers.clear();
  });
  ASSERT_EQ(s.f.Save({3, 1, 6}), 0) << s.f.lastDetail;
  const std::string users = ReadBytesOf(s.Users());
  const std::uint16_t expected[] = {2, 0, 1, 0, 3};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(WordAt(users, i * 1016 + FileAreaAt), expected[i]) << "user " << i + 1;
  }
  EXPECT_EQ(s.f.program->TrimmedRow(11), "Updating: USERS.BBS (5 of 5 users) ... o.k.");
}

// FailedScanArea names a kept area whose number changes: CONFIG.RA differs
// in those two bytes alone, and the old file is CONFIG.BAK.
TEST(FailedScanArea, FollowsItsAreaAndCONFIGRAChangesInTwoBytes) {
  UsersSystem s({12}, 12);
  const std::string oldConfig = ReadBytesOf(s.f.home / "CONFIG.RA");
  ASSERT_EQ(s.f.Save(Order), 0) << s.f.lastDetail;
  std::string expected = oldConfig;
  PutWordAt(expected, FailedScanAreaAt, 2);
  EXPECT_TRUE(ReadBytesOf(s.f.home / "CONFIG.RA") == expected);
  EXPECT_TRUE(ReadBytesOf(s.f.home / "CONFIG.BAK") == oldConfig);
  EXPECT_FALSE(fs::exists(s.f.home / "CONFIGRA.$$$"));
  EXPECT_EQ(s.f.program->TrimmedRow(11), "Updating: USERS.BBS (1 of 1 users) ... o.k.");
  EXPECT_EQ(s.f.program->TrimmedRow(12), "Updating: CONFIG.RA (FailedScanArea 12 -> 2) ... o.k.");
  EXPECT_EQ(s.f.program->TrimmedRow(13), "Writing: QUORVEL.MAP ... o.k.");
  EXPECT_EQ(s.f.program->TrimmedRow(14), "");
}

// FailedScanArea 0, or one whose area keeps its number, leaves CONFIG.RA
// untouched, and a read-only CONFIG.RA saves as before.
TEST(FailedScanArea, ThatChangesNothingLeavesAReadOnlyCONFIGRAUntouched) {
  for (const std::uint16_t area : {0, 5}) {
    SCOPED_TRACE(area);
    UsersSystem s({}, area);
    fs::permissions(s.f.home / "CONFIG.RA", fs::perms::owner_read | fs::perms::group_read);
    const std::string before = ReadBytesOf(s.f.home / "CONFIG.RA");
    ASSERT_EQ(s.f.Save(Order), 0) << s.f.lastDetail;
    EXPECT_TRUE(ReadBytesOf(s.f.home / "CONFIG.RA") == before);
    EXPECT_FALSE(fs::exists(s.f.home / "CONFIG.BAK"));
    EXPECT_EQ(s.Screen().find("CONFIG.RA ("), std::string::npos);
  }
}

// CONFIG.RA is read again at F10: FailedScanArea is taken from the bytes on
// the disk then, which are the bytes kept, so an edit made after start-up
// counts and none is undone.
TEST(FailedScanArea, IsTakenFromCONFIGRAAsItIsAtF10) {
  UsersSystem s({}, 0);
  std::string edited;
  s.f.beforeSave = [&](testing::InProcessProgram&) {
    edited = ReadBytesOf(s.f.home / "CONFIG.RA");
    PutWordAt(edited, FailedScanAreaAt, 1);
    edited[100] = 'X';  // another byte the sysop changed meanwhile
    WriteBytesTo(s.f.home / "CONFIG.RA", edited);
  };
  ASSERT_EQ(s.f.Save(Order), 0) << s.f.lastDetail;
  std::string expected = edited;
  PutWordAt(expected, FailedScanAreaAt, 4);
  EXPECT_TRUE(ReadBytesOf(s.f.home / "CONFIG.RA") == expected);
  EXPECT_TRUE(ReadBytesOf(s.f.home / "CONFIG.BAK") == edited);
}

// Refused at F10 for a FailedScanArea left out, the sysop sets it from
// another shell; the next F10 reads CONFIG.RA again and saves with it.
TEST(FailedScanArea, AnEditMadeAfterARefusalCountsAtTheNextF10) {
  using namespace quorvel::testing;
  UsersSystem s({}, 6);
  InProcessOptions options;
  options.variables = s.f.variables;
  options.variables["RA"] = s.f.home.string();
  InProcessProgram p(options);
  // Every area but record 1, area 6, which FailedScanArea names.
  TypeKeys(p.device, {Down, Space, Space, Space, Space, Enter, F10, Plain('y')});
  std::string refused;
  std::string edited;
  p.device.Pause([&] {
    refused = p.Text(2, 23, 78);
    edited = ReadBytesOf(s.f.home / "CONFIG.RA");
    PutWordAt(edited, FailedScanAreaAt, 12);
    WriteBytesTo(s.f.home / "CONFIG.RA", edited);
  });
  TypeKeys(p.device, {Down, F10, Plain('y')});
  ASSERT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_EQ(refused.rfind("Cannot save: FailedScanArea 6 in CONFIG.RA is not in the new order", 0), 0u)
      << refused;
  // Area 12 (record 2) is first in the new order.
  std::string expected = edited;
  PutWordAt(expected, FailedScanAreaAt, 1);
  EXPECT_TRUE(ReadBytesOf(s.f.home / "CONFIG.RA") == expected);
  EXPECT_TRUE(ReadBytesOf(s.f.home / "CONFIG.BAK") == edited);
}

// The lock the save takes covers the file base and, where USERS.BBS
// changes, the message base.
TEST(UsersBbs, ThePlanNamesTheDirectoriesTheSaveWritesBesidesTheHome) {
  for (const bool changes : {true, false}) {
    SCOPED_TRACE(changes);
    UsersSystem s({changes ? std::uint16_t{12} : std::uint16_t{5}});
    s.f.Start();
    ProgramState& state = s.f.program->state;
    AreaList& list = state.NewList;
    for (std::size_t i = 0; i < Order.size(); ++i) list.Slots[i + 1] = Order[i];
    list.Count = static_cast<std::uint16_t>(Order.size() + 1);
    list.Slots[list.Count] = SlotLastDummy;
    const PlannedSave planned = PlanSave(state, state.Areas, list);
    std::vector<std::string> expected = {s.f.fileBase.string() + "\\"};
    if (changes) expected.push_back("C:\\MSGBASE\\");
    EXPECT_EQ(LockedDirectories(planned.plan), expected);
  }
}

// F10's preview tells how many users move: the plan reads USERS.BBS once,
// to its end, past the first user whose area changes and across the blocks
// it reads, and counts every whole record.
TEST(UsersBbs, ThePlanCountsEveryUsersChange) {
  // Old area -> what the order does to a user there.
  const std::vector<std::uint16_t> cycle = {5, 12, 0, 6, 3, 77, 1};  // keeps, moves, none, left out, moves, no area, moves
  for (const bool changes : {true, false}) {
    SCOPED_TRACE(changes);
    std::vector<std::uint16_t> fileAreas;
    for (std::size_t i = 0; i < 2500; ++i) fileAreas.push_back(changes ? cycle[i % cycle.size()] : std::uint16_t{5});
    UsersSystem s(fileAreas);
    s.f.Start();
    ProgramState& state = s.f.program->state;
    AreaList& list = state.NewList;
    for (std::size_t i = 0; i < Order.size(); ++i) list.Slots[i + 1] = Order[i];
    list.Count = static_cast<std::uint16_t>(Order.size() + 1);
    list.Slots[list.Count] = SlotLastDummy;
    const UserAreaCounts counts = PlanSave(state, state.Areas, list).facts.users.areas;
    EXPECT_EQ(counts.users, 2500u);
    // 2500 = 357 cycles of 7 and one more user, in area 5.
    EXPECT_EQ(counts.moved, changes ? 3u * 357 : 0u);
    EXPECT_EQ(counts.toNone, changes ? 2u * 357 : 0u);
  }
}

// ---------------------------------------------------------------------------
// Refused before the save, with nothing changed.

using Undo = std::vector<std::shared_ptr<void>>;

struct Refusal {
  const char* name;
  std::vector<std::uint16_t> fileAreas;
  std::uint16_t failedScan;
  // Makes the fault; returns why it cannot be made here, or "".
  std::function<std::string(UsersSystem&, Undo&)> prepare;
  std::string refusedName;  // below the RA home, or as it stands where it starts with '='
  const char* reason;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

std::string Nothing(UsersSystem&, Undo&) { return ""; }

void ReadOnly(const fs::path& path) { fs::permissions(path, fs::perms::owner_read | fs::perms::group_read); }

const Refusal Refusals[] = {
    {"ACutLastRecord", {12, 3}, 0,
     [](UsersSystem& s, Undo&) {
       fs::resize_file(s.Users(), 2 * 1016 - 16);
       return std::string();
     },
     "MSGBASE/USERS.BBS", "is not whole 1016-byte user records"},
    {"AReadOnlyUsersBbsThatNeedsAChange", {12}, 0,
     [](UsersSystem& s, Undo&) {
       ReadOnly(s.Users());
       return std::string();
     },
     "MSGBASE/USERS.BBS", "is read-only (DOS error 5)"},
    {"AUsersBbsThatIsALinkAndNeedsAChange", {12}, 0,
     [](UsersSystem& s, Undo&) {
       fs::rename(s.Users(), s.f.home / "MSGBASE" / "REAL.BBS");
       fs::create_symlink("REAL.BBS", s.Users());
       return std::string();
     },
     "MSGBASE/USERS.BBS", "is a symbolic link (DOS error 5)"},
    {"AUsersBbsThatIsAFifo", {}, 0,
     [](UsersSystem& s, Undo&) {
       fs::remove(s.Users());
       testing::MakeFifo(s.Users());
       return std::string();
     },
     "MSGBASE/USERS.BBS", "is a FIFO (DOS error 5)"},
    {"UsersBbsTwiceInTwoCases", {12}, 0,
     [](UsersSystem& s, Undo&) {
       WriteBytesTo(s.f.home / "MSGBASE" / "users.bbs", std::string(1016, 'u'));
       return std::string();
     },
     "MSGBASE/users.bbs", "differs only in case from USERS.BBS (DOS error 5)"},
    {"AMsgBasePathOnAnUnmappedDrive", {12}, 0,
     [](UsersSystem& s, Undo&) {
       std::string config = ReadBytesOf(s.f.home / "CONFIG.RA");
       config.replace(995, 7, std::string("\x06Q:\\MSG", 7));
       WriteBytesTo(s.f.home / "CONFIG.RA", config);
       return std::string();
     },
     "=drive Q:", "is not mapped (set QUORVEL_DRIVE_Q)"},
    {"AMsgBasePathThatNamesAFile", {12}, 0,
     [](UsersSystem& s, Undo&) {
       std::string config = ReadBytesOf(s.f.home / "CONFIG.RA");
       const std::string path = "C:\\MSGBASE\\USERS.BBS";
       config.replace(995, 1 + path.size(), std::string(1, static_cast<char>(path.size())) + path);
       WriteBytesTo(s.f.home / "CONFIG.RA", config);
       return std::string();
     },
     "MSGBASE/USERS.BBS", "is a file, not the message base directory that MsgBasePath must name (DOS error 3)"},
    {"AMessageBaseThatDoesNotExist", {12}, 0,
     [](UsersSystem& s, Undo&) {
       fs::remove_all(s.f.home / "MSGBASE");
       return std::string();
     },
     "MSGBASE", "does not exist (DOS error 3)"},
    {"AMessageBaseThatCannotTakeTheTemporaryName", {12}, 0,
     [](UsersSystem& s, Undo& undo) {
       auto guard = std::make_shared<testing::UnwritableDirectory>(s.f.home / "MSGBASE");
       undo.push_back(guard);
       return guard->why();
     },
     "MSGBASE", "cannot be written (DOS error 5)"},
    {"AUsersBakThatCannotBeReplaced", {12}, 0,
     [](UsersSystem& s, Undo&) {
       WriteBytesTo(s.UsersBak(), "an older backup");
       ReadOnly(s.UsersBak());
       return std::string();
     },
     "MSGBASE/USERS.BAK", "is read-only (DOS error 5)"},
    {"AUsersBakThatIsADirectory", {12}, 0,
     [](UsersSystem& s, Undo&) {
       fs::create_directory(s.UsersBak());
       return std::string();
     },
     "MSGBASE/USERS.BAK", "is a directory (DOS error 5)"},
    {"ATemporaryNameThatIsAFifo", {12}, 0,
     [](UsersSystem& s, Undo&) {
       testing::MakeFifo(s.f.home / "MSGBASE" / "USERSBBS.$$$");
       return std::string();
     },
     "MSGBASE/USERSBBS.$$$", "is a FIFO (DOS error 5)"},
    {"AFailedScanAreaLeftOut", {}, 6, Nothing, "=FailedScanArea 6 in CONFIG.RA", "is not in the new order"},
    {"AFailedScanAreaOfNoArea", {}, 77, Nothing, "=FailedScanArea 77 in CONFIG.RA", "is not in the new order"},
    {"AReadOnlyConfigRaThatNeedsAChange", {}, 12,
     [](UsersSystem& s, Undo&) {
       ReadOnly(s.f.home / "CONFIG.RA");
       return std::string();
     },
     "CONFIG.RA", "is read-only (DOS error 5)"},
    {"AConfigBakThatCannotBeReplaced", {}, 12,
     [](UsersSystem& s, Undo&) {
       WriteBytesTo(s.f.home / "CONFIG.BAK", "an older backup");
       ReadOnly(s.f.home / "CONFIG.BAK");
       return std::string();
     },
     "CONFIG.BAK", "is read-only (DOS error 5)"},
    {"AConfigRaTemporaryNameThatIsADirectory", {}, 12,
     [](UsersSystem& s, Undo&) {
       fs::create_directory(s.f.home / "CONFIGRA.$$$");
       return std::string();
     },
     "CONFIGRA.$$$", "is a directory (DOS error 5)"},
    {"AQuorvelMapThatCannotBeReplaced", {}, 0,
     [](UsersSystem& s, Undo&) {
       WriteBytesTo(s.f.home / "QUORVEL.MAP", "an older map");
       ReadOnly(s.f.home / "QUORVEL.MAP");
       return std::string();
     },
     "QUORVEL.MAP", "is read-only (DOS error 5)"},
    {"AQuorvelMapTemporaryNameThatIsAFifo", {}, 0,
     [](UsersSystem& s, Undo&) {
       testing::MakeFifo(s.f.home / "QUORVMAP.$$$");
       return std::string();
     },
     "QUORVMAP.$$$", "is a FIFO (DOS error 5)"},
};

class RefusedForAnRaFile : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedForAnRaFile, WithItsNameAndNothingChanged) {
  const Refusal& c = GetParam();
  UsersSystem s(c.fileAreas, c.failedScan);
  Undo undo;
  if (const std::string why = c.prepare(s, undo); !why.empty()) GTEST_SKIP() << why;
  const auto before = testing::SnapshotTree(s.f.dir.path());
  EXPECT_NE(s.f.Save(Order), 0);
  ASSERT_TRUE(s.f.refusal.has_value()) << s.f.lastDetail;
  const std::string name =
      c.refusedName[0] == '=' ? c.refusedName.substr(1) : (s.f.home / c.refusedName).string();
  EXPECT_EQ(s.f.refusal->name, name);
  EXPECT_EQ(s.f.refusal->reason, c.reason);
  EXPECT_EQ(testing::SnapshotTree(s.f.dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Save, RefusedForAnRaFile, ::testing::ValuesIn(Refusals),
                         [](const ::testing::TestParamInfo<Refusal>& param) { return param.param.name; });

// ---------------------------------------------------------------------------
// A USERS.BBS that RA writes after the save has kept it.

constexpr char ChangedText[] =
    "ERROR: USERS.BBS changed after this save kept it as USERS.BAK (is RA running?). Nothing more has "
    "been changed.";

// The screen's text as one line, so that a message broken between words is
// found whole.
std::string Joined(const std::string& screen) {
  std::string text;
  for (const char c : screen) text.push_back(c == '\n' ? ' ' : c);
  return text;
}

// What RA does to a user's record while it runs: another FileArea.
void RaWritesAUser(const UsersSystem& s) {
  std::string users = ReadBytesOf(s.Users());
  PutWordAt(users, 1016 + FileAreaAt, 3);
  WriteBytesTo(s.Users(), users);
}

// Calls `act` once, just before the replacement's first look at
// USERSBBS.$$$ (the new file, written and closed beside USERS.BAK before
// their entry), and counts operations only from then on.
struct AtTheReplacement {
  std::function<void()> act;
  bool written = false;
  bool done = false;
  bool operator()(HostOperation op, const std::string& path) {
    if (!path.ends_with("/USERSBBS.$$$")) return done;
    if (op == HostOperation::Close) written = true;
    if (!done && written && op == HostOperation::Stat) {
      act();
      done = true;
    }
    return done;
  }
};

TEST(UsersBbsChangedAfterItWasKept, HaltsTheSaveBeforeTheRename) {
  UsersSystem s({12, 1}, 12);
  const std::string oldUsers = ReadBytesOf(s.Users());
  const std::string oldConfig = ReadBytesOf(s.f.home / "CONFIG.RA");
  AtTheReplacement replacement{[&] { RaWritesAUser(s); }};
  s.f.countOnly = [&](HostOperation op, const std::string& path) { return replacement(op, path); };
  const std::string raWrote = [&] {
    std::string users = oldUsers;
    PutWordAt(users, 1016 + FileAreaAt, 3);
    return users;
  }();
  EXPECT_EQ(s.f.Save(Order), 1);
  s.f.countOnly = {};
  ASSERT_TRUE(replacement.done);
  EXPECT_NE(Joined(s.Screen()).find(ChangedText), std::string::npos) << s.Screen();
  EXPECT_TRUE(ReadBytesOf(s.Users()) == raWrote);
  EXPECT_TRUE(ReadBytesOf(s.UsersBak()) == oldUsers);
  EXPECT_TRUE(fs::exists(s.f.home / "QUORVEL.JNL"));
  // The halt took its own temporary file away.
  EXPECT_FALSE(fs::exists(s.f.home / "MSGBASE" / "USERSBBS.$$$"));
  // Nothing after it ran: CONFIG.RA and QUORVEL.MAP are as they were.
  EXPECT_TRUE(ReadBytesOf(s.f.home / "CONFIG.RA") == oldConfig);
  EXPECT_FALSE(fs::exists(s.f.home / "QUORVEL.MAP"));
}

// Stopped by a crash once USERS.BAK is kept, and USERS.BBS written by RA
// before the next start: every start halts, until the sysop has put the
// kept copy back; then the save is completed.
TEST(UsersBbsChangedAfterItWasKept, HaltsEveryStartThatWouldCompleteTheSave) {
  UsersSystem s({12, 1}, 12);
  s.f.Snapshot();
  ASSERT_EQ(s.f.Save(Order), 0) << s.f.lastDetail;
  const Tree saved = ReadTree(s.f.home);
  s.f.Restore();
  const std::string oldUsers = ReadBytesOf(s.Users());

  AtTheReplacement replacement{[] {}};
  s.f.countOnly = [&](HostOperation op, const std::string& path) { return replacement(op, path); };
  EXPECT_THROW(s.f.Save(Order, [](FaultyHostFiles& faulty) { faulty.CrashAt(1); }), SimulatedCrash);
  s.f.countOnly = {};
  ASSERT_TRUE(replacement.done);
  RaWritesAUser(s);
  const std::string raWrote = ReadBytesOf(s.Users());

  for (int attempt = 0; attempt < 2; ++attempt) {
    const StartOutcome start = StartOn(s.f);
    EXPECT_EQ(start.code, 1) << start.screen;
    EXPECT_NE(Joined(start.screen).find(ChangedText), std::string::npos) << start.screen;
    EXPECT_NE(start.errorLine.find("USERS.BBS changed after this save kept it"), std::string::npos);
    EXPECT_TRUE(ReadBytesOf(s.Users()) == raWrote);
    EXPECT_TRUE(ReadBytesOf(s.UsersBak()) == oldUsers);
    EXPECT_TRUE(fs::exists(s.f.home / "QUORVEL.JNL"));
  }

  fs::copy_file(s.UsersBak(), s.Users(), fs::copy_options::overwrite_existing);
  const StartOutcome start = StartOn(s.f);
  EXPECT_EQ(start.code, 0) << start.screen << start.errorLine;
  EXPECT_EQ(ReadTree(s.f.home), saved);
}

// USERS.BBS is read once by the save's steps, through its copy: USERS.BAK
// made by the kernel, the new file written in the pass over it. A
// USERS.BBS settled before the save (no program wrote it for an hour) is
// not read again before the rename: its inode, size and times tell that it
// is still the copy, and a write by RA changes them, so that the halt
// still comes. One just written is read again.
struct OnePassCase {
  const char* name;
  bool settled;   // USERS.BBS last changed an hour before the save
  bool raWrites;  // RA writes a user just before the replacement
};

class UsersBbsInOnePass : public ::testing::TestWithParam<OnePassCase> {};

TEST_P(UsersBbsInOnePass, ReadsItOnceAndStillCatchesRa) {
  const OnePassCase& c = GetParam();
  UsersSystem s({12, 1}, 12);
  const std::string oldUsers = ReadBytesOf(s.Users());
  const std::string users = s.Users().string();
  const std::string backup = s.UsersBak().string();
  AtTheReplacement replacement{[&] {
    if (c.raWrites) RaWritesAUser(s);
  }};
  // Every operation is logged; the replacement is only watched for.
  s.f.countOnly = [&](HostOperation op, const std::string& path) {
    replacement(op, path);
    return true;
  };
  const int code = s.f.Save(Order, [&](FaultyHostFiles& faulty) {
    if (c.settled) faulty.PretendSettled([&](const std::string& path) { return path == users; });
  });
  s.f.countOnly = {};
  ASSERT_TRUE(replacement.done);
  // What the steps read: from the kernel's copy of USERS.BBS on.
  std::size_t copies = 0, liveReads = 0, backupReads = 0;
  bool copied = false;
  for (const LoggedOperation& op : s.f.log) {
    if (op.op == HostOperation::CopyContents && op.path == backup) {
      ++copies;
      copied = true;
    }
    if (copied && op.op == HostOperation::Read && op.path == users) ++liveReads;
    if (op.op == HostOperation::Read && op.path == backup) ++backupReads;
  }
  EXPECT_EQ(copies, 1u);
  EXPECT_GT(backupReads, 0u);
  if (c.raWrites) {
    EXPECT_EQ(code, 1) << s.f.lastDetail;
    EXPECT_NE(Joined(s.Screen()).find(ChangedText), std::string::npos) << s.Screen();
    std::string raWrote = oldUsers;
    PutWordAt(raWrote, 1016 + FileAreaAt, 3);
    EXPECT_TRUE(ReadBytesOf(s.Users()) == raWrote);
    EXPECT_TRUE(ReadBytesOf(s.UsersBak()) == oldUsers);
    EXPECT_FALSE(fs::exists(s.f.home / "MSGBASE" / "USERSBBS.$$$"));
    return;
  }
  EXPECT_EQ(code, 0) << s.f.lastDetail;
  EXPECT_TRUE(ReadBytesOf(s.UsersBak()) == oldUsers);
  EXPECT_FALSE(ReadBytesOf(s.Users()) == oldUsers);
  // Settled, the live file is never read after its copy; else it is read
  // again before the rename.
  if (c.settled) {
    EXPECT_EQ(liveReads, 0u);
  } else {
    EXPECT_GT(liveReads, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Save, UsersBbsInOnePass,
    ::testing::Values(OnePassCase{"Settled", true, false}, OnePassCase{"JustWritten", false, false},
                      OnePassCase{"SettledAndRaWrites", true, true}, OnePassCase{"JustWrittenAndRaWrites", false, true}),
    [](const ::testing::TestParamInfo<OnePassCase>& param) { return std::string(param.param.name); });

// A journal that says USERS.BBS was kept, with USERS.BAK gone, does not
// match the disk: the start refuses it and changes nothing.
TEST(UsersBbs, AJournalWhoseKeptCopyIsMissingIsRefused) {
  UsersSystem s({12});
  AtTheReplacement replacement{[] {}};
  s.f.countOnly = [&](HostOperation op, const std::string& path) { return replacement(op, path); };
  EXPECT_THROW(s.f.Save(Order, [](FaultyHostFiles& faulty) { faulty.CrashAt(1); }), SimulatedCrash);
  s.f.countOnly = {};
  fs::remove(s.UsersBak());
  const auto before = testing::SnapshotTree(s.f.dir.path());
  const StartOutcome start = StartOn(s.f);
  EXPECT_EQ(start.code, 1);
  EXPECT_NE(Joined(start.screen).find("QUORVEL.JNL, the journal of an interrupted save, does not match the disk:"),
            std::string::npos)
      << start.screen;
  EXPECT_NE(Joined(start.screen).find("it says USERS.BBS was kept as USERS.BAK, but"), std::string::npos)
      << start.screen;
  // The host path, with '/' alone between its parts.
  EXPECT_NE(start.errorLine.find("but " + s.UsersBak().string() + " cannot be opened"), std::string::npos)
      << start.errorLine;
  EXPECT_EQ(testing::SnapshotTree(s.f.dir.path()), before);
}

// USERS.BBS that cannot be read when it is looked at again before the
// rename is reported by that cause, as a failure, never as a file changed:
// the journal stays and the temporary file goes.
TEST(UsersBbs, AUsersBbsThatCannotBeReadAgainIsReportedByItsCause) {
  UsersSystem s({12, 1}, 12);
  const std::string oldUsers = ReadBytesOf(s.Users());
  // The last open of USERS.BBS before the replacement's rename is its look
  // again.
  s.f.Snapshot();
  ASSERT_EQ(s.f.Save(Order), 0) << s.f.lastDetail;
  const std::string users = s.Users().string();
  int opens = 0, again = 0;
  for (const LoggedOperation& op : s.f.log) {
    if (op.op == HostOperation::Open && op.path == users) ++opens;
    if (op.op == HostOperation::RenameReplacing && op.path.ends_with("/USERSBBS.$$$")) again = opens;
  }
  ASSERT_GT(again, 0);
  s.f.Restore();
  s.f.countOnly = [&](HostOperation op, const std::string& path) { return op == HostOperation::Open && path == users; };
  const int code = s.f.Save(Order, [&](FaultyHostFiles& faulty) { faulty.FailAt(again, EACCES); });
  s.f.countOnly = {};
  EXPECT_EQ(code, 5) << s.f.lastDetail;
  EXPECT_NE(s.f.lastDetail.find(users + " cannot be read: permission denied"), std::string::npos) << s.f.lastDetail;
  EXPECT_EQ(s.Screen().find("changed after this save kept it"), std::string::npos) << s.Screen();
  EXPECT_TRUE(ReadBytesOf(s.Users()) == oldUsers);
  EXPECT_TRUE(fs::exists(s.f.home / "QUORVEL.JNL"));
  EXPECT_FALSE(fs::exists(s.f.home / "MSGBASE" / "USERSBBS.$$$"));
}

// The journal of such a save: the plan's lines for the map's time, the
// users and FailedScanArea, and the kept copies' sizes and checksums.
TEST(UsersBbs, TheJournalRecordsThePlanAndTheKeptCopies) {
  UsersSystem s({12, 5, 1}, 12);
  const std::string users = ReadBytesOf(s.Users());
  const std::string config = ReadBytesOf(s.f.home / "CONFIG.RA");
  std::string journal;
  s.f.countOnly = [&](HostOperation op, const std::string& path) {
    // The journal as it stands just before its removal.
    if (op == HostOperation::Unlink && path.ends_with("/QUORVEL.JNL")) journal = ReadBytesOf(path);
    return false;
  };
  ASSERT_EQ(s.f.Save(Order), 0) << s.f.lastDetail;
  s.f.countOnly = {};
  char crc[9];
  auto line = [&](const std::string& text) {
    std::snprintf(crc, sizeof crc, "%08X", Crc32(text));
    return text + " crc=" + crc + "\n";
  };
  auto kept = [&](const std::string& bytes) {
    std::snprintf(crc, sizeof crc, "%08X", Crc32(bytes));
    return std::to_string(bytes.size()) + " " + crc;
  };
  const std::string expected = line("saved 2024-03-01 21:15:02") + line("users in C:\\MSGBASE\\") +
                               line("failedscan 12 to 2") +
                               line("names home upper msgbase upper hdr upper idx upper txt upper") +
                               line("done files.bak-kept");
  EXPECT_NE(journal.find(expected), std::string::npos) << journal;
  // The copy pass's batch, then each file kept and written with its size
  // and checksum, the new ones as the save left them: the keeping entry
  // with the new file written beside the copy (its size and checksum, the
  // records taken and changed, the single number followed), and where the
  // live file was settled, its identity; the replacing entry with the
  // identity of the file it put in place.
  EXPECT_NE(journal.find(line("done copy-begun") + "batch 1 "), std::string::npos) << journal;
  const std::string newUsers = ReadBytesOf(s.Users());
  const std::string newConfig = ReadBytesOf(s.f.home / "CONFIG.RA");
  auto identity = [](const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    auto ns = [](const timespec& t) { return std::to_string(std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec); };
    return "file " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " + ns(st.st_mtim) + " " +
           ns(st.st_ctim);
  };
  const std::size_t userCount = users.size() / UserRecordSize;
  const std::string screen = Joined(s.Screen());
  const std::string counted = " of " + std::to_string(userCount) + " users)";
  const std::size_t of = screen.find(counted);
  ASSERT_NE(of, std::string::npos) << screen;
  const std::string changed = screen.substr(screen.rfind('(', of) + 1, of - screen.rfind('(', of) - 1);
  struct Expected {
    std::string start;  // the line's text up to its optional end
    bool mayBeLive;     // the keeping entry's " live ..." may follow
  };
  const std::vector<Expected> lines = {
      {"done users.bak-kept " + kept(users) + " new " + kept(newUsers) + " " + std::to_string(userCount) + " " +
           changed + " 0 0",
       true},
      {"done users.bbs-replaced " + kept(newUsers) + " " + identity(s.Users()), false},
      {"done config.bak-kept " + kept(config) + " new " + kept(newConfig) + " 1 1 12 2", true},
      {"done config.ra-replaced " + kept(newConfig) + " " + identity(s.f.home / "CONFIG.RA"), false},
      {"done quorvel.map-written " + kept(ReadBytesOf(s.f.home / "QUORVEL.MAP")), false},
  };
  std::vector<std::string> last;
  for (std::size_t end = journal.size(); last.size() < lines.size() && end > 0;) {
    const std::size_t start = journal.rfind('\n', end - 2) + 1;
    last.insert(last.begin(), journal.substr(start, end - start));
    end = start;
  }
  ASSERT_EQ(last.size(), lines.size()) << journal;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string text = last[i].substr(0, last[i].rfind(" crc="));
    EXPECT_EQ(line(text), last[i]);
    if (text == lines[i].start) continue;
    // " live inode size modified changed", the size the kept copy's.
    const std::string rest = text.substr(std::min(text.size(), lines[i].start.size()));
    EXPECT_TRUE(lines[i].mayBeLive && text.starts_with(lines[i].start) && rest.starts_with(" live "))
        << text << "\n" << lines[i].start;
    const std::vector<std::string> fields = [&] {
      std::vector<std::string> words;
      std::size_t at = 1;
      while (at < rest.size()) {
        const std::size_t next = std::min(rest.find(' ', at), rest.size());
        words.push_back(rest.substr(at, next - at));
        at = next + 1;
      }
      return words;
    }();
    ASSERT_EQ(fields.size(), 5u) << text;
    EXPECT_EQ(fields[2], std::to_string(i == 0 ? users.size() : config.size())) << text;
  }
}

}  // namespace
}  // namespace quorvel::writeback_test
