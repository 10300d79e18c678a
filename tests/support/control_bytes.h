#pragma once
// Strings as a damaged or hostile FILES.RA or CONFIG.RA may hold them: every
// control byte 1 to 31 and 127, terminal escape sequences, and the bytes that
// form C1 controls in UTF-8. The program must show each byte as its glyph.

#include <string>
#include <vector>

namespace quorvel::testing {

struct ControlByteString {
  const char* name;
  std::string bytes;  // at most 28, so that it fits the left pane whole
};

inline std::vector<ControlByteString> ControlByteStrings() {
  std::string low, high;
  for (int b = 1; b <= 15; ++b) low += static_cast<char>(b);
  for (int b = 16; b <= 31; ++b) high += static_cast<char>(b);
  high += '\x7f';
  return {
      {"bell, backspace, line feed, carriage return", "a\ab\bc\nd\re\a\a"},
      {"bytes 1 to 15", low},
      {"bytes 16 to 31 and 127", high},
      {"ESC sequences", "\x1b[2J\x1b[H\x1b]0;t\a\x1b[6n\x1b" "c"},
      {"C1 controls in UTF-8 and raw", "\xc2\x9b" "2J\xc2\x90\xc2\x9d\xc2\x85\x9b" "1m\x8d\x84"},
  };
}

}  // namespace quorvel::testing
