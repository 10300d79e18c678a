// The demo RA system generator: the other tests build their RA directories
// with it, so its records and files must be what they claim to be.

#include "demo_ra_system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bbs_demo.h"
#include "lists/editor_keys.h"
#include "ra/area_record.h"
#include "ra/config_record.h"
#include "ra/users_bbs.h"
#include "support/in_process_program.h"

namespace quorvel::demo {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::TempDirectory;

// A file that cannot be opened is recorded as a failure that does not stop the test, and the
// result is then empty. Callers that index into the result should therefore check its size with an
// ASSERT first.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Goes through ReadAll, so a missing file fails the test here as well.
std::string ReadText(const fs::path& path) {
  std::vector<std::uint8_t> bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

// Record numbers count from 1: record 1 starts at byte 0, record 5 at 4 * AreaRecordSize. The copy
// checks no bounds, so the caller must know that `files` reaches that far.
AreaRecord RecordAt(const std::vector<std::uint8_t>& files, unsigned number) {
  AreaRecord record;
  std::copy_n(files.begin() + static_cast<std::ptrdiff_t>((number - 1) * AreaRecordSize), AreaRecordSize,
              record.begin());
  return record;
}

// Counts over the half-open range from `from` up to, but not including, `to`. The tests use it to
// tell random filling, where zeros are rare, from a zeroed field.
std::size_t ZeroBytes(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
  return static_cast<std::size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(to), 0));
}

// The byte ranges of a record that the program does not interpret, apart
// from the tails of the name and path fields.
constexpr std::pair<std::size_t, std::size_t> Uninterpreted[] = {
    {45, 46}, {87, 107}, {109, 111}, {114, 116}, {120, 128}, {130, 138}, {140, 148}, {154, 168}};

// Checks the file's length first, then walks the records, and gathers over the whole loop what no
// single record can show: that zeros are rare and that both kinds of group setting and a long name
// occur.
TEST(DemoRaSystem, FilesRaHoldsTheRecordsAsAsked) {
  TempDirectory home;
  DemoOptions options;
  options.records = 40;
  options.partialRecordBytes = 100;
  WriteDemoRaSystem(home.path(), options);

  std::vector<std::uint8_t> files = ReadAll(home.path() / "FILES.RA");
  // The 100 extra bytes follow the 40 whole records and must not be rounded away or padded to a
  // full record.
  ASSERT_EQ(files.size(), 40 * AreaRecordSize + 100);
  // The partial record looks like an area in use, so a reader that counted
  // it would show it.
  EXPECT_NE(files[40 * AreaRecordSize + area_field::Name], 0);

  const std::set<unsigned> unused = DemoUnusedRecords(options);
  // The default pattern takes every seventh record from 4 on: 4, 11, 18 and so on to 39. The next
  // would be 46, beyond the 40 records.
  EXPECT_EQ(unused, (std::set<unsigned>{4, 11, 18, 25, 32, 39}));
  // The ranges above add up to 63 bytes a record, 2520 over 40 records. The final check allows at
  // most 125 zeros among them, while random bytes would give about 10.
  std::size_t zeroUninterpreted = 0, uninterpreted = 0;
  bool someAllGroups = false, someNotAllGroups = false, someLongName = false;
  for (unsigned n = 1; n <= 40; ++n) {
    SCOPED_TRACE("record " + std::to_string(n));
    AreaRecord record = RecordAt(files, n);
    // Runs before the test for unused records, so their bytes are counted too.
    for (auto [from, to] : Uninterpreted) {
      for (std::size_t i = from; i < to; ++i, ++uninterpreted) zeroUninterpreted += record[i] == 0;
    }
    if (unused.contains(n)) {
      EXPECT_FALSE(AreaInUse(record));
      // The rest is not zero, so a test can tell such a record from an empty area.
      EXPECT_GT(std::count_if(record.begin(), record.end(), [](std::uint8_t b) { return b != 0; }), 100);
      // An unused record has no name, path or directory to compare, so the checks below do not
      // apply to it.
      continue;
    }
    ASSERT_TRUE(AreaInUse(record));
    // RA 2.50's numbers: the area number in bytes 0-1, bytes 2-3 unused;
    // no area moves its expired files or sends its uploads elsewhere.
    EXPECT_EQ(ReadWord(record, area_field::AreaNum), n);
    EXPECT_EQ(ReadWord(record, 2), 0);
    EXPECT_EQ(MoveArea(record), 0);
    EXPECT_EQ(UploadArea(record), 0);
    EXPECT_EQ(AreaName(record), DemoAreaName(n, options.seed));
    // The field is a Pascal string: its first byte is the length, which may not pass the 40
    // characters there is room for.
    EXPECT_LE(record[area_field::Name], 40);
    someLongName |= record[area_field::Name] >= 28;
    const fs::path directory = home.path() / "AREAS" / std::to_string(n);
    // Without options.driveC the record holds the host's own path, so it can be compared with the
    // directory as the test sees it.
    EXPECT_EQ(AreaPath(record), directory.string());
    EXPECT_TRUE(fs::is_directory(directory));
    EXPECT_GE(AreaGroup(record), 1);
    EXPECT_LE(AreaGroup(record), 30);
    (AllGroups(record) ? someAllGroups : someNotAllGroups) = true;
  }
  EXPECT_TRUE(someAllGroups);
  EXPECT_TRUE(someNotAllGroups);
  EXPECT_TRUE(someLongName);
  // Random, not zero-filled: about 1 in 256 bytes is 0.
  EXPECT_LT(zeroUninterpreted * 20, uninterpreted);
  EXPECT_FALSE(fs::exists(home.path() / "AREAS" / "4"));
}

