#pragma once
// CRC-32 as zlib and PKZIP compute it (reflected polynomial 0xEDB88320):
// the checksum of each journal line, of a file the save keeps aside, and of
// FILES.RA as start-up read it.

#include <cstdint>
#include <span>
#include <string_view>

namespace quorvel {

// The CRC of `bytes` continued from `crc` (0 for a fresh start), so that a
// file read block by block gives the CRC of its whole contents.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
std::uint32_t Crc32(std::string_view text, std::uint32_t crc = 0);

}  // namespace quorvel
