#include "platform/crc32.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quorvel {

namespace {

// Slicing by eight: Tables[k][b] is the CRC of byte b followed by k zero
// bytes, so that eight bytes are taken in one step of eight lookups. A file
// of 50 MB kept aside and checked is read several times over; one lookup a
// byte would make the checksum the slowest part of the save.
using Table = std::array<std::uint32_t, 256>;

constexpr std::array<Table, 8> MakeTables() {
  std::array<Table, 8> tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    tables[0][i] = value;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::uint32_t previous = tables[k - 1][i];
      tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}

constexpr std::array<Table, 8> Tables = MakeTables();

std::uint32_t LittleEndianWord(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The register `crc` (not inverted) taken over `left` bytes from `at`.
std::uint32_t SlicedCrc(std::uint32_t crc, const std::uint8_t* at, std::size_t left) {
  for (; left >= 8; left -= 8, at += 8) {
    const std::uint32_t low = crc ^ LittleEndianWord(at);
    const std::uint32_t high = LittleEndianWord(at + 4);
    crc = Tables[7][low & 0xFF] ^ Tables[6][(low >> 8) & 0xFF] ^ Tables[5][(low >> 16) & 0xFF] ^
          Tables[4][low >> 24] ^ Tables[3][high & 0xFF] ^ Tables[2][(high >> 8) & 0xFF] ^
          Tables[1][(high >> 16) & 0xFF] ^ Tables[0][high >> 24];
  }
  for (; left > 0; --left, ++at) crc = Tables[0][(crc ^ *at) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)

// Carry-less multiplication folds 64 bytes at a time into four 128-bit
// remainders, then those into one, which a Barrett reduction brings down to
// the 32-bit register: the method of Gopal et al. (Intel, 2009) for
// reflected polynomials. The constants are powers of x modulo the
// polynomial 0x104C11DB7, bit-reflected: x^(4*128+32), x^(4*128-32),
// x^(128+32), x^(128-32), x^64, and the polynomial with its Barrett
// quotient. `left` is at least 64 and a multiple of 16.
#define QUORVEL_FOLDING __attribute__((target("pclmul,sse4.1")))

QUORVEL_FOLDING inline __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The high halves of x and k multiplied, and the low halves, added to the
// next 16 bytes.
QUORVEL_FOLDING inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

QUORVEL_FOLDING std::uint32_t FoldedCrc(std::uint32_t crc, const std::uint8_t* at, std::size_t left) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

  __m128i x1 = _mm_xor_si128(Load(at), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(at + 16);
  __m128i x3 = Load(at + 32);
  __m128i x4 = Load(at + 48);
  at += 64;
  left -= 64;
  for (; left >= 64; left -= 64, at += 64) {
    x1 = Fold(x1, k1k2, Load(at));
    x2 = Fold(x2, k1k2, Load(at + 16));
    x3 = Fold(x3, k1k2, Load(at + 32));
    x4 = Fold(x4, k1k2, Load(at + 48));
  }
  x1 = Fold(x1, k3k4, x2);
  x1 = Fold(x1, k3k4, x3);
  x1 = Fold(x1, k3k4, x4);
  for (; left >= 16; left -= 16, at += 16) x1 = Fold(x1, k3k4, Load(at));

  // 128 bits to 64, then the Barrett reduction to 32.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
  __m128i x2r = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  x2r = _mm_clmulepi64_si128(_mm_and_si128(x2r, low32), poly, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2r), 1));
}

#undef QUORVEL_FOLDING

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}

#endif

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  crc = ~crc;
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
#if defined(__x86_64__)
  if (left >= 64 && CanFold()) {
    const std::size_t folded = left & ~std::size_t{15};
    crc = FoldedCrc(crc, at, folded);
    at += folded;
    left -= folded;
  }
#endif
  return ~SlicedCrc(crc, at, left);
}

std::uint32_t Crc32(std::string_view text, std::uint32_t crc) {
  return Crc32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), crc);
}

}  // namespace quorvel