// Reads the settings back through the record accessors, then writes a second system with another
// path and size and looks at its raw bytes.
TEST(DemoRaSystem, ConfigRaHoldsFileBaseAndArchivers) {
  TempDirectory home;
  DemoOptions options;
  options.archivers = {"ZIP", "", "ARJ"};
  WriteDemoRaSystem(home.path(), options);

  std::vector<std::uint8_t> bytes = ReadAll(home.path() / "CONFIG.RA");
  // The copy below takes ConfigRecordSize bytes, so a shorter file must end the test here.
  ASSERT_GE(bytes.size(), ConfigRecordSize);
  ConfigRecord config;
  std::copy_n(bytes.begin(), ConfigRecordSize, config.begin());
  EXPECT_EQ(FileBasePath(config), (home.path() / "FILEBASE").string());
  EXPECT_EQ(FileBasePath(config).front(), '/');
  EXPECT_EQ(ArchiverExtension(config, 1), "ZIP");
  EXPECT_EQ(ArchiverExtension(config, 2), "");
  // ARJ stays in slot 3, the place it has in the option's list; slots are counted from 1.
  EXPECT_EQ(ArchiverExtension(config, 3), "ARJ");
  for (int i = 4; i <= 10; ++i) EXPECT_EQ(ArchiverExtension(config, i), "") << i;

  options.fileBasePath = "C:\\RA\\FILEBASE\\";
  // The options are reused, so the archivers from above are written here again; just the path and
  // the file's length differ.
  options.configBytes = 6000;
  TempDirectory other;
  WriteDemoRaSystem(other.path(), options);
  std::vector<std::uint8_t> shortConfig = ReadAll(other.path() / "CONFIG.RA");
  ASSERT_EQ(shortConfig.size(), 6000u);
  // Reads the bytes directly, without a ConfigRecord. The length byte is at 3089 and the text
  // starts at 3090; this path has 15 characters, so it ends at 3104.
  std::string path(shortConfig.begin() + 3090, shortConfig.begin() + 3090 + shortConfig[3089]);
  EXPECT_EQ(path, "C:\\RA\\FILEBASE\\");
}

// What a save may one day change in CONFIG.RA must stand out from random
// bytes: FailedScanArea is 0 and MsgBasePath empty, and everything around
// them is random, so that a changed or shifted byte shows.
TEST(DemoRaSystem, ATestSystemHasNoFailedScanAreaAnEmptyMsgBasePathAndNoUsersBbs) {
  TempDirectory home;
  WriteDemoRaSystem(home.path(), {});
  const std::vector<std::uint8_t> config = ReadAll(home.path() / "CONFIG.RA");
  // The reads below use fixed offsets, so the length must be right before them.
  ASSERT_EQ(config.size(), 6400u);
  EXPECT_EQ(config[config_field::MsgBasePath], 0);
  EXPECT_EQ(ReadWord(config, config_field::FailedScanArea), 0);
  // The tail of MsgBasePath and the bytes on either side of both fields.
  const std::size_t msgBase = config_field::MsgBasePath, failedScan = config_field::FailedScanArea;
  const std::size_t msgBaseEnd = msgBase + config_field::MsgBasePathField;
  // Starts one byte after the length byte, which is 0 itself. The factor of 10 demands that fewer
  // than one byte in ten is zero, so in the 100-byte stretches below 9 zeros pass and 10 fail.
  EXPECT_LT(ZeroBytes(config, msgBase + 1, msgBaseEnd) * 10, msgBaseEnd - msgBase - 1);
  EXPECT_LT(ZeroBytes(config, msgBase - 100, msgBase) * 10, 100u);
  EXPECT_LT(ZeroBytes(config, failedScan - 100, failedScan) * 10, 100u);
  EXPECT_LT(ZeroBytes(config, failedScan + 2, failedScan + 102) * 10, 100u);
  // The rates above would let a single zero through just here. With both neighbours non-zero, a
  // FailedScanArea read or written one byte off cannot pass for 0.
  EXPECT_NE(config[failedScan - 1], 0);
  EXPECT_NE(config[failedScan + 2], 0);
  // Searches the whole tree, since the file could lie in a directory other than the RA one.
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
    EXPECT_NE(entry.path().filename(), "USERS.BBS") << entry.path();
  }
}

TEST(DemoRaSystem, ConfigRaAndUsersBbsHoldWhatTheOptionsAsk) {
  // The empty list still has to produce a file, of length 0. The other list has a repeated area,
  // two users with no area, wait for neither order nor uniqueness, and a number whose two bytes
  // differ.
  const std::vector<std::vector<std::uint16_t>> userLists = {{}, {7, 0, 0xABCD, 7}};
  for (const std::vector<std::uint16_t>& fileAreas : userLists) {
    SCOPED_TRACE(std::to_string(fileAreas.size()) + " users");
    TempDirectory home;
    DemoOptions options;
    options.msgBasePath = "C:\\RA\\MSGBASE\\";
    options.failedScanArea = 0x1234;
    // The directory on the host is given apart from MsgBasePath: the path written to CONFIG.RA
    // does not decide where this test's USERS.BBS goes.
    options.usersDirectory = home.path() / "MSG" / "BASE";
    options.userFileAreas = fileAreas;
    WriteDemoRaSystem(home.path(), options);

    const std::vector<std::uint8_t> config = ReadAll(home.path() / "CONFIG.RA");
    EXPECT_EQ(ReadPascalString(config, config_field::MsgBasePath, config_field::MsgBasePathField),
              "C:\\RA\\MSGBASE\\");
    // Words are stored low byte first, so 0x1234 becomes 0x34 and then 0x12. Checking the bytes
    // one by one does not rely on ReadWord having the same order.
    EXPECT_EQ(config[config_field::FailedScanArea], 0x34);
    EXPECT_EQ(config[config_field::FailedScanArea + 1], 0x12);

    const std::vector<std::uint8_t> users = ReadAll(home.path() / "MSG" / "BASE" / "USERS.BBS");
    ASSERT_EQ(users.size(), fileAreas.size() * UserRecordSize);
    for (std::size_t i = 0; i < fileAreas.size(); ++i) {
      const std::size_t at = i * UserRecordSize;
      EXPECT_EQ(ReadWord(users, at + user_field::FileArea), fileAreas[i]) << "user " << i + 1;
      // Fewer than one byte in 20 may be zero, so the rest of a user's record must be filled. A
      // save that disturbs it can then be noticed.
      EXPECT_LT(ZeroBytes(users, at, at + UserRecordSize) * 20, UserRecordSize)
          << "user " << i + 1;
    }
    // The comparison below needs a fourth user, whose record starts at 3 * UserRecordSize.
    if (fileAreas.size() < 4) continue;
    // Users 1 and 4 share their FileArea, not their other bytes.
    EXPECT_FALSE(std::equal(users.begin(), users.begin() + user_field::FileArea,
                            users.begin() + 3 * UserRecordSize));
  }
}

