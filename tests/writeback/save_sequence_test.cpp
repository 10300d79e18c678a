// The whole save on a generated RA system, checked byte for byte: FILES.BAK,
// the new FILES.RA, every file-database file live or .BAK, and the screen.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>

#include "platform/program_exit.h"
#include "writeback/old_records.h"
#include "ra/little_endian.h"
#include "support/control_bytes.h"
#include "support/saved_records.h"
#include "writeback/save_harness.h"
#include "writeback/start_after_stop.h"

namespace quorvel::writeback_test {
namespace {

using testing::ExpectedFilesRdx;
using testing::ExpectedRecord;
using testing::NumbersAreas;
using testing::OldAreaNumber;
using testing::PutWordAt;
constexpr std::uint16_t E = SlotEmpty;
const char* const Kinds[] = {"HDR", "IDX", "TXT"};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The file `name` of a kind's directory in a tree, found without regard to case.
const std::string* FindIn(const Tree& tree, const std::string& baseInTree, const std::string& kind,
                          const std::string& name) {
  const std::string prefix = baseInTree + kind + "/";
  const std::string* found = nullptr;
  for (const auto& [path, bytes] : tree) {
    if (path.compare(0, prefix.size(), prefix) == 0 && Upper(path.substr(prefix.size())) == Upper(name)) {
      found = &bytes;
    }
  }
  return found;
}

// A name the rename pass moves: FDB, then anything, then the kind's
// extension, as an 8.3 name.
bool IsLiveName(const std::string& name, const std::string& kind) {
  const std::size_t dot = name.find('.');
  return dot != std::string::npos && dot <= 8 && Upper(name.substr(0, 3)) == "FDB" &&
         Upper(name.substr(dot + 1)) == kind;
}

// The RA home's FILES.RDX, found in any case, and whether there are two.
const std::string* FilesRdxIn(const Tree& tree) {
  const std::string* found = nullptr;
  for (const auto& [path, bytes] : tree) {
    if (Upper(path) != "FILES.RDX") continue;
    EXPECT_EQ(found, nullptr) << "two FILES.RDX";
    found = &bytes;
  }
  return found;
}

// What a complete save leaves, against the disk before it: FILES.BAK is the
// old FILES.RA; record k of FILES.RA is the old record of entry k (renumbered
// where the file numbers its areas) or zeros; FILES.RDX follows the new
// order, or is untouched where the file does not number its areas;
// QUORVEL.MAP lists the old areas with their new numbers; no temporary file
// is left; each area's live files are copies of the live files
// of its old area number (or empty where it had none); every live file of
// before is now its .BAK; no other live file exists; old backups are
// replaced only where a live file moved onto them; everything else is
// untouched.
void ExpectSaved(const SaveFixture& f, const Tree& before, const std::vector<std::uint16_t>& entries) {
  const Tree now = ReadTree(f.home);
  const std::string& oldRa = before.at("FILES.RA");
  ASSERT_TRUE(now.contains("FILES.BAK"));
  EXPECT_TRUE(now.at("FILES.BAK") == oldRa) << "FILES.BAK is not the old FILES.RA";
  ASSERT_TRUE(now.contains("FILES.RA"));
  const std::string& newRa = now.at("FILES.RA");
  ASSERT_EQ(newRa.size(), entries.size() * 168);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::string record = newRa.substr(k * 168, 168);
    EXPECT_TRUE(record == ExpectedRecord(oldRa, entries, k)) << "record " << k + 1;
  }
  EXPECT_EQ(now.at("CONFIG.RA"), before.at("CONFIG.RA"));
  const std::string* indexBefore = FilesRdxIn(before);
  const std::string* indexNow = FilesRdxIn(now);
  if (NumbersAreas(oldRa)) {
    ASSERT_NE(indexNow, nullptr) << "no FILES.RDX";
    EXPECT_TRUE(*indexNow == ExpectedFilesRdx(entries)) << "FILES.RDX";
    // The old index is kept beside FILES.BAK; where there was none, there
    // is no backup of one.
    const auto kept = now.find("FILESRDX.BAK");
    if (indexBefore != nullptr) {
      EXPECT_TRUE(kept != now.end() && kept->second == *indexBefore) << "FILESRDX.BAK";
    } else {
      EXPECT_TRUE(kept == now.end()) << "a FILESRDX.BAK without an old FILES.RDX";
    }
  } else {
    EXPECT_TRUE(indexBefore == nullptr ? indexNow == nullptr : indexNow != nullptr && *indexNow == *indexBefore)
        << "FILES.RDX touched in a file that does not number its areas";
  }
  // The time of its first line is the fixture's, or the clock's for a save
  // from the keys.
  ASSERT_TRUE(now.contains("QUORVEL.MAP"));
  const std::string& map = now.at("QUORVEL.MAP");
  const std::string savedAt = map.substr(8, map.find('\r') - 8);
  EXPECT_EQ(savedAt.size(), 19u) << map;
  EXPECT_EQ(map, testing::ExpectedAreaMap(oldRa, entries, savedAt));
  for (const auto& [path, bytes] : now) {
    EXPECT_TRUE(before.contains(path) || Upper(path) == "FILES.RA" || Upper(path) == "FILES.BAK" ||
                Upper(path) == "FILES.RDX" || Upper(path) == "FILESRDX.BAK" || path == "QUORVEL.MAP" ||
                path.find('/') != std::string::npos)
        << path << " left in the RA home";
  }

