#pragma once
// USERS.BBS, in the directory of the message base: one 1016-byte record per
// user, deleted users among them, no header. The program reads and writes
// only each user's current file area; every other byte is carried along.

#include <cstddef>
#include <cstdint>
#include <span>

#include "ra/little_endian.h"

namespace quorvel {

inline constexpr std::size_t UserRecordSize = 1016;

namespace user_field {
inline constexpr std::size_t FileArea = 955;  // word: the user's current file area, 0 = none
}  // namespace user_field

// `record` is one whole user record.
inline std::uint16_t UserFileArea(std::span<const std::uint8_t> record) {
  return ReadWord(record, user_field::FileArea);
}
inline void SetUserFileArea(std::span<std::uint8_t> record, std::uint16_t area) {
  WriteWord(record, user_field::FileArea, area);
}

}  // namespace quorvel
