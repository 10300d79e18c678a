// A new terminal height while the command loop or a window waits for a key:
// the screen is drawn again at once, before any key, at the new height, the
// cursor entry in view and on the detail line, an open window over it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_loop.h"
#include "lists/editor_fixture.h"
#include "lists/editor_keys.h"
#include "screen/screen_checks.h"

namespace quorvel::testing {
namespace {

constexpr std::uint8_t V = 179;

// Runs the loop until the scripted keys run out: the screen is then what the
// last redraw left, with no key read after it.
void RunUntilKeysRunOut(EditorFixture& f, const std::vector<Key>& keys) {
  TypeKeys(f.device(), keys);
  EXPECT_THROW(CommandLoop(f.state()), KeyScriptExhausted);
  EXPECT_EQ(f.device().keysLeft(), 0u);
}

// The left pane's row for OldList entry 118, record 120, as the cursor bar.
void ExpectLastEntryAsCursorRow(const InProcessProgram& p, int row) {
  ExpectRuns(p, row, 2, {{" 118 ", 15}, {" 120 ", 7}, {"Area 120", 11}});
}

// The detail line of record 120: group 2, securities 1200, 140 and 150.
void ExpectDetailLineOfLastEntry(const InProcessProgram& p, int row) {
  ExpectRuns(p, row, 2,
             {{"Group ", 31}, {"2  ", 30}, {"Sec. List ", 31}, {"1200", 30}, {" D/L ", 31}, {"140", 30},
              {" U/L ", 31}, {"150  ", 30}, {"Path ", 31}, {"C:\\FILES\\AREA120\\", 30}});
}

TEST(SizeChange, ShrinkingIsDrawnAtOnceWithTheCursorEntryShown) {
  EditorFixture f(DefaultAreas(), 50);
  const int framesBefore = f.device().frames();
  RunUntilKeysRunOut(f, {End, Resize(25)});
  const InProcessProgram& p = f.program;
  ASSERT_EQ(p.console.screen().rows(), 25);
  EXPECT_EQ(f.state().OldList.Top, 100);
  // List rows 3 to 21: entries 100 to 118, the cursor on the last row.
  ExpectRuns(p, 3, 2, {{" 100 ", 31}, {" 102 ", 23}, {"Area 102", 27}});
  ExpectLastEntryAsCursorRow(p, 21);
  ExpectDetailLineOfLastEntry(p, 23);
  ExpectRuns(p, 25, 2, {{"F1: ", 15}});
  EXPECT_GT(f.device().frames(), framesBefore + 1);  // shown, not only drawn
}

TEST(SizeChange, GrowingBackKeepsTopAndShowsTheCursorEntry) {
  EditorFixture f(DefaultAreas(), 50);
  RunUntilKeysRunOut(f, {End, Resize(25), Resize(50)});
  const InProcessProgram& p = f.program;
  ASSERT_EQ(p.console.screen().rows(), 50);
  EXPECT_EQ(f.state().OldList.Top, 100);
  ExpectLastEntryAsCursorRow(p, 21);
  ExpectRuns(p, 22, 1, {{Cp(V) + std::string(38, ' ') + Cp(V), 27}});  // beyond Count
  ExpectDetailLineOfLastEntry(p, 48);
  ExpectRuns(p, 50, 2, {{"F1: ", 15}});
}

TEST(SizeChange, AnOpenWindowIsDrawnAgainAtTheNewSize) {
  {
    SCOPED_TRACE("detail window, 25 to 50 rows");
    EditorFixture f;
    RunUntilKeysRunOut(f, {Tab, Resize(50)});
    const InProcessProgram& p = f.program;
    ASSERT_EQ(p.console.screen().rows(), 50);
    ExpectRuns(p, 4, 4, {{Cp(V) + " Name  : ", 48}, {"Area 1", 63}});
    ExpectRuns(p, 20, 26, {{"NotFlags:", 48}});
    EXPECT_EQ(p.Char(4, 21), 192);
    // The main screen at its new height around it.
    ExpectRuns(p, 22, 2, {{"  20 ", 31}, {"  22 ", 23}, {"Area 22", 27}});
    ExpectRuns(p, 48, 2, {{"Group ", 31}});
    ExpectRuns(p, 50, 2, {{"F1: ", 15}});
  }
  {
    SCOPED_TRACE("help box, 25 to 12 rows");
    EditorFixture f;
    RunUntilKeysRunOut(f, {F1, Resize(12)});
    const InProcessProgram& p = f.program;
    ASSERT_EQ(p.console.screen().rows(), 12);
    ExpectRuns(p, 6, 22, {{Cp(218), 49}});
    ExpectRuns(p, 12, 22, {{Cp(V) + " Ins       : Insert an empty area", 49}});
    ExpectRuns(p, 10, 2, {{"Group ", 31}});  // the detail line of the 12-row layout
  }
  {
    SCOPED_TRACE("the window's key still closes it");
    EditorFixture f;
    RunUntilKeysRunOut(f, {Tab, Resize(50), Plain('x')});
    const InProcessProgram& p = f.program;
    ExpectRuns(p, 4, 1, {{Cp(V), 27}, {"   2 ", 31}});
    EXPECT_EQ(f.state().OldList.Cursor, 1);
  }
}

TEST(SizeChange, APromptIsLeftAsItIsUntilItIsAnswered) {
  EditorFixture f;
  RunUntilKeysRunOut(f, {Esc, Resize(20)});
  const InProcessProgram& p = f.program;
  // Laying the screen out anew would wipe the question away: the last screen
  // is shown again as it was.
  EXPECT_EQ(p.console.screen().rows(), 25);
  ExpectRuns(p, 23, 2, {{"Abort ? (Y/n)", 0x1C}});
}

}  // namespace
}  // namespace quorvel::testing
