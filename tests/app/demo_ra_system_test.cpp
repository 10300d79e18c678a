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

#include "ra/area_record.h"
#include "ra/config_record.h"
#include "support/in_process_program.h"

namespace quorvel::demo {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::TempDirectory;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path) {
  std::vector<std::uint8_t> bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

AreaRecord RecordAt(const std::vector<std::uint8_t>& files, unsigned number) {
  AreaRecord record;
  std::copy_n(files.begin() + static_cast<std::ptrdiff_t>((number - 1) * AreaRecordSize), AreaRecordSize,
              record.begin());
  return record;
}

// The byte ranges of a record that the program does not interpret, apart
// from the tails of the name and path fields.
constexpr std::pair<std::size_t, std::size_t> Uninterpreted[] = {
    {45, 46}, {87, 107}, {109, 111}, {114, 116}, {120, 128}, {130, 138}, {140, 148}, {154, 168}};

TEST(DemoRaSystem, FilesRaHoldsTheRecordsAsAsked) {
  TempDirectory home;
  DemoOptions options;
  options.records = 40;
  options.partialRecordBytes = 100;
  WriteDemoRaSystem(home.path(), options);

  std::vector<std::uint8_t> files = ReadAll(home.path() / "FILES.RA");
  ASSERT_EQ(files.size(), 40 * AreaRecordSize + 100);
  // The partial record looks like an area in use, so a reader that counted
  // it would show it.
  EXPECT_NE(files[40 * AreaRecordSize + area_field::Name], 0);

  const std::set<unsigned> unused = DemoUnusedRecords(options);
  EXPECT_EQ(unused, (std::set<unsigned>{4, 11, 18, 25, 32, 39}));
  std::size_t zeroUninterpreted = 0, uninterpreted = 0;
  bool someAllGroups = false, someNotAllGroups = false, someLongName = false;
  for (unsigned n = 1; n <= 40; ++n) {
    SCOPED_TRACE("record " + std::to_string(n));
    AreaRecord record = RecordAt(files, n);
    for (auto [from, to] : Uninterpreted) {
      for (std::size_t i = from; i < to; ++i, ++uninterpreted) zeroUninterpreted += record[i] == 0;
    }
    if (unused.contains(n)) {
      EXPECT_FALSE(AreaInUse(record));
      // The rest is not zero, so a test can tell such a record from an empty area.
      EXPECT_GT(std::count_if(record.begin(), record.end(), [](std::uint8_t b) { return b != 0; }), 100);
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
    EXPECT_LE(record[area_field::Name], 40);
    someLongName |= record[area_field::Name] >= 28;
    const fs::path directory = home.path() / "AREAS" / std::to_string(n);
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

TEST(DemoRaSystem, ConfigRaHoldsFileBaseAndArchivers) {
  TempDirectory home;
  DemoOptions options;
  options.archivers = {"ZIP", "", "ARJ"};
  WriteDemoRaSystem(home.path(), options);

  std::vector<std::uint8_t> bytes = ReadAll(home.path() / "CONFIG.RA");
  ASSERT_GE(bytes.size(), ConfigRecordSize);
  ConfigRecord config;
  std::copy_n(bytes.begin(), ConfigRecordSize, config.begin());
  EXPECT_EQ(FileBasePath(config), (home.path() / "FILEBASE").string());
  EXPECT_EQ(FileBasePath(config).front(), '/');
  EXPECT_EQ(ArchiverExtension(config, 1), "ZIP");
  EXPECT_EQ(ArchiverExtension(config, 2), "");
  EXPECT_EQ(ArchiverExtension(config, 3), "ARJ");
  for (int i = 4; i <= 10; ++i) EXPECT_EQ(ArchiverExtension(config, i), "") << i;

  options.fileBasePath = "C:\\RA\\FILEBASE\\";
  options.configBytes = 6000;
  TempDirectory other;
  WriteDemoRaSystem(other.path(), options);
  std::vector<std::uint8_t> shortConfig = ReadAll(other.path() / "CONFIG.RA");
  ASSERT_EQ(shortConfig.size(), 6000u);
  std::string path(shortConfig.begin() + 3090, shortConfig.begin() + 3090 + shortConfig[3089]);
  EXPECT_EQ(path, "C:\\RA\\FILEBASE\\");
}

TEST(DemoRaSystem, FileDatabasesAndBackups) {
  TempDirectory home;
  DemoOptions options;
  options.records = 12;
  options.unusedRecords = {5};
  options.areasWithoutFiles = {7};
  options.staleBakNumbers = {2, 30};
  options.existingFilesBak = true;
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
  ASSERT_EQ(filesBak.size() % AreaRecordSize, 0u);
  ASSERT_GT(filesBak.size(), 0u);
  EXPECT_NE(filesBak, ReadAll(home.path() / "FILES.RA"));
  EXPECT_EQ(AreaName(RecordAt(filesBak, 1)), "Old FILES.BAK area 1");
}

TEST(DemoRaSystem, FileDatabaseContentsNameAreaAndKind) {
  struct Case {
    unsigned area;
    const char* kind;
    std::size_t bytes;
  };
  for (Case c : {Case{7, "HDR", 0}, Case{7, "HDR", 5}, Case{123, "IDX", 1000}, Case{65533, "TXT", 100000}}) {
    std::string text = FileDatabaseContents(c.area, c.kind, c.bytes);
    ASSERT_EQ(text.size(), c.bytes);
    if (c.bytes < 100) continue;
    std::string head = "FDB" + std::to_string(c.area) + "." + c.kind;
    EXPECT_EQ(text.rfind(head, 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("area " + std::to_string(c.area)), std::string::npos);
  }
  EXPECT_NE(FileDatabaseContents(1, "TXT", 200), FileDatabaseContents(11, "TXT", 200));
  EXPECT_NE(FileDatabaseContents(1, "TXT", 200), FileDatabaseContents(1, "HDR", 200));
}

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
  EXPECT_EQ(names.size(), 2048u);
  EXPECT_GE(lengths.size(), 15u);
  EXPECT_EQ(*lengths.rbegin(), 40u);
}

TEST(DemoRaSystem, SameSeedSameBytesOtherSeedOtherBytes) {
  TempDirectory home;
  DemoOptions options;
  options.records = 30;
  options.partialRecordBytes = 20;
  WriteDemoRaSystem(home.path(), options);
  std::vector<std::uint8_t> files = ReadAll(home.path() / "FILES.RA");
  std::vector<std::uint8_t> config = ReadAll(home.path() / "CONFIG.RA");

  fs::remove_all(home.path());
  WriteDemoRaSystem(home.path(), options);
  EXPECT_EQ(ReadAll(home.path() / "FILES.RA"), files);
  EXPECT_EQ(ReadAll(home.path() / "CONFIG.RA"), config);

  options.seed = 2;
  WriteDemoRaSystem(home.path(), options);
  std::vector<std::uint8_t> other = ReadAll(home.path() / "FILES.RA");
  ASSERT_EQ(other.size(), files.size());
  EXPECT_NE(RecordAt(other, 1), RecordAt(files, 1));
  EXPECT_NE(ReadAll(home.path() / "CONFIG.RA"), config);
}

TEST(DemoRaSystem, AreaPathTooLongForItsFieldFallsBack) {
  TempDirectory temp;
  const fs::path home = temp.path() / std::string(70, 'd');
  DemoOptions options;
  options.records = 3;
  options.useDefaultUnused = false;
  options.fileBasePath = "C:\\FILEBASE";  // the host path would not fit its 60 characters
  WriteDemoRaSystem(home, options);
  std::vector<std::uint8_t> files = ReadAll(home / "FILES.RA");
  ASSERT_EQ(files.size(), 3 * AreaRecordSize);
  for (unsigned n = 1; n <= 3; ++n) {
    EXPECT_EQ(AreaPath(RecordAt(files, n)), "AREAS\\" + std::to_string(n));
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
  std::map<unsigned, unsigned> recordOfNumber;
  unsigned apart = 0;
  for (unsigned n = 1; n <= options.records; ++n) {
    if (unused.contains(n)) continue;
    const AreaRecord record = RecordAt(files, n);
    const unsigned number = ReadWord(record, area_field::AreaNum);
    EXPECT_EQ(number, DemoAreaNumber(options, n));
    EXPECT_EQ(ReadWord(record, 2), 0);
    EXPECT_TRUE(recordOfNumber.emplace(number, n).second) << "number " << number << " twice";
    apart += number != n;
    EXPECT_EQ(ReadText(home.path() / "FILEBASE" / "HDR" / ("FDB" + std::to_string(number) + ".HDR")),
              FileDatabaseContents(number, "HDR", options.hdrBytes));
  }
  EXPECT_GE(apart, 5u);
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
  ASSERT_EQ(index.size(), 2 * recordOfNumber.rbegin()->first);
  for (unsigned number = 1; number <= index.size() / 2; ++number) {
    const auto found = recordOfNumber.find(number);
    EXPECT_EQ(ReadWord(index, 2 * (number - 1)), found == recordOfNumber.end() ? 0u : found->second)
        << "entry " << number - 1;
  }
}

TEST(DemoRaSystem, AnUnnumberedFileHasNoAreaNumbersAndNoFilesRdx) {
  TempDirectory home;
  DemoOptions options;
  options.records = 10;
  options.numberAreas = false;
  WriteDemoRaSystem(home.path(), options);
  const std::vector<std::uint8_t> files = ReadAll(home.path() / "FILES.RA");
  for (unsigned n = 1; n <= options.records; ++n) {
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
  options.driveC = temp.path() / "c";
  WriteDemoRaSystem(temp.path() / "c" / "RA", options);
  const std::vector<std::uint8_t> bytes = ReadAll(temp.path() / "c" / "RA" / "CONFIG.RA");
  ConfigRecord config;
  std::copy_n(bytes.begin(), ConfigRecordSize, config.begin());
  EXPECT_EQ(FileBasePath(config), "C:\\RA\\FILEBASE");
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "c" / "RA" / "FILEBASE" / "TXT" / "FDB5.TXT"));
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "c" / "RA" / "FILES.RDX"));
  const std::vector<std::uint8_t> files = ReadAll(temp.path() / "c" / "RA" / "FILES.RA");
  EXPECT_EQ(AreaPath(RecordAt(files, 5)), "C:\\FILES\\5");
  EXPECT_TRUE(fs::is_directory(temp.path() / "c" / "FILES" / "5"));
}

}  // namespace
}  // namespace quorvel::demo
