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

// Polynomials modulo the CRC's, bit-reflected as the register holds them:
// bit 31 is x^0, bit 0 is x^31.
constexpr std::uint32_t Polynomial = 0xEDB88320u;
constexpr std::uint32_t XToThe0 = 1u << 31;

constexpr std::uint32_t MultiplyModPolynomial(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = XToThe0; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b & 1) != 0 ? (b >> 1) ^ Polynomial : b >> 1;  // b times x
  }
  return product;
}

// MakePowersOfX()[k] is x^(2^k), for every exponent below 2^16: far beyond the
// distances the folds below take.
constexpr std::array<std::uint32_t, 16> MakePowersOfX() {
  std::array<std::uint32_t, 16> powers{};
  powers[0] = XToThe0 >> 1;  // x^1
  for (std::size_t k = 1; k < powers.size(); ++k) {
    powers[k] = MultiplyModPolynomial(powers[k - 1], powers[k - 1]);
  }
  return powers;
}

constexpr std::array<std::uint32_t, 16> XToThePowerOf2 = MakePowersOfX();

// x^power modulo the polynomial, as the product of the powers x^(2^k) for
// the bits k of the exponent.
constexpr std::uint32_t XToThePower(std::uint32_t power) {
  std::uint32_t result = XToThe0;
  for (std::size_t k = 0; power != 0; power >>= 1, ++k) {
    if ((power & 1) != 0) result = MultiplyModPolynomial(XToThePowerOf2[k], result);
  }
  return result;
}

#if defined(__x86_64__)

// The constant that folds 128 bits forward by `distance` bits: for the low
// half x^(distance+32), for the high half x^(distance-32), each modulo the
// polynomial, bit-reflected and shifted left by one, as the carry-less
// multiplication wants them.
constexpr std::uint64_t FoldFactor(std::uint32_t power) {
  return static_cast<std::uint64_t>(XToThePower(power)) << 1;
}
struct FoldConstants {
  std::uint64_t low;
  std::uint64_t high;
};
constexpr FoldConstants FoldForward(std::uint32_t distance) {
  return {FoldFactor(distance + 32), FoldFactor(distance - 32)};
}
constexpr FoldConstants By512Bits = FoldForward(4 * 128);
constexpr FoldConstants By128Bits = FoldForward(128);
constexpr FoldConstants By2048Bits = FoldForward(4 * 512);
// As Gopal et al. (Intel, 2009) give them for this polynomial.
static_assert(By512Bits.low == 0x0154442bd4 && By512Bits.high == 0x01c6e41596);
static_assert(By128Bits.low == 0x01751997d0 && By128Bits.high == 0x00ccaa009e);
static_assert(FoldFactor(64) == 0x0163cd6124);

// Carry-less multiplication folds 64 bytes at a time into four 128-bit
// remainders, then those into one, which a Barrett reduction brings down to
// the 32-bit register: the method of Gopal et al. (Intel, 2009) for
// reflected polynomials. Beside the folding constants above: x^64, and the
// polynomial with its Barrett quotient.
#define QUORVEL_FOLDING __attribute__((target("pclmul,sse4.1")))

QUORVEL_FOLDING inline __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

QUORVEL_FOLDING inline __m128i Constants(FoldConstants k) {
  return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

// The high halves of x and k multiplied, and the low halves, added to the
// next 16 bytes.
QUORVEL_FOLDING inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

// The last 128-bit remainder `x1` folded over the `left` bytes from `at`
// (a multiple of 16), then brought down to the 32-bit register.
QUORVEL_FOLDING std::uint32_t FinishFolding(__m128i x1, const std::uint8_t* at, std::size_t left) {
  const __m128i k3k4 = Constants(By128Bits);
  const __m128i k5 = _mm_set_epi64x(0, static_cast<long long>(FoldFactor(64)));
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  for (; left >= 16; left -= 16, at += 16) x1 = Fold(x1, k3k4, Load(at));

  // 128 bits to 64, then the Barrett reduction to 32.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
  __m128i x2r = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  x2r = _mm_clmulepi64_si128(_mm_and_si128(x2r, low32), poly, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2r), 1));
}

// `left` is at least 64 and a multiple of 16.
QUORVEL_FOLDING std::uint32_t FoldedCrc(std::uint32_t crc, const std::uint8_t* at, std::size_t left) {
  const __m128i k1k2 = Constants(By512Bits);
  const __m128i k3k4 = Constants(By128Bits);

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
  return FinishFolding(x1, at, left);
}

