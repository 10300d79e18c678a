#pragma once
// The key codes the console delivers, as the PC's BIOS gives them: a key
// with a character code is that code; a key without one is 0 followed by
// its scan code.

#include <cstdint>

namespace quorvel {

// Scan codes of the keys without a character code.
inline constexpr std::uint8_t ScanF1 = 59;
inline constexpr std::uint8_t ScanF2 = 60;
inline constexpr std::uint8_t ScanF3 = 61;
inline constexpr std::uint8_t ScanF4 = 62;
inline constexpr std::uint8_t ScanF5 = 63;
inline constexpr std::uint8_t ScanF6 = 64;
inline constexpr std::uint8_t ScanF7 = 65;
inline constexpr std::uint8_t ScanF8 = 66;
inline constexpr std::uint8_t ScanF9 = 67;
inline constexpr std::uint8_t ScanF10 = 68;
inline constexpr std::uint8_t ScanHome = 71;
inline constexpr std::uint8_t ScanUp = 72;
inline constexpr std::uint8_t ScanPgUp = 73;
inline constexpr std::uint8_t ScanLeft = 75;
inline constexpr std::uint8_t ScanRight = 77;
inline constexpr std::uint8_t ScanEnd = 79;
inline constexpr std::uint8_t ScanDown = 80;
inline constexpr std::uint8_t ScanPgDn = 81;
inline constexpr std::uint8_t ScanIns = 82;
inline constexpr std::uint8_t ScanDel = 83;

// Character codes the program gives a meaning of its own.
inline constexpr std::uint8_t KeyBackspace = 8;
inline constexpr std::uint8_t KeyTab = 9;
inline constexpr std::uint8_t KeyEnter = 13;
inline constexpr std::uint8_t KeyEsc = 27;
inline constexpr std::uint8_t KeySpace = 32;
inline constexpr std::uint8_t KeyPlus = '+';

}  // namespace quorvel