  const fs::path base = f.fileBase;
  const std::string baseInTree = fs::relative(f.fileBase, f.home).generic_string() + "/";
  for (const char* kind : Kinds) {
    std::set<std::string> liveNames;
    for (std::size_t i = 1; i <= entries.size(); ++i) {
      const std::uint16_t v = entries[i - 1];
      const std::string name = "FDB" + std::to_string(i) + "." + kind;
      const std::optional<std::string> live = f.FileDb(kind, name);
      if (v >= SlotEmpty) {
        EXPECT_FALSE(live.has_value()) << name << " of an empty entry";
        continue;
      }
      liveNames.insert(Upper(name));
      const std::uint16_t old = OldAreaNumber(oldRa, v);
      const std::string* source = FindIn(before, baseInTree, kind, "FDB" + std::to_string(old) + "." + kind);
      ASSERT_TRUE(live.has_value()) << name;
      EXPECT_TRUE(*live == (source ? *source : std::string())) << name << " is not area " << old << "'s";
    }
    if (!fs::exists(base / kind)) continue;
    for (const auto& entry : fs::directory_iterator(base / kind)) {
      const std::string name = entry.path().filename().string();
      if (IsLiveName(name, kind)) {
        EXPECT_TRUE(liveNames.contains(Upper(name))) << name << " is still live";
      }
    }
    const std::string prefix = baseInTree + kind + "/";
    std::set<std::string> replacedBackups;
    for (const auto& [path, bytes] : before) {
      if (path.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string name = path.substr(prefix.size());
      if (!IsLiveName(name, kind)) continue;
      const std::string bak = name.substr(0, name.find('.')) + ".BAK";
      replacedBackups.insert(Upper(bak));
      const std::optional<std::string> moved = f.FileDb(kind, bak);
      ASSERT_TRUE(moved.has_value()) << name << " has no backup";
      EXPECT_TRUE(*moved == bytes) << name << "'s backup differs";
    }
    for (const auto& [path, bytes] : before) {
      if (path.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string name = path.substr(prefix.size());
      if (IsLiveName(name, kind) || replacedBackups.contains(Upper(name))) continue;
      const std::optional<std::string> kept = f.FileDb(kind, name);
      EXPECT_TRUE(kept.has_value() && *kept == bytes) << name << " should be untouched";
    }
  }
}

void Chmod(const fs::path& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0); }

// ---------------------------------------------------------------------------

TEST(SaveSequence, ScreenShowsEveryStepInAttribute15) {
  SaveFixture f;
  ASSERT_EQ(f.Save({3, E, 1}), 0);
  auto& p = *f.program;
  const std::vector<std::string> rows = {
      "Renaming: files.ra -> files.bak ... o.k.",
      "Creating: FILES.RA ... o.k.",
      "Searching in config.ra for archivers ...",
      "  Found: ZIP ARJ LZH RAR",
      "Renaming all Index-Files to *.BAK",
      "  Renaming *.HDR ... done.",
      "  Renaming *.IDX ... done.",
      "  Renaming *.TXT ... done.",
      "Copying all needed Index-Files back.",
      "1.BAK -> 3.hdr,idx,txt",
      "Writing: QUORVEL.MAP ... o.k.",
  };
  for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(p.TrimmedRow(static_cast<int>(r) + 1), rows[r]);
  EXPECT_EQ(p.TrimmedRow(12), "");
  // The last row is left open, for the closing banner to end.
  EXPECT_EQ(p.CursorRow(), 11);
  EXPECT_EQ(p.CursorColumn(), 30);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(p.Attr(column, row), 15) << column << "," << row;
  }
}

TEST(SaveSequence, ArchiverNamesAreShownByteForByte) {
  for (const testing::ControlByteString& c : testing::ControlByteStrings()) {
    SCOPED_TRACE(c.name);
    demo::DemoOptions options = SmallDemo();
    options.archivers = {"ZIP", c.bytes};
    SaveFixture f(options);
    ASSERT_EQ(f.Save({}), 0);
    auto& p = *f.program;
    EXPECT_EQ(p.Text(1, 4, 13 + static_cast<int>(c.bytes.size())), "  Found: ZIP " + c.bytes);
    EXPECT_EQ(p.TrimmedRow(5), "Renaming all Index-Files to *.BAK");
    EXPECT_EQ(p.device.bells(), 0);
  }
}

TEST(SaveSequence, NoArchiversAndNoAreasLeaveRowsFourAndTenBare) {
  demo::DemoOptions options = SmallDemo();
  options.archivers = {"", "", ""};
  SaveFixture f(options);
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save({}), 0);
  EXPECT_EQ(f.program->TrimmedRow(4), "  Found:");
  EXPECT_EQ(f.program->TrimmedRow(10), "");
  EXPECT_EQ(f.program->TrimmedRow(11), "Writing: QUORVEL.MAP ... o.k.");
  EXPECT_EQ(f.program->CursorRow(), 11);
  // FILES.RA is empty; every file-database file is a .BAK now.
  ExpectSaved(f, before, {});
  EXPECT_EQ(ReadBytesOf(f.home / "FILES.RA").size(), 0u);
}

TEST(SaveSequence, FilesFileStaysOpenOnFilesBak) {
  SaveFixture f;
  ASSERT_EQ(f.Save({2, 1}), 0);
  ProgramState& state = f.program->state;
  ASSERT_TRUE(state.FilesFile.isOpen());
  EXPECT_EQ(Upper(state.FilesFile.name.substr(state.FilesFile.name.size() - 9)), "FILES.BAK");
  // Record 2 of FILES.BAK is the old area 2, now area 1: the same bytes but
  // for its area number.
  const AreaRecord second = ReadOldRecord(state, 2);
  EXPECT_EQ(ReadWord(second, 0), 2);
  EXPECT_EQ(std::string(second.begin() + 2, second.end()), ReadBytesOf(f.home / "FILES.RA").substr(2, 166));
}

// ---------------------------------------------------------------------------
// Renumbering scenarios: each one saved whole and checked by ExpectSaved,
// with the particular point of the scenario checked besides.

struct Scenario {
  const char* name;
  std::vector<std::uint16_t> entries;
  std::function<void(demo::DemoOptions&, const fs::path& home)> configure;
  std::function<void(SaveFixture&)> prepare;
  std::function<void(SaveFixture&)> check;
};

