#pragma once
// What the console probe draws, shared by the probe and its tests.
//
// Row 1: the title in ProbeTitleAttr.
// Row 2: ProbeGlyphs, one byte per column from column 1, in attribute 7.
// Row 3: for each foreground f (0-15) at column f + 1 the letter 'A' + f in
//        ProbeColourAttr(f); at column ProbeBlinkColumn a '*' in ProbeBlinkAttr.
// Row 5: "keys:"; from row 6 each key read is appended as "[code]", or
//        "[0:scan]" for a key without a character code.
// Keys: 'q' writes "bye" on a new line and ends with 0; 'r' writes the size
// ("rows R columns C") on the bottom row; 'w' works for about three seconds
// without reading keys, writing progress on row 4, then "work done"; 'u'
// does the same work uninterruptible, as a save; 'b' rings the bell.

#include <cstdint>
#include <string_view>

namespace quorvel::probe {

inline constexpr std::uint8_t ProbeTitleAttr = 0x1F;
inline constexpr std::string_view ProbeTitle = "console probe";

// Control codes with PC glyphs (not 7, 8, 10, 13, which the console acts
// on), ESC among them, and bytes of the upper half.
inline constexpr std::uint8_t ProbeGlyphs[] = {1,   2,   3,   4,   5,   6,   9,   11,  12,  14,  15,  16,
                                               17,  18,  24,  25,  26,  27,  30,  31,  127, 130, 167, 176,
                                               179, 186, 196, 201, 205, 219, 225, 248, 254};

inline constexpr std::uint8_t ProbeColourAttr(int foreground) {
  return static_cast<std::uint8_t>(((foreground + 1) % 8) << 4 | foreground);
}
inline constexpr int ProbeBlinkColumn = 18;
inline constexpr std::uint8_t ProbeBlinkAttr = 0x8E;

inline constexpr int ProbeKeysRow = 6;

}  // namespace quorvel::probe
