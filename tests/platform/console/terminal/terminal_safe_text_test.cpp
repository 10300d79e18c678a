/*
 * Checks the text EscapedForTerminal gives for a line that may hold control bytes or broken UTF-8:
 * each such byte becomes its own \xHH with upper-case digits. Without a charset argument,
 * well-formed UTF-8 stays, except C1 controls; with TerminalCharset::Ascii it is escaped byte by
 * byte too. A backslash already in the line is not doubled, so the result cannot be turned back
 * with certainty.
 */
#include "platform/console/terminal/terminal_safe_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(EscapedForTerminal, ControlBytesBecomeHexAndTextStays) {
  struct Case {
    const char* name;
    std::string line;
    std::string shown;
  };
  std::string c0;
  std::string c0Shown;
  // Builds the expected text from the two hex digits of each byte: 27 gives Hex[1] and Hex[11], so
  // \x1B.
  for (int b = 1; b < 32; ++b) {
    c0 += static_cast<char>(b);
    constexpr char Hex[] = "0123456789ABCDEF";
    c0Shown += std::string("\\x") + Hex[b >> 4] + Hex[b & 15];
  }
  // A literal is split where a hex digit follows an escape: "\x7fb" in one piece would read b as
  // part of the number.
  const Case cases[] = {
      {"plain text and DOS paths", "quorvel: open C:\\RA\\FILES.RA: no such file",
       "quorvel: open C:\\RA\\FILES.RA: no such file"},
      {"every C0 control", c0, c0Shown},
      {"DEL", "a\x7f" "b", "a\\x7Fb"},
      {"an ESC sequence", "/srv/\x1b[2J\x1b]0;x\x07", "/srv/\\x1B[2J\\x1B]0;x\\x07"},
      {"C1 controls in UTF-8", "\xc2\x9b" "2J \xc2\x80\xc2\x9f", "\\xC2\\x9B2J \\xC2\\x80\\xC2\\x9F"},
      {"raw bytes of code page 437", "/srv/\x82t\x9b" "1m", "/srv/\\x82t\\x9B1m"},
      {"well-formed UTF-8 stays", "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80 \xc2\xa0",
       "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80 \xc2\xa0"},
      {"overlong, surrogate and cut sequences", "\xc0\xaf \xe0\x80\xaf \xed\xa0\x80 \xe2\x94",
       "\\xC0\\xAF \\xE0\\x80\\xAF \\xED\\xA0\\x80 \\xE2\\x94"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EscapedForTerminal(c.line), c.shown);
  }
}

TEST(EscapedForTerminal, AnAsciiTerminalGetsEveryByteAbove7FAsHex) {
  const struct {
    const char* name;
    std::string line;
    std::string shown;
  } cases[] = {
      {"plain text stays", "quorvel: open /srv/ra/FILES.RA: no such file", "quorvel: open /srv/ra/FILES.RA: no such file"},
      {"well-formed UTF-8 too", "/srv/caf\xc3\xa9 \xe2\x94\x80", "/srv/caf\\xC3\\xA9 \\xE2\\x94\\x80"},
      {"raw bytes of code page 437", "/srv/\x82t\x9b" "1m", "/srv/\\x82t\\x9B1m"},
      {"controls as ever", "a\x1b[2J\x07\x7f", "a\\x1B[2J\\x07\\x7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EscapedForTerminal(c.line, TerminalCharset::Ascii), c.shown);
  }
  std::string everyByte;
  for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
  // Where char is signed, a byte above 7F left unescaped is negative and fails the lower bound;
  // the cast prints it as 128 to 255.
  for (char c : EscapedForTerminal(everyByte, TerminalCharset::Ascii)) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(static_cast<unsigned char>(c));
  }
}

}  // namespace
}  // namespace quorvel