void PutRecordInUse(const fs::path& filesRa, unsigned number, const std::string& record) {
  std::fstream io(filesRa, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(static_cast<std::streamoff>(number - 1) * 168);
  io.write(record.data(), 168);
}

const Scenario Scenarios[] = {
    {"TwoAreasExchangeNumbers", {2, 1}, {}, {},
     [](SaveFixture& f) {
       EXPECT_EQ(f.FileDb("HDR", "FDB1.HDR"), f.Contents(2, "HDR"));
       EXPECT_EQ(f.FileDb("TXT", "FDB2.TXT"), f.Contents(1, "TXT"));
     }},
    {"AreasKeepTheirNumbersAroundAnEmptyEntry", {1, E, 3}, {}, {},
     [](SaveFixture& f) {
       EXPECT_EQ(f.FileDb("IDX", "FDB1.IDX"), f.Contents(1, "IDX"));
       EXPECT_EQ(f.FileDb("IDX", "FDB1.BAK"), f.Contents(1, "IDX"));
       EXPECT_FALSE(f.FileDb("IDX", "FDB2.IDX").has_value());
       EXPECT_EQ(f.FileDb("IDX", "FDB2.BAK"), f.Contents(2, "IDX"));
     }},
    {"AreasLeftOutKeepOnlyTheirBackups", {5, 6}, {}, {},
     [](SaveFixture& f) {
       EXPECT_FALSE(f.FileDb("HDR", "FDB3.HDR").has_value());
       EXPECT_EQ(f.FileDb("HDR", "FDB3.BAK"), f.Contents(3, "HDR"));
     }},
    {"AnAreaWithoutFilesGetsEmptyOnes", {3, 1},
     [](demo::DemoOptions& o, const fs::path&) { o.areasWithoutFiles = {3}; }, {},
     [](SaveFixture& f) {
       for (const char* kind : Kinds) EXPECT_EQ(f.FileDb(kind, std::string("FDB1.") + kind), "");
     }},
    {"AnExistingFilesBakIsReplaced", {1}, [](demo::DemoOptions& o, const fs::path&) { o.existingFilesBak = true; },
     {}, {}},
    {"StaleBackupsNeverBecomeAnotherAreasFiles", {4, 2},
     [](demo::DemoOptions& o, const fs::path&) {
       // Area 4 is in use but has no live files, only a stale backup; area 2
       // has both; number 9 belongs to no area.
       o.unusedRecords = {3};
       o.areasWithoutFiles = {4};
       o.staleBakNumbers = {2, 4, 9};
     },
     {},
     [](SaveFixture& f) {
       EXPECT_EQ(f.FileDb("HDR", "FDB1.HDR"), "");
       EXPECT_EQ(f.FileDb("HDR", "FDB4.BAK"), "stale backup 4 HDR");
       EXPECT_EQ(f.FileDb("TXT", "FDB9.BAK"), "stale backup 9 TXT");
       EXPECT_EQ(f.FileDb("HDR", "FDB2.BAK"), f.Contents(2, "HDR"));
       EXPECT_EQ(f.FileDb("HDR", "FDB2.HDR"), f.Contents(2, "HDR"));
     }},
    {"AnOldBackupInAnotherCaseIsReplacedNotDoubled", {2, 1},
     [](demo::DemoOptions& o, const fs::path&) { o.staleBakNumbers = {1, 2}; },
     [](SaveFixture& f) {
       for (const char* kind : Kinds) fs::rename(f.fileBase / kind / "FDB2.BAK", f.fileBase / kind / "fdb2.bak");
     },
     [](SaveFixture& f) {
       for (const char* kind : Kinds) {
         EXPECT_EQ(f.FileDb(kind, "FDB2.BAK"), f.Contents(2, kind)) << kind;  // one file of that name
         EXPECT_EQ(f.FileDb(kind, "FDB1.BAK"), f.Contents(1, kind)) << kind;
         EXPECT_EQ(f.FileDb(kind, std::string("FDB1.") + kind), f.Contents(2, kind)) << kind;
       }
     }},
    {"AReadOnlyFileIsCopiedFromItsReadOnlyBackup", {2}, {},
     [](SaveFixture& f) { Chmod(f.fileBase / "TXT" / "FDB2.TXT", 0444); },
     [](SaveFixture& f) {
       EXPECT_EQ(f.FileDb("TXT", "FDB1.TXT"), f.Contents(2, "TXT"));
       struct stat info {};
       ASSERT_EQ(::stat((f.fileBase / "TXT" / "FDB2.BAK").c_str(), &info), 0);
       EXPECT_EQ(info.st_mode & 0777, 0444u);
     }},
    {"LowerCaseHostNamesAndNamesThatAreNot83", {3, 2}, {},
     [](SaveFixture& f) {
       fs::rename(f.fileBase / "HDR" / "FDB2.HDR", f.fileBase / "HDR" / "fdb2.hdr");
       fs::rename(f.fileBase / "IDX" / "FDB3.IDX", f.fileBase / "IDX" / "fdb3.idx");
       fs::rename(f.fileBase / "TXT" / "FDB2.TXT", f.fileBase / "TXT" / "Fdb2.Txt");
       WriteBytesTo(f.fileBase / "HDR" / "FDB123456.HDR", "nine characters");
       WriteBytesTo(f.fileBase / "HDR" / "FDB1.HDR.OLD", "two dots");
     },
     [](SaveFixture& f) {
       EXPECT_EQ(ReadBytesOf(f.fileBase / "HDR" / "fdb2.BAK"), f.Contents(2, "HDR"));
       EXPECT_EQ(ReadBytesOf(f.fileBase / "TXT" / "Fdb2.BAK"), f.Contents(2, "TXT"));
       EXPECT_EQ(f.FileDb("IDX", "FDB1.IDX"), f.Contents(3, "IDX"));
       EXPECT_EQ(f.FileDb("TXT", "FDB2.TXT"), f.Contents(2, "TXT"));
       EXPECT_EQ(ReadBytesOf(f.fileBase / "HDR" / "FDB123456.HDR"), "nine characters");
     }},
    {"FilesWithoutANumberEndUpOnlyAsBackups", {1}, {},
     [](SaveFixture& f) {
       WriteBytesTo(f.fileBase / "HDR" / "FDB.HDR", "no number");
       WriteBytesTo(f.fileBase / "HDR" / "FDBX.HDR", "a letter");
     },
     [](SaveFixture& f) {
       EXPECT_FALSE(f.FileDb("HDR", "FDB.HDR").has_value());
       EXPECT_EQ(f.FileDb("HDR", "FDB.BAK"), "no number");
       EXPECT_EQ(f.FileDb("HDR", "FDBX.BAK"), "a letter");
     }},
    {"FileBasePathEndingInABackslash", {2, 1},
     [](demo::DemoOptions& o, const fs::path& home) { o.fileBasePath = (home / "FILEBASE").string() + "\\"; }, {},
     {}},
    {"FileBasePathEndingInASlash", {2, 1},
     [](demo::DemoOptions& o, const fs::path& home) { o.fileBasePath = (home / "FILEBASE").string() + "/"; }, {},
     {}},
    {"FileBasePathOnAMappedDosDrive", {2, 1},
     [](demo::DemoOptions& o, const fs::path&) { o.fileBasePath = "C:\\FILEBASE"; },
     [](SaveFixture& f) { f.variables["QUORVEL_DRIVE_C"] = f.home.string(); }, {}},
    {"EmptyFileBasePathMeansTheRootOfTheCurrentDrive", {2, 1},
     [](demo::DemoOptions& o, const fs::path& home) { o.fileBaseDirectory = home / "DRIVE"; },
     [](SaveFixture& f) {
       // FileBasePath "" gives "\": HDR, IDX and TXT at the root of the
       // drive that holds the current directory.
       std::string config = ReadBytesOf(f.home / "CONFIG.RA");
       config[3089] = 0;
       WriteBytesTo(f.home / "CONFIG.RA", config);
       fs::create_directories(f.home / "DRIVE" / "WORK");
       f.variables["QUORVEL_DRIVE_D"] = (f.home / "DRIVE").string();
       // A rooted host path would now lie on drive D too: RA names its drive.
       f.variables["QUORVEL_DRIVE_C"] = f.home.string();
       f.variables["RA"] = "C:\\";
       f.real.currentDirectory = (f.home / "DRIVE" / "WORK").string();
     },
     [](SaveFixture& f) { EXPECT_EQ(ReadBytesOf(f.home / "DRIVE" / "HDR" / "FDB1.HDR"), f.Contents(2, "HDR")); }},
    {"OldNumbersAbove32767AreUnsigned", {40000, 1}, {},
     [](SaveFixture& f) {
       // A sparse FILES.RA of 40000 records: the holes are records not in use.
       const fs::path filesRa = f.home / "FILES.RA";
       std::string area5 = ReadBytesOf(filesRa).substr(4 * 168, 168);
       PutWordAt(area5, 0, 40000);
       fs::resize_file(filesRa, 40000u * 168u);
       PutRecordInUse(filesRa, 40000, area5);
       for (const char* kind : Kinds) {
         WriteBytesTo(f.fileBase / kind / ("FDB40000." + std::string(kind)), f.Contents(40000, kind));
       }
     },
     [](SaveFixture& f) {
       EXPECT_EQ(f.FileDb("HDR", "FDB1.HDR"), f.Contents(40000, "HDR"));
       EXPECT_EQ(f.FileDb("HDR", "FDB40000.BAK"), f.Contents(40000, "HDR"));
       // The longer progress text of 40000 was cleared away by the next one.
       EXPECT_EQ(f.program->TrimmedRow(10), "1.BAK -> 2.hdr,idx,txt");
     }},
    // As after moving areas in RA's set-up: numbers apart from the
    // positions. UploadArea to a kept area, to a left-out one, to no area
    // and 0; MoveArea to a kept area and 0. The old index is files.rdx in
    // lower case, beside the temporary file of a save that stopped.
    {"AreasNumberedApartFromTheirPositions", {5, 2, E, 3, 1},
     [](demo::DemoOptions& o, const fs::path&) {
       o.areaNumbers = {{1, 6}, {2, 12}, {3, 1}, {5, 3}, {6, 5}};
       o.uploadAreas = {{1, 12}, {3, 77}, {5, 5}};
       o.moveAreas = {{2, 1}};
     },
     [](SaveFixture& f) {
       fs::rename(f.home / "FILES.RDX", f.home / "files.rdx");
       WriteBytesTo(f.home / "FILESRDX.$$$", "half an index");
     },
     [](SaveFixture& f) {
       const std::string filesRa = ReadBytesOf(f.home / "FILES.RA");
       auto word = [&](unsigned record, std::size_t offset) {
         return testing::WordAt(filesRa, (record - 1) * 168 + offset);
       };
       for (unsigned k : {1u, 2u, 4u, 5u}) EXPECT_EQ(word(k, 0), k) << "AreaNum of " << k;
       EXPECT_EQ(word(5, 116), 2) << "uploads of old area 6 go to old area 12, now 2";
       EXPECT_EQ(word(4, 116), 0) << "area 77 does not exist";
       EXPECT_EQ(word(1, 116), 0) << "old area 5 is left out";
       EXPECT_EQ(word(2, 116), 0);
       EXPECT_EQ(word(2, 107), 4) << "expired files of old area 12 move to old area 1, now 4";
       EXPECT_EQ(word(1, 107), 0);
       EXPECT_EQ(ReadBytesOf(f.home / "files.rdx"), std::string("\1\0\2\0\0\0\4\0\5\0", 10));
       EXPECT_FALSE(fs::exists(f.home / "FILES.RDX"));
       EXPECT_FALSE(fs::exists(f.home / "FILESRDX.$$$"));
       // The files follow the area numbers: old area 6 (record 1) is now 5.
       EXPECT_EQ(f.FileDb("HDR", "FDB5.HDR"), f.Contents(6, "HDR"));
       EXPECT_EQ(f.FileDb("TXT", "FDB1.TXT"), f.Contents(3, "TXT"));
       EXPECT_EQ(f.FileDb("IDX", "FDB2.IDX"), f.Contents(12, "IDX"));
       EXPECT_EQ(f.FileDb("IDX", "FDB12.BAK"), f.Contents(12, "IDX"));
       EXPECT_FALSE(f.FileDb("IDX", "FDB12.IDX").has_value());
       EXPECT_EQ(f.program->TrimmedRow(10), "6.BAK -> 5.hdr,idx,txt");
     }},
    // An older layout: every AreaNum 0. The records are copied byte for
    // byte and FILES.RDX is not touched.
    {"AFileThatDoesNotNumberItsAreas", {3, E, 1},
     [](demo::DemoOptions& o, const fs::path&) { o.numberAreas = false; },
     [](SaveFixture& f) { WriteBytesTo(f.home / "FILES.RDX", "an index of another time"); },
     [](SaveFixture& f) {
       EXPECT_EQ(ReadBytesOf(f.home / "FILES.RDX"), "an index of another time");
       EXPECT_EQ(f.FileDb("HDR", "FDB3.HDR"), f.Contents(1, "HDR"));
     }},
    // The older layout with references between areas: MoveArea and
    // UploadArea name areas by their record numbers and follow them as in a
    // file that numbers its areas; AreaNum stays 0, FILES.RDX is not made.
    {"AFileThatDoesNotNumberItsAreasSwapsTwoAreasAndTheirReferencesFollow", {2, 1, 3},
     [](demo::DemoOptions& o, const fs::path&) {
       o.numberAreas = false;
       o.moveAreas = {{1, 2}, {3, 1}};
       o.uploadAreas = {{2, 1}, {3, 5}};
     },
     {},
     [](SaveFixture& f) {
       const std::string filesRa = ReadBytesOf(f.home / "FILES.RA");
       auto word = [&](unsigned record, std::size_t offset) {
         return testing::WordAt(filesRa, (record - 1) * 168 + offset);
       };
       for (unsigned k : {1u, 2u, 3u}) EXPECT_EQ(word(k, 0), 0) << "AreaNum of " << k;
       EXPECT_EQ(word(1, 116), 2) << "uploads of old area 2 go to old area 1, now 2";
       EXPECT_EQ(word(2, 107), 1) << "expired files of old area 1 move to old area 2, now 1";
       EXPECT_EQ(word(3, 107), 2) << "expired files of area 3 move to old area 1, now 2";
       EXPECT_EQ(word(3, 116), 0) << "old area 5 is left out";
       EXPECT_FALSE(fs::exists(f.home / "FILES.RDX"));
     }},
    // FileBasePath is read as its 60 characters: the length byte of 90
    // would take in the bytes after the field, which name another place.
    {"AFileBasePathLengthByteOf90UsesItsSixtyCharacters", {2, 1},
     [](demo::DemoOptions& o, const fs::path& home) {
       o.fileBasePath = "C:\\D1234567\\D1234567\\D1234567\\D1234567\\D1234567\\D1234567\\FBS";
       o.fileBaseDirectory = home / "D1234567" / "D1234567" / "D1234567" / "D1234567" / "D1234567" /
                             "D1234567" / "FBS";
     },
     [](SaveFixture& f) {
       f.variables["QUORVEL_DRIVE_C"] = f.home.string();
       std::string config = ReadBytesOf(f.home / "CONFIG.RA");
       ASSERT_EQ(config[3089], 60);
       config[3089] = 90;
       config.replace(3089 + 61, 30, "\\ELSEWHERE" + std::string(20, 'Z'));
       WriteBytesTo(f.home / "CONFIG.RA", config);
     },
     [](SaveFixture& f) { EXPECT_EQ(f.FileDb("HDR", "FDB1.HDR"), f.Contents(2, "HDR")); }},
    {"OnlyTheDummyWithATxtDirectoryMissing", {},
     {}, [](SaveFixture& f) { fs::remove_all(f.fileBase / "TXT"); },
     [](SaveFixture& f) { EXPECT_FALSE(fs::exists(f.fileBase / "TXT")); }},
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class RenumberingScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(RenumberingScenario, SavesEveryFileWhereItBelongs) {
  const Scenario& scenario = GetParam();
  SaveFixture f(SmallDemo(), scenario.configure);
  if (scenario.prepare) scenario.prepare(f);
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save(scenario.entries), 0) << f.lastDetail;
  ExpectSaved(f, before, scenario.entries);
  if (scenario.check) scenario.check(f);
}

INSTANTIATE_TEST_SUITE_P(Save, RenumberingScenario, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& param) { return param.param.name; });

