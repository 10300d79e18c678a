/*
 * Computes the CRC-32 with the reflected polynomial 0xEDB88320, one table lookup per byte, from a
 * table built at compile time.
 */
#include "writeback/crc32.h"

#include <array>

namespace quorvel {

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> Table = MakeTable();

}  // namespace

// Inverting on entry undoes the inversion on exit, so data can come in pieces: pass 0 first, then
// each previous result.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  crc = ~crc;
  for (const std::uint8_t byte : bytes) crc = Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Crc32(std::string_view text, std::uint32_t crc) {
  return Crc32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), crc);
}

}  // namespace quorvel
