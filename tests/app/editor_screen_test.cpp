// A new terminal size while the command loop, a window or a prompt waits
// for a key: the screen is drawn again at once, before any key, at the new
// height and width, the cursor entry in view and on the detail line, an
// open window or a prompt over it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/key_table.h"
#include "app/command_loop.h"
#include "demo_ra_system.h"
#include "lists/editor_fixture.h"
#include "lists/editor_keys.h"
#include "screen/detail_window.h"
#include "screen/main_screen.h"
#include "screen/screen_checks.h"
#include "support/small_demo.h"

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

// Every cell of the screen, row by row.
std::vector<Cell> ScreenCells(const InProcessProgram& p) {
  std::vector<Cell> cells;
  const ScreenBuffer& screen = p.console.screen();
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) cells.push_back(screen.at(column, row));
  }
  return cells;
}

// The screen that a program first drawn at `rows` x `columns` shows for the
// lists of `state`, with the detail window over it when `detail`.
std::vector<Cell> DrawnAt(const ProgramState& state, int rows, int columns, bool detail) {
  EditorFixture fresh(DefaultAreas(), rows);
  fresh.device().setColumns(columns);
  ProgramState& s = fresh.state();
  for (AreaList* list : {&s.OldList, &s.NewList}) {
    const AreaList& from = list == &s.OldList ? state.OldList : state.NewList;
    list->Count = from.Count;
    list->Slots = from.Slots;
    list->Marks = from.Marks;
    list->Top = from.Top;
    list->Cursor = from.Cursor;
  }
  s.ActivePane = state.ActivePane;
  DrawMainScreen(s.Console, s, KeyHints());
  if (detail) DrawDetailWindow(s.Console, s);
  return ScreenCells(fresh.program);
}