// A MoveArea that names an area the new order leaves out, or no area at
// all, cannot follow: the save is refused before anything changes, naming
// the area and the number, and why, with no DOS error: none caused it. When
// more than one cannot follow, the first is named and the others counted.
// A MoveArea to a kept area is saved.
TEST(SaveSequence, AMoveAreaThatCannotFollowRefusesTheSave) {
  // Record 1 moves its expired files to area 20 (record 2), record 3 to
  // area 99, which does not exist.
  const struct {
    const char* name;
    std::vector<std::uint16_t> entries;
    int code;
    unsigned namedRecord;
    const char* namedNumber;
    const char* reason;
  } cases[] = {
      {"to a left-out area", {E, 1, 5}, -1, 1, "MoveArea 20 of ", "not in new order"},
      {"to no area", {2, 1, 3}, -1, 3, "MoveArea 99 of ", "names no area"},
      {"both, the first named", {1, 3}, -1, 1, "MoveArea 20 of ", "not in new order (and 1 more)"},
      {"to a kept area", {2, E, 1}, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveFixture f(SmallDemo(), [](demo::DemoOptions& o, const fs::path&) {
      o.areaNumbers = {{2, 20}};
      o.moveAreas = {{1, 20}, {3, 99}};
    });
    const Tree before = ReadTree(f.home);
    EXPECT_EQ(f.Save(c.entries), c.code) << f.lastDetail;
    if (c.code == 0) {
      ExpectSaved(f, before, c.entries);
      continue;
    }
    EXPECT_TRUE(ReadTree(f.home) == before) << "a file changed";
    const std::string name = demo::DemoAreaName(c.namedRecord, f.options.seed);
    ASSERT_TRUE(f.refusal.has_value());
    EXPECT_EQ(f.refusal->name, c.namedNumber + ("\"" + name + "\":"));
    EXPECT_EQ(f.refusal->reason, c.reason);
    EXPECT_EQ(f.refusal->code, 0);
    EXPECT_EQ(f.program->TrimmedRow(1), "");
  }
}

// In a file that numbers no area a MoveArea names an area by its record,
// and one that cannot follow is refused all the same.
TEST(SaveSequence, AMoveAreaToADroppedAreaIsRefusedInAFileWithoutNumbers) {
  SaveFixture f(SmallDemo(), [](demo::DemoOptions& o, const fs::path&) {
    o.numberAreas = false;
    o.moveAreas = {{2, 5}};
  });
  const Tree before = ReadTree(f.home);
  EXPECT_EQ(f.Save({2, 1}), -1) << f.lastDetail;
  ASSERT_TRUE(f.refusal.has_value());
  EXPECT_EQ(f.refusal->name, "MoveArea 5 of \"" + demo::DemoAreaName(2, f.options.seed) + "\":");
  EXPECT_EQ(f.refusal->reason, "not in new order");
  EXPECT_TRUE(ReadTree(f.home) == before);
}

// The demo as the demo script lays it out: drive C: holds the RA home and
// the area directories, CONFIG.RA names the file base as C:\RA\FILEBASE,
// and areas are numbered apart from their positions. Every area saved in
// the reverse order.
TEST(SaveSequence, TheShowcaseOnDriveCSavesInReverse) {
  demo::DemoOptions options;
  options.hdrBytes = options.idxBytes = options.txtBytes = 50;
  SaveFixture f(options, [](demo::DemoOptions& o, const fs::path& home) {
    o.driveC = home.parent_path();
    demo::AddShowcaseNumbers(o);
  });
  f.variables["QUORVEL_DRIVE_C"] = f.home.parent_path().string();
  f.variables["RA"] = "C:\\RA";
  std::vector<std::uint16_t> entries;
  const std::set<unsigned> unused = demo::DemoUnusedRecords(f.options);
  for (unsigned n = f.options.records; n >= 1; --n) {
    if (!unused.contains(n)) entries.push_back(static_cast<std::uint16_t>(n));
  }
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save(entries), 0) << f.lastDetail;
  ExpectSaved(f, before, entries);
  // Record 1, the last entry, keeps area number 1's files.
  EXPECT_EQ(f.program->TrimmedRow(10),
            "1.BAK -> " + std::to_string(entries.size()) + ".hdr,idx,txt");
}