#undef QUORVEL_FOLDING

// The same with 512-bit registers, each four 128-bit remainders side by
// side: 256 bytes a step. `left` is at least 256 and a multiple of 16.
#define QUORVEL_WIDE_FOLDING __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

QUORVEL_WIDE_FOLDING inline __m512i WideLoad(const std::uint8_t* p) { return _mm512_loadu_si512(p); }

QUORVEL_WIDE_FOLDING inline __m512i WideFold(__m512i x, __m512i k, __m512i next) {
  // 0x96: the exclusive or of all three.
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x11), _mm512_clmulepi64_epi128(x, k, 0x00),
                                   next, 0x96);
}

QUORVEL_WIDE_FOLDING inline __m512i WideConstants(FoldConstants k) {
  const auto high = static_cast<long long>(k.high);
  const auto low = static_cast<long long>(k.low);
  return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

// The 128-bit remainder in place `lane` (0 to 3) of x. (The forms with an
// explicit zero source: GCC 12 warns of the undefined one of the others.)
template <int lane>
QUORVEL_WIDE_FOLDING inline __m128i Lane(__m512i x) {
  return _mm512_mask_extracti32x4_epi32(_mm_setzero_si128(), 0xF, x, lane);
}

QUORVEL_WIDE_FOLDING std::uint32_t WideFoldedCrc(std::uint32_t crc, const std::uint8_t* at, std::size_t left) {
  const __m512i by2048 = WideConstants(By2048Bits);
  const __m512i by512 = WideConstants(By512Bits);
  const __m128i by128 = Constants(By128Bits);

  __m512i x0 = _mm512_xor_si512(WideLoad(at), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m512i x1 = WideLoad(at + 64);
  __m512i x2 = WideLoad(at + 128);
  __m512i x3 = WideLoad(at + 192);
  at += 256;
  left -= 256;
  for (; left >= 256; left -= 256, at += 256) {
    x0 = WideFold(x0, by2048, WideLoad(at));
    x1 = WideFold(x1, by2048, WideLoad(at + 64));
    x2 = WideFold(x2, by2048, WideLoad(at + 128));
    x3 = WideFold(x3, by2048, WideLoad(at + 192));
  }
  // Four registers into one, then its four remainders into one.
  x1 = WideFold(x0, by512, x1);
  x2 = WideFold(x1, by512, x2);
  x3 = WideFold(x2, by512, x3);
  __m128i remainder = Fold(Lane<0>(x3), by128, Lane<1>(x3));
  remainder = Fold(remainder, by128, Lane<2>(x3));
  remainder = Fold(remainder, by128, Lane<3>(x3));
  return FinishFolding(remainder, at, left);
}

#undef QUORVEL_WIDE_FOLDING

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}

bool CanFoldWide() {
  static const bool can = CanFold() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
  return can;
}

#endif

}  // namespace

bool Crc32MethodAvailable(Crc32Method method) {
  switch (method) {
    case Crc32Method::Sliced: return true;
#if defined(__x86_64__)
    case Crc32Method::Folded: return CanFold();
    case Crc32Method::WideFolded: return CanFoldWide();
#else
    case Crc32Method::Folded:
    case Crc32Method::WideFolded: return false;
#endif
  }
  return false;
}

std::uint32_t Crc32By(Crc32Method method, std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  crc = ~crc;
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
#if defined(__x86_64__)
  // The folds take whole 16-byte blocks; eight bytes at a time do the rest.
  const std::size_t folded = left & ~std::size_t{15};
  if (method == Crc32Method::WideFolded && left >= 256) {
    crc = WideFoldedCrc(crc, at, folded);
  } else if (method != Crc32Method::Sliced && left >= 64) {
    crc = FoldedCrc(crc, at, folded);
  } else {
    return ~SlicedCrc(crc, at, left);
  }
  at += folded;
  left -= folded;
#else
  (void)method;
#endif
  return ~SlicedCrc(crc, at, left);
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  static const Crc32Method fastest = Crc32MethodAvailable(Crc32Method::WideFolded) ? Crc32Method::WideFolded
                                     : Crc32MethodAvailable(Crc32Method::Folded)   ? Crc32Method::Folded
                                                                                   : Crc32Method::Sliced;
  return Crc32By(fastest, bytes, crc);
}

std::uint32_t Crc32(std::string_view text, std::uint32_t crc) {
  return Crc32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), crc);
}

}  // namespace quorvel
