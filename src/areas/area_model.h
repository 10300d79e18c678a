#pragma once
// Every area of FILES.RA as start-up read it: all 168 bytes of each record in
// use, and what tells that file from any later state of it (its size and
// CRC-32). The screens, the detail window and the checks before a save take
// their records from here and never read the disk; only the save itself
// copies records from the file.

#include <cstdint>
#include <span>
#include <vector>

#include "ra/area_numbers.h"
#include "ra/area_record.h"

namespace quorvel {

// A whole file as it was read once: enough to tell whether it has changed.
struct FileFingerprint {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;  // CRC-32 of every byte
  bool operator==(const FileFingerprint&) const = default;
};

class AreaModel {
 public:
  // Adds the next record in use, in file order.
  void Add(RecordNumber record, const AreaRecord& bytes);
  // Every record in use at once, in file order, the bytes of record
  // inUse[i] in records[i]: the records are taken over, not copied.
  void Fill(std::span<const RecordNumber> inUse, std::vector<AreaRecord>&& records);
  void Clear();

  // The record a slot stands for: the stored one for a record number in
  // use, 168 zero bytes for SlotEmpty, SlotLastDummy and any record number
  // that is not in use.
  const AreaRecord& RecordOf(std::uint16_t slot) const;
  bool InUse(std::uint16_t slot) const;
  // The number the area of record `slot` bears: its AreaNum where the file
  // numbers its areas, else the record number.
  AreaNumber AreaNumberOf(std::uint16_t slot) const;
  // Whether an area in use bears `number`.
  bool BearsNumber(AreaNumber number) const;
  // The records in use, in file order.
  std::size_t Count() const { return records_.size(); }

  // Whether FILES.RA numbers its areas by their AreaNum field.
  bool NumbersAreas = false;
  // FILES.RA as start-up read it, whole.
  FileFingerprint Source;

 private:
  std::vector<AreaRecord> records_;
  // Record number -> 1 + the place of its record in records_; 0 where the
  // record is not in use.
  std::vector<std::uint32_t> placeOfRecord_;
};

}  // namespace quorvel
