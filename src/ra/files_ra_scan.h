#pragma once
// Start-up's one pass over FILES.RA: the records in use, each kept whole,
// whether the file numbers its areas, whether it numbers every area once,
// and the size and CRC-32 of the whole file, by which a later state of it is
// told from this one.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/dos_files.h"
#include "ra/area_numbers.h"

namespace quorvel {

struct FilesRaScan {
  std::vector<RecordNumber> inUse;  // in file order
  std::vector<AreaRecord> records;  // the bytes of each of them
  bool numbersAreas = false;
  // Set when the file numbers its areas but not every one once: the line
  // that names the record or records.
  std::optional<std::string> numberingFault;
  // Every byte of the file, a partial record at its end included.
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

// Takes the records of FILES.RA block after block, in file order.
class FilesRaScanner {
 public:
  // `records`: how many records the file is expected to hold.
  explicit FilesRaScanner(std::uint32_t records = 0);
  // `records` holds whole 168-byte records, the next ones of the file.
  void Add(std::span<const std::uint8_t> records);
  FilesRaScan Finish();

 private:
  FilesRaScan scan_;
  std::uint32_t nextRecord_ = 1;
  // One bit per area number met so far: small enough to stay in the cache.
  std::vector<std::uint64_t> seen_;
  // The first record in use with AreaNum 0, and the first that repeats a
  // number; 0 = none yet.
  std::uint32_t firstUnnumbered_ = 0;
  std::uint32_t firstRepeat_ = 0;
  std::uint16_t firstRepeatNumber_ = 0;
};

// Reads `filesFile` from its start to its end in large blocks, scans its
// first `records` records and takes the size and CRC-32 of all of it; the
// file is left after the last byte read.
FilesRaScan ScanFilesRa(DosFiles& files, DosFile& filesFile, std::uint32_t records);

}  // namespace quorvel
