#pragma once
// Fields of RA's records are read by offset, never by laying a struct over
// the bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quorvel {

inline std::uint16_t ReadWord(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline void WriteWord(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A length-prefixed string of a field `fieldSize` bytes long (the length byte
// included). A length byte that claims more than the field holds is cut at
// the field's end.
inline std::string ReadPascalString(std::span<const std::uint8_t> bytes, std::size_t offset,
                                    std::size_t fieldSize) {
  std::size_t length = bytes[offset];
  if (length > fieldSize - 1) length = fieldSize - 1;
  return std::string(reinterpret_cast<const char*>(bytes.data() + offset + 1), length);
}

}  // namespace quorvel
