// CRC-32 over long inputs, taken eight bytes at a time or folded with
// carry-less multiplication where the processor has it: the same value as
// the definition, one bit at a time, for every length and every split, by
// every method this processor has.

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/crc32.h"

namespace quorvel {
namespace {

// The definition: the reflected polynomial 0xEDB88320, bit by bit.
std::uint32_t BitByBit(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < to; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

std::vector<std::uint8_t> Bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::uint8_t& byte : bytes) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    byte = static_cast<std::uint8_t>(state >> 56);
  }
  return bytes;
}

const char* NameOf(Crc32Method method) {
  switch (method) {
    case Crc32Method::Sliced: return "sliced";
    case Crc32Method::Folded: return "folded";
    case Crc32Method::WideFolded: return "wide folded";
  }
  return "?";
}

TEST(Crc32, EveryLengthAndSplitGivesTheDefinitionsValue) {
  const std::vector<std::uint8_t> bytes = Bytes(4096 + 77);
  const std::span<const std::uint8_t> all(bytes);
  int methods = 0;
  for (const Crc32Method method : {Crc32Method::Sliced, Crc32Method::Folded, Crc32Method::WideFolded}) {
    if (!Crc32MethodAvailable(method)) continue;
    ++methods;
    SCOPED_TRACE(NameOf(method));
    // Up to beyond two steps of the widest fold, 256 bytes each.
    for (std::size_t length = 0; length <= 600; ++length) {
      EXPECT_EQ(Crc32By(method, all.first(length)), BitByBit(bytes, 0, length)) << length;
    }
    for (const std::size_t length : {1024u, 4096u + 77u}) {
      const std::uint32_t whole = BitByBit(bytes, 0, length);
      EXPECT_EQ(Crc32By(method, all.first(length)), whole) << length;
      for (const std::size_t split : {1u, 15u, 16u, 63u, 64u, 65u, 255u, 256u, 257u, 1000u}) {
        EXPECT_EQ(Crc32By(method, all.subspan(split, length - split), Crc32By(method, all.first(split))), whole)
            << length << " split at " << split;
      }
    }
    // All ones and all zeros, where a fold that dropped a carry would show.
    const std::vector<std::uint8_t> ones(1000, 0xFF), zeros(1000, 0);
    EXPECT_EQ(Crc32By(method, ones), BitByBit(ones, 0, ones.size()));
    EXPECT_EQ(Crc32By(method, zeros), BitByBit(zeros, 0, zeros.size()));
  }
  EXPECT_GE(methods, 1);
  // Crc32 itself is one of them: the fastest.
  EXPECT_EQ(Crc32(all), BitByBit(bytes, 0, bytes.size()));
  // The value every CRC-32 gives for "123456789".
  EXPECT_EQ(Crc32(std::string_view("123456789")), 0xCBF43926u);
}

}  // namespace
}  // namespace quorvel
