// The help box and the detail window over the main screen, and the key that
// closes them.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/key_table.h"
#include "app/command_loop.h"
#include "lists/editor_fixture.h"
#include "lists/editor_keys.h"
#include "screen/detail_window.h"
#include "screen/help_window.h"
#include "screen/main_screen.h"
#include "screen/screen_checks.h"
#include "support/control_bytes.h"

namespace quorvel::testing {
namespace {

// Code page 437 line-drawing bytes: 196 is the horizontal line, 179 the vertical bar. Corners and
// joins are written as numbers where the frames are checked.
constexpr std::uint8_t H = 196, V = 179;

std::string Line(int count) { return std::string(static_cast<std::size_t>(count), static_cast<char>(H)); }

// Runs the loop until the scripted keys run out: a window waits for its key.
void RunUntilKeysRunOut(EditorFixture& f, const std::vector<Key>& keys) {
  // The exception is the expected end: with no key left to close it, the window is still on the
  // screen when the loop is left, and the caller reads the cells from f.program.
  TypeKeys(f.device(), keys);
  EXPECT_THROW(CommandLoop(f.state()), KeyScriptExhausted);
}

// Copies the screen row by row, so that two snapshots are equal only if no cell in the first 80
// columns changed. On a wider screen the columns from 81 on are left out.
std::vector<Cell> Cells(const InProcessProgram& p) {
  std::vector<Cell> cells;
  const ScreenBuffer& screen = p.console.screen();
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= 80; ++column) cells.push_back(screen.at(column, row));
  }
  return cells;
}

// The box's rows 7 to 17 of one page (row 14 is the line between its two
// groups) and the label in the middle of its bottom border.
struct HelpPage {
  const char* name;
  std::vector<Key> keys;
  std::array<std::string, 11> texts;
  std::string bottom;
};

const std::array<std::string, 11> FirstPage = {
    "Arrow Keys: Move",           "Space     : Mark/Unmark at Cursor",
    "F8        : Unmark all",       "Tab       : Full data",
    "Enter     : Add file area(s)", "Ins       : Insert an empty area",
    "Del       : Delete entries",   "",
    "F2        : Make Semaphores",  "Esc       : Exit without save",
    "F10       : Save and exit"};
const std::array<std::string, 11> SecondPage = {
    "F3        : Find name or #number", "F4        : Add all the rest",
    "F5/F6     : Move up/down",         "F7        : Move marked here",
    "F9        : Sort by name",         "U/R       : Undo/Redo",
    "+         : Mark all",             "",
    "Backspace : Insert empty areas",   "PgUp/PgDn : Page up/down",
    "Home/End  : First/last entry"};
const std::string FirstBottom = Line(9) + " PgDn: more keys " + Line(10);
const std::string SecondBottom = Line(12) + " PgUp: back " + Line(12);

TEST(HelpWindow, DrawsEitherPageCellForCellOverTheMainScreen) {
  const HelpPage pages[] = {
      {"the first page", {F1}, FirstPage, FirstBottom},
      {"PgDn: the second page", {F1, PgDn}, SecondPage, SecondBottom},
      {"PgUp: back to the first", {F1, PgDn, PgUp}, FirstPage, FirstBottom},
      {"PgUp on the first page closes it", {F1, PgUp, F1}, FirstPage, FirstBottom},
      {"it opens at its first page again", {F1, PgDn, Down, F1}, FirstPage, FirstBottom},
  };
  for (const HelpPage& page : pages) {
    SCOPED_TRACE(page.name);
    EditorFixture f;
    RunUntilKeysRunOut(f, page.keys);
    const InProcessProgram& p = f.program;
    ExpectRuns(p, 6, 22, {{Cp(218) + Line(36) + Cp(191), 49}});
    for (int row = 7; row <= 17; ++row) {
      const std::string& text = page.texts[static_cast<std::size_t>(row - 7)];
      if (row == 14) {
        ExpectRuns(p, row, 22, {{Cp(195) + Line(36) + Cp(180), 49}});
        continue;
      }
      std::string inside = " " + text;
      inside.resize(36, ' ');
      ExpectRuns(p, row, 22, {{Cp(V) + inside + Cp(V), 49}});
    }
    ASSERT_EQ(page.bottom.size(), 36u);
    ExpectRuns(p, 18, 22, {{Cp(192) + page.bottom + Cp(217), 49}});
    // The main screen stays around the box.
    EXPECT_EQ(p.Text(12, 5, 6), "Area 5");
    EXPECT_EQ(p.Char(21, 10), ' ');
    EXPECT_EQ(p.Attr(21, 10), 27);
    EXPECT_EQ(p.Char(80, 10), V);
    EXPECT_EQ(p.Attr(60, 10), 27);
    EXPECT_EQ(p.Text(12, 19, 7), "Area 19");
    EXPECT_EQ(f.device().bells(), 0);
  }
}