// A FILES.RDX that is read-only cannot be replaced: the save stops before
// anything changes.
TEST(SaveSequence, AReadOnlyFilesRdxStopsTheSaveBeforeAnythingChanges) {
  SaveFixture f;
  Chmod(f.home / "FILES.RDX", 0444);
  const Tree before = ReadTree(f.home);
  EXPECT_EQ(f.Save({2, 1}), 5);
  EXPECT_TRUE(ReadTree(f.home) == before);
}

TEST(SaveSequence, TwoSavesInARowSwapBackAndKeepTheFirstSavesFilesAsBackups) {
  SaveFixture f;
  ASSERT_EQ(f.Save({2, 1, 3}), 0);
  const Tree afterFirst = ReadTree(f.home);
  ASSERT_EQ(f.Save({2, 1, 3}), 0) << f.lastDetail;
  ExpectSaved(f, afterFirst, {2, 1, 3});
  EXPECT_EQ(f.FileDb("HDR", "FDB1.HDR"), f.Contents(1, "HDR"));
  EXPECT_EQ(f.FileDb("HDR", "FDB1.BAK"), f.Contents(2, "HDR"));
  // Areas 5 and 6 were left out the first time: their backups stay.
  EXPECT_EQ(f.FileDb("TXT", "FDB5.BAK"), f.Contents(5, "TXT"));
}

// ---------------------------------------------------------------------------
// Saves that stop: before anything changes, or midway with every file whole.

// Saves that the checks refuse: the save never begins, and the refusal
// names what is at fault. The checks of every kind of entry are in
// save_checks_test.cpp.
TEST(SaveSequence, AMissingDirectoryIsRefusedWithError3BeforeAnythingChanges) {
  for (const char* kind : Kinds) {
    SaveFixture f;
    fs::remove_all(f.fileBase / kind);
    const Tree before = ReadTree(f.home);
    EXPECT_EQ(f.Save({E, 1}), 3) << kind;
    ASSERT_TRUE(f.refusal.has_value()) << kind;
    EXPECT_EQ(f.refusal->name, (f.fileBase / kind).string());
    EXPECT_EQ(f.refusal->reason, "does not exist (DOS error 3)");
    EXPECT_TRUE(ReadTree(f.home) == before) << kind;
  }
}

TEST(SaveSequence, AnUnreadableDirectoryIsRefusedBeforeAnythingChanges) {
  SaveFixture f;
  const Tree before = ReadTree(f.home);
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::ListDirectory && path.ends_with("/IDX");
  };
  EXPECT_EQ(f.Save({1}, [](FaultyHostFiles& faulty) { faulty.FailAt(1, EIO); }), 100);
  ASSERT_TRUE(f.refusal.has_value());
  EXPECT_EQ(f.refusal->reason, "cannot be read (DOS error 100)");
  EXPECT_TRUE(ReadTree(f.home) == before);
}

