// The main screen, cell by cell: glyphs and attributes of the frame, the
// captions and markers, the list rows of every mark and row kind, the detail
// line with its shortened path, and the layout on every screen height.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/key_table.h"
#include "lists/editor_fixture.h"
#include "screen/main_screen.h"
#include "screen/screen_checks.h"
#include "support/control_bytes.h"

namespace quorvel::testing {
namespace {

constexpr std::uint8_t H = 196, V = 179;

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A number right-aligned in 4 columns and a blank.
std::string Field(int n) {
  std::string text = std::to_string(n);
  return std::string(text.size() < 4 ? 4 - text.size() : 0, ' ') + text + " ";
}

// Distinct characters, so that any cut in the wrong place shows.
std::string Letters(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

// The frame of one list row in a pane whose row is beyond its Count.
void ExpectBlankPaneRow(const InProcessProgram& p, int row, int leftBorder) {
  ExpectRuns(p, row, leftBorder, {{Cp(V) + std::string(38, ' ') + Cp(V), 27}});
}

void ExpectFixedRows(const InProcessProgram& p, int lastRow) {
  ExpectRuns(p, 1, 1, {{Padded("  Quorvel for RA 2.5 Filebase", 80), 30}});
  ExpectRuns(p, lastRow - 2, 1,
             {{Cp(195) + std::string(38, static_cast<char>(H)) + Cp(193) + Cp(193) +
                   std::string(38, static_cast<char>(H)) + Cp(180),
               27}});
  EXPECT_EQ(p.Char(1, lastRow - 1), V);
  EXPECT_EQ(p.Attr(1, lastRow - 1), 27);
  EXPECT_EQ(p.Char(80, lastRow - 1), V);
  EXPECT_EQ(p.Attr(80, lastRow - 1), 27);
  ExpectRuns(p, lastRow, 1, {{Cp(192) + std::string(78, static_cast<char>(H)) + Cp(217), 27}});
  ExpectRuns(p, lastRow + 1, 1,
             {{" ", 7}, {"F1: ", 15}, {"Long Help", 7}, {std::string(49, ' '), 7}, {"F10: ", 15},
              {"Save & Quit", 7}, {" ", 7}});
}

// The records come from what start-up read: with FILES.RA gone the screen
// and the detail window show the same areas.
TEST(MainScreen, TheScreenReadsNoFile) {
  EditorFixture f;
  DrawMainScreen(f.state().Console, f.state(), KeyHints());
  auto rows = [&] {
    std::vector<std::string> all;
    for (int row = 1; row <= 25; ++row) all.push_back(f.program.Row(row));
    return all;
  };
  const std::vector<std::string> before = rows();
  f.state().Files.CloseFile(f.state().FilesFile);
  std::filesystem::remove(f.filesRa());
  DrawMainScreen(f.state().Console, f.state(), KeyHints());
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(f.program.Text(12, 3, 6), "Area 1");
}

// On a terminal wider than 80 columns the title row ends with the RA home's
// host path, one column before the last, in the title's colour: whole where
// it fits, shortened in its middle where not, bytes that are not printable
// ASCII as '?'. On 80 columns the title row is as it always was.
TEST(MainScreen, TheTitleRowShowsTheRaHomeOnAWideScreen) {
  const std::string title = "  Quorvel for RA 2.5 Filebase";
  const std::string longHome = "/srv/bbs/" + Letters(120) + "/ra";
  const struct {
    const char* what;
    int columns;
    std::string home;
    std::string shown;  // "" for none
  } cases[] = {
      {"80 columns", 80, "/srv/ra", ""},
      {"132 columns", 132, "/srv/ra", "/srv/ra"},
      {"81 columns", 81, "/home/sysop/dosemu/drive_c/RA", "/home/sysop/dosemu/drive_c/RA"},
      // 132 - 1 - 29 - 2 = 100 columns: the first 7, "...", the last 90.
      {"too long", 132, longHome, longHome.substr(0, 7) + "..." + longHome.substr(longHome.size() - 90)},
      {"bytes that are not printable ASCII", 100, std::string("/srv/\x1b[2J\a\x82\x7f/ra"), "/srv/?[2J???" "/ra"},
      {"no home known", 132, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorFixture f;
    f.device().setColumns(c.columns);
    DrawMainScreen(f.state().Console, f.state(), KeyHints(), c.home);
    const InProcessProgram& p = f.program;
    const int end = c.columns - 1;
    const int start = end - static_cast<int>(c.shown.size()) + 1;
    ExpectRuns(p, 1, 1, {{Padded(title, static_cast<std::size_t>(start - 1)), 30}, {c.shown, 30},
                         {std::string(static_cast<std::size_t>(c.columns - end), ' '), 30}});
    EXPECT_LE(c.shown.size(), static_cast<std::size_t>(c.columns - 1 - 31));
  }
}

TEST(MainScreen, StartStateOnTwentyFiveRowsCellByCell) {
  EditorFixture f;
  DrawMainScreen(f.state().Console, f.state(), KeyHints());
  const InProcessProgram& p = f.program;
  ExpectFixedRows(p, 24);

  // Row 2: frame, both captions, the markers around the active left caption.
  ExpectRuns(p, 2, 1,
             {Repeated(218, 1, 27), Repeated(H, 5, 27), {" ", 155}, Repeated(16, 3, 155),
              {" Old Area Listing ", 155}, Repeated(17, 3, 155), {" ", 155}, Repeated(H, 7, 27),
              Repeated(191, 1, 27), Repeated(218, 1, 27), Repeated(H, 9, 27),
              {" New Area Listing ", 27}, Repeated(H, 11, 27), Repeated(191, 1, 27)});

  // Left pane: the cursor bar on entry 1, then ordinary rows; index and
  // record number differ from entry 3 on.
  ExpectRuns(p, 3, 1,
             {{Cp(V), 27}, {"   1 ", 15}, {"   1 ", 7}, {Padded("Area 1", 28), 11}, {Cp(V), 27}});
  ExpectRuns(p, 4, 2, {{"   2 ", 31}, {"   2 ", 23}, {Padded("Area 2", 28), 27}});
  ExpectRuns(p, 5, 2, {{"   3 ", 31}, {"   5 ", 23}, {Padded("Area 5", 28), 27}});
  ExpectRuns(p, 21, 2, {{"  19 ", 31}, {"  21 ", 23}, {Padded("Area 21", 28), 27}});

  // Right pane: only the dummy, as a cursor bar, then blank rows.
  ExpectRuns(p, 3, 41,
             {{Cp(V), 27}, {"   1 ", 15}, {"[LAST (DUMMY)]" + std::string(19, ' '), 11}, {Cp(V), 27}});
  for (int row = 4; row <= 21; ++row) ExpectBlankPaneRow(p, row, 41);

  // The detail line describes the left pane's cursor entry.
  const int end = ExpectRuns(p, 23, 2,
                             {{"Group ", 31}, {"2", 30}, {"  ", 30}, {"Sec. List ", 31}, {"10", 30},
                              {" D/L ", 31}, {"21", 30}, {" U/L ", 31}, {"31", 30}, {"  ", 30},
                              {"Path ", 31}, {"C:\\FILES\\AREA1\\", 30}});
  for (int column = end; column <= 79; ++column) {
    EXPECT_EQ(p.Char(column, 23), ' ');
    EXPECT_EQ(p.Attr(column, 23), 27);
  }
}

TEST(MainScreen, RightPaneActiveMovesMarkersAndDetailLine) {
  EditorFixture f;
  f.SetNewList({5, E}, "", 2);
  f.state().ActivePane = 2;
  DrawMainScreen(f.state().Console, f.state(), KeyHints());
  const InProcessProgram& p = f.program;
  ExpectRuns(p, 2, 1,
             {Repeated(218, 1, 27), Repeated(H, 9, 27), {" Old Area Listing ", 27}, Repeated(H, 11, 27),
              Repeated(191, 1, 27), Repeated(218, 1, 27), Repeated(H, 5, 27), {" ", 155},
              Repeated(16, 3, 155), {" New Area Listing ", 155}, Repeated(17, 3, 155), {" ", 155},
              Repeated(H, 7, 27), Repeated(191, 1, 27)});
  ExpectRuns(p, 3, 42, {{"   1 ", 31}, {Padded("Area 5", 33), 27}});
  ExpectRuns(p, 4, 42, {{"   2 ", 15}, {Padded("[EMPTY]", 33), 11}});
  ExpectRuns(p, 5, 42, {{"   3 ", 31}, {Padded("[LAST (DUMMY)]", 33), 27}});
  // The left pane keeps its cursor bar while inactive.
  ExpectRuns(p, 3, 2, {{"   1 ", 15}, {"   1 ", 7}, {Padded("Area 1", 28), 11}});

  // An empty entry has all four numbers 0 and nothing after "Path ".
  const int end = ExpectRuns(p, 23, 2,
                             {{"Group ", 31}, {"0", 30}, {"  ", 30}, {"Sec. List ", 31}, {"0", 30},
                              {" D/L ", 31}, {"0", 30}, {" U/L ", 31}, {"0", 30}, {"  ", 30},
                              {"Path ", 31}});
  ExpectRuns(p, 23, end, {{std::string(80 - end, ' '), 27}, {Cp(V), 27}});

  f.state().NewList.Cursor = 3;
  DrawMainScreen(f.state().Console, f.state(), KeyHints());
  ExpectRuns(p, 23, 2, {{"Group ", 31}, {"0", 30}, {"  ", 30}, {"Sec. List ", 31}, {"0", 30}});
  EXPECT_EQ(p.Text(2, 23, 40), Padded("Group 0  Sec. List 0 D/L 0 U/L 0  Path ", 40));
}

TEST(MainScreen, EveryMarkAndRowKindHasItsAttributes) {
  const struct {
    char mark;
    bool cursor;
    std::uint8_t number, record, name;   // left pane
    std::uint8_t rightNumber, rightName;  // right pane
  } cases[] = {
      {'.', false, 31, 23, 27, 31, 27}, {'.', true, 15, 7, 11, 15, 11},
      {'S', false, 30, 22, 30, 30, 30}, {'S', true, 14, 6, 14, 14, 14},
      // MarkTaken belongs to the left pane; the right pane draws it unmarked.
      {'T', false, 24, 16, 24, 31, 27}, {'T', true, 8, 0, 8, 15, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("mark ") + c.mark + (c.cursor ? ", cursor row" : ", ordinary row"));
    EditorFixture f;
    ProgramState& state = f.state();
    const std::string marks(1, c.mark);
    f.SetNewList({7, 8}, marks, c.cursor ? 1 : 2);
    EditorFixture::SetMarks(state.OldList, marks);
    state.OldList.Cursor = c.cursor ? 1 : 2;
    DrawMainScreen(state.Console, state, KeyHints());
    ExpectRuns(f.program, 3, 2, {{"   1 ", c.number}, {"   1 ", c.record}, {Padded("Area 1", 28), c.name}});
    ExpectRuns(f.program, 3, 42, {{"   1 ", c.rightNumber}, {Padded("Area 7", 33), c.rightName}});
  }
}

TEST(MainScreen, NamesAreCutOrFilledToThePaneWidth) {
  std::vector<WantedArea> areas;
  for (int length : {28, 29, 33, 34, 40}) {
    WantedArea wanted = DefaultArea(static_cast<unsigned>(areas.size() + 1));
    wanted.name = Letters(length);
    areas.push_back(wanted);
  }
  EditorFixture f(areas);
  f.SetNewList({1, 2, 3, 4, 5});
  DrawMainScreen(f.state().Console, f.state(), KeyHints());
  const InProcessProgram& p = f.program;
  const int lengths[] = {28, 29, 33, 34, 40};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("name of " + std::to_string(lengths[i]));
    const std::string name = Letters(lengths[i]);
    EXPECT_EQ(p.Text(12, 3 + i, 28), name.substr(0, 28));
    EXPECT_EQ(p.Char(40, 3 + i), V);
    EXPECT_EQ(p.Text(47, 3 + i, 33), Padded(name.substr(0, 33), 33));
    EXPECT_EQ(p.Char(80, 3 + i), V);
  }
}

TEST(MainScreen, NamesAndPathsAreShownByteForByteAndStayInTheirFields) {
  for (const ControlByteString& c : ControlByteStrings()) {
    SCOPED_TRACE(c.name);
    std::vector<WantedArea> areas = DefaultAreas();
    areas[0].name = c.bytes;
    areas[0].path = c.bytes;
    EditorFixture f(areas);
    f.SetNewList({1});
    DrawMainScreen(f.state().Console, f.state(), KeyHints());
    const InProcessProgram& p = f.program;
    // Left pane: the cursor row; right pane: its cursor row on record 1.
    ExpectRuns(p, 3, 1, {{Cp(V), 27}, {"   1 ", 15}, {"   1 ", 7}, {Padded(c.bytes, 28), 11}, {Cp(V), 27}});
    ExpectRuns(p, 3, 41, {{Cp(V), 27}, {"   1 ", 15}, {Padded(c.bytes, 33), 11}, {Cp(V), 27}});
    // The detail line of record 1: group 2, securities 10, 21 and 31.
    const int pathColumn =
        ExpectRuns(p, 23, 1, {{Cp(V), 27}, {"Group ", 31}, {"2  ", 30}, {"Sec. List ", 31}, {"10", 30},
                              {" D/L ", 31}, {"21", 30}, {" U/L ", 31}, {"31  ", 30}, {"Path ", 31}});
    const int end = ExpectRuns(p, 23, pathColumn, {{c.bytes, 30}});
    ExpectRuns(p, 23, end, {{std::string(static_cast<std::size_t>(80 - end), ' '), 27}, {Cp(V), 27}});
    // Nothing moved: the rows around are intact, and no bell rang.
    ExpectRuns(p, 4, 1, {{Cp(V), 27}, {"   2 ", 31}, {"   2 ", 23}, {Padded("Area 2", 28), 27}});
    ExpectRuns(p, 24, 1, {{Cp(192) + std::string(78, static_cast<char>(H)) + Cp(217), 27}});
    EXPECT_EQ(f.device().bells(), 0);
  }
}

TEST(MainScreen, PathIsShortenedOnlyBeyondItsRoom) {
  // Single-digit numbers put the path at column 41 (room 39); five-digit
  // numbers at column 57 (room 23). A length byte beyond the field's 40
  // characters is read as 40: the bytes after them are other fields.
  const struct {
    std::uint16_t number;
    int length;
    int room;
  } cases[] = {{1, 39, 39}, {1, 40, 39}, {1, 64, 39}, {65535, 23, 23}, {65535, 24, 23}, {65535, 64, 23}};
  for (const auto& c : cases) {
    SCOPED_TRACE("path of " + std::to_string(c.length) + " with room " + std::to_string(c.room));
    WantedArea wanted = DefaultArea(1);
    wanted.group = wanted.listSecurity = wanted.downloadSecurity = wanted.uploadSecurity = c.number;
    wanted.path = Letters(c.length);
    EditorFixture f({wanted});
    DrawMainScreen(f.state().Console, f.state(), KeyHints());
    const int length = std::min(c.length, 40);
    const std::string path = wanted.path.substr(0, static_cast<std::size_t>(length));
    const std::string shown = length <= c.room
                                  ? path
                                  : path.substr(0, 7) + "..." +
                                        path.substr(static_cast<std::size_t>(length - (c.room - 10)));
    ASSERT_EQ(static_cast<int>(shown.size()), std::min(length, c.room));
    const int start = 80 - c.room;
    EXPECT_EQ(f.program.Text(start - 5, 23, 5), "Path ");
    ExpectRuns(f.program, 23, start, {{shown, 30}});
    if (length >= c.room) {
      EXPECT_EQ(f.program.Char(79, 23), static_cast<std::uint8_t>(shown.back()));
    }
    EXPECT_EQ(f.program.Char(80, 23), V);
    EXPECT_EQ(f.program.Attr(80, 23), 27);
  }
  EXPECT_EQ(ShortenedPath("C:\\FILES\\UTILITIES\\DISK\\TOOLS\\", 23), "C:\\FILE...S\\DISK\\TOOLS\\");
}

// In a FILES.RA that numbers its areas the left pane shows each area's
// number, not its record number, whichever pane is active; a five-digit
// number shifts its row.
TEST(MainScreen, TheLeftPaneShowsAreaNumbers) {
  std::vector<WantedArea> areas = {DefaultArea(1), DefaultArea(2), DefaultArea(3)};
  areas[0].areaNumber = 40;
  areas[1].areaNumber = 7;
  areas[2].areaNumber = 12345;
  EditorFixture f(areas);
  f.state().Areas.NumbersAreas = true;
  f.SetNewList({3, 1});
  for (std::uint8_t pane : {1, 2}) {
    SCOPED_TRACE("active pane " + std::to_string(pane));
    f.state().ActivePane = pane;
    DrawMainScreen(f.state().Console, f.state(), KeyHints());
    ExpectRuns(f.program, 3, 2, {{"   1 ", 15}, {"  40 ", 7}, {Padded("Area 1", 28), 11}});
    ExpectRuns(f.program, 4, 2, {{"   2 ", 31}, {"   7 ", 23}, {Padded("Area 2", 28), 27}});
    ExpectRuns(f.program, 5, 2, {{"   3 ", 31}, {"12345 ", 23}, {Padded("Area 3", 28), 27}});
    // The right pane shows no number but its index.
    ExpectRuns(f.program, 3, 42, {{"   1 ", 15}, {Padded("Area 3", 33), 11}});
  }
}

TEST(MainScreen, FiveDigitNumbersShiftTheirRowToTheRight) {
  // 10000 records, the last one in use; both lists hold 10000 entries.
  std::vector<WantedArea> areas(10000);
  areas.back() = DefaultArea(10000);
  areas.back().name = Letters(40);
  EditorFixture f(areas);
  ProgramState& state = f.state();
  for (std::uint16_t i = 1; i <= MaxSlots; ++i) state.OldList.Slots[i] = i;
  state.OldList.Count = MaxSlots;
  state.OldList.Cursor = MaxSlots;
  state.OldList.Top = MaxSlots - 18;
  f.SetNewList(std::vector<std::uint16_t>(MaxSlots - 1, E), "", MaxSlots, MaxSlots - 18);
  DrawMainScreen(state.Console, state, KeyHints());
  const InProcessProgram& p = f.program;

  // Left: index, record number and name each one column further, the name
  // reaching over the border at 40 into column 41.
  ExpectRuns(p, 21, 2, {{"10000 ", 15}, {"10000 ", 7}, {Letters(28), 11}});
  // Right: the index takes 5 columns and the name ends on column 80.
  ExpectRuns(p, 21, 42, {{"10000 ", 15}, {Padded("[LAST (DUMMY)]", 33), 11}});
  // The row above has four-digit numbers and its borders.
  ExpectRuns(p, 20, 1, {{Cp(V), 27}, {"9999 ", 31}, {"9999 ", 23}});
  EXPECT_EQ(p.Char(40, 20), V);
  EXPECT_EQ(p.Char(41, 20), V);
  EXPECT_EQ(p.Char(80, 20), V);
}

TEST(MainScreen, ListShorterThanThePaneLeavesBlankFramedRows) {
  std::vector<WantedArea> areas;
  for (unsigned n = 1; n <= 5; ++n) areas.push_back(DefaultArea(n));
  EditorFixture f(areas);
  DrawMainScreen(f.state().Console, f.state(), KeyHints());
  ExpectRuns(f.program, 7, 2, {{"   5 ", 31}, {"   5 ", 23}, {Padded("Area 5", 28), 27}});
  for (int row = 8; row <= 21; ++row) {
    ExpectBlankPaneRow(f.program, row, 1);
    ExpectBlankPaneRow(f.program, row, 41);
  }
}

TEST(MainScreen, CursorOutsideTheViewLeavesTheDetailLineBlank) {
  EditorFixture f;
  f.state().OldList.Cursor = 40;  // beyond the 19 rows from Top 1
  DrawMainScreen(f.state().Console, f.state(), KeyHints());
  ExpectRuns(f.program, 23, 1, {{Cp(V) + std::string(78, ' ') + Cp(V), 27}});
  ExpectRuns(f.program, 3, 2, {{"   1 ", 31}});
}

TEST(MainScreen, LayoutFollowsTheHeightAtEveryRedraw) {
  for (int rows : {7, 8, 25, 43, 50}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    EditorFixture f(DefaultAreas(), rows);
    ProgramState& state = f.state();
    const int lastRow = rows - 1;
    // The Cursor on the last visible row: the detail line follows it.
    state.OldList.Cursor = static_cast<std::uint16_t>(lastRow - 5);
    DrawMainScreen(state.Console, state, KeyHints());
    const InProcessProgram& p = f.program;
    ExpectFixedRows(p, lastRow);
    for (int row = 3; row <= lastRow - 3; ++row) {
      const int n = row - 2;
      const bool cursor = n == lastRow - 5;
      ExpectRuns(p, row, 1, {{Cp(V), 27}, {Field(n), static_cast<std::uint8_t>(cursor ? 15 : 31)}});
    }
    const int record = lastRow - 5 <= 2 ? lastRow - 5 : lastRow - 3;
    const std::string detail = "Group " + std::to_string(record % 7 + 1) + "  Sec. List " +
                               std::to_string(10 * record) + " ";
    EXPECT_EQ(p.Text(2, lastRow - 1, static_cast<int>(detail.size())), detail);
  }

  // A terminal resized between two redraws gets the new layout at once.
  EditorFixture f;
  DrawMainScreen(f.state().Console, f.state(), KeyHints());
  f.device().setRows(43);
  DrawMainScreen(f.state().Console, f.state(), KeyHints());
  ExpectFixedRows(f.program, 42);
  EXPECT_EQ(f.program.Text(2, 39, 5), "  37 ");
}

// The layout on terminals wider than 80 columns: the panes split the width,
// each keeps its fields at their places from its left border, its title
// stands by the rule of 80 columns, and a name shows up to its 40 characters.
struct WideLayout {
  int columns, rows;
  int leftWidth;      // the left pane: columns 1 to leftWidth; the right one the rest
  int oldTitle;       // the first column of " Old Area Listing "
  int newTitle;       // of " New Area Listing "
  int leftName;       // the name fields' widths
  int rightName;
};

constexpr WideLayout WideLayouts[] = {
    {81, 25, 40, 11, 51, 28, 34},
    {101, 30, 50, 16, 66, 38, 40},
    {120, 30, 60, 21, 81, 40, 40},
    {132, 43, 66, 24, 90, 40, 40},
};

std::string LineOf(int count) { return std::string(static_cast<std::size_t>(count), static_cast<char>(H)); }

// Row 2 from `from` to `to`, a pane's top border with its title at `title`;
// with `active` the markers around it.
void ExpectPaneTop(const InProcessProgram& p, int from, int to, int title, const std::string& text, bool active) {
  std::vector<Run> runs{Repeated(218, 1, 27)};
  if (active) {
    runs.push_back({LineOf(title - 4 - from - 1), 27});
    runs.push_back({" " + Cp(16) + Cp(16) + Cp(16) + text + Cp(17) + Cp(17) + Cp(17) + " ", 155});
    runs.push_back({LineOf(to - (title + 22)), 27});
  } else {
    runs.push_back({LineOf(title - from - 1), 27});
    runs.push_back({text, 27});
    runs.push_back({LineOf(to - (title + 18)), 27});
  }
  runs.push_back(Repeated(191, 1, 27));
  EXPECT_EQ(ExpectRuns(p, 2, from, runs), to + 1);
}

TEST(MainScreen, WideTerminalsSplitTheWidthBetweenThePanes) {
  WantedArea wanted = DefaultArea(1);
  wanted.name = Letters(40);
  wanted.path = Letters(40);
  std::vector<WantedArea> areas = DefaultAreas();
  areas[0] = wanted;
  for (const WideLayout& w : WideLayouts) {
    SCOPED_TRACE(std::to_string(w.columns) + "x" + std::to_string(w.rows));
    EditorFixture f(areas, w.rows);
    f.device().setColumns(w.columns);
    f.SetNewList({1, 2});
    const InProcessProgram& p = f.program;
    const int lastRow = w.rows - 1;
    const int right = w.leftWidth + 1;  // the right pane's left border
    const int rightWidth = w.columns - w.leftWidth;

    for (std::uint8_t pane : {1, 2}) {
      SCOPED_TRACE("active pane " + std::to_string(pane));
      f.state().ActivePane = pane;
      DrawMainScreen(f.state().Console, f.state(), KeyHints());
      ASSERT_EQ(p.console.screen().columns(), w.columns);

      ExpectRuns(p, 1, 1, {{Padded("  Quorvel for RA 2.5 Filebase", static_cast<std::size_t>(w.columns)), 30}});
      ExpectPaneTop(p, 1, w.leftWidth, w.oldTitle, " Old Area Listing ", pane == 1);
      ExpectPaneTop(p, right, w.columns, w.newTitle, " New Area Listing ", pane == 2);

      // Entry 1 in both panes: the name of 40 characters as far as its field
      // goes, then the pane's further columns blank.
      ExpectRuns(p, 3, 1,
                 {{Cp(V), 27}, {"   1 ", 15}, {"   1 ", 7}, {Letters(w.leftName), 11},
                  {std::string(static_cast<std::size_t>(w.leftWidth - 12 - w.leftName), ' '), 27}, {Cp(V), 27},
                  {Cp(V), 27}, {"   1 ", 15}, {Letters(w.rightName), 11},
                  {std::string(static_cast<std::size_t>(rightWidth - 7 - w.rightName), ' '), 27}, {Cp(V), 27}});
      ExpectRuns(p, 4, right, {{Cp(V), 27}, {"   2 ", 31}, {Padded("Area 2", static_cast<std::size_t>(w.rightName)), 27}});
      ExpectRuns(p, 5, right, {{Cp(V), 27}, {"   3 ", 31}, {Padded("[LAST (DUMMY)]", static_cast<std::size_t>(w.rightName)), 27}});
      for (int row = 6; row <= lastRow - 3; ++row) {
        ExpectRuns(p, row, right, {{Cp(V) + std::string(static_cast<std::size_t>(rightWidth - 2), ' ') + Cp(V), 27}});
      }
      ExpectRuns(p, lastRow - 2, 1,
                 {{Cp(195) + LineOf(w.leftWidth - 2) + Cp(193) + Cp(193) + LineOf(rightWidth - 2) + Cp(180), 27}});

      // The detail line of entry 1 (record 1 in both lists): its path of 40
      // characters from column 44, whole where the row holds it (from 84
      // columns on), then blanks up to the border in the last column.
      const int room = w.columns - 44;
      const std::string path = room >= 40 ? Letters(40) : Letters(7) + "..." + Letters(40).substr(50 - room);
      const int end = ExpectRuns(p, lastRow - 1, 1,
                                 {{Cp(V), 27}, {"Group ", 31}, {"2  ", 30}, {"Sec. List ", 31}, {"10", 30},
                                  {" D/L ", 31}, {"21", 30}, {" U/L ", 31}, {"31  ", 30}, {"Path ", 31},
                                  {path, 30}});
      ExpectRuns(p, lastRow - 1, end,
                 {{std::string(static_cast<std::size_t>(w.columns - end), ' '), 27}, {Cp(V), 27}});

      ExpectRuns(p, lastRow, 1, {{Cp(192) + LineOf(w.columns - 2) + Cp(217), 27}});
      // "F10: Save & Quit" ends one column before the last.
      ExpectRuns(p, lastRow + 1, 1,
                 {{" ", 7}, {"F1: ", 15}, {"Long Help", 7},
                  {std::string(static_cast<std::size_t>(w.columns - 31), ' '), 7}, {"F10: ", 15},
                  {"Save & Quit", 7}, {" ", 7}});
    }
  }
}

}  // namespace
}  // namespace quorvel::testing