// A look replaces the random bytes of its record: the record holds the
// look's fields, the area's number, name, path and references, and zeros.
TEST(DemoRaSystem, AnAreaWithALookHoldsItsFieldsAndZerosElsewhere) {
  // Builds the expected record byte by byte at literal offsets instead of through the field
  // constants, so a wrong constant shared by the generator and the accessors would show.
  TempDirectory home;
  DemoOptions options;
  options.records = 3;
  options.useDefaultUnused = false;
  options.unusedRecords = {2};
  // These maps go from record to value: record 1 gets area number 9, moves to area 3 and sends
  // uploads to area 0x0102.
  options.areaNumbers = {{1, 9}};
  options.moveAreas = {{1, 3}};
  options.uploadAreas = {{1, 0x0102}};
  DemoAreaLook look;
  look.name = "New Uploads";
  look.attrib = 0x83;
  look.killDaysDL = 365;
  // Several numbers here have two different bytes, so a swapped byte order or a value cut to one
  // byte gives another record.
  look.killDaysFD = 0x0201;
  look.password = "SECRET";
  look.group = 0x0304;
  look.allGroups = true;
  look.uploadSecurity = 5;
  look.downloadSecurity = 0x0A0B;
  look.listSecurity = 255;
  // The three flag sets have their bits in different bytes, so sets that are exchanged or shifted
  // show up.
  look.uploadFlags = {1, 0, 0, 0x80};
  look.downloadFlags = {0, 2, 0, 0};
  look.listFlags = {0, 0, 4, 0};
  options.areaLooks = {{1, look}, {2, DemoAreaLook{}}};
  options.driveC = home.path();
  WriteDemoRaSystem(home.path() / "RA", options);
  const std::vector<std::uint8_t> files = ReadAll(home.path() / "RA" / "FILES.RA");
  ASSERT_EQ(files.size(), 3 * AreaRecordSize);

  // Starts as zeros, so a byte that is not set below is required to be 0 in the file.
  AreaRecord expected{};
  expected[0] = 9;
  // The first character of each string is its length: 11, 6 and 10. The path's literal is split
  // after \x0A because the C that follows is a hex digit and would be taken into the escape.
  const std::string name = "\x0BNew Uploads", password = "\x06SECRET", path = "\x0A" "C:\\FILES\\1";
  std::copy(name.begin(), name.end(), expected.begin() + 4);
  // The directory is named after record 1, not after area number 9.
  std::copy(path.begin(), path.end(), expected.begin() + 46);
  std::copy(password.begin(), password.end(), expected.begin() + 91);
  expected[45] = 0x83;
  // 365 is 0x016D, stored as 0x6D and then 0x01.
  expected[87] = 0x6D, expected[88] = 0x01;    // KillDaysDL 365
  expected[89] = 0x01, expected[90] = 0x02;    // KillDaysFD
  expected[107] = 3;                           // MoveArea
  expected[111] = 0x04, expected[112] = 0x03;  // Group
  expected[113] = 1;                           // all groups
  expected[116] = 0x02, expected[117] = 0x01;  // UploadArea
  expected[118] = 5;
  // Upload flags fill bytes 120 to 123, so the set {1, 0, 0, 0x80} shows in the first and the last
  // of them. Download flags start at 130 and list flags at 140, which puts their single values at
  // 131 and 142.
  expected[120] = 1, expected[123] = 0x80;
  expected[128] = 0x0B, expected[129] = 0x0A;
  expected[131] = 2;
  expected[138] = 255;
  expected[142] = 4;
  EXPECT_EQ(RecordAt(files, 1), expected);
  // A deleted area with a look is all zeros; a record without one stays random.
  EXPECT_EQ(RecordAt(files, 2), AreaRecord{});
  // Record 3 has no look, which shows that a look on its neighbours does not blank it.
  const AreaRecord third = RecordAt(files, 3);
  EXPECT_LT(std::count(third.begin(), third.end(), 0), 30);
}

// A look that contradicts the set of unused records has to be refused with an exception instead of
// being written one way or the other.
TEST(DemoRaSystem, ALookMustAgreeWithWhetherItsRecordIsInUse) {
  struct Case {
    const char* name;
    std::set<unsigned> unused;
  };
  // The cases cover both sides of the mismatch: record 1 is in use in the first and unused in the
  // second.
  for (const Case& c : {Case{"", {}}, Case{"Named", {1}}}) {
    SCOPED_TRACE(c.name);
    TempDirectory home;
    DemoOptions options;
    options.records = 2;
    options.useDefaultUnused = false;
    options.unusedRecords = c.unused;
    // Indexing the map creates the look for record 1, with its other fields at their defaults.
    options.areaLooks[1].name = c.name;
    EXPECT_THROW(WriteDemoRaSystem(home.path(), options), std::invalid_argument);
  }
}

