// The key-hint row laid out from its hints: those on the left from column
// 2, two blanks apart, those at the right together, the last ending one
// column before the screen's last, on any width.

#include "screen/key_hints.h"

#include <gtest/gtest.h>

#include <array>

#include "screen/screen_checks.h"
#include "support/in_process_program.h"

namespace quorvel::testing {
namespace {

TEST(KeyHints, LeftHintsFollowEachOtherAndRightOnesEndBeforeTheLastColumn) {
  const std::array<KeyHint, 4> hints{{
      {.keys = "F1", .text = "Long Help"},
      {.keys = "F3", .text = "Find"},
      {.keys = "F9", .text = "Sort", .atRight = true},
      {.keys = "F10", .text = "Save & Quit", .atRight = true},
  }};
  for (const int columns : {80, 132}) {
    SCOPED_TRACE(columns);
    InProcessProgram p;
    p.device.setColumns(columns);
    ASSERT_EQ(p.console.Columns(), columns);
    p.console.CurrentAttr = 0x1F;
    p.console.ClearScreen();
    DrawKeyHints(p.console, hints);
    // The columns between the two groups: the row less " F1: Long Help  F3: Find",
    // "F9: Sort  F10: Save & Quit" and the last column.
    const int gap = columns - (1 + 13 + 2 + 8) - (8 + 2 + 16) - 1;
    ExpectRuns(p, 25, 1,
               {{" ", 7}, {"F1: ", 15}, {"Long Help", 7}, {"  ", 7}, {"F3: ", 15}, {"Find", 7},
                {std::string(static_cast<std::size_t>(gap), ' '), 7}, {"F9: ", 15}, {"Sort", 7}, {"  ", 7},
                {"F10: ", 15}, {"Save & Quit", 7}, {" ", 7}});
  }
}

}  // namespace
}  // namespace quorvel::testing
