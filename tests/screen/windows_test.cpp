// The help box and the detail window over the main screen, and the key that
// closes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_loop.h"
#include "lists/editor_fixture.h"
#include "lists/editor_keys.h"
#include "screen/detail_window.h"
#include "screen/help_window.h"
#include "screen/main_screen.h"
#include "screen/screen_checks.h"

namespace quorvel::testing {
namespace {

constexpr std::uint8_t H = 196, V = 179;

std::string Line(int count) { return std::string(static_cast<std::size_t>(count), static_cast<char>(H)); }

// Runs the loop until the scripted keys run out: a window waits for its key.
void RunUntilKeysRunOut(EditorFixture& f, const std::vector<Key>& keys) {
  TypeKeys(f.device(), keys);
  EXPECT_THROW(CommandLoop(f.state()), KeyScriptExhausted);
}

std::vector<Cell> Cells(const InProcessProgram& p) {
  std::vector<Cell> cells;
  const ScreenBuffer& screen = p.console.screen();
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= 80; ++column) cells.push_back(screen.at(column, row));
  }
  return cells;
}

TEST(HelpWindow, DrawsTheBoxOverTheMainScreen) {
  EditorFixture f;
  RunUntilKeysRunOut(f, {F1});
  const InProcessProgram& p = f.program;
  const std::string texts[] = {
      "Arrow Keys: Move",           "Space     : Mark/Unmark at Cursor",
      "F8        : Unmark all",       "Tab       : Full data",
      "Enter     : Add file area(s)", "Ins       : Insert an empty area",
      "Del       : Delete entries",   "",
      "F2        : Make Semaphores",  "Esc       : Exit without save",
      "F10       : Save and exit"};
  ExpectRuns(p, 6, 22, {{Cp(218) + Line(36) + Cp(191), 49}});
  for (int row = 7; row <= 17; ++row) {
    const std::string& text = texts[row - 7];
    if (row == 14) {
      ExpectRuns(p, row, 22, {{Cp(195) + Line(36) + Cp(180), 49}});
      continue;
    }
    std::string inside = " " + text;
    inside.resize(36, ' ');
    ExpectRuns(p, row, 22, {{Cp(V) + inside + Cp(V), 49}});
  }
  ExpectRuns(p, 18, 22, {{Cp(192) + Line(36) + Cp(217), 49}});
  // The main screen stays around the box.
  EXPECT_EQ(p.Text(12, 5, 6), "Area 5");
  EXPECT_EQ(p.Char(21, 10), ' ');
  EXPECT_EQ(p.Attr(21, 10), 27);
  EXPECT_EQ(p.Char(80, 10), V);
  EXPECT_EQ(p.Attr(60, 10), 27);
  EXPECT_EQ(p.Text(12, 19, 7), "Area 19");
}