// An old backup in the way that does not open as an existing file (another
// user's, say) would not be erased, and the rename onto it would fail.
TEST(SaveSequence, AnOldBackupThatDoesNotOpenIsRefusedBeforeAnythingChanges) {
  SaveFixture f(SmallDemo(), [](demo::DemoOptions& o, const fs::path&) { o.staleBakNumbers = {2}; });
  const Tree before = ReadTree(f.home);
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::Open && path.ends_with("/HDR/FDB2.BAK");
  };
  EXPECT_EQ(f.Save({2, 1}, [](FaultyHostFiles& faulty) { faulty.FailAt(1, EACCES); }), 5);
  ASSERT_TRUE(f.refusal.has_value());
  EXPECT_EQ(f.refusal->name, (f.fileBase / "HDR" / "FDB2.BAK").string());
  EXPECT_EQ(f.refusal->reason, "cannot be replaced (DOS error 5)");
  EXPECT_TRUE(ReadTree(f.home) == before);
}

// A search that fails at its second entry: fatal with the failure's own
// code, never the quiet end of the entries. Every file stays whole.
TEST(SaveSequence, ASearchThatFailsMidwayStopsWithItsOwnCode) {
  const struct {
    int error;
    int code;
  } cases[] = {{EIO, 100}, {EACCES, 5}};
  for (const auto& c : cases) {
    SaveFixture f;
    f.Snapshot();
    const Tree before = ReadTree(f.home);
    ASSERT_EQ(f.Save({2, 1}), 0);
    const Tree final = ReadTree(f.home);
    f.Restore();
    f.countOnly = [](HostOperation op, const std::string& path) {
      return op == HostOperation::Stat && path.ends_with("/IDX/FDB2.IDX");
    };
    // The first look at FDB2.IDX is the check before the save; the second
    // is the rename pass's search.
    EXPECT_EQ(f.Save({2, 1}, [&](FaultyHostFiles& faulty) { faulty.FailAt(2, c.error); }), c.code);
    const Tree now = ReadTree(f.home);
    EXPECT_EQ(CheckStoppedSave(before, final, now), "");
    EXPECT_FALSE(f.refusal.has_value());
    // The pass lists its entries before it moves the first: the HDR pass is
    // done, the IDX pass has moved nothing.
    EXPECT_TRUE(now.contains("FILEBASE/HDR/FDB1.BAK"));
    EXPECT_TRUE(now.contains("FILEBASE/IDX/FDB1.IDX"));
    EXPECT_TRUE(now.at("FILEBASE/IDX/FDB2.IDX") == before.at("FILEBASE/IDX/FDB2.IDX"));
    EXPECT_TRUE(now.contains("FILEBASE/TXT/FDB1.TXT") && !now.contains("FILEBASE/TXT/FDB1.BAK"));
  }
}

// An entry that seems to vanish while the directory is read is not left
// behind as a live file for the copy pass to empty.
TEST(SaveSequence, AnEntryThatSeemsToVanishIsMovedByTheNextSearch) {
  SaveFixture f;
  const Tree before = ReadTree(f.home);
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::Stat && path.ends_with("/IDX/FDB2.IDX");
  };
  ASSERT_EQ(f.Save({2, 1}, [](FaultyHostFiles& faulty) { faulty.FailAt(1, ENOENT); }), 0);
  ASSERT_TRUE(f.faulty.failed());
  ExpectSaved(f, before, {2, 1});
}

// A directory that was there when the save began but seems gone at its
// rename pass is a failure, not the quiet end of a missing directory.
TEST(SaveSequence, ADirectoryThatSeemsGoneAfterTheCheckStops) {
  SaveFixture f;
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save({2, 1}), 0);
  const Tree final = ReadTree(f.home);
  f.Restore();
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::ListDirectory && path.ends_with("/IDX");
  };
  // The first listing of IDX is the check; the second the look at its
  // names' case as the save begins; the third the rename pass's search.
  EXPECT_EQ(f.Save({2, 1}, [](FaultyHostFiles& faulty) { faulty.FailAt(3, ENOENT); }), 3);
  const Tree now = ReadTree(f.home);
  EXPECT_EQ(CheckStoppedSave(before, final, now), "");
  EXPECT_TRUE(now.contains("FILEBASE/IDX/FDB1.IDX"));
}

// A rename that fails for a cause no check foresees (the file moved to
// another file system meanwhile) is a fatal error with its cause and the
// DOS code of the README's table: 17, not the same device.
TEST(SaveSequence, ARenameAcrossFileSystemsIsFatalWithItsCause) {
  SaveFixture f;
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::Rename && path.ends_with("/RA/FILES.RA");
  };
  EXPECT_EQ(f.Save({2, 1}, [](FaultyHostFiles& faulty) { faulty.FailAt(1, EXDEV); }), 17);
  EXPECT_NE(f.lastDetail.find("Invalid cross-device link"), std::string::npos) << f.lastDetail;
}

// On a file system with no rename that cannot replace, each batch of copies
// is journaled before it is put in place; a stop while it is put in place is
// completed with that batch's live files taken as the save's own.
TEST(SaveSequence, WithoutAOneStepRenameEachBatchIsJournaledBeforeItIsPutInPlace) {
  SaveFixture f = CrashFixture();
  f.Snapshot();
  ASSERT_EQ(f.Save(CrashOrder), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  f.Restore();
  std::string journal;
  f.countOnly = [&](HostOperation op, const std::string& path) {
    if (op == HostOperation::Unlink && path.ends_with("/QUORVEL.JNL")) journal = ReadBytesOf(path);
    return false;
  };
  ASSERT_EQ(f.Save(CrashOrder, [](FaultyHostFiles& faulty) { faulty.RefuseOneStepRenames(); }), 0) << f.lastDetail;
  f.countOnly = {};
  EXPECT_EQ(ReadTree(f.home), final);
  const std::size_t begun = journal.find("\nbatch 1 4 begun crc=");
  ASSERT_NE(begun, std::string::npos) << journal;
  EXPECT_NE(journal.find("\nbatch 1 4 copied ", begun), std::string::npos) << journal;

  // Stopped after the first copy is in place: the start completes the save.
  f.Restore();
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::Rename && path.find("/FILEBASE/") != std::string::npos && path.find(".$") != std::string::npos;
  };
  EXPECT_THROW(f.Save(CrashOrder,
                      [](FaultyHostFiles& faulty) {
                        faulty.RefuseOneStepRenames();
                        faulty.CrashAt(2);
                      }),
               SimulatedCrash);
  f.countOnly = {};
  f.program.reset();
  EXPECT_NE(ReadBytesOf(f.home / "QUORVEL.JNL").find("\nbatch 1 4 begun crc="), std::string::npos);
  const StartOutcome start = StartOn(f);
  EXPECT_EQ(start.code, 0) << start.screen << start.errorLine;
  EXPECT_EQ(ReadTree(f.home), final);
}

// A backup this save made that then does not open is fatal with its code,
// and its area's file is not created empty.
TEST(SaveSequence, ABackupThatDoesNotOpenIsFatalNotAnEmptyCopy) {
  SaveFixture f;
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::Open && path.ends_with("/HDR/FDB2.BAK");
  };
  EXPECT_EQ(f.Save({2, 1}, [](FaultyHostFiles& faulty) { faulty.FailAt(1, EACCES); }), 5);
  EXPECT_FALSE(f.FileDb("HDR", "FDB1.HDR").has_value());
  EXPECT_EQ(f.FileDb("HDR", "FDB2.BAK"), f.Contents(2, "HDR"));
}