// Uses numbers that are deleted, without files or beyond the last record, to pin down which file
// databases and backups appear on disk.
TEST(DemoRaSystem, FileDatabasesAndBackups) {
  TempDirectory home;
  DemoOptions options;
  options.records = 12;
  // A list given here takes the place of the default pattern: areas 4 and 11 are expected to have
  // their databases below.
  options.unusedRecords = {5};
  // Area 7 is in use but has no files, unlike area 5, which is not in use. Both end up without
  // databases.
  options.areasWithoutFiles = {7};
  // Backup 30 has no record to belong to, as there are 12. Stale backups are written for the
  // numbers asked, whether or not an area has them.
  options.staleBakNumbers = {2, 30};
  options.existingFilesBak = true;
  // Three different lengths, so databases written under the wrong kind are noticed. A length of 0
  // must still create the file.
  options.hdrBytes = 0;
  options.idxBytes = 77;
  options.txtBytes = 5000;
  WriteDemoRaSystem(home.path(), options);

  const fs::path base = home.path() / "FILEBASE";
  for (unsigned n = 1; n <= 12; ++n) {
    SCOPED_TRACE("area " + std::to_string(n));
    const std::string number = std::to_string(n);
    bool expected = n != 5 && n != 7;
    EXPECT_EQ(fs::exists(base / "HDR" / ("FDB" + number + ".HDR")), expected);
    EXPECT_EQ(fs::exists(base / "IDX" / ("FDB" + number + ".IDX")), expected);
    EXPECT_EQ(fs::exists(base / "TXT" / ("FDB" + number + ".TXT")), expected);
    // The sizes and contents below can be read just where the files exist.
    if (!expected) continue;
    EXPECT_EQ(fs::file_size(base / "HDR" / ("FDB" + number + ".HDR")), 0u);
    EXPECT_EQ(ReadText(base / "IDX" / ("FDB" + number + ".IDX")), FileDatabaseContents(n, "IDX", 77));
    EXPECT_EQ(ReadText(base / "TXT" / ("FDB" + number + ".TXT")), FileDatabaseContents(n, "TXT", 5000));
  }
  for (const char* kind : {"HDR", "IDX", "TXT"}) {
    EXPECT_EQ(ReadText(base / kind / "FDB2.BAK"), std::string("stale backup 2 ") + kind);
    EXPECT_EQ(ReadText(base / kind / "FDB30.BAK"), std::string("stale backup 30 ") + kind);
  }
  std::vector<std::uint8_t> filesBak = ReadAll(home.path() / "FILES.BAK");
  // Old records must be whole, and there must be at least one, before record 1 is taken from them
  // below.
  ASSERT_EQ(filesBak.size() % AreaRecordSize, 0u);
  ASSERT_GT(filesBak.size(), 0u);
  // If the two files were equal, a test could not tell whether a save had replaced the old backup.
  EXPECT_NE(filesBak, ReadAll(home.path() / "FILES.RA"));
  EXPECT_EQ(AreaName(RecordAt(filesBak, 1)), "Old FILES.BAK area 1");
}

// Contents that name their own area and kind let a test see which file ended up where after a
// rename.
TEST(DemoRaSystem, FileDatabaseContentsNameAreaAndKind) {
  struct Case {
    unsigned area;
    const char* kind;
    std::size_t bytes;
  };
  for (Case c : {Case{7, "HDR", 0}, Case{7, "HDR", 5}, Case{123, "IDX", 1000}, Case{65533, "TXT", 100000}}) {
    std::string text = FileDatabaseContents(c.area, c.kind, c.bytes);
    ASSERT_EQ(text.size(), c.bytes);
    // A short text cannot hold the whole heading: 5 bytes are fewer than the 8 characters of
    // FDB7.HDR.
    if (c.bytes < 100) continue;
    std::string head = "FDB" + std::to_string(c.area) + "." + c.kind;
    // rfind with position 0 finds a match at the very start or nowhere, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind(head, 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("area " + std::to_string(c.area)), std::string::npos);
  }
  // 1 and 11 are chosen because one number begins the other, which a careless comparison could
  // confuse.
  EXPECT_NE(FileDatabaseContents(1, "TXT", 200), FileDatabaseContents(11, "TXT", 200));
  EXPECT_NE(FileDatabaseContents(1, "TXT", 200), FileDatabaseContents(1, "HDR", 200));
}

// Tests look areas up by name, so names have to be unique as well as fit their field.
TEST(DemoRaSystem, AreaNamesFitAndDiffer) {
  std::set<std::string> names;
  std::set<std::size_t> lengths;
  for (unsigned n = 1; n <= 2048; ++n) {
    std::string name = DemoAreaName(n, 1);
    ASSERT_LE(name.size(), 40u) << name;
    ASSERT_FALSE(name.empty());
    names.insert(name);
    lengths.insert(name.size());
  }
  // The set drops duplicates, so a size equal to the number of names asked for proves that no two
  // are the same.
  EXPECT_EQ(names.size(), 2048u);
  EXPECT_GE(lengths.size(), 15u);
  // The set is ordered, so its last element is the longest length. Some name must fill the 40
  // characters completely, to exercise the limit.
  EXPECT_EQ(*lengths.rbegin(), 40u);
}

// Writes the same options twice and then with another seed. Tests that compare a tree before and
// after depend on the bytes being repeatable.
TEST(DemoRaSystem, SameSeedSameBytesOtherSeedOtherBytes) {
  TempDirectory home;
  DemoOptions options;
  options.records = 30;
  options.partialRecordBytes = 20;
  options.usersDirectory = home.path() / "MSGBASE";
  options.userFileAreas = {1, 2, 3};
  WriteDemoRaSystem(home.path(), options);
  std::vector<std::uint8_t> files = ReadAll(home.path() / "FILES.RA");
  std::vector<std::uint8_t> config = ReadAll(home.path() / "CONFIG.RA");
  std::vector<std::uint8_t> users = ReadAll(home.path() / "MSGBASE" / "USERS.BBS");

  // Clears the first run's files, so that the comparison below cannot succeed on files the second
  // run did not write.
  fs::remove_all(home.path());
  WriteDemoRaSystem(home.path(), options);
  EXPECT_EQ(ReadAll(home.path() / "FILES.RA"), files);
  EXPECT_EQ(ReadAll(home.path() / "CONFIG.RA"), config);
  EXPECT_EQ(ReadAll(home.path() / "MSGBASE" / "USERS.BBS"), users);

  options.seed = 2;
  // This time the old tree stays and is written over. Equal length with different bytes shows that
  // the contents follow the seed while the layout does not.
  WriteDemoRaSystem(home.path(), options);
  std::vector<std::uint8_t> other = ReadAll(home.path() / "FILES.RA");
  ASSERT_EQ(other.size(), files.size());
  EXPECT_NE(RecordAt(other, 1), RecordAt(files, 1));
  EXPECT_NE(ReadAll(home.path() / "CONFIG.RA"), config);
  EXPECT_NE(ReadAll(home.path() / "MSGBASE" / "USERS.BBS"), users);
}