// From 132x43 to 80x25 and back, with no key after the resize: each time the
// screen is at once what a program started at that size shows, an open
// window with it.
TEST(SizeChange, ANewWidthIsDrawnAtOnceAsAtAStartOfThatSize) {
  const struct {
    const char* what;
    std::vector<Key> keys;
    int rows, columns;
    bool detail;
  } cases[] = {
      {"132x43 to 80x25", {End, Resize(25, 80)}, 25, 80, false},
      {"and back to 132x43", {End, Resize(25, 80), Resize(43, 132)}, 43, 132, false},
      {"the detail window, to 80x25", {End, Tab, Resize(25, 80)}, 25, 80, true},
      {"the detail window, back to 132x43", {End, Tab, Resize(25, 80), Resize(43, 132)}, 43, 132, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorFixture f(DefaultAreas(), 43);
    f.device().setColumns(132);
    RunUntilKeysRunOut(f, c.keys);
    const InProcessProgram& p = f.program;
    ASSERT_EQ(p.console.screen().columns(), c.columns);
    ASSERT_EQ(p.console.screen().rows(), c.rows);
    // The view followed the height and kept its Top when it grew back.
    EXPECT_EQ(f.state().OldList.Top, 100);
    EXPECT_TRUE(ScreenCells(p) == DrawnAt(f.state(), c.rows, c.columns, c.detail));
    EXPECT_EQ(p.Char(c.columns, 21), V);
    EXPECT_EQ(p.Text(c.columns - 16, c.rows, 16), "F10: Save & Quit");
    if (c.detail) {
      EXPECT_EQ(p.Char(c.columns == 80 ? 4 : 30, 3), 218);  // the window's corner, in the middle
    } else {
      ExpectLastEntryAsCursorRow(p, 21);
    }
  }
}

// Ctrl-Z: the device gets the screen as it stands; once the program is
// continued the screen is drawn anew, at the size the terminal has then, an
// open window with it, before any key.
TEST(SizeChange, AfterASuspensionTheScreenIsDrawnAnewAtTheSizeOfTheTerminalThen) {
  const struct {
    const char* what;
    std::vector<Key> keys;
    int rows;
    bool detail;
  } cases[] = {
      {"the main screen, same size", {End, Suspend()}, 25, false},
      {"the main screen, resized meanwhile", {End, Suspend(43)}, 43, false},
      {"the detail window, resized meanwhile", {End, Tab, Suspend(50)}, 50, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorFixture f;
    RunUntilKeysRunOut(f, c.keys);
    const InProcessProgram& p = f.program;
    ASSERT_EQ(f.device().suspensions(), 1);
    // What the terminal showed when the program stopped.
    const ScreenBuffer& stopped = f.device().suspendedScreen();
    ASSERT_EQ(stopped.rows(), 25);
    EXPECT_EQ(stopped.at(4, 3).ch == 218, c.detail) << "the detail window's corner";
    ASSERT_EQ(p.console.screen().rows(), c.rows);
    EXPECT_TRUE(ScreenCells(p) == DrawnAt(f.state(), c.rows, 80, c.detail));
    EXPECT_EQ(p.Text(64, c.rows, 16), "F10: Save & Quit");
  }
  {
    SCOPED_TRACE("the help box");
    EditorFixture f;
    RunUntilKeysRunOut(f, {F1, Suspend(12)});
    const InProcessProgram& p = f.program;
    ASSERT_EQ(p.console.screen().rows(), 12);
    ExpectRuns(p, 6, 22, {{Cp(218), 49}});
    ExpectRuns(p, 10, 2, {{"Group ", 31}});
  }
  {
    SCOPED_TRACE("a prompt stands again, with what was typed, at the size of the terminal then");
    EditorFixture f;
    RunUntilKeysRunOut(f, {F3, Plain('a'), Suspend(43)});
    EXPECT_EQ(f.device().suspensions(), 1);
    ASSERT_EQ(f.program.console.screen().rows(), 43);
    ExpectRuns(f.program, 41, 2, {{"Find: a", 0x1C}});
    EXPECT_EQ(f.program.CursorColumn(), 9);
    EXPECT_EQ(f.program.CursorRow(), 41);
    ExpectRuns(f.program, 43, 2, {{"F1: ", 15}});
  }
}

// A new terminal size while a prompt stands: the whole screen is laid out
// anew at once at that size, the prompt on its new row with what was typed
// into it so far and the cursor where typing goes on, F10's file base on the
// bottom row; the answer keys then work as before. Each prompt is resized
// smaller and larger.
TEST(SizeChange, APromptStandsAgainAtTheNewSizeWithWhatWasTyped) {
  struct Case {
    const char* what;
    std::vector<Key> keys;  // up to the prompt, with what is typed into it
    std::string prompt;     // on the prompt row from column 2
    int cursorColumn;
    bool fileBaseRow;       // the bottom row shows the file base, not the hints
    std::vector<Key> answer;
  };
  const Case cases[] = {
      {"the abort question", {Esc}, "Abort ? (Y/n)  ", 16, false, {Plain('n')}},
      {"the count prompt", {Backspace, Plain('1'), Plain('2')}, "Insert how many empty entries ? (up to 9999) 12",
       49, false, {Enter}},
      {"Find", {F3, Plain('#'), Plain('5')}, "Find: #5", 10, false, {Enter}},
      {"F10's question", {Enter, F10}, "4 area(s) not in the new list will be dropped. Save ? (y/N)  ", 62, true,
       {Plain('n')}},
  };
  const struct {
    int rows, columns;
  } sizes[] = {{20, 80}, {43, 132}};
  for (const Case& c : cases) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(size.columns) + "x" + std::to_string(size.rows));
      TempDirectory dir;
      demo::WriteDemoRaSystem(dir.path(), SmallDemo());
      InProcessOptions options;
      options.variables["RA"] = dir.path().string();
      InProcessProgram p(options);
      TypeKeys(p.device, c.keys);
      TypeKeys(p.device, {Resize(size.rows, size.columns)});
      bool looked = false;
      p.device.Pause([&] {
        looked = true;
        const int promptRow = size.rows - 2;
        ASSERT_EQ(p.console.screen().rows(), size.rows);
        ASSERT_EQ(p.console.screen().columns(), size.columns);
        EXPECT_EQ(p.Text(3, 1, 27), "Quorvel for RA 2.5 Filebase");
        EXPECT_EQ(p.Char(1, promptRow - 1), 195);  // the divider of the new layout
        EXPECT_EQ(p.Char(1, size.rows - 1), 192);  // its bottom border
        ExpectRuns(p, promptRow, 1, {{Cp(V), 0x1B}, {c.prompt, 0x1C}});
        EXPECT_EQ(p.Char(size.columns, promptRow), V);
        EXPECT_EQ(p.CursorColumn(), c.cursorColumn);
        EXPECT_EQ(p.CursorRow(), promptRow);
        EXPECT_EQ(p.console.screen().cursorShape, NormalCursor);
        if (c.fileBaseRow) {
          EXPECT_EQ(p.TrimmedRow(size.rows), " File base: " + (dir.path() / "FILEBASE").string());
        } else {
          EXPECT_EQ(p.Text(2, size.rows, 13), "F1: Long Help");
        }
      });
      TypeKeys(p.device, c.answer);
      // Answered, the prompt is gone from the screen of the new size.
      p.device.Pause([&] {
        EXPECT_EQ(p.Text(2, size.rows - 2, 6), "Group ");
        EXPECT_EQ(p.Text(size.columns - 16, size.rows, 16), "F10: Save & Quit");
      });
      TypeKeys(p.device, {Esc, Plain('y')});
      EXPECT_EQ(p.Run(), 0);
      EXPECT_TRUE(looked);
      EXPECT_EQ(p.device.keysLeft(), 0u);
      // What the answer did.
      EXPECT_EQ(p.state.NewList.Count, std::string(c.what) == "the count prompt" ? 13 : c.fileBaseRow ? 2 : 1);
      EXPECT_EQ(p.state.OldList.Cursor, std::string(c.what) == "Find" ? 4 : 1);
    }
  }
}

}  // namespace
}  // namespace quorvel::testing
