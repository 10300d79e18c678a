#pragma once
// Code page 437, the PC's character set, and Unicode: every byte of the screen
// has a printable glyph, the control bytes 1 to 31 and 127 included, so that a
// screen byte never reaches a terminal as a control code.

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

// The glyph of a CP437 byte. 0 shows as a blank and 255 as a no-break space.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The CP437 byte that shows `ch`, if there is one. A blank maps to 32, not 0.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// Appends `ch` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace quorvel