// A host path that does not fit is replaced by a short relative DOS path instead of being cut off,
// and its directory is not created.
TEST(DemoRaSystem, AreaPathTooLongForItsFieldFallsBack) {
  TempDirectory temp;
  // This one component is already 70 characters long, so a path below it cannot fit whatever the
  // temporary directory is called.
  const fs::path home = temp.path() / std::string(70, 'd');
  DemoOptions options;
  options.records = 3;
  // Keeps the three records in use, so each of them has a path to check.
  options.useDefaultUnused = false;
  options.fileBasePath = "C:\\FILEBASE";  // the host path would not fit its 60 characters
  WriteDemoRaSystem(home, options);
  std::vector<std::uint8_t> files = ReadAll(home / "FILES.RA");
  ASSERT_EQ(files.size(), 3 * AreaRecordSize);
  for (unsigned n = 1; n <= 3; ++n) {
    EXPECT_EQ(AreaPath(RecordAt(files, n)), "AREAS\\" + std::to_string(n));
    // The record does not name this directory, so creating it would leave something no area refers
    // to.
    EXPECT_FALSE(fs::exists(home / "AREAS" / std::to_string(n)));
  }
}

// The showcase, as after moving areas in RA's set-up: numbers apart from
// the positions, each once; FILES.RDX the index from number to record;
// references that name real areas; file databases under the area numbers.
TEST(DemoRaSystem, ShowcaseNumbersAreasApartFromTheirRecords) {
  TempDirectory home;
  DemoOptions options;
  AddShowcaseNumbers(options);
  WriteDemoRaSystem(home.path(), options);
  const std::vector<std::uint8_t> files = ReadAll(home.path() / "FILES.RA");
  const std::set<unsigned> unused = DemoUnusedRecords(options);
  // Filled in the first pass over the records; it reveals duplicate numbers and later serves as
  // the expected contents of FILES.RDX.
  std::map<unsigned, unsigned> recordOfNumber;
  unsigned apart = 0;
  for (unsigned n = 1; n <= options.records; ++n) {
    if (unused.contains(n)) continue;
    const AreaRecord record = RecordAt(files, n);
    const unsigned number = ReadWord(record, area_field::AreaNum);
    EXPECT_EQ(number, DemoAreaNumber(options, n));
    EXPECT_EQ(ReadWord(record, 2), 0);
    // emplace refuses a key it already has, so a false result means that two records carry the
    // same number.
    EXPECT_TRUE(recordOfNumber.emplace(number, n).second) << "number " << number << " twice";
    apart += number != n;
    // The database is found under the area's number, not its record, and its text must name that
    // number too.
    EXPECT_EQ(ReadText(home.path() / "FILEBASE" / "HDR" / ("FDB" + std::to_string(number) + ".HDR")),
              FileDatabaseContents(number, "HDR", options.hdrBytes));
  }
  EXPECT_GE(apart, 5u);
  // References are checked in a second pass because an area may refer to one in a later record,
  // which the map does not hold until the first pass is done.
  unsigned moves = 0, uploads = 0;
  for (unsigned n = 1; n <= options.records; ++n) {
    if (unused.contains(n)) continue;
    const AreaRecord record = RecordAt(files, n);
    if (MoveArea(record) != 0) {
      ++moves;
      EXPECT_TRUE(recordOfNumber.contains(MoveArea(record))) << "record " << n;
    }
    if (UploadArea(record) != 0) {
      ++uploads;
      EXPECT_TRUE(recordOfNumber.contains(UploadArea(record))) << "record " << n;
    }
  }
  EXPECT_EQ(moves, 3u);
  EXPECT_EQ(uploads, 3u);
  const std::vector<std::uint8_t> index = ReadAll(home.path() / "FILES.RDX");
  // Two bytes for each number up to the highest in use, which is the ordered map's last key. If
  // that were 40, the file would have 80 bytes.
  ASSERT_EQ(index.size(), 2 * recordOfNumber.rbegin()->first);
  for (unsigned number = 1; number <= index.size() / 2; ++number) {
    const auto found = recordOfNumber.find(number);
    // The entry for number 3 is at bytes 4 and 5. A number that no area has still takes up its
    // entry, holding 0.
    EXPECT_EQ(ReadWord(index, 2 * (number - 1)), found == recordOfNumber.end() ? 0u : found->second)
        << "entry " << number - 1;
  }
}

// Without numbers there is nothing to index, so FILES.RDX must be absent, not empty.
TEST(DemoRaSystem, AnUnnumberedFileHasNoAreaNumbersAndNoFilesRdx) {
  TempDirectory home;
  DemoOptions options;
  options.records = 10;
  options.numberAreas = false;
  WriteDemoRaSystem(home.path(), options);
  const std::vector<std::uint8_t> files = ReadAll(home.path() / "FILES.RA");
  for (unsigned n = 1; n <= options.records; ++n) {
    // Record 4 is the one default unused record among these ten, as the next is 11.
    if (n == 4) continue;  // not in use
    EXPECT_EQ(ReadWord(RecordAt(files, n), area_field::AreaNum), 0) << n;
  }
  EXPECT_FALSE(fs::exists(home.path() / "FILES.RDX"));
}

// Laid out as a DOS system on drive C:, the tree is self-contained: the
// file base and the area directories are named by DOS paths on C:.
TEST(DemoRaSystem, DriveCLayoutNamesDosPaths) {
  TempDirectory temp;
  DemoOptions options;
  options.records = 5;
  // The host directory c stands for the root of C:, so the RA directory c/RA is C:\RA in the paths
  // written to the records.
  options.driveC = temp.path() / "c";
  WriteDemoRaSystem(temp.path() / "c" / "RA", options);
  const std::vector<std::uint8_t> bytes = ReadAll(temp.path() / "c" / "RA" / "CONFIG.RA");
  ConfigRecord config;
  // The DOS path is shorter than the host path it stands for, and does not contain the temporary
  // directory's name.
  std::copy_n(bytes.begin(), ConfigRecordSize, config.begin());
  EXPECT_EQ(FileBasePath(config), "C:\\RA\\FILEBASE");
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "c" / "RA" / "FILEBASE" / "TXT" / "FDB5.TXT"));
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "c" / "RA" / "FILES.RDX"));
  const std::vector<std::uint8_t> files = ReadAll(temp.path() / "c" / "RA" / "FILES.RA");
  EXPECT_EQ(AreaPath(RecordAt(files, 5)), "C:\\FILES\\5");
  // With a drive layout the area directories lie under FILES at the drive's root, beside RA, and
  // not under AREAS inside it.
  EXPECT_TRUE(fs::is_directory(temp.path() / "c" / "FILES" / "5"));
}

}  // namespace
}  // namespace quorvel::demo

