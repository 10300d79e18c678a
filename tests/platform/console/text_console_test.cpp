#include "platform/console/text_console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "doubles/memory_console_device.h"
#include "platform/program_exit.h"
#include "support/control_bytes.h"

namespace quorvel {
namespace {

class TextConsoleTest : public ::testing::Test {
 protected:
  // Must stay declared before console: members are built in this order and destroyed in reverse,
  // so the device outlives the console that is given it.
  MemoryConsoleDevice device{25};
  TextConsole console{device};

  // Blanks are kept, so an expected string must be padded to the full length.
  std::string RowText(int row, int from = 1, int length = 10) {
    std::string text;
    for (int c = from; c < from + length; ++c) text.push_back(static_cast<char>(console.screen().at(c, row).ch));
    return text;
  }
};

TEST_F(TextConsoleTest, ControlBytesActOnTheCursor) {
  struct Case {
    const char* name;
    std::string text;
    std::string row1;
    int column, row, bells;
  };
  // In "abc\bX" the cursor goes from column 4 back to 3, X replaces c, and the cursor ends at 4.
  // In "ab\nc" the line feed keeps column 3, so c lands in row 2 and row 1 shows only "ab".
  const Case cases[] = {
      {"bell prints nothing", "ab\acd", "abcd      ", 5, 1, 1},
      {"backspace moves left", "abc\bX", "abX       ", 4, 1, 0},
      {"backspace stops at column 1", "\b\bX", "X         ", 2, 1, 0},
      {"carriage return to column 1", "abc\rX", "Xbc       ", 2, 1, 0},
      {"line feed keeps the column", "ab\nc", "ab        ", 4, 2, 0},
      {"line end", "ab\r\ncd", "ab        ", 3, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextConsole fresh(device);
    // The bell count runs on from case to case, so only the difference belongs to this one.
    int bellsBefore = device.bells();
    fresh.WriteText(c.text);
    std::string row1;
    for (int col = 1; col <= 10; ++col) row1.push_back(static_cast<char>(fresh.screen().at(col, 1).ch));
    EXPECT_EQ(row1, c.row1);
    EXPECT_EQ(fresh.CursorColumn(), c.column);
    EXPECT_EQ(fresh.CursorRow(), c.row);
    EXPECT_EQ(device.bells() - bellsBefore, c.bells);
  }
}

TEST_F(TextConsoleTest, DataShowsEveryByteAsItsGlyphAndNeverActs) {
  for (const testing::ControlByteString& c : testing::ControlByteStrings()) {
    SCOPED_TRACE(c.name);
    TextConsole fresh(device);
    const int bellsBefore = device.bells();
    fresh.MoveTo(3, 2);
    fresh.CurrentAttr = 0x3F;
    fresh.WriteData(c.bytes, 30);
    // WriteData aligns right: 4 bytes in a field of 30 leave 26 blanks in columns 3 to 28 and the
    // bytes in 29 to 32. A string longer than 30 bytes would make pad negative and start the
    // comparison inside the string.
    const int pad = 30 - static_cast<int>(c.bytes.size());
    for (int i = 0; i < 30; ++i) {
      const std::uint8_t want = i < pad ? ' ' : static_cast<std::uint8_t>(c.bytes[static_cast<std::size_t>(i - pad)]);
      // The bytes are marked as data, the padding blanks are not.
      EXPECT_EQ(fresh.screen().at(3 + i, 2), (Cell{want, 0x3F, i >= pad})) << "column " << 3 + i;
    }
    // The first cell behind the field (3 + 30) still has the initial attribute 7 and no data mark.
    EXPECT_EQ(fresh.screen().at(33, 2), (Cell{' ', 7}));
    EXPECT_EQ(fresh.CursorColumn(), 33);
    EXPECT_EQ(fresh.CursorRow(), 2);
    EXPECT_EQ(device.bells(), bellsBefore);
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(fresh.screen().at(column, 1).ch, ' ');
  }
}

TEST_F(TextConsoleTest, WritesCarryTheCurrentAttributeAndFieldWidths) {
  console.CurrentAttr = 0x1E;
  console.WriteNumber(42, 5);
  console.CurrentAttr = 0x0F;
  console.WriteText("x", 0);
  console.WriteNumber(123456, 3);  // more digits than the field: all of them
  console.WriteChar(179, 3);
  // The fields adjoin: 42 fills columns 1 to 5, x with width 0 takes just column 6, the six digits
  // take 7 to 12, and character 179 (0xB3) stands right-aligned in 13 to 15, leaving the cursor at
  // 16.
  EXPECT_EQ(RowText(1, 1, 15), "   42x123456  \xB3");
  EXPECT_FALSE(console.screen().at(15, 1).data) << "the program's own line is no data";
  EXPECT_EQ(console.screen().at(1, 1).attr, 0x1E);
  EXPECT_EQ(console.screen().at(5, 1).attr, 0x1E);
  EXPECT_EQ(console.screen().at(6, 1).attr, 0x0F);
  EXPECT_EQ(console.CursorColumn(), 16);
}

TEST_F(TextConsoleTest, WrapsAfterColumn80AndScrollsAtTheBottom) {
  // Here a goes to column 79, b to 80, and c wraps to row 2.
  console.MoveTo(79, 1);
  console.WriteText("abc");
  EXPECT_EQ(console.screen().at(80, 1).ch, 'b');
  EXPECT_EQ(console.screen().at(1, 2).ch, 'c');
  EXPECT_EQ(console.CursorColumn(), 2);
  EXPECT_EQ(console.CursorRow(), 2);

  console.MoveTo(1, 1);
  console.WriteText("top");
  console.MoveTo(1, 25);
  console.WriteText("bottom");
  console.CurrentAttr = 0x47;
  console.WriteLineEnd();  // scrolls: row 1 is gone, the new row 25 is blank in 0x47
  EXPECT_EQ(RowText(24, 1, 6), "bottom");
  // Row 1 now holds the former row 2, which begins with the c wrapped earlier.
  EXPECT_NE(RowText(1, 1, 3), "top");
  EXPECT_EQ(console.screen().at(1, 25).ch, ' ');
  EXPECT_EQ(console.screen().at(80, 25).attr, 0x47);
  EXPECT_EQ(console.CursorRow(), 25);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(TextConsoleTest, ClearsAndMovesWithinTheScreenOnly) {
  console.CurrentAttr = 0x1B;
  console.ClearScreen();
  EXPECT_EQ(console.screen().at(80, 25), (Cell{' ', 0x1B}));
  // A move with one bad coordinate is refused whole, not clamped: MoveTo(0, 3) must leave the row
  // at 5 too.
  console.MoveTo(10, 5);
  console.MoveTo(81, 5);  // off the screen: the cursor stays
  console.MoveTo(0, 3);
  console.MoveTo(5, 26);
  EXPECT_EQ(console.CursorColumn(), 10);
  EXPECT_EQ(console.CursorRow(), 5);
  console.WriteText("abcdef");
  // The text fills columns 10 to 15. Clearing from 12 wipes c to f in the new attribute, while b
  // in column 11 keeps the old one and the cursor does not move.
  console.MoveTo(12, 5);
  console.CurrentAttr = 7;
  console.ClearToLineEnd();
  EXPECT_EQ(RowText(5, 10, 4), "ab  ");
  EXPECT_EQ(console.screen().at(80, 5).attr, 7);
  EXPECT_EQ(console.screen().at(11, 5).attr, 0x1B);
  EXPECT_EQ(console.CursorColumn(), 12);
}

// One extended key takes two reads, and the 'a' queued behind it must not slip in between.
TEST_F(TextConsoleTest, ExtendedKeysArriveAsZeroThenScanCode) {
  device.TypeExtended(59);
  device.Type("a");
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKeyCode(), 0);
  EXPECT_TRUE(console.KeyWaiting());  // the scan code is pending
  EXPECT_EQ(console.ReadKeyCode(), 59);
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKeyCode(), 'a');
  EXPECT_FALSE(console.KeyWaiting());
}

TEST_F(TextConsoleTest, ReadLineEditingKeys) {
  struct Case {
    const char* name;
    std::string first;   // typed for the first line, ending in Enter
    std::string second;  // typed for the second line
    std::string expected;
  };
  // Ctrl-D and Ctrl-F copy from the previous line: two Ctrl-D give "he", and Ctrl-F after a typed
  // h adds "ello" from the same position on. Some literals are split because a hex escape would
  // swallow a following digit.
  const Case cases[] = {
      {"plain", "", "12\r", "12"},
      {"backspace erases the last", "", "123\b4\r", "124"},
      {"ctrl-s erases the last", "", "123\x13\r", "12"},
      {"esc erases all", "", "123\x1b" "9\r", "9"},
      {"ctrl-a erases all", "", "123\x01" "7\r", "7"},
      {"ctrl-d brings back one", "hello\r", "\x04\x04\r", "he"},
      {"ctrl-f brings back the rest", "hello\r", "h\x06\r", "hello"},
      {"other control keys are ignored", "", "1\x02\t\x10" "2\r", "12"},
      {"backspace on an empty line", "", "\b\b3\r", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsoleDevice keys;
    TextConsole fresh(keys);
    keys.Type(c.first + c.second);
    // Without a first line this call must be skipped, or it would consume the keys meant for the
    // second.
    if (!c.first.empty()) fresh.ReadLine();
    EXPECT_EQ(fresh.ReadLine(), c.expected);
    EXPECT_EQ(fresh.CursorColumn(), 1);  // Enter wrote a line end
  }
}

TEST_F(TextConsoleTest, ReadLineEchoesAndIgnoresKeysWithoutCharacter) {
  console.MoveTo(10, 3);
  device.Type("4");
  // Scan code 72 is also the letter H, so dropping only the leading zero would give "4H7".
  device.TypeExtended(72);  // Up: no character, dropped whole
  device.Type("2\b7\r");
  EXPECT_EQ(console.ReadLine(), "47");
  EXPECT_EQ(RowText(3, 10, 3), "47 ");
  EXPECT_EQ(console.CursorRow(), 4);
}

TEST_F(TextConsoleTest, ReadLineHoldsAtMost126Characters) {
  // The four characters beyond 126 are dropped, yet Enter still ends the line.
  device.Type(std::string(130, 'x') + "\r");
  EXPECT_EQ(console.ReadLine(), std::string(126, 'x'));
}

TEST_F(TextConsoleTest, CtrlBreakWritesCaretCAndExits255) {
  console.WriteText("abc");
  device.TypeBreak();
  device.Type("zz");
  try {
    console.ReadKeyCode();
    FAIL() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code(), 255);
  }
  // The caret and C follow the text in columns 4 and 5, and a line end comes before the exit.
  EXPECT_EQ(RowText(1, 1, 5), "abc^C");
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(device.keysLeft(), 0u);  // waiting keys are dropped
}

TEST_F(TextConsoleTest, SignalsWaitForTheEndOfUninterruptibleWork) {
  {
    TextConsole::Uninterruptible save(console);
    device.signalTermination(1);
    device.setGone(true);
    console.FastScreen = false;  // every write is shown, and every one fails
    EXPECT_NO_THROW(console.WriteText("progress"));
    try {
      // End acts on the signal held back so far: hang-up is 1, and 128 + 1 gives exit code 129.
      save.End();
      FAIL() << "the signal was not acted on";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.code(), 129);
    }
  }
  // The device is shared, so it must be restored before the next console is built. It goes dead
  // again only after that, which leaves the write as the one step that can fail.
  device.signalTermination(0);
  device.setGone(false);
  TextConsole fresh(device);
  fresh.FastScreen = false;
  device.setGone(true);
  EXPECT_THROW(fresh.WriteText("x"), FatalError);  // outside a save a dead console is fatal
}

// A break that comes while the work runs has nothing left to stop once it is
// done. A termination signal that came with it still ends the program: a
// SIGTERM once the closing banner is written, a hang-up at once, for its
// terminal is gone.
TEST_F(TextConsoleTest, ABreakDuringUninterruptibleWorkIsDroppedAtItsEnd) {
  // Signal 0 means none, and the code stays 0. With 15, End returns, the banner is written and
  // ActOnDeferredTermination exits with 143. With 1, End itself exits with 129 and the banner is
  // never reached.
  const struct {
    int signal;
    bool atEnd;  // acted on by End itself
  } cases[] = {{0, false}, {15, false}, {1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    TextConsole::Uninterruptible save(console);
    device.TypeBreak();
    // Read from the device directly, because ReadKeyCode on the console is where a break is acted
    // on.
    device.ReadKey();  // the device has seen the Ctrl-C
    device.signalTermination(c.signal);
    EXPECT_NO_THROW(console.WriteText("progress"));
    int code = 0;
    bool banner = false;
    try {
      save.End();
      console.WriteText("closing banner");
      banner = true;
      console.ActOnDeferredTermination();
    } catch (const ProgramExit& exit) {
      code = exit.code();
    }
    EXPECT_EQ(code, c.signal == 0 ? 0 : 128 + c.signal);
    EXPECT_EQ(banner, !c.atEnd);
    device.signalTermination(0);
  }
  // Outside such work a break still ends the program.
  device.signalTermination(0);
  device.TypeBreak();
  EXPECT_THROW(console.ReadKeyCode(), ProgramExit);
}

// LastRow is one less than the height, held between 6 and 255. By the time it returns, the screen
// has taken the new size.
TEST_F(TextConsoleTest, LastRowFollowsTheDisplay) {
  EXPECT_EQ(console.LastRow(), 24);
  device.setRows(50);
  EXPECT_EQ(console.LastRow(), 49);
  EXPECT_EQ(console.screen().rows(), 50);
  device.setRows(300);
  EXPECT_EQ(console.LastRow(), 255);
  device.setRows(3);
  EXPECT_EQ(console.LastRow(), 6);  // the screen keeps the 7 rows its layout needs
}

TEST_F(TextConsoleTest, TheWidthFollowsTheDisplayFrom80To512Columns) {
  const struct {
    int display, screen;
  } cases[] = {{132, 132}, {81, 81}, {80, 80}, {60, 80}, {512, 512}, {1000, 512}};
  // One console goes through all widths. At 132, x and y land in columns 131 and 132 and z in row
  // 4; the move to column 133 is then refused, so the row stays 4.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.display) + " columns");
    device.setColumns(c.display);
    EXPECT_EQ(console.Columns(), c.screen);
    EXPECT_EQ(console.screen().columns(), c.screen);
    // Writes wrap after the screen's last column, wherever that is.
    console.MoveTo(c.screen - 1, 3);
    console.WriteText("xyz");
    EXPECT_EQ(RowText(3, c.screen - 1, 2), "xy");
    EXPECT_EQ(console.screen().at(1, 4).ch, 'z');
    console.MoveTo(c.screen + 1, 5);  // off the screen: the cursor stays
    EXPECT_EQ(console.CursorRow(), 4);
  }
  // A console made on a wide display starts at its width; LastRow follows
  // the width as it follows the height.
  device.setColumns(132);
  TextConsole wide(device);
  EXPECT_EQ(wide.screen().columns(), 132);
  device.setColumns(100);
  device.setRows(30);
  // This single call takes up both changes, the height and the width.
  EXPECT_EQ(wide.LastRow(), 29);
  EXPECT_EQ(wide.screen().columns(), 100);
}

TEST_F(TextConsoleTest, ANewWidthKeepsEveryCellThatStillFitsInItsPlace) {
  device.setColumns(132);
  // Called for its effect: the screen must be 132 columns wide before text is placed beyond column
  // 80.
  console.LastRow();
  console.CurrentAttr = 0x1E;
  console.MoveTo(78, 2);
  console.WriteText("abcd");  // columns 78 to 81
  console.MoveTo(130, 3);
  console.WriteText("end");
  console.MoveTo(100, 3);
  device.setColumns(80);
  EXPECT_EQ(console.Columns(), 80);
  // Only d, in column 81, is cut off; nothing wraps into the next row.
  EXPECT_EQ(RowText(2, 77, 4), " abc");
  EXPECT_EQ(console.screen().at(80, 2), (Cell{'c', 0x1E}));
  EXPECT_EQ(RowText(3, 1, 80), std::string(80, ' '));
  EXPECT_EQ(console.CursorColumn(), 80) << "the cursor stays on the screen";
  EXPECT_EQ(console.CursorRow(), 3);
  // Widening does not bring back what was cut: d and "end" are gone.
  device.setColumns(132);
  EXPECT_EQ(console.Columns(), 132);
  EXPECT_EQ(RowText(2, 78, 4), "abc ");
  // The columns that come back are blank in attribute 7.
  EXPECT_EQ(console.screen().at(81, 2), (Cell{' ', 7}));
  EXPECT_EQ(console.screen().at(132, 3), (Cell{' ', 7}));
}

TEST_F(TextConsoleTest, FastScreenShowsBeforeEachKeyReadAndSlowShowsEveryWrite) {
  device.Type("ab");
  int before = device.frames();
  console.WriteText("0123456789");
  console.ReadKeyCode();
  // Ten characters cost one frame, drawn at the key read; with FastScreen off, four characters
  // cost four.
  EXPECT_EQ(device.frames() - before, 1);
  console.FastScreen = false;
  before = device.frames();
  console.WriteText("0123");
  EXPECT_EQ(device.frames() - before, 4);
}

// Ctrl-Z at a key wait: the device stops the program with the screen as it
// stands; continued, the screen is laid out anew by the redraw of a size
// change, shown, and the wait for the key goes on.
TEST_F(TextConsoleTest, ASuspensionAtAKeyWaitRedrawsAndTheWaitGoesOn) {
  for (const bool withRedraw : {true, false}) {
    SCOPED_TRACE(withRedraw ? "with a redraw" : "without one");
    MemoryConsoleDevice terminal{25};
    TextConsole shown(terminal);
    shown.WriteText("before");
    int redraws = 0;
    std::optional<TextConsole::RedrawOnSizeChange> redraw;
    if (withRedraw) {
      redraw.emplace(shown, [&] {
        ++redraws;
        shown.MoveTo(1, shown.LastRow() + 1);
        shown.WriteText("drawn anew");
      });
    }
    terminal.TypeSuspend(30);
    // Looks on as the wait goes on, before the next key.
    int framesOnContinuing = -1;
    int redrawsOnContinuing = -1;
    terminal.Pause([&] {
      framesOnContinuing = terminal.frames();
      redrawsOnContinuing = redraws;
    });
    terminal.Type("k");
    EXPECT_EQ(shown.ReadKeyCode(), 'k');
    EXPECT_EQ(terminal.suspensions(), 1);
    EXPECT_EQ(terminal.suspendedScreen().at(1, 1).ch, 'b');
    EXPECT_EQ(redrawsOnContinuing, withRedraw ? 1 : 0);
    EXPECT_EQ(framesOnContinuing, 2) << "shown before the key wait, and again once continued";
    if (withRedraw) {
      EXPECT_EQ(shown.screen().rows(), 30) << "the redraw took the display's new size";
      EXPECT_EQ(shown.screen().at(1, 30).ch, 'd');
    }
  }
}

// Work that must reach its end is never stopped: a Ctrl-Z or a SIGTSTP that
// comes meanwhile is dropped, also when the work is over; after it Ctrl-Z
// suspends again.
TEST_F(TextConsoleTest, ASuspensionDuringUninterruptibleWorkIsDropped) {
  {
    TextConsole::Uninterruptible save(console);
    device.TypeSuspend();
    device.Type("x");
    EXPECT_EQ(console.ReadKeyCode(), 'x') << "the wait went on without stopping";
    device.TypeSuspend();
    device.ReadKey();  // the device has seen a Ctrl-Z
    EXPECT_NO_THROW(console.WriteText("progress"));
    device.TypeSuspend();
    device.ReadKey();
    save.End();
    console.WriteText("closing banner");
  }
  EXPECT_EQ(device.suspensions(), 0);
  device.TypeSuspend();
  device.Type("y");
  EXPECT_EQ(console.ReadKeyCode(), 'y');
  EXPECT_EQ(device.suspensions(), 1);
}

}  // namespace
}  // namespace quorvel
