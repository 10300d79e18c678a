// Start-up's scan of FILES.RA on any bytes: the scanner fed in blocks of
// whole records that the input cuts, and ScanFilesRa over the same bytes as
// a file, counted as holding as many records as the file has, or fewer or
// more (a file that grew or shrank since it was counted). Both must say what
// a plain walk over the records says: the records in use by their name's
// length byte, each kept byte for byte, whether the file numbers its areas,
// and the fault that the first repeated or missing area number makes; the
// file's size and CRC-32 over every byte.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_require.h"
#include "fuzz/support/memory_host_files.h"
#include "platform/crc32.h"
#include "platform/files/dos_files.h"
#include "ra/files_ra_scan.h"

namespace {

using namespace quorvel;

// What the scan of the first `records` whole records of `bytes` must find.
struct Expected {
  std::vector<std::uint16_t> inUse;
  bool numbersAreas = false;
  std::optional<std::string> fault;
};

Expected Walk(const std::vector<std::uint8_t>& bytes, std::size_t records) {
  Expected expected;
  std::vector<std::uint16_t> areaNums;
  for (std::size_t r = 0; r < records && (r + 1) * AreaRecordSize <= bytes.size(); ++r) {
    const std::uint8_t* record = bytes.data() + r * AreaRecordSize;
    if (record[area_field::Name] == 0) continue;
    expected.inUse.push_back(static_cast<std::uint16_t>(r + 1));
    areaNums.push_back(static_cast<std::uint16_t>(record[0] | record[1] << 8));
    if (areaNums.back() != 0) expected.numbersAreas = true;
  }
  if (!expected.numbersAreas) return expected;
  for (std::size_t i = 0; i < areaNums.size(); ++i) {
    if (areaNums[i] == 0) {
      expected.fault = "ERROR: FILES.RA record " + std::to_string(expected.inUse[i]) +
                       " has area number 0 among numbered areas.";
      return expected;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (areaNums[j] == areaNums[i]) {
        expected.fault = "ERROR: FILES.RA records " + std::to_string(expected.inUse[j]) + " and " +
                         std::to_string(expected.inUse[i]) + " both have area number " +
                         std::to_string(areaNums[i]) + ".";
        return expected;
      }
    }
  }
  return expected;
}

void RequireScanIs(const FilesRaScan& scan, const Expected& expected, const std::vector<std::uint8_t>& bytes) {
  FUZZ_REQUIRE(scan.inUse.size() == expected.inUse.size());
  FUZZ_REQUIRE(scan.records.size() == expected.inUse.size());
  for (std::size_t i = 0; i < expected.inUse.size(); ++i) {
    FUZZ_REQUIRE(scan.inUse[i].value == expected.inUse[i]);
    const std::uint8_t* record = bytes.data() + (expected.inUse[i] - 1) * AreaRecordSize;
    FUZZ_REQUIRE(std::equal(scan.records[i].begin(), scan.records[i].end(), record));
  }
  FUZZ_REQUIRE(scan.numbersAreas == expected.numbersAreas);
  FUZZ_REQUIRE(scan.numberingFault == expected.fault);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int countShift = input.ConsumeIntegralInRange<int>(-3, 3);
  const std::uint8_t blockSeed = input.ConsumeIntegral<std::uint8_t>();
  const std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();
  const std::size_t whole = bytes.size() / AreaRecordSize;

  // The scanner, block after block, each of 0 to 3 records. Each block is a
  // buffer of its own, so that a read past it is caught.
  {
    FilesRaScanner scanner;
    std::size_t at = 0;
    std::uint32_t state = blockSeed;
    while (at < whole) {
      state = state * 1103515245u + 12345u;
      const std::size_t count = std::min<std::size_t>((state >> 16) % 4, whole - at);
      const std::vector<std::uint8_t> block(bytes.begin() + static_cast<std::ptrdiff_t>(at * AreaRecordSize),
                                            bytes.begin() + static_cast<std::ptrdiff_t>((at + count) * AreaRecordSize));
      scanner.Add(block);
      at += count;
    }
    const FilesRaScan scan = scanner.Finish();
    RequireScanIs(scan, Walk(bytes, whole), bytes);
  }

  // ScanFilesRa over the file, counted as holding `records` records.
  {
    fuzzing::MemoryHostFiles host;
    host.AddFile("/ra/FILES.RA", std::string(bytes.begin(), bytes.end()));
    const ProgramEnvironment environment({}, {});
    DosFiles files(host, environment);
    DosFile file;
    FUZZ_REQUIRE(files.TryOpenRecordFile(file, "/ra/FILES.RA", AreaRecordSize) == 0);
    const std::size_t records = static_cast<std::size_t>(std::max<long>(0, static_cast<long>(whole) + countShift));
    const FilesRaScan scan = ScanFilesRa(files, file, static_cast<std::uint32_t>(records));
    RequireScanIs(scan, Walk(bytes, records), bytes);
    FUZZ_REQUIRE(scan.size == bytes.size());
    FUZZ_REQUIRE(scan.crc == Crc32(bytes));
    files.CloseFile(file);
  }
  return 0;
}
