/*
 * Predicts, byte for byte, what a save should leave on disk, so that tests can compare it with the
 * real output. The inputs are images of the old files and `entries`, whose index is the new
 * position and whose value is an old record number. NewPositions turns that list into a lookup by
 * old area number, and the expected records, map and user file take their new numbers from it. No
 * state is kept between calls, so they can come in any order.
 */
#include "support/saved_records.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace quorvel::testing {

std::uint16_t WordAt(const std::string& bytes, std::size_t offset) {
  // The casts to unsigned stop a byte of 0x80 or more from sign-extending into the other half. Low
  // byte first: 34 12 reads as 0x1234.
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                    (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

void PutWordAt(std::string& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

bool NumbersAreas(const std::string& filesRa) {
  // A partial record at the end is ignored. One record with a name length and a number decides for
  // the whole file.
  for (std::size_t at = 0; at + 168 <= filesRa.size(); at += 168) {
    if (filesRa[at + 4] != 0 && WordAt(filesRa, at) != 0) return true;
  }
  return false;
}

std::uint16_t OldAreaNumber(const std::string& filesRa, std::uint16_t v) {
  // `v` must be at least 1 in a numbered file: record 3 starts at byte 336.
  return NumbersAreas(filesRa) ? WordAt(filesRa, (v - 1u) * 168u) : v;
}

namespace {

// Old area number -> new position of every area of `entries`.
std::map<std::uint16_t, std::uint16_t> NewPositions(const std::string& oldRa,
                                                    const std::vector<std::uint16_t>& entries) {
  std::map<std::uint16_t, std::uint16_t> newPosition;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // An empty entry gets no number but still takes a position: in an unnumbered file {2,
    // EmptyEntry, 1} maps 2 to 1 and 1 to 3.
    if (entries[i] < EmptyEntry) {
      newPosition[OldAreaNumber(oldRa, entries[i])] = static_cast<std::uint16_t>(i + 1);
    }
  }
  return newPosition;
}

}  // namespace

std::uint16_t ExpectedReference(const std::string& oldRa, const std::vector<std::uint16_t>& entries,
                                std::uint16_t number) {
  const std::map<std::uint16_t, std::uint16_t> newPosition = NewPositions(oldRa, entries);
  return newPosition.contains(number) ? newPosition.at(number) : 0;
}

std::string ExpectedRecord(const std::string& oldRa, const std::vector<std::uint16_t>& entries,
                           std::size_t k) {
  const std::uint16_t v = entries[k];
  if (v >= EmptyEntry) return std::string(168, '\0');
  std::string record = oldRa.substr((v - 1u) * 168u, 168);
  const std::map<std::uint16_t, std::uint16_t> newPosition = NewPositions(oldRa, entries);
  if (NumbersAreas(oldRa)) PutWordAt(record, 0, static_cast<std::uint16_t>(k + 1));
  // Zero means no reference, so it is kept without a lookup.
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

std::string ExpectedAreaMap(const std::string& oldRa, const std::vector<std::uint16_t>& entries,
                            const std::string& savedAt) {
  std::string map = "; saved " + savedAt + "\r\n;  old    new  name (- = left out of the new order)\r\n";
  const std::map<std::uint16_t, std::uint16_t> newPosition = NewPositions(oldRa, entries);
  for (std::size_t at = 0; at + 168 <= oldRa.size(); at += 168) {
    // The name is stored after its length byte; a length above 40 is cut to 40.
    const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(oldRa[at + 4]), 40);
    if (length == 0) continue;
    const std::uint16_t old = OldAreaNumber(oldRa, static_cast<std::uint16_t>(at / 168 + 1));
    char numbers[32];
    if (newPosition.contains(old)) {
      std::snprintf(numbers, sizeof numbers, "%6u %6u  ", old, newPosition.at(old));
    } else {
      std::snprintf(numbers, sizeof numbers, "%6u      -  ", old);
    }
    std::string name = oldRa.substr(at + 5, length);
    for (char& c : name) {
      // Compared as unsigned, so bytes from 128 up are kept rather than taken for control
      // characters.
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    map += numbers + name + "\r\n";
  }
  return map;
}

std::string ExpectedUsersBbs(const std::string& oldUsers, const std::string& oldRa,
                             const std::vector<std::uint16_t>& entries) {
  std::string users = oldUsers;
  for (std::size_t at = 0; at + 1016 <= users.size(); at += 1016) {
    // Each word is read before it is overwritten, so no reference is mapped twice.
    PutWordAt(users, at + 955, ExpectedReference(oldRa, entries, WordAt(users, at + 955)));
  }
  return users;
}

std::string ExpectedFilesRdx(const std::vector<std::uint16_t>& entries) {
  // Trailing empty entries are dropped, inner ones stay as zero words: {2, EmptyEntry, 1,
  // EmptyEntry} gives the words 1, 0, 3.
  std::size_t last = entries.size();
  while (last > 0 && entries[last - 1] >= EmptyEntry) --last;
  std::string index(2 * last, '\0');
  for (std::size_t k = 0; k < last; ++k) {
    if (entries[k] < EmptyEntry) PutWordAt(index, 2 * k, static_cast<std::uint16_t>(k + 1));
  }
  return index;
}

}  // namespace quorvel::testing
