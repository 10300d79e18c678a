#pragma once
// The key-hint row at the bottom of the main screen.

#include <span>
#include <string_view>

#include "platform/console/text_console.h"

namespace quorvel {

// One hint: the key, a colon and a blank in white, then what the key does
// in grey. Hints stand from column 2 in their order, two blanks apart; those
// `atRight` stand together at the row's right end, the last of them ending
// one column before the screen's last.
struct KeyHint {
  std::string_view keys;
  std::string_view text;
  bool atRight = false;
};

// The row drawn anew (after a prompt that used it, too).
void DrawKeyHints(TextConsole& console, std::span<const KeyHint> hints);

}  // namespace quorvel