TEST(WaitForKey, TakesAnExtendedKeyWholeAndOneTypedAheadKeyCode) {
  const struct {
    const char* name;
    std::vector<Key> afterF1;
  } cases[] = {
      // Down closes the box whole: the cursor does not move.
      {"ExtendedKey", {Down}},
      // 'a' closes the box and the typed-ahead Space goes with it.
      {"TypedAheadKey", {Plain('a'), Space}},
      // 'a' closes it and takes the 0 of Down along: the scan code 80 then
      // reaches the loop as a plain key, which means nothing.
      {"TypedAheadExtendedKey", {Plain('a'), Down}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    TypeKeys(f.device(), {F1});
    TypeKeys(f.device(), c.afterF1);
    TypeKeys(f.device(), {Esc, Plain('y')});
    CommandLoop(f.state());
    EXPECT_EQ(f.device().keysLeft(), 0u);
    EXPECT_EQ(f.state().OldList.Marks[1], MarkNone);
    EXPECT_EQ(f.state().OldList.Cursor, 1);
  }

  // With nothing typed ahead, one ordinary key is all it takes.
  EditorFixture f;
  f.device().Type("a");
  ShowHelpWindow(f.state().Console);
  EXPECT_EQ(f.device().keysLeft(), 0u);
}

AreaSpec DetailArea() {
  AreaSpec spec = DefaultArea(5);
  spec.name = "Utilities: Disk Tools";
  spec.path = "/srv/ra/files/utils/";
  spec.group = 3;
  spec.altGroups[0] = 7;
  spec.altGroups[1] = 0;
  spec.altGroups[2] = 65535;
  return spec;
}

std::vector<AreaSpec> AreasWith(const AreaSpec& fifth) {
  std::vector<AreaSpec> areas = DefaultAreas();
  areas[4] = fifth;
  return areas;
}

// The frame and labels, the same for every entry.
void ExpectDetailBox(const InProcessProgram& p, const std::string& heading) {
  ExpectRuns(p, 3, 4,
             {{Cp(218) + Line(1), 48}, {" N" + Cp(167) + " ", 48}, {heading, 63},
              {Line(72 - 5 - static_cast<int>(heading.size())) + Cp(191), 48}});
  for (int row = 4; row <= 20; ++row) {
    EXPECT_EQ(p.Char(4, row), V);
    EXPECT_EQ(p.Attr(4, row), 48);
    EXPECT_EQ(p.Char(77, row), V);
    EXPECT_EQ(p.Attr(77, row), 48);
  }
  ExpectRuns(p, 21, 4, {{Cp(192) + Line(72) + Cp(217), 48}});
  ExpectRuns(p, 4, 5, {{" Name  : ", 48}});
  ExpectRuns(p, 5, 5, {{" Path  : ", 48}});
  ExpectRuns(p, 6, 5, {{" Groups: ", 48}});
  ExpectRuns(p, 7, 5, {{" ---more to be implemented---" + std::string(43, ' '), 48}});
  for (int row = 8; row <= 20; ++row) ExpectRuns(p, row, 5, {{std::string(72, ' '), 48}});
}

TEST(DetailWindow, ShowsTheCursorAreaOfTheLeftPane) {
  EditorFixture f(AreasWith(DetailArea()));
  f.state().OldList.Cursor = 3;  // record 5
  RunUntilKeysRunOut(f, {Tab});
  const InProcessProgram& p = f.program;
  ExpectDetailBox(p, "5 ");
  ExpectRuns(p, 4, 14, {{"Utilities: Disk Tools", 63}, {" ", 48}});
  ExpectRuns(p, 5, 14, {{"/srv/ra/files/utils/", 63}, {" ", 48}});
  ExpectRuns(p, 6, 14, {{"3 7 0 65535", 63}, {" ", 48}});
  // The main screen stays around the window.
  EXPECT_EQ(p.Text(1, 1, 10), "  Quorvel ");
  EXPECT_EQ(p.Char(1, 10), V);
  EXPECT_EQ(p.Attr(1, 10), 27);
}

TEST(DetailWindow, EmptyEntryAndDummyShowZeroRecords) {
  const struct {
    std::uint16_t slot;
    const char* heading;
  } cases[] = {{E, "none "}, {D, "concluding (dummy) "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    EditorFixture f;
    f.SetNewList({E}, "", c.slot == E ? 1 : 2);
    f.state().ActivePane = 2;
    RunUntilKeysRunOut(f, {Tab});
    ExpectDetailBox(f.program, c.heading);
    ExpectRuns(f.program, 4, 14, {{std::string(63, ' '), 48}});
    ExpectRuns(f.program, 5, 14, {{std::string(63, ' '), 48}});
    ExpectRuns(f.program, 6, 14, {{"0 0 0 0", 63}, {" ", 48}});
  }
}

TEST(DetailWindow, AllGroupsShowsAllWhateverTheGroupWords) {
  AreaSpec spec = DetailArea();
  spec.flags = 0xFF;
  EditorFixture f(AreasWith(spec));
  f.state().OldList.Cursor = 3;
  RunUntilKeysRunOut(f, {Tab});
  ExpectRuns(f.program, 6, 14, {{"ALL", 63}, {" ", 48}});

  spec.flags = 0xFE;  // only bit 0 counts
  EditorFixture g(AreasWith(spec));
  g.state().OldList.Cursor = 3;
  RunUntilKeysRunOut(g, {Tab});
  ExpectRuns(g.program, 6, 14, {{"3 7 0 65535", 63}});
}

TEST(DetailWindow, LongNameAndPathAreNeverCut) {
  AreaSpec spec = DetailArea();
  spec.name = std::string(40, 'N');
  spec.path = std::string(40, 'P');
  EditorFixture f(AreasWith(spec));
  f.state().OldList.Cursor = 3;
  RunUntilKeysRunOut(f, {Tab});
  ExpectRuns(f.program, 4, 14, {{std::string(40, 'N'), 63}, {" ", 48}});
  ExpectRuns(f.program, 5, 14, {{std::string(40, 'P'), 63}, {" ", 48}});
}

// In a FILES.RA that numbers its areas the heading shows the area number,
// from either pane.
TEST(DetailWindow, TheHeadingShowsTheAreaNumber) {
  AreaSpec spec = DetailArea();
  spec.areaNumber = 321;
  EditorFixture f(AreasWith(spec));
  f.state().NumbersAreas = true;
  f.state().OldList.Cursor = 3;  // record 5
  RunUntilKeysRunOut(f, {Tab});
  ExpectDetailBox(f.program, "321 ");
  f.SetNewList({E, 5}, "", 2);
  f.state().ActivePane = 2;
  RunUntilKeysRunOut(f, {Tab});
  ExpectDetailBox(f.program, "321 ");
}

// A length byte beyond the 40 characters of the field is damage: the path
// is shown as its 40 characters, never with the password that follows.
TEST(DetailWindow, APathLengthByteOf64ShowsItsFortyCharacters) {
  AreaSpec spec = DetailArea();
  spec.path = std::string(40, 'P') + std::string(24, 'X');
  EditorFixture f(AreasWith(spec));
  f.state().OldList.Cursor = 3;
  RunUntilKeysRunOut(f, {Tab});
  ExpectRuns(f.program, 5, 14, {{std::string(40, 'P'), 63}, {std::string(23, ' '), 48}});
}

TEST(DetailWindow, NoEntryUnderTheCursorGivesOneBellAndReadsNoKey) {
  EditorFixture f;
  ProgramState& state = f.state();
  state.ActivePane = 2;
  state.NewList.Cursor = 3;  // beyond Count 1
  DrawMainScreen(state, state);
  const std::vector<Cell> before = Cells(f.program);
  f.device().Type("x");
  ShowDetailWindow(state, state);
  EXPECT_EQ(f.device().bells(), 1);
  EXPECT_EQ(f.device().keysLeft(), 1u);
  EXPECT_EQ(Cells(f.program), before);
}

TEST(Windows, OnATerminalTooShortForThemOnlyTheRowsThatFitAreDrawn) {
  for (Key key : {F1, Tab}) {
    EditorFixture f(DefaultAreas(), 12);
    RunUntilKeysRunOut(f, {key});
    // Nothing scrolled: the title bar and the hints are where they were.
    EXPECT_EQ(f.program.Text(1, 1, 29), "  Quorvel for RA 2.5 Filebase");
    EXPECT_EQ(f.program.Text(2, 12, 2), "F1");
    if (key.code == 0) {
      EXPECT_EQ(f.program.Text(22, 12, 5), Cp(V) + " Ins");
      EXPECT_EQ(f.program.Text(64, 12, 5), "F10: ");
    } else {
      EXPECT_EQ(f.program.Text(4, 7, 5), Cp(V) + " ---");
      EXPECT_EQ(f.program.Char(4, 12), V);
      EXPECT_EQ(f.program.Char(77, 12), V);
    }
  }
}

}  // namespace
}  // namespace quorvel::testing