// The disk is flushed where the journal needs it: the whole file system
// before the entries for FILESRDX.BAK and for the new FILES.RA, and after
// the copy pass (once each, since the RA home and the file base share one
// file system); each rename pass's directory before the entry that follows
// it; QUORVEL.MAP, the last change, itself and then the RA home's directory
// before its entry. After the last flush only the journal is removed.
TEST(SaveSequence, FlushesAfterTheLastChangeThenRemovesTheJournal) {
  SaveFixture f;
  ASSERT_EQ(f.Save({2, E, 1}), 0);
  const std::string journal = (f.home / "QUORVEL.JNL").string();
  std::size_t lastChange = 0, syncs = 0, lastFlush = 0, removal = 0, fileSyncs = 0, directorySyncs = 0;
  // A close changes the disk only for a file written to since it was
  // opened; the check of what the save leaves reads files once it is done.
  std::set<std::string> written;
  for (std::size_t i = 0; i < f.log.size(); ++i) {
    switch (f.log[i].op) {
      case HostOperation::Open:
        written.erase(f.log[i].path);
        break;
      case HostOperation::Write:
      case HostOperation::CopyContents:
        written.insert(f.log[i].path);
        if (f.log[i].path != journal) lastChange = i;
        break;
      case HostOperation::Rename:
      case HostOperation::RenameNoReplace:
      case HostOperation::RenameReplacing:
        if (f.log[i].path != journal) lastChange = i;
        break;
      case HostOperation::Close:
        if (f.log[i].path != journal && written.contains(f.log[i].path)) lastChange = i;
        break;
      case HostOperation::Unlink:
        if (f.log[i].path == journal) removal = i; else lastChange = i;
        break;
      case HostOperation::SyncFileSystem:
        ++syncs;
        lastFlush = i;
        break;
      case HostOperation::SyncFile: ++fileSyncs; break;
      case HostOperation::SyncDirectory:
        ++directorySyncs;
        if (removal == 0) lastFlush = i;
        break;
      default:
        break;
    }
  }
  // Before FILESRDX.BAK's entry and FILES.RA's, before the copies are put
  // in place, and after the copy pass.
  EXPECT_EQ(syncs, 4u);
  // The journal's own flushes, one per entry and never one per file: its
  // draft, FILES.BAK kept, FILESRDX.BAK kept, FILES.RA written, three rename
  // lists, the copy pass begun, its batches' lines (one write) and
  // QUORVEL.MAP written; and those of the two files written whole,
  // FILES.RDX and QUORVEL.MAP. The home at the
  // journal's creation, after the rename of FILES.RA, after that of
  // QUORVEL.MAP, and at the journal's removal (FILES.RDX's rename goes to
  // the disk with FILES.RA, by the sync before their entry); HDR, IDX and
  // TXT once each.
  EXPECT_EQ(fileSyncs, 12u);
  EXPECT_EQ(directorySyncs, 7u);
  EXPECT_GT(lastFlush, lastChange) << HostOperationName(f.log[lastChange].op) << " " << f.log[lastChange].path;
  EXPECT_GT(removal, lastFlush);
}

// A mistake of the program's own before the first change (here a plan that
// the journal's reader would refuse) is no end of the program: the save goes
// back to the editor, showing it as an internal error, and nothing changes.
TEST(SaveSequence, AnInternalErrorBeforeTheFirstChangeGoesBackToTheEditor) {
  SaveFixture f;
  const Tree before = ReadTree(f.home);
  f.savedAt = "not a time";
  const int code = f.Save({2, 1});
  EXPECT_NE(code, 0);
  ASSERT_TRUE(f.wentBack.has_value());
  EXPECT_EQ(f.wentBack->name, "internal error:");
  EXPECT_NE(f.wentBack->reason.find("a plan the reader refuses"), std::string::npos) << f.wentBack->reason;
  const std::string row = f.program->TrimmedRow(23);
  EXPECT_NE(row.find("Cannot save: internal error: CreateJournal: "), std::string::npos) << row;
  EXPECT_LE(row.size(), 80u);
  EXPECT_EQ(f.program->TrimmedRow(25), " Nothing has been changed.  Press any key...");
  EXPECT_EQ(ReadTree(f.home), before);
}

// The files a save writes whole, each under its temporary name: the
// journal, FILES.RDX, USERS.BBS, CONFIG.RA and QUORVEL.MAP.
const char* const WholeFiles[] = {"QUORVEL.NEW", "FILESRDX.$$$", "USERSBBS.$$$", "CONFIGRA.$$$", "QUORVMAP.$$$"};

// Each is flushed to the disk under its temporary name before the rename
// that puts it in place, and its directory is flushed after that rename,
// before the journal's next write: by a flush of the directory, or (for
// FILES.RDX) by the sync of the file system that its step ends with.
TEST(SaveSequence, EachFileWrittenWholeIsFlushedBeforeItsRenameAndItsDirectoryAfter) {
  SaveFixture f = UsersAndConfigCrashFixture();
  ASSERT_EQ(f.Save(CrashOrder), 0) << f.lastDetail;
  const std::string journal = (f.home / "QUORVEL.JNL").string();
  for (const char* temp : WholeFiles) {
    SCOPED_TRACE(temp);
    const std::string end = std::string("/") + temp;
    std::size_t flushed = 0, renamed = 0, directory = 0, journalWrite = 0;
    for (std::size_t i = 0; i < f.log.size(); ++i) {
      const LoggedOperation& op = f.log[i];
      const bool rename = op.op == HostOperation::Rename || op.op == HostOperation::RenameReplacing;
      const bool namesFlushed = op.op == HostOperation::SyncDirectory || op.op == HostOperation::SyncFileSystem;
      if (op.op == HostOperation::SyncFile && op.path.ends_with(end)) flushed = i + 1;
      if (rename && op.path.ends_with(end)) renamed = i + 1;
      if (namesFlushed && renamed != 0 && directory == 0) directory = i + 1;
      if (op.op == HostOperation::Write && op.path == journal && renamed != 0 && journalWrite == 0) journalWrite = i + 1;
    }
    EXPECT_NE(flushed, 0u);
    EXPECT_GT(renamed, flushed);
    EXPECT_GT(directory, renamed);
    // The draft becomes the journal: the next write is its first entry.
    EXPECT_LT(directory, journalWrite);
    for (const auto& [path, bytes] : ReadTree(f.home)) EXPECT_FALSE(path.ends_with(end)) << path;
  }
}

