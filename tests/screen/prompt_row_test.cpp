// The prompt row and the bottom row while F10 asks or refuses, on every
// width: the side bars at the screen's first and last column, the texts
// shortened only where the width needs it.

#include <gtest/gtest.h>

#include <string>

#include "app/key_table.h"
#include "lists/editor_fixture.h"
#include "screen/cannot_save_message.h"
#include "screen/main_screen.h"
#include "screen/prompt_row.h"
#include "screen/screen_checks.h"

namespace quorvel::testing {
namespace {

constexpr std::uint8_t V = 179;
constexpr int Widths[] = {80, 81, 101, 120, 132};

// The main screen of the default home at `columns` x 25; the prompt row is
// row 23, the bottom row 25.
struct WideScreen {
  explicit WideScreen(int columns) {
    f.device().setColumns(columns);
    DrawMainScreen(f.state().Console, f.state(), KeyHints());
  }
  EditorFixture f;
  TextConsole& console() { return f.state().Console; }
  const InProcessProgram& p() const { return f.program; }
};

std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

TEST(PromptRow, SpansTheWidthBetweenItsSideBars) {
  for (int columns : Widths) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    WideScreen s(columns);
    EXPECT_EQ(PromptTextWidth(s.console()), columns - 2);
    DrawPromptRow(s.console());
    ExpectRuns(s.p(), 23, 1, {{Cp(V) + Blanks(columns - 2) + Cp(V), 0x1B}});
    EXPECT_EQ(s.p().CursorColumn(), 2);
    EXPECT_EQ(s.p().CursorRow(), 23);
    EXPECT_EQ(s.console().CurrentAttr, PromptTextAttr);
  }
}

TEST(PromptRow, ARefusedSaveShortensItsNameOnlyWhereTheWidthNeedsIt) {
  // 79 characters: "Cannot save: ", the name, a blank and the reason
  // take 124 columns, 110 without the reason's DOS error.
  const std::string name = "/srv/" + std::string(70, 'x') + "/HDR";
  const std::string reason = "cannot be written (DOS error 5)";
  for (int columns : Widths) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    WideScreen s(columns);
    s.f.device().Type("x");
    ShowCannotSave(s.console(), name, reason);
    // Where the row is too short the DOS error goes first; then the name
    // keeps its first 7 characters and its last room - 10.
    const int width = columns - 2;
    const bool whole = width >= 124;
    const std::string shownReason = whole ? reason : "cannot be written";
    const int room = width - 13 - 1 - static_cast<int>(shownReason.size());
    const std::string shown =
        room >= 79 ? name : name.substr(0, 7) + "..." + name.substr(name.size() - static_cast<std::size_t>(room - 10));
    const std::string text = "Cannot save: " + shown + " " + shownReason;
    ASSERT_LE(static_cast<int>(text.size()), columns - 2);
    const int end = ExpectRuns(s.p(), 23, 1, {{Cp(V), 0x1B}, {text, PromptTextAttr}});
    ExpectRuns(s.p(), 23, end, {{Blanks(columns - end) + Cp(V), 0x1B}});
    ExpectRuns(s.p(), 25, 1, {{" Nothing has been changed.  Press any key..." + Blanks(columns - 44), 7}});
    EXPECT_EQ(s.f.device().keysLeft(), 0u);
  }
}

TEST(PromptRow, TheFileBaseRowShortensItsPathOnlyWhereTheWidthNeedsIt) {
  std::string path = "/srv/bbs/";
  for (int i = 0; i < 22; ++i) path += "dir/";
  path += "F";
  ASSERT_EQ(path.size(), 98u);
  for (int columns : Widths) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    WideScreen s(columns);
    DrawFileBaseRow(s.console(), path);
    // The last column stays blank, as under the key hints.
    const int room = columns - 1 - 12;
    const std::string shown =
        room >= 98 ? path : path.substr(0, 7) + "..." + path.substr(path.size() - static_cast<std::size_t>(room - 10));
    ExpectRuns(s.p(), 25, 1, {{" File base: " + shown + Blanks(columns - 12 - static_cast<int>(shown.size())), 7}});
    EXPECT_EQ(static_cast<int>(shown.size()), std::min(98, room));
  }
}

}  // namespace
}  // namespace quorvel::testing
