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

// The ways the CRC is taken: eight bytes a step through tables, or folded
// with carry-less multiplication in 128-bit or 512-bit registers where the
// processor has them. Crc32 takes the fastest one there is; they are named
// so that the tests can hold each of them to the definition.
enum class Crc32Method { Sliced, Folded, WideFolded };
bool Crc32MethodAvailable(Crc32Method method);
// Only for a method that is available.
std::uint32_t Crc32By(Crc32Method method, std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace quorvel
