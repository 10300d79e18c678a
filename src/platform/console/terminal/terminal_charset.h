#pragma once
// The character set in which the terminal shows text, as the locale's
// character type (LC_CTYPE) names it, the way curses programs follow it:
// UTF-8, or anything else, which the program meets with 7-bit ASCII.

namespace quorvel {

enum class TerminalCharset {
  Utf8,   // every code-page-437 glyph goes out as its Unicode character
  Ascii,  // no byte above 0x7F: lines in the terminal's alternate character set
};

// The charset of the LC_CTYPE locale the process has now
// (nl_langinfo(CODESET)): Utf8 for UTF-8, Ascii for every other codeset, that
// of the "C" locale among them. main() sets LC_CTYPE from the environment
// before it asks.
TerminalCharset LocaleCharset();

}  // namespace quorvel
