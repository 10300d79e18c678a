/*
 * Keeps the records in use packed in file order and finds them by record number through a second
 * table. That table stores places counted from 1, so 0 can mean "not in use": records 1 and 4 give
 * {0, 1, 0, 0, 2}. Lookups go through InUse first, which also covers numbers past the table's end.
 */
#include "areas/area_model.h"

#include <algorithm>


namespace quorvel {

namespace {

// Lives as long as the program, so RecordOf can return a reference to it.
const AreaRecord ZeroRecord{};

}  // namespace

void AreaModel::Add(RecordNumber record, const AreaRecord& bytes) {
  if (placeOfRecord_.size() <= record.value) placeOfRecord_.resize(record.value + 1u, 0);
  records_.push_back(bytes);
  placeOfRecord_[record.value] = static_cast<std::uint32_t>(records_.size());
}

void AreaModel::Fill(std::span<const RecordNumber> inUse, std::vector<AreaRecord>&& records) {
  records_ = std::move(records);
  // Takes the last number as the highest: `inUse` must ascend, or the loop writes past the table.
  placeOfRecord_.assign(inUse.empty() ? 0 : inUse.back().value + 1u, 0);
  for (std::size_t i = 0; i < inUse.size(); ++i) {
    placeOfRecord_[inUse[i].value] = static_cast<std::uint32_t>(i + 1);
  }
}

void AreaModel::Clear() {
  records_.clear();
  placeOfRecord_.clear();
  NumbersAreas = false;
  Source = {};
}

bool AreaModel::InUse(std::uint16_t slot) const {
  return slot < placeOfRecord_.size() && placeOfRecord_[slot] != 0;
}

const AreaRecord& AreaModel::RecordOf(std::uint16_t slot) const {
  if (!InUse(slot)) return ZeroRecord;
  return records_[placeOfRecord_[slot] - 1];
}

AreaNumber AreaModel::AreaNumberOf(std::uint16_t slot) const {
  // Qualified because the member of the same name hides the free function.
  return quorvel::AreaNumberOf(NumbersAreas, RecordNumber(slot), RecordOf(slot));
}

bool AreaModel::BearsNumber(AreaNumber number) const {
  if (!NumbersAreas) return InUse(number.value);
  return std::any_of(records_.begin(), records_.end(),
                     [number](const AreaRecord& record) { return AreaNum(record) == number; });
}

}  // namespace quorvel
