#pragma once
// Start-up's one pass over FILES.RA: which records are in use, whether the
// file numbers its areas, and whether it numbers every area once. The
// records are looked at in place, in the blocks read, never copied.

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
  bool numbersAreas = false;
  // Set when the file numbers its areas but not every one once: the line
  // that names the record or records.
  std::optional<std::string> numberingFault;
};

// Takes the records of FILES.RA block after block, in file order.
class FilesRaScanner {
 public:
  FilesRaScanner();
  // `records` holds whole 168-byte records, the next ones of the file.
  void Add(std::span<const std::uint8_t> records);
  FilesRaScan Finish();

 private:
  FilesRaScan scan_;
  std::uint32_t nextRecord_ = 1;
  // The AreaNum of each record in scan_.inUse, and one bit per area number
  // met so far: small enough to stay in the cache.
  std::vector<std::uint16_t> areaNumbers_;
  std::vector<std::uint64_t> seen_;
  // The first record in use with AreaNum 0, and the first that repeats a
  // number; 0 = none yet.
  std::uint32_t firstUnnumbered_ = 0;
  std::uint32_t firstRepeat_ = 0;
  std::uint16_t firstRepeatNumber_ = 0;
};

// Reads the first `records` records of `filesFile` from its start, in large
// blocks, and scans them; the file is left after the last byte read.
FilesRaScan ScanFilesRa(DosFiles& files, DosFile& filesFile, std::uint32_t records);

}  // namespace quorvel