// Any key but PgDn on the first page and PgUp on the second closes the box
// and does nothing else; PgDn and PgUp themselves never reach the lists. A
// character code closes it with one more key code typed ahead, as before.
TEST(HelpWindow, AnyOtherKeyClosesItOnEitherPage) {
  const struct {
    const char* name;
    std::vector<Key> keys;
  } cases[] = {
      {"a letter on the first page", {F1, Plain('x'), Plain('z')}},
      {"Down on the first page", {F1, Down}},
      {"Down on the second page", {F1, PgDn, Down}},
      {"PgDn on the second page", {F1, PgDn, PgDn}},
      {"Space after paging back", {F1, PgDn, PgUp, Space, Space}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    TypeKeys(f.device(), c.keys);
    TypeKeys(f.device(), {Esc, Plain('y')});
    CommandLoop(f.state());
    EXPECT_EQ(f.device().keysLeft(), 0u);
    EXPECT_EQ(f.state().OldList.Cursor, 1);
    EXPECT_EQ(f.state().OldList.Marks[1], MarkNone);
    EXPECT_EQ(f.program.Text(2, 23, 15), "Abort ? (Y/n) Y");
  }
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
  int page = 1;
  ShowHelpWindow(f.state().Console, HelpLines(), page);
  EXPECT_EQ(f.device().keysLeft(), 0u);
}

// The four group words cover the edges: a 0 between used groups must not end the list, and 65535
// must come out unsigned. The window shows them as "3 7 0 65535".
WantedArea DetailArea() {
  WantedArea wanted = DefaultArea(5);
  wanted.name = "Utilities: Disk Tools";
  wanted.path = "/srv/ra/files/utils/";
  wanted.group = 3;
  wanted.altGroups[0] = 7;
  wanted.altGroups[1] = 0;
  wanted.altGroups[2] = 65535;
  return wanted;
}

// Puts the given record in place of record 5, which is index 4 of the vector. The tests reach it
// in the left pane with OldList.Cursor 3.
std::vector<WantedArea> AreasWith(const WantedArea& fifth) {
  std::vector<WantedArea> areas = DefaultAreas();
  areas[4] = fifth;
  return areas;
}

// Runs placed at their columns on one row of the detail window's inside
// (columns 5 to 76); every cell between them is a blank in attribute 48.
void ExpectInside(const InProcessProgram& p, int row, const std::vector<std::pair<int, Run>>& placed) {
  // column is the first cell not yet checked. With "Attrib:" at 6 and the next run at 14, the
  // blank at 5 is checked, then the label in 6 to 12, then the blank at 13, so no cell is skipped.
  int column = 5;
  for (const auto& [at, run] : placed) {
    // The runs must come from left to right without overlap: a negative at - column, cast to
    // size_t, would ask for an enormous string. ASSERT leaves only this function; the calling test
    // goes on.
    ASSERT_GE(at, column) << "row " << row;
    ExpectRuns(p, row, column, {{std::string(static_cast<std::size_t>(at - column), ' '), 48}});
    column = ExpectRuns(p, row, at, {run});
  }
  ASSERT_LE(column, 77) << "row " << row;
  ExpectRuns(p, row, column, {{std::string(static_cast<std::size_t>(77 - column), ' '), 48}});
}

const std::string Check = Cp(251);

// The frame and labels, the same for every entry.
void ExpectDetailBox(const InProcessProgram& p, const std::string& heading) {
  // The top row fills columns 4 to 77. After the corner, one line cell, four cells of label and
  // the heading, the line takes what is left of 72: for "5 " that is 72 - 5 - 2 = 65 cells.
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
  ExpectRuns(p, 7, 5, {{" Attrib: ", 48}});
  ExpectRuns(p, 11, 5, {{" Attr 2: ", 48}});
}

// The rest of the record, rows 7 to 20, exactly.
struct DetailValues {
  std::uint8_t attrib;
  bool allGroups;
  const char* numbers[9];  // KillDaysDL, KillDaysFD, Password, MoveArea, Age, ConvertExt, DefCost, UploadArea, Device
  const char* security[3];  // upload, download, list
  const char* flags[6];     // Flags and NotFlags of each, in that order
};

void ExpectRecordDetails(const InProcessProgram& p, const DetailValues& v) {
  const char* names[8] = {"new-files scan",     "upload dupe scan", "long descriptions",
                          "CD-ROM area",        "all files free",   "downloads not in the file database",
                          "passworded uploads", "scan uploads"};
  auto mark = [&](bool set, const std::string& name) {
    return Run{(set ? Check : std::string("-")) + " " + name, static_cast<std::uint8_t>(set ? 63 : 48)};
  };
  for (int i = 0; i < 4; ++i) {
    const int row = 7 + i;
    std::vector<std::pair<int, Run>> placed;
    if (i == 0) placed.push_back({6, {"Attrib:", 48}});
    // Each row shows two bits, the even one in column 14 and the odd one in column 41. With attrib
    // 0x29 (bits 0, 3 and 5) the checks stand at row 7 left, row 8 right and row 9 right.
    placed.push_back({14, mark((v.attrib >> (2 * i) & 1) != 0, names[2 * i])});
    placed.push_back({41, mark((v.attrib >> (2 * i + 1) & 1) != 0, names[2 * i + 1])});
    ExpectInside(p, row, placed);
  }
  ExpectInside(p, 11, {{6, {"Attr 2:", 48}}, {14, mark(v.allGroups, "all groups")}});
  const char* labels[9] = {"KillDaysDL:", "KillDaysFD:", "Password  :", "MoveArea  :", "Age       :",
                           "ConvertExt:", "DefCost   :", "UploadArea:", "Device    :"};
  const int columns[3] = {6, 26, 51};
  for (int r = 0; r < 3; ++r) {
    std::vector<std::pair<int, Run>> placed;
    for (int c = 0; c < 3; ++c) {
      // Label and value share the index 3 * r + c: r = 1 and c = 2 give entry 5, ConvertExt, on
      // row 13 with its label in column 51 and its value in 63.
      placed.push_back({columns[c], {labels[3 * r + c], 48}});
      placed.push_back({columns[c] + 12, {v.numbers[3 * r + c], 63}});
    }
    ExpectInside(p, 12 + r, placed);
  }
  const char* securityLabels[3] = {"Sec. U/L  :", "Sec. D/L  :", "Sec. List :"};
  for (int s = 0; s < 3; ++s) {
    // Each security level takes two rows and two entries of flags. For s = 1, the download level,
    // Flags is flags[2] on row 17 and NotFlags is flags[3] on row 18.
    ExpectInside(p, 15 + 2 * s,
                 {{6, {securityLabels[s], 48}}, {18, {v.security[s], 63}}, {26, {"Flags   :", 48}},
                  {36, {v.flags[2 * s], 63}}});
    ExpectInside(p, 16 + 2 * s, {{26, {"NotFlags:", 48}}, {36, {v.flags[2 * s + 1], 63}}});
  }
}

// Each letter stands for one flag byte, followed by eight places, one for each bit: a set bit
// shows its number from 1 to 8, a clear one '-'. A byte 0x05 for A gives "A1-3-----".
constexpr const char* NoFlags = "A-------- B-------- C-------- D--------";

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

// Low byte first, as the words stand in the record: 365 is 0x016D and gives 6D, then 01.
std::vector<std::uint8_t> Word(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

// A length byte, then the characters: "SECRET" gives 6 and six letters. The length is cast to one
// byte, so the text must not exceed 255 characters.
std::vector<std::uint8_t> PascalString(const std::string& text) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// Every field the window interprets, set at its offset.
struct RecordFields {
  std::uint8_t attrib, attrib2;
  std::uint16_t killDaysDL, killDaysFD;
  std::string password;
  std::uint16_t moveArea;
  std::uint8_t age, convertExt;
  std::uint16_t defCost, uploadArea;
  std::uint16_t security[3];  // upload, download, list
  // Bytes 0 to 3 are Flags A to D and bytes 4 to 7 NotFlags A to D. In the record with the
  // password "SECRET", byte 4 of the upload flags is 0x02, which shows as "A-2------" in the
  // NotFlags row.
  std::array<std::uint8_t, 8> flags[3];  // Flags then NotFlags of each
  std::uint8_t device;
};

WantedArea WithFields(WantedArea wanted, const RecordFields& r) {
  namespace f = area_field;
  // Values reach the record in two ways: fields that WantedArea has as members are set directly,
  // the others as bytes at their offsets. attrib2 goes into flags, whose bit 0 means all groups.
  wanted.flags = r.attrib2;
  wanted.uploadSecurity = r.security[0];
  wanted.downloadSecurity = r.security[1];
  wanted.listSecurity = r.security[2];
  std::vector<std::uint8_t> password = PascalString(r.password);
  // Zeros fill the field to its full size, so no earlier password byte stays behind the text. The
  // field must have room for the length byte and the text, 16 bytes for 15 characters, or resize
  // would cut it.
  password.resize(f::PasswordField, 0);
  wanted.bytes = {{f::Attrib, {r.attrib}},
                {f::KillDaysDL, Word(r.killDaysDL)},
                {f::KillDaysFD, Word(r.killDaysFD)},
                {f::Password, password},
                {f::MoveArea, Word(r.moveArea)},
                {f::Age, {r.age}},
                {f::ConvertExt, {r.convertExt}},
                {f::DefCost, Word(r.defCost)},
                {f::UploadArea, Word(r.uploadArea)},
                {f::UploadFlags, {r.flags[0].begin(), r.flags[0].end()}},
                {f::DownloadFlags, {r.flags[1].begin(), r.flags[1].end()}},
                {f::ListFlags, {r.flags[2].begin(), r.flags[2].end()}},
                {f::Device, {r.device}}};
  return wanted;
}

TEST(DetailWindow, ShowsTheWholeRecord) {
  constexpr const char* AllFlags = "A12345678 B12345678 C12345678 D12345678";
  const std::array<std::uint8_t, 8> full{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const std::array<std::uint8_t, 8> none{};
  const struct {
    const char* name;
    RecordFields fields;
    DetailValues shown;
  } cases[] = {
      {"every flag and the largest numbers",
       {0xFF, 0xFF, 65535, 65535, "ABCDEFGHIJKLMNO", 65535, 255, 255, 65535, 65535, {65535, 65535, 65535},
        {full, full, full}, 255},
       {0xFF, true, {"65535", "65535", "set", "65535", "255", "255", "65535", "65535", "255"},
        {"65535", "65535", "65535"}, {AllFlags, AllFlags, AllFlags, AllFlags, AllFlags, AllFlags}}},
      {"no flags, all zero",
       {0, 0, 0, 0, "", 0, 0, 0, 0, 0, {0, 0, 0}, {none, none, none}, 0},
       {0, false, {"0", "0", "none", "0", "0", "0", "0", "0", "0"}, {"0", "0", "0"},
        {NoFlags, NoFlags, NoFlags, NoFlags, NoFlags, NoFlags}}},
      {"a password and some flags",
       {0x29, 0xFE, 30, 365, "SECRET", 7, 18, 2, 15, 9, {100, 20, 10},
        {{0x05, 0x80, 0x00, 0xFF, 0x02, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0x08, 0}, {0x40, 0, 0, 0, 0, 0, 0, 0}},
        1},
       {0x29, false, {"30", "365", "set", "7", "18", "2", "15", "9", "1"}, {"100", "20", "10"},
        {"A1-3----- B-------8 C-------- D12345678", "A-2------ B-------- C-------- D--------", NoFlags,
         "A-------- B-------- C---4---- D--------", "A------7- B-------- C-------- D--------", NoFlags}}},
  };
  for (const auto& c : cases) {
    for (int rows : {25, 50}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(rows) + " rows");
      EditorFixture f(AreasWith(WithFields(DetailArea(), c.fields)), rows);
      f.state().OldList.Cursor = 3;  // record 5
      RunUntilKeysRunOut(f, {Tab});
      const InProcessProgram& p = f.program;
      ExpectDetailBox(p, "5 ");
      ExpectRecordDetails(p, c.shown);
      // The password is never shown, only whether there is one.
      for (int row = 1; row <= rows; ++row) EXPECT_EQ(p.Row(row).find("SECRET"), std::string::npos);
      if (rows == 50) {
        // Below the window the main screen goes on.
        EXPECT_EQ(p.Char(1, 22), V);
        EXPECT_EQ(p.Attr(1, 22), 27);
        EXPECT_EQ(p.Text(12, 22, 8), "Area 22 ");
      }
    }
  }
}

TEST(DetailWindow, EmptyEntryAndDummyShowZeroRecords) {
  const struct {
    std::uint16_t slot;
    const char* heading;
  } cases[] = {{E, "none "}, {D, "concluding (dummy) "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    EditorFixture f;
    // The new list holds a single empty entry. Position 1 is that entry and position 2 the dummy
    // after it, and both must read as a record of zeros and empty strings.
    f.SetNewList({E}, "", c.slot == E ? 1 : 2);
    f.state().ActivePane = 2;
    RunUntilKeysRunOut(f, {Tab});
    ExpectDetailBox(f.program, c.heading);
    ExpectRuns(f.program, 4, 14, {{std::string(63, ' '), 48}});
    ExpectRuns(f.program, 5, 14, {{std::string(63, ' '), 48}});
    ExpectRuns(f.program, 6, 14, {{"0 0 0 0", 63}, {" ", 48}});
    ExpectRecordDetails(f.program, {0, false, {"0", "0", "none", "0", "0", "0", "0", "0", "0"},
                                    {"0", "0", "0"}, {NoFlags, NoFlags, NoFlags, NoFlags, NoFlags, NoFlags}});
  }
}

TEST(DetailWindow, AllGroupsShowsAllWhateverTheGroupWords) {
  // DetailArea's group words stay in the record, so "ALL" can only come from bit 0 of the flags.
  WantedArea wanted = DetailArea();
  wanted.flags = 0xFF;
  EditorFixture f(AreasWith(wanted));
  f.state().OldList.Cursor = 3;
  RunUntilKeysRunOut(f, {Tab});
  ExpectRuns(f.program, 6, 14, {{"ALL", 63}, {" ", 48}});

  wanted.flags = 0xFE;  // only bit 0 counts
  EditorFixture g(AreasWith(wanted));
  g.state().OldList.Cursor = 3;
  RunUntilKeysRunOut(g, {Tab});
  ExpectRuns(g.program, 6, 14, {{"3 7 0 65535", 63}});
}

TEST(DetailWindow, LongNameAndPathStayInsideTheWindow) {
  WantedArea wanted = DetailArea();
  wanted.name = std::string(40, 'N');
  wanted.path = std::string(40, 'P');
  EditorFixture f(AreasWith(wanted));
  f.state().OldList.Cursor = 3;
  RunUntilKeysRunOut(f, {Tab});
  ExpectRuns(f.program, 4, 14, {{std::string(40, 'N'), 63}, {" ", 48}});
  ExpectRuns(f.program, 5, 14, {{std::string(40, 'P'), 63}, {" ", 48}});
}

TEST(DetailWindow, NameAndPathAreShownByteForByte) {
  for (const ControlByteString& c : ControlByteStrings()) {
    SCOPED_TRACE(c.name);
    WantedArea wanted = DetailArea();
    wanted.name = c.bytes;
    wanted.path = c.bytes;
    EditorFixture f(AreasWith(wanted));
    f.state().OldList.Cursor = 3;
    RunUntilKeysRunOut(f, {Tab});
    // The value has 63 cells, columns 14 to 76. The strings are at most 28 bytes, so the
    // subtraction cannot go below zero. The checks start at column 4 to take in both bars, which a
    // line feed or an escape sequence acted upon would disturb.
    const std::string rest(63 - c.bytes.size(), ' ');
    ExpectRuns(f.program, 4, 4, {{Cp(V) + " Name  : ", 48}, {c.bytes, 63}, {rest, 48}, {Cp(V), 48}});
    ExpectRuns(f.program, 5, 4, {{Cp(V) + " Path  : ", 48}, {c.bytes, 63}, {rest, 48}, {Cp(V), 48}});
    ExpectRuns(f.program, 6, 4, {{Cp(V) + " Groups: ", 48}, {"3 7 0 65535", 63}});
    // Byte 7 must be drawn as a character, not sent on as a bell.
    EXPECT_EQ(f.device().bells(), 0);
  }
}

// In a FILES.RA that numbers its areas the heading shows the area number,
// from either pane.
TEST(DetailWindow, TheHeadingShowsTheAreaNumber) {
  WantedArea wanted = DetailArea();
  wanted.areaNumber = 321;
  EditorFixture f(AreasWith(wanted));
  f.state().Areas.NumbersAreas = true;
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
  WantedArea wanted = DetailArea();
  wanted.path = std::string(40, 'P') + std::string(24, 'X');
  EditorFixture f(AreasWith(wanted));
  f.state().OldList.Cursor = 3;
  RunUntilKeysRunOut(f, {Tab});
  // The 23 blanks run from column 54 to 76, where the first X would stand if 64 were taken as the
  // length.
  ExpectRuns(f.program, 5, 14, {{std::string(40, 'P'), 63}, {std::string(23, ' '), 48}});
}

TEST(DetailWindow, NoEntryUnderTheCursorGivesOneBellAndReadsNoKey) {
  EditorFixture f;
  ProgramState& state = f.state();
  state.ActivePane = 2;
  state.NewList.Cursor = 3;  // beyond Count 1
  DrawMainScreen(state.Console, state, KeyHints());
  const std::vector<Cell> before = Cells(f.program);
  f.device().Type("x");
  ShowDetailWindow(state.Console, state);
  EXPECT_EQ(f.device().bells(), 1);
  EXPECT_EQ(f.device().keysLeft(), 1u);
  EXPECT_EQ(Cells(f.program), before);
}

// The cells of a box: `width` columns from `left`, rows `top` to `bottom`.
std::vector<Cell> BoxCells(const InProcessProgram& p, int left, int width, int top, int bottom) {
  // The cells come row by row without their positions, so boxes of equal size compare equal
  // wherever they stand.
  std::vector<Cell> cells;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column < left + width; ++column) cells.push_back(p.console.screen().at(column, row));
  }
  return cells;
}

// On a wider terminal both windows keep their size and rows and stand in the
// middle, an odd column over on the right: cell for cell the window of 80
// columns, moved.
TEST(Windows, OnAWideTerminalTheyStandInTheMiddle) {
  // For 101 columns and the help box of 38, 63 columns are free: 31 go left and 32 right, so the
  // box starts in column 32. With 81 columns it still starts in 22, as on 80.
  const struct {
    int columns;
    int helpLeft, detailLeft;
  } cases[] = {{81, 22, 4}, {101, 32, 14}, {120, 42, 24}, {132, 48, 30}};
  const struct {
    const char* name;
    Key key;
    int width, top, bottom, left80;
  } windows[] = {{"help", F1, 38, 6, 18, 22}, {"detail", Tab, 74, 3, 21, 4}};
  for (const auto& window : windows) {
    EditorFixture narrow(AreasWith(DetailArea()));
    narrow.state().OldList.Cursor = 3;  // record 5
    RunUntilKeysRunOut(narrow, {window.key});
    const std::vector<Cell> at80 = BoxCells(narrow.program, window.left80, window.width, window.top, window.bottom);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(window.name) + " window on " + std::to_string(c.columns));
      EditorFixture f(AreasWith(DetailArea()));
      f.device().setColumns(c.columns);
      f.state().OldList.Cursor = 3;
      RunUntilKeysRunOut(f, {window.key});
      const InProcessProgram& p = f.program;
      const int left = window.left80 == 22 ? c.helpLeft : c.detailLeft;
      const int right = left + window.width - 1;
      EXPECT_EQ(c.columns - right - (left - 1), c.columns % 2 == 0 ? 0 : 1) << "the odd column goes right";
      EXPECT_TRUE(BoxCells(p, left, window.width, window.top, window.bottom) == at80);
      // The main screen at its width around the window: the frame's side
      // bars, and no cell of the window's colour beside it.
      for (int row = window.top; row <= window.bottom; ++row) {
        EXPECT_EQ(p.Char(1, row), V) << row;
        EXPECT_EQ(p.Char(c.columns, row), V) << row;
        EXPECT_NE(p.Attr(left - 1, row), at80.front().attr) << row;
        EXPECT_NE(p.Attr(right + 1, row), at80.front().attr) << row;
      }
    }
  }
}

