#pragma once
// The screen's cells for a terminal that is not UTF-8, in 7-bit bytes only.
// The frame's lines, corners and tees go out in the terminal's alternate
// character set, as curses programs draw them (terminfo acsc, smacs, rmacs),
// or as '+', '-' and '|' where the terminal has none; the program's other
// glyphs get ASCII stand-ins; a byte of RA's data that is not printable
// ASCII shows as '?'.

#include <array>
#include <string>

#include "platform/console/screen_buffer.h"

namespace quorvel {

// The terminal's alternate character set, as its terminfo entry describes it.
struct AlternateCharset {
  std::string enable;  // enacs: sent once, before the set is first used; may be empty
  std::string enter;   // smacs
  std::string exit;    // rmacs
  // For each VT100 line-drawing letter ('j' to 'x'), the character that draws
  // that line while the set is in use; 0 where acsc names none.
  std::array<char, 128> lineCharacters{};

  bool usable() const { return !enter.empty() && !exit.empty(); }
};

// The set from terminfo's acsc, smacs, rmacs and enacs (nullptr: the entry
// has none). Padding ("$<2>") is dropped. A sequence that holds a byte above
// 0x7F leaves the set unusable, and a line that acsc gives as anything but a
// printable ASCII character is left out: neither may reach the terminal. A
// set without acsc, smacs or rmacs, or that draws none of the program's
// lines, is unusable and left empty.
AlternateCharset ParseAlternateCharset(const char* acsc, const char* smacs, const char* rmacs,
                                       const char* enacs);

// One cell as an ASCII terminal gets it: a printable ASCII character, to be
// sent in the alternate character set or in the normal one.
struct AsciiGlyph {
  char ch = ' ';
  bool alternate = false;
  bool operator==(const AsciiGlyph&) const = default;
};

// The program's own glyphs: the single lines of code page 437 (─ │ and their
// corners, tees and cross) from `charset` where it draws them, else '+', '-'
// and '|'; ► ◄ √ º as '>', '<', 'v', 'o'; byte 0 as a blank; printable ASCII
// as itself; anything else as '?'. A byte of RA's data is itself when it is
// printable ASCII, else '?'.
AsciiGlyph AsciiGlyphOf(const Cell& cell, const AlternateCharset& charset);

}  // namespace quorvel
