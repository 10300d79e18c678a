// FILES.RA read whole at start-up, in blocks: the records in use, each
// whole, and the size and CRC-32 of every byte, however the file ends.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crc32.h"
#include "platform/files/dos_files.h"
#include "platform/files/host/real_host_files.h"
#include "platform/program_environment.h"
#include "ra/files_ra_scan.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

// `records` records, every seventh in use (named by its number), the bytes
// of each distinct; then `tail` bytes of a record cut short.
std::vector<std::uint8_t> FilesRa(std::uint32_t records, std::size_t tail) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t n = 1; n <= records; ++n) {
    AreaRecord record;
    // Each record's pattern starts 31 further on than the one before, modulo 256, so a record
    // taken from the neighbouring place does not compare equal.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(n * 31 + i);
    // An empty name, length 0, is what marks a record as not in use.
    const std::string name = n % 7 == 0 ? std::to_string(n) : "";
    // The pattern would leave an arbitrary number here; with 0 stored, the numbers the scan
    // reports can only come from the records' positions.
    record[area_field::AreaNum] = record[area_field::AreaNum + 1] = 0;
    record[area_field::Name] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), record.begin() + area_field::Name + 1);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  // These bytes make no whole record, so they add nothing to the records found but still count in
  // the size and the CRC.
  bytes.insert(bytes.end(), tail, 0x5A);
  return bytes;
}

TEST(FilesRaScan, TheRecordsInUseAndTheChecksumOfEveryByte) {
  const struct {
    const char* what;
    std::uint32_t records;
    std::size_t tail;
  } cases[] = {
      {"one block", 40, 0},
      {"three blocks and a bit", 5000, 0},
      {"a record cut short at the end", 5000, 100},
      {"a whole number of blocks", 3 * 1560, 0},
  };
  testing::TempDirectory dir;
  RealHostFiles host;
  ProgramEnvironment environment({}, {});
  DosFiles files(host, environment);
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes = FilesRa(c.records, c.tail);
    const std::filesystem::path path = dir.path() / "FILES.RA";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is opened below. Truncating matters because the cases share one path and the last
    // file is shorter than the one before it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    SCOPED_TRACE(c.what);
    DosFile file;
    files.OpenRecordFile(file, path.string(), AreaRecordSize);
    const FilesRaScan scan = ScanFilesRa(files, file, files.RecordCount(file));
    files.CloseFile(file);
    EXPECT_EQ(scan.size, bytes.size());
    EXPECT_EQ(scan.crc, Crc32(bytes));
    // Integer division gives the count of multiples of 7: 5 for 40 records, 714 for 5000, 668 for
    // 4680. It must hold before the loop, which indexes both lists by the same i.
    ASSERT_EQ(scan.inUse.size(), c.records / 7);
    ASSERT_EQ(scan.records.size(), scan.inUse.size());
    for (std::size_t i = 0; i < scan.inUse.size(); ++i) {
      // The expected position is counted from 1: i = 0 is record 7, which starts six records into
      // the file, and i = 713 is record 4998.
      const std::size_t record = 7 * (i + 1);
      ASSERT_EQ(scan.inUse[i].value, record);
      ASSERT_TRUE(std::equal(scan.records[i].begin(), scan.records[i].end(),
                             bytes.begin() + static_cast<std::ptrdiff_t>((record - 1) * AreaRecordSize)))
          << record;
    }
  }
}

}  // namespace
}  // namespace quorvel