namespace quorvel::demo {
namespace {

// The demo of scripts/demo.sh, as make_demo_ra --drive-c writes it.
class BbsDemo : public ::testing::Test {
 protected:
  // Writes the demo afresh for each test and builds the two indexes the tests work from. A failed
  // ASSERT in here keeps the test's body from running on half-filled maps.
  void SetUp() override {
    options.driveC = temp.path() / "c";
    SetUpBbsDemo(options);
    WriteDemoRaSystem(home(), options);
    files = ReadAll(home() / "FILES.RA");
    ASSERT_EQ(files.size(), options.records * AreaRecordSize);
    const std::set<unsigned> unused = DemoUnusedRecords(options);
    for (unsigned n = 1; n <= options.records; ++n) {
      const AreaRecord record = RecordAt(files, n);
      if (unused.contains(n)) {
        // Deleted records of this demo are completely zero, unlike the random ones of the plain
        // test system.
        EXPECT_EQ(record, AreaRecord{}) << "record " << n;
        continue;
      }
      ASSERT_TRUE(AreaInUse(record)) << "record " << n;
      inUse.emplace(n, record);
      // The name is the key of numberOf, so two areas of one name would hide each other in the
      // lookups below.
      ASSERT_TRUE(numberOf.emplace(AreaName(record), ReadWord(record, area_field::AreaNum)).second)
          << AreaName(record) << " twice";
    }
  }
  fs::path home() const { return temp.path() / "c" / "RA"; }
  // Searches numberOf from value to key. A number that no area in use has, 0 among them unless an
  // area were numbered 0, gives an empty string.
  std::string NameOfNumber(unsigned number) const {
    for (const auto& [name, n] : numberOf) {
      if (n == number) return name;
    }
    return "";
  }
  // 0 stands for no reference and is accepted; another number must belong to an area in use.
  bool NamesAnAreaOrNone(unsigned number) const { return number == 0 || !NameOfNumber(number).empty(); }