TEST(Windows, OnATerminalTooShortForThemOnlyTheRowsThatFitAreDrawn) {
  for (Key key : {F1, Tab}) {
    // Both windows need more than 12 rows: the help box reaches row 18, the detail window row 21.
    // A line too many written at the bottom would scroll the title away.
    EditorFixture f(DefaultAreas(), 12);
    RunUntilKeysRunOut(f, {key});
    // Nothing scrolled: the title bar and the hints are where they were.
    EXPECT_EQ(f.program.Text(1, 1, 29), "  Quorvel for RA 2.5 Filebase");
    EXPECT_EQ(f.program.Text(2, 12, 2), "F1");
    // Code 0 marks an extended key, so this branch is F1 and the other Tab. Row 12 holds the box's
    // Ins line and, to the right of the box, the hints.
    if (key.code == 0) {
      EXPECT_EQ(f.program.Text(22, 12, 5), Cp(V) + " Ins");
      EXPECT_EQ(f.program.Text(64, 12, 5), "F10: ");
    } else {
      EXPECT_EQ(f.program.Text(4, 7, 9), Cp(V) + " Attrib:");
      EXPECT_EQ(f.program.Text(6, 12, 11), "KillDaysDL:");
      EXPECT_EQ(f.program.Char(4, 12), V);
      EXPECT_EQ(f.program.Char(77, 12), V);
    }
  }
}

}  // namespace
}  // namespace quorvel::testing
