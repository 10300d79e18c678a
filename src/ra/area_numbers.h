#pragma once
// Two numbers that an area has and that must not be mixed up: its record
// number, the 1-based position of its record in FILES.RA, and its area
// number, by which RA names its file-database files and by which records
// name one another. In a FILES.RA that numbers its areas the area number is
// the record's AreaNum; in one that does not, it is the record number.

#include <compare>
#include <cstdint>

#include "ra/area_record.h"

namespace quorvel {

struct RecordNumber {
  constexpr explicit RecordNumber(std::uint16_t number) : value(number) {}
  std::uint16_t value;
  friend constexpr auto operator<=>(RecordNumber, RecordNumber) = default;
};

struct AreaNumber {
  constexpr explicit AreaNumber(std::uint16_t number) : value(number) {}
  std::uint16_t value;
  friend constexpr auto operator<=>(AreaNumber, AreaNumber) = default;
};

// The word at bytes 0-1 of a record; 0 where the file does not number its
// areas.
inline AreaNumber AreaNum(const AreaRecord& record) {
  return AreaNumber(ReadWord(record, area_field::AreaNum));
}

// The area number of record `number`, whose bytes are `record`, in a file
// that numbers its areas (`numbersAreas`) or not.
inline AreaNumber AreaNumberOf(bool numbersAreas, RecordNumber number, const AreaRecord& record) {
  return numbersAreas ? AreaNum(record) : AreaNumber(number.value);
}

}  // namespace quorvel