  TempDirectory temp;
  DemoOptions options;
  std::vector<std::uint8_t> files;
  std::map<unsigned, AreaRecord> inUse;       // record -> its bytes
  std::map<std::string, unsigned> numberOf;  // area name -> its number
};

// Checks each area's values on their own and counts traits on the way; the bounds after the loop
// then judge the mix as a whole.
TEST_F(BbsDemo, AreasHaveNamesAndValuesOfAnEarlyNinetiesBbs) {
  ASSERT_GE(inUse.size(), 30u);
  EXPECT_LT(inUse.size(), options.records);  // a deleted area or two
  // The map is ordered by record, so its first entry is the lowest record in use.
  EXPECT_EQ(AreaName(inUse.begin()->second), "New Uploads");
  EXPECT_EQ(inUse.begin()->first, 1u);
  const std::set<std::uint16_t> levels = {0, 5, 10, 20, 50, 100, 255};
  std::map<std::string, unsigned> prefixes;  // "CD-ROM", "Sysop", ... -> areas
  unsigned longNames = 0, passwords = 0, withFlags = 0, killing = 0, cdRoms = 0;
  for (const auto& [n, record] : inUse) {
    const std::string name = AreaName(record);
    SCOPED_TRACE(name);
    EXPECT_LE(name.size(), 40u);
    longNames += name.size() >= 36;
    // Cuts the name at the first colon or space, so "Games: Action" counts under "Games". A name
    // with neither is counted whole.
    prefixes[name.substr(0, name.find_first_of(": "))]++;
    // Directories go by record here, even where the area's number differs from it.
    EXPECT_EQ(AreaPath(record), "C:\\FILES\\" + std::to_string(n));
    EXPECT_TRUE(fs::is_directory(temp.path() / "c" / "FILES" / std::to_string(n)));
    EXPECT_LE(KillDaysDL(record), 365);
    EXPECT_LE(KillDaysFD(record), 365);
    // An area counts once, whether one or both of its limits are set.
    killing += KillDaysDL(record) != 0 || KillDaysFD(record) != 0;
    EXPECT_EQ(DefCost(record), 0);
    EXPECT_EQ(ConvertExt(record), 0);
    EXPECT_EQ(AreaDevice(record), 0);
    EXPECT_EQ(AreaAge(record), 0);
    EXPECT_TRUE(levels.contains(UploadSecurity(record))) << UploadSecurity(record);
    EXPECT_TRUE(levels.contains(DownloadSecurity(record))) << DownloadSecurity(record);
    EXPECT_TRUE(levels.contains(ListSecurity(record))) << ListSecurity(record);
    passwords += HasPassword(record);
    bool flagged = false;
    for (std::size_t flags : {area_field::UploadFlags, area_field::DownloadFlags, area_field::ListFlags}) {
      // The set read with `true` has to be empty for these areas, so just the set read without it
      // can make an area count as flagged.
      EXPECT_EQ(ReadFlagSet(record, flags, true), FlagSet{});
      flagged |= ReadFlagSet(record, flags) != FlagSet{};
    }
    withFlags += flagged;
    // The mask leaves out the lowest bit, the one bit that may be set here.
    EXPECT_EQ(record[area_field::Flags] & 0xFE, 0);
    // CD-ROM areas, and only they, carry the CD-ROM bit; nobody uploads to them.
    const bool cdRom = name.starts_with("CD-ROM");
    // Compares two truth values, so it fails both for a CD-ROM area without the bit and for
    // another area with it.
    EXPECT_EQ((AreaAttrib(record) & 8) != 0, cdRom);
    if (cdRom) {
      ++cdRoms;
      EXPECT_EQ(KillDaysDL(record) + KillDaysFD(record), 0);
      EXPECT_EQ(UploadSecurity(record), 255);
    }
    // The bytes after the fields: 0, as in a record RA's set-up wrote.
    for (std::size_t i = area_field::Device; i < AreaRecordSize; ++i) EXPECT_EQ(record[i], 0) << i;
    EXPECT_EQ(ReadWord(record, 2), 0);
  }
  EXPECT_GE(longNames, 3u);
  EXPECT_GE(cdRoms, 3u);
  // Indexing a map adds a missing key with 0, so an absent prefix fails the comparison instead of
  // throwing.
  EXPECT_GE(prefixes["Sysop"], 2u);
  EXPECT_GE(prefixes["Private"], 1u);
  for (const char* topic : {"DOS", "Games", "Communications", "Programming", "Graphics"}) {
    EXPECT_GE(prefixes[topic], 1u) << topic;
  }
  EXPECT_GE(passwords, 1u);
  EXPECT_LE(passwords, 3u);
  EXPECT_GE(withFlags, 1u);
  // At most one area in five may have flags: with 30 areas in use, 6 pass and 7 fail.
  EXPECT_LE(withFlags * 5, inUse.size());
  EXPECT_GE(killing, 3u);
}

// Follows the references from records, FILES.RDX, the file databases and CONFIG.RA, reading them
// as area numbers. Numbers that differ from the records make a mix-up of the two visible.
TEST_F(BbsDemo, EveryReferenceNamesAnAreaOfTheDemoByItsNumber) {
  // Numbered apart from their positions in places, one beyond the last record.
  unsigned apart = 0, beyond = 0;
  for (const auto& [n, record] : inUse) {
    const unsigned number = ReadWord(record, area_field::AreaNum);
    apart += number != n;
    beyond += number > options.records;
  }
  EXPECT_GE(apart, 4u);
  EXPECT_GE(beyond, 1u);
  const std::vector<std::uint8_t> index = ReadAll(home() / "FILES.RDX");
  for (const auto& [n, record] : inUse) {
    const unsigned number = ReadWord(record, area_field::AreaNum);
    // The entry for a number ends at byte 2 * number, so this keeps the read below inside the
    // index.
    ASSERT_LE(2 * number, index.size());
    EXPECT_EQ(ReadWord(index, 2 * (number - 1)), n) << "area " << number;
    EXPECT_TRUE(fs::is_regular_file(home() / "FILEBASE" / "IDX" / ("FDB" + std::to_string(number) + ".IDX")));
  }

  // at() throws if the area is missing, which fails the test instead of comparing with a made-up
  // 0.
  const unsigned newUploads = numberOf.at("New Uploads");
  unsigned toNewUploads = 0, moves = 0;
  for (const auto& [n, record] : inUse) {
    SCOPED_TRACE(AreaName(record));
    EXPECT_TRUE(NamesAnAreaOrNone(UploadArea(record))) << UploadArea(record);
    EXPECT_TRUE(NamesAnAreaOrNone(MoveArea(record))) << MoveArea(record);
    toNewUploads += UploadArea(record) == newUploads;
    // Areas that move nothing have no target to check.
    if (MoveArea(record) == 0) continue;
    ++moves;
    EXPECT_TRUE(NameOfNumber(MoveArea(record)).starts_with("Archive")) << NameOfNumber(MoveArea(record));
  }
  EXPECT_GE(toNewUploads, 3u);
  EXPECT_GE(moves, 3u);

  const std::vector<std::uint8_t> config = ReadAll(home() / "CONFIG.RA");
  // The config holds a number; turning it into a name first ties it to the area meant, wherever
  // that area is placed or however it is numbered.
  const std::string quarantine = NameOfNumber(ReadWord(config, config_field::FailedScanArea));
  EXPECT_EQ(quarantine, BbsDemoQuarantineArea);
  EXPECT_NE(quarantine.find("Failed Virus Scan"), std::string::npos);
  for (const auto& [n, record] : inUse) {
    // Names are unique, as SetUp has checked, so one record at most gets past this line.
    if (AreaName(record) != quarantine) continue;
    EXPECT_EQ(ListSecurity(record), 255);
    EXPECT_EQ(DownloadSecurity(record), 255);
    EXPECT_EQ(UploadSecurity(record), 255);
  }
}

// Reads the path from CONFIG.RA and the file from the matching host directory, then checks where
// the users are and how widely they are spread.
TEST_F(BbsDemo, UsersBbsLiesInTheMessageBaseAndItsUsersSitInVariousAreas) {
  const std::vector<std::uint8_t> config = ReadAll(home() / "CONFIG.RA");
  EXPECT_EQ(ReadPascalString(config, config_field::MsgBasePath, config_field::MsgBasePathField),
            "C:\\RA\\MSGBASE\\");
  const std::vector<std::uint8_t> users = ReadAll(home() / "MSGBASE" / "USERS.BBS");
  // The division below gives the number of users only if the file holds whole records.
  ASSERT_EQ(users.size() % UserRecordSize, 0u);
  const std::size_t count = users.size() / UserRecordSize;
  EXPECT_GE(count, 24u);
  EXPECT_LE(count, 60u);
  std::set<unsigned> areas;
  unsigned none = 0, inOldAreas = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned area = ReadWord(users, i * UserRecordSize + user_field::FileArea);
    EXPECT_TRUE(NamesAnAreaOrNone(area)) << "user " << i + 1 << ": area " << area;
    areas.insert(area);
    none += area == 0;
    const std::string name = NameOfNumber(area);
    // A user with no area gets an empty name here, so such users add to `none` and not to this
    // count.
    inOldAreas += name.find("Old") != std::string::npos || name.find("Obsolete") != std::string::npos;
  }
  EXPECT_GE(none, 2u);
  EXPECT_GE(inOldAreas, 3u);
  // The set also holds the 0 of users without an area, so 12 different values mean at least 11
  // real areas.
  EXPECT_GE(areas.size(), 12u);
}

// The program takes the demo as it is: every area added in its order and
// saved, each area gets its position as its number, and its references
// follow the areas they named.
TEST_F(BbsDemo, TheProgramSavesEveryAreaAndTheReferencesFollow) {
  using namespace quorvel::testing;
  InProcessOptions run;
  // The first variable maps drive C: to the temporary directory, and the second names the RA
  // directory by its DOS path on that drive.
  run.variables = {{"QUORVEL_DRIVE_C", (temp.path() / "c").string()}, {"RA", "C:\\RA"}};
  InProcessProgram program(run);
  // Plus and Enter put every area into the new order, F10 saves, and y answers the question that
  // follows.
  TypeKeys(program.device, {Plus, Enter, F10, Plain('y')});
  ASSERT_EQ(program.Run(), 0) << program.lastErrorDetail;
  const std::vector<std::uint8_t> saved = ReadAll(home() / "FILES.RA");
  // Deleted records are not carried over, so the new file is shorter than the old one.
  ASSERT_EQ(saved.size(), inUse.size() * AreaRecordSize);
  unsigned position = 0;
  for (const auto& [n, before] : inUse) {
    // The walk follows the old record order, which is also the new one. With record 2 deleted, for
    // example, record 3 is compared with new record 2.
    const AreaRecord after = RecordAt(saved, ++position);
    SCOPED_TRACE(AreaName(before));
    EXPECT_EQ(AreaName(after), AreaName(before));
    EXPECT_EQ(ReadWord(after, area_field::AreaNum), position);
    // Saved in the same order, the new number of an area is its position.
    auto newNumber = [&](unsigned old) {
      // Counts the areas in use up to the one that had the old number. If records 1, 3 and 4 are
      // in use, the area of record 4 gets 3.
      unsigned k = 0;
      for (const auto& [record, bytes] : inUse) {
        ++k;
        if (ReadWord(bytes, area_field::AreaNum) == old) return k;
      }
      // Reached when no area had the number; a reference of 0 therefore stays 0.
      return 0u;
    };
    EXPECT_EQ(MoveArea(after), newNumber(MoveArea(before)));
    EXPECT_EQ(UploadArea(after), newNumber(UploadArea(before)));
  }
}

// A save of the demo in its own order moves the users and the quarantine
// area with their areas: USERS.BBS and CONFIG.RA are rewritten, the old ones
// kept as USERS.BAK and CONFIG.BAK, and QUORVEL.MAP lists every area.
TEST_F(BbsDemo, ASaveMovesTheUsersAndTheQuarantineAreaWithTheirAreas) {
  using namespace quorvel::testing;
  // Both files are read before the program runs, because the save replaces them.
  const std::vector<std::uint8_t> oldUsers = ReadAll(home() / "MSGBASE" / "USERS.BBS");
  const std::vector<std::uint8_t> oldConfig = ReadAll(home() / "CONFIG.RA");
  std::map<unsigned, unsigned> newNumber;  // old area number -> its position
  unsigned position = 0;
  // The map is walked in record order, so the running count is the position the area will have
  // after the save.
  for (const auto& [record, bytes] : inUse) newNumber[ReadWord(bytes, area_field::AreaNum)] = ++position;
  // States the rule for references independently of the program's own code: 0 stays 0, a number
  // without an area becomes 0, and others go to the area's new position.
  auto followed = [&](unsigned old) { return old == 0 || !newNumber.contains(old) ? 0u : newNumber.at(old); };

  InProcessOptions run;
  run.variables = {{"QUORVEL_DRIVE_C", (temp.path() / "c").string()}, {"RA", "C:\\RA"}};
  InProcessProgram program(run);
  TypeKeys(program.device, {Plus, Enter, F10, Plain('y')});
  ASSERT_EQ(program.Run(), 0) << program.lastErrorDetail;

  const std::vector<std::uint8_t> users = ReadAll(home() / "MSGBASE" / "USERS.BBS");
  // The loop reads both files at the same offsets, so their lengths must agree first.
  ASSERT_EQ(users.size(), oldUsers.size());
  unsigned moved = 0;
  for (std::size_t at = 0; at < users.size(); at += UserRecordSize) {
    const unsigned old = ReadWord(oldUsers, at + user_field::FileArea);
    EXPECT_EQ(ReadWord(users, at + user_field::FileArea), followed(old)) << "user " << at / UserRecordSize + 1;
    // Compared again with the count the program prints, at the end of the test.
    moved += followed(old) != old;
    // Covers the record from its start up to FileArea, which has to come through the rewrite
    // unchanged.
    EXPECT_TRUE(std::equal(users.begin() + static_cast<std::ptrdiff_t>(at),
                           users.begin() + static_cast<std::ptrdiff_t>(at + user_field::FileArea),
                           oldUsers.begin() + static_cast<std::ptrdiff_t>(at)));
  }
  // USERS.BBS is rewritten only if some user's area changes, so without moved users the checks on
  // the backup and the screen would have nothing to find.
  EXPECT_GE(moved, 3u);
  EXPECT_EQ(ReadAll(home() / "MSGBASE" / "USERS.BAK"), oldUsers);

  const std::vector<std::uint8_t> config = ReadAll(home() / "CONFIG.RA");
  const unsigned quarantine = numberOf.at(BbsDemoQuarantineArea);
  // The checks below need a number that really changes; an unchanged one could not show that the
  // save had followed it.
  ASSERT_NE(followed(quarantine), quarantine) << "the quarantine area keeps its number";
  EXPECT_EQ(ReadWord(config, config_field::FailedScanArea), followed(quarantine));
  // Changes one word in a copy of the old file and compares the whole, so a stray change elsewhere
  // in CONFIG.RA fails as well.
  std::vector<std::uint8_t> expected = oldConfig;
  WriteWord(expected, config_field::FailedScanArea, static_cast<std::uint16_t>(followed(quarantine)));
  EXPECT_EQ(config, expected);
  EXPECT_EQ(ReadAll(home() / "CONFIG.BAK"), oldConfig);
  EXPECT_EQ(ReadText(home() / "QUORVEL.MAP").find(BbsDemoQuarantineArea) != std::string::npos, true);

  // Joins the rows with line ends, so the search below requires the three status lines to stand
  // directly below each other in this order.
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += program.TrimmedRow(row) + "\n";
  EXPECT_NE(screen.find("Updating: USERS.BBS (" + std::to_string(moved) + " of " +
                        std::to_string(users.size() / UserRecordSize) + " users) ... o.k.\n"
                        "Updating: CONFIG.RA (FailedScanArea " + std::to_string(quarantine) + " -> " +
                        std::to_string(followed(quarantine)) + ") ... o.k.\n"
                        "Writing: QUORVEL.MAP ... o.k.\n"),
            std::string::npos)
      << screen;
}

}  // namespace
}  // namespace quorvel::demo
