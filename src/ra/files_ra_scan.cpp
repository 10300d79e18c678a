#include "ra/files_ra_scan.h"

#include <algorithm>
#include <memory>

#include "platform/crc32.h"

namespace quorvel {

namespace {

// About 256 KiB, a whole number of records, so no record straddles two blocks:
// a FILES.RA of 65533 records takes 43 reads. Blocks that fit the processor's
// cache are copied and scanned faster than 1 MiB ones.
constexpr std::size_t RecordsPerBlock = (1u << 18) / AreaRecordSize;

}  // namespace

FilesRaScanner::FilesRaScanner(std::uint32_t records) : seen_(0x10000 / 64, 0) {
  // Room for every record, so that the records in use are never copied on
  // to a larger place as they come. Only what is filled takes memory.
  scan_.inUse.reserve(records);
  scan_.records.reserve(records);
}

void FilesRaScanner::Add(std::span<const std::uint8_t> records) {
  const std::size_t count = records.size() / AreaRecordSize;
  const std::uint8_t* record = records.data();
  // The counters live in registers for the loop, not in the members that
  // each copy into a vector could have changed.
  std::uint32_t number = nextRecord_;
  bool numbersAreas = scan_.numbersAreas;
  for (std::size_t i = 0; i < count; ++i, record += AreaRecordSize, ++number) {
    if (record[area_field::Name] == 0) continue;
    const auto recordNumber = static_cast<std::uint16_t>(number);
    scan_.inUse.push_back(RecordNumber(recordNumber));
    // Copied as it is, without filling the place with zeros first.
    AreaRecord kept;
    std::copy(record, record + AreaRecordSize, kept.begin());
    scan_.records.push_back(kept);
    const auto areaNum = static_cast<std::uint16_t>(record[area_field::AreaNum] |
                                                    (record[area_field::AreaNum + 1] << 8));
    if (areaNum == 0) {
      if (firstUnnumbered_ == 0) firstUnnumbered_ = recordNumber;
      continue;
    }
    numbersAreas = true;
    std::uint64_t& word = seen_[areaNum / 64];
    const std::uint64_t bit = std::uint64_t{1} << (areaNum % 64);
    if ((word & bit) == 0) {
      word |= bit;
    } else if (firstRepeat_ == 0) {
      firstRepeat_ = recordNumber;
      firstRepeatNumber_ = areaNum;
    }
  }
  nextRecord_ = number;
  scan_.numbersAreas = numbersAreas;
}

FilesRaScan FilesRaScanner::Finish() {
  if (scan_.numbersAreas) {
    // Of the two faults, the one met first in file order is named.
    const bool repeatFirst =
        firstRepeat_ != 0 && (firstUnnumbered_ == 0 || firstRepeat_ < firstUnnumbered_);
    if (repeatFirst) {
      // The record that had the number first, found again only here.
      std::uint16_t earlier = 0;
      for (std::size_t i = 0; i < scan_.records.size() && earlier == 0; ++i) {
        if (AreaNum(scan_.records[i]).value == firstRepeatNumber_) earlier = scan_.inUse[i].value;
      }
      scan_.numberingFault = "ERROR: FILES.RA records " + std::to_string(earlier) +
                             " and " + std::to_string(firstRepeat_) + " both have area number " +
                             std::to_string(firstRepeatNumber_) + ".";
    } else if (firstUnnumbered_ != 0) {
      scan_.numberingFault = "ERROR: FILES.RA record " + std::to_string(firstUnnumbered_) +
                             " has area number 0 among numbered areas.";
    }
  }
  return std::move(scan_);
}

FilesRaScan ScanFilesRa(DosFiles& files, DosFile& filesFile, std::uint32_t records) {
  FilesRaScanner scanner(records);
  // Each block is checksummed and scanned while the processor's cache still
  // holds it. It is not cleared first: every byte looked at is one just read.
  const std::size_t blockSize = RecordsPerBlock * AreaRecordSize;
  const auto storage = std::make_unique_for_overwrite<std::uint8_t[]>(blockSize);
  const std::span<std::uint8_t> block(storage.get(), blockSize);
  files.SeekRecord(filesFile, 0);
  std::uint64_t toScan = static_cast<std::uint64_t>(records) * AreaRecordSize;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  for (;;) {
    std::size_t have = 0;
    while (have < block.size()) {
      const std::size_t got =
          files.ReadBytes(filesFile, std::span<std::uint8_t>(block.data() + have, block.size() - have));
      if (got == 0) break;
      have += got;
    }
    const std::span<const std::uint8_t> read(block.data(), have);
    crc = Crc32(read, crc);
    size += have;
    // A file that shrank while it was read ends the scan where it ends; one
    // that grew is scanned only as far as it was counted.
    const std::size_t scanned = static_cast<std::size_t>(std::min<std::uint64_t>(toScan, have));
    scanner.Add(read.first(scanned - scanned % AreaRecordSize));
    toScan -= scanned;
    if (have < block.size()) break;
  }
  FilesRaScan scan = scanner.Finish();
  scan.size = size;
  scan.crc = crc;
  return scan;
}

}  // namespace quorvel