// A writer that fails takes its temporary file away: a failed write of the
// journal's draft goes back to the editor with the disk as it was, one of
// the others stops the save.
TEST(SaveSequence, AFileThatFailsToBeWrittenWholeLeavesNoTemporaryFile) {
  for (const char* temp : WholeFiles) {
    SCOPED_TRACE(temp);
    SaveFixture f = UsersAndConfigCrashFixture();
    const std::string end = std::string("/") + temp;
    f.countOnly = [&](HostOperation op, const std::string& path) { return op == HostOperation::Write && path.ends_with(end); };
    const int code = f.Save(CrashOrder, [](FaultyHostFiles& faulty) { faulty.FailAt(1, ENOSPC); });
    f.countOnly = {};
    EXPECT_NE(code, 0);
    EXPECT_EQ(f.wentBack.has_value(), std::string(temp) == "QUORVEL.NEW") << f.lastDetail;
    for (const auto& [path, bytes] : ReadTree(f.home)) EXPECT_FALSE(path.ends_with(end)) << path;
  }
}

// A hang-up during the save: the save runs to its end, progress lines for
// the vanished terminal are dropped, and the signal is acted on afterwards.
TEST(SaveSequence, AHangUpIsActedOnOnlyAfterTheSaveHasEnded) {
  SaveFixture f;
  const Tree before = ReadTree(f.home);
  f.beforeSave = [](testing::InProcessProgram& p) {
    p.device.signalTermination(SIGHUP);
    p.device.setGone(true);
    p.console.FastScreen = false;  // every write reaches the device
  };
  EXPECT_EQ(f.Save({3, E, 1, 2}), 128 + SIGHUP);
  ExpectSaved(f, before, {3, E, 1, 2});
}

// The copies are made many at a time, yet a stop comes as it would one
// copy after another: at the position whose copy failed, with that position
// on the progress line and every copy before it whole.
TEST(SaveSequence, ACopyThatFailsStopsTheSaveAtItsOwnPosition) {
  demo::DemoOptions options = SmallDemo();
  options.records = 150;
  options.unusedRecords = {};
  options.txtBytes = 100;
  SaveFixture f(options);
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  // Position k holds area 151 - k: position 100, in the second batch of
  // copies, is area 51.
  std::vector<std::uint16_t> entries;
  for (std::uint16_t area = 150; area >= 1; --area) entries.push_back(area);
  ASSERT_EQ(f.Save(entries), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  struct Case {
    HostOperation op;
    const char* path;  // the end of the path of the operation that fails
    bool shortCopy;
    int code;
    const char* detail;
  };
  const Case cases[] = {
      {HostOperation::Open, "IDX/FDB51.BAK", false, 5, "FDB51.BAK cannot be opened"},
      {HostOperation::CopyContents, "TXT/FDB100.$TX", true, 101, "FDB100.$TX: only 50 of 100 bytes"},
      {HostOperation::Close, "HDR/FDB100.$HD", false, 101, "close "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    f.Restore();
    f.countOnly = [&](HostOperation op, const std::string& path) { return op == c.op && path.ends_with(c.path); };
    const int code = f.Save(entries, [&](FaultyHostFiles& faulty) {
      if (c.shortCopy) {
        faulty.ShortWriteAt(1);
      } else {
        faulty.FailAt(1, c.op == HostOperation::Open ? EACCES : EIO);
      }
    });
    f.countOnly = {};
    EXPECT_EQ(code, c.code) << f.lastDetail;
    EXPECT_NE(f.lastDetail.find(c.detail), std::string::npos) << f.lastDetail;
    EXPECT_EQ(f.program->TrimmedRow(10), "51.BAK -> 100.hdr,idx,txt");
    EXPECT_EQ(CheckStoppedSave(before, final, ReadTree(f.home)), "");
    // The copies before it are whole under their temporary names, and none
    // has its live name yet.
    for (unsigned k = 1; k < 100; ++k) {
      for (const std::string kind : {"HDR", "IDX", "TXT"}) {
        EXPECT_EQ(f.FileDb(kind, "FDB" + std::to_string(k) + ".$" + kind.substr(0, 2)), f.Contents(151 - k, kind))
            << k;
        EXPECT_FALSE(f.FileDb(kind, "FDB" + std::to_string(k) + "." + kind).has_value()) << k;
      }
    }
  }
}

TEST(SaveSequence, AShortWriteIsError101AndLosesNothing) {
  SaveFixture f;
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  const std::vector<std::uint16_t> entries = {2, E, 1, 3};
  ASSERT_EQ(f.Save(entries), 0);
  const Tree final = ReadTree(f.home);
  // The records of FILES.RA are written one by one; each file database is
  // copied by one CopyContents.
  std::vector<long> writes;
  std::size_t copies = 0;
  for (std::size_t i = 0; i < f.log.size(); ++i) {
    const HostOperation op = f.log[i].op;
    if (op == HostOperation::Write || op == HostOperation::CopyContents) {
      writes.push_back(static_cast<long>(i) + 1);
    }
    copies += op == HostOperation::CopyContents;
  }
  ASSERT_GT(writes.size(), 10u);
  ASSERT_GT(copies, 5u);
  for (long n : writes) {
    f.Restore();
    EXPECT_EQ(f.Save(entries, [n](FaultyHostFiles& faulty) { faulty.ShortWriteAt(n); }), 101) << "write " << n;
    EXPECT_EQ(CheckStoppedSave(before, final, ReadTree(f.home)), "") << "write " << n;
  }
}

}  // namespace
}  // namespace quorvel::writeback_test

namespace quorvel::writeback_test {
namespace {

// A whole session in-process, keys and all: reorder, insert empty entries
// with Ins and Backspace, save with F10; the closing banner follows.
TEST(SaveSequence, AWholeSessionReordersInsertsEmptiesAndSaves) {
  SaveFixture f;
  const Tree before = ReadTree(f.home);
  testing::InProcessOptions options;
  options.variables["RA"] = f.home.string();
  options.host = &f.faulty;
  testing::InProcessProgram p(options);
  MemoryConsoleDevice& keys = p.device;
  constexpr std::uint8_t Down = 80, Home = 71, Right = 77, Left = 75, Ins = 82, F10 = 68;
  keys.TypeExtended(Down);
  keys.TypeExtended(Down);
  keys.Type("\r");  // area 3 (old list: 1 2 3 5 6)
  keys.TypeExtended(Home);
  keys.Type("\r");  // area 1
  keys.TypeExtended(Right);
  keys.TypeExtended(Ins);  // an empty entry before the dummy
  keys.TypeExtended(Left);
  for (int i = 0; i < 4; ++i) keys.TypeExtended(Down);
  keys.Type(" \r");     // select area 6, add it
  keys.Type("\b2\r");   // two empty entries more
  keys.TypeExtended(F10);
  keys.Type("y");  // areas 2 and 5 are dropped
  ASSERT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_EQ(keys.keysLeft(), 0u);
  ExpectSaved(f, before, {3, 1, E, 6, E, E});
  EXPECT_EQ(p.TrimmedRow(10), "6.BAK -> 4.hdr,idx,txt");
  EXPECT_EQ(p.TrimmedRow(11), "Writing: QUORVEL.MAP ... o.k.");
  EXPECT_EQ(p.TrimmedRow(12), "");
  EXPECT_EQ(p.TrimmedRow(13), std::string(66, '-'));
  EXPECT_EQ(p.TrimmedRow(14), "Interactive Quorvel 1.3");
}

}  // namespace
}  // namespace quorvel::writeback_test
