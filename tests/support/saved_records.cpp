#include "support/saved_records.h"

#include <map>
#include <stdexcept>

namespace quorvel::testing {

std::uint16_t WordAt(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                    (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

void PutWordAt(std::string& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

bool NumbersAreas(const std::string& filesRa) {
  for (std::size_t at = 0; at + 168 <= filesRa.size(); at += 168) {
    if (filesRa[at + 4] != 0 && WordAt(filesRa, at) != 0) return true;
  }
  return false;
}

std::uint16_t OldAreaNumber(const std::string& filesRa, std::uint16_t v) {
  return NumbersAreas(filesRa) ? WordAt(filesRa, (v - 1u) * 168u) : v;
}

std::string ExpectedRecord(const std::string& oldRa, const std::vector<std::uint16_t>& entries,
                           std::size_t k) {
  const std::uint16_t v = entries[k];
  if (v >= EmptyEntry) return std::string(168, '\0');
  std::string record = oldRa.substr((v - 1u) * 168u, 168);
  if (!NumbersAreas(oldRa)) return record;
  std::map<std::uint16_t, std::uint16_t> newPosition;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] < EmptyEntry) {
      newPosition[OldAreaNumber(oldRa, entries[i])] = static_cast<std::uint16_t>(i + 1);
    }
  }
  PutWordAt(record, 0, static_cast<std::uint16_t>(k + 1));
  if (const std::uint16_t upload = WordAt(record, 116); upload != 0) {
    PutWordAt(record, 116, newPosition.contains(upload) ? newPosition.at(upload) : 0);
  }
  if (const std::uint16_t move = WordAt(record, 107); move != 0) {
    // A save with a MoveArea that cannot follow is refused; none may be
    // written.
    if (!newPosition.contains(move)) throw std::logic_error("MoveArea " + std::to_string(move) + " cannot follow");
    PutWordAt(record, 107, newPosition.at(move));
  }
  return record;
}

std::string ExpectedFilesRdx(const std::vector<std::uint16_t>& entries) {
  std::size_t last = entries.size();
  while (last > 0 && entries[last - 1] >= EmptyEntry) --last;
  std::string index(2 * last, '\0');
  for (std::size_t k = 0; k < last; ++k) {
    if (entries[k] < EmptyEntry) PutWordAt(index, 2 * k, static_cast<std::uint16_t>(k + 1));
  }
  return index;
}

}  // namespace quorvel::testing
