// The two prompts of the command loop: their texts, colours and cursor, the
// answers they take and the ones they refuse.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/command_loop.h"
#include "lists/editor_fixture.h"
#include "lists/editor_keys.h"
#include "app/prompts.h"

namespace quorvel::testing {
namespace {

// In a PC text attribute the high hex digit is the background and the low one the foreground: both
// colours share background 1 and differ only in the foreground, B for the frame and C for the
// prompt.
constexpr std::uint8_t RowAttr = 0x1B, TextAttr = 0x1C;
constexpr int PromptRow = 23;  // LastRow - 1 on 25 rows

// Runs the loop until the scripted keys run out, leaving the screen as it
// stands while the program waits for the next key.
void RunUntilKeysRunOut(EditorFixture& f, const std::vector<Key>& keys) {
  TypeKeys(f.device(), keys);
  // The exception comes when the loop asks for a key beyond the script, and it leaves CommandLoop
  // in the middle of whatever was waiting. A loop that returned by itself would fail here.
  EXPECT_THROW(CommandLoop(f.state()), KeyScriptExhausted);
}

// The prompt row: side bars in the frame colour, `text` from column 2 in the
// prompt colour, then prompt-coloured blanks up to `promptEnd`, and the rest
// blank in the frame colour.
void ExpectPromptRow(const EditorFixture& f, const std::string& text, int promptEnd) {
  const InProcessProgram& p = f.program;
  // 179 is the single vertical line of code page 437.
  EXPECT_EQ(p.Char(1, PromptRow), 179);
  EXPECT_EQ(p.Attr(1, PromptRow), RowAttr);
  EXPECT_EQ(p.Char(80, PromptRow), 179);
  EXPECT_EQ(p.Attr(80, PromptRow), RowAttr);
  EXPECT_EQ(p.Text(2, PromptRow, static_cast<int>(text.size())), text);
  for (int column = 2; column <= 79; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    EXPECT_EQ(p.Attr(column, PromptRow), column <= promptEnd ? TextAttr : RowAttr);
    // Catches remains of a longer text that stood on the row before: with 47 characters the text
    // ends in column 48, and blanks are required from 49 on.
    if (column >= 2 + static_cast<int>(text.size())) {
      EXPECT_EQ(p.Char(column, PromptRow), ' ');
    }
  }
}

// The accepted form is blanks, one optional sign, an optional $ for hex, then at least one digit
// and nothing after it. So "-$2" gives -2, while "$-5" has its sign in the wrong place. Zero and
// negative numbers are read as values here; refusing them is left to the prompt.
TEST(ParseCount, ReadsBlanksSignDecimalAndHex) {
  const struct {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"3", 3},          {"  17", 17},      {"+5", 5},        {"-1", -1},
      {"0", 0},          {"$A", 10},        {"$ff", 255},     {"+$10", 16},
      {"-$2", -2},       {"0009", 9},       {"", std::nullopt}, {"   ", std::nullopt},
      {"5 ", std::nullopt}, {"5x", std::nullopt}, {"x5", std::nullopt}, {"+", std::nullopt},
      {"-", std::nullopt}, {"$", std::nullopt}, {"$G", std::nullopt}, {"1A", std::nullopt},
      {"+-5", std::nullopt}, {"$-5", std::nullopt}, {"5$", std::nullopt}, {"1 2", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseCount(c.text), c.value) << '"' << c.text << '"';
  }
  // Far too many digits are held at a limit beyond any free room, never
  // wrapped round into a small or negative count.
  const std::optional<std::int64_t> huge = ParseCount("99999999999999999999999999");
  // An ASSERT, because reading the value of an empty optional is undefined.
  ASSERT_TRUE(huge.has_value());
  EXPECT_GT(*huge, MaxSlots);
  // 24 hex digits are 96 bits. Cut down to 64 bits they would all be ones, which reads as -1 in a
  // signed number.
  const std::optional<std::int64_t> hugeHex = ParseCount("$FFFFFFFFFFFFFFFFFFFFFFFF");
  ASSERT_TRUE(hugeHex.has_value());
  EXPECT_GT(*hugeHex, MaxSlots);
}

TEST(InsertCountPrompt, OffersTheFreeRoomAndEchoesInTheInputField) {
  EditorFixture f;
  f.SetNewList({1, 2});  // Count 3: room 9997
  RunUntilKeysRunOut(f, {Backspace, Plain('1'), Plain('2')});
  // The prompt and its blank take 45 characters, columns 2 to 46, so the input field starts at 47
  // and its colour runs on to 53. The two digits typed fill 47 and 48, which puts the cursor at
  // 49.
  ExpectPromptRow(f, "Insert how many empty entries ? (up to 9997) 12", 53);
  EXPECT_EQ(f.program.CursorColumn(), 49);
  EXPECT_EQ(f.program.CursorRow(), PromptRow);
  EXPECT_EQ(f.state().Console.screen().cursorShape, NormalCursor);
}

TEST(InsertCountPrompt, CursorStaysHiddenWithoutFastScreen) {
  EditorFixture f;
  f.state().Console.FastScreen = false;
  // Set before the loop starts, so that the shape found afterwards shows whether the prompt
  // changed it. The cursor must still move to the start of the field, column 47.
  f.state().Console.SetCursorShape(HiddenCursor);
  RunUntilKeysRunOut(f, {Backspace});
  EXPECT_EQ(f.state().Console.screen().cursorShape, HiddenCursor);
  EXPECT_EQ(f.program.CursorColumn(), 47);
}

struct CountCase {
  const char* name;
  std::string typed;
  std::uint8_t pane;
  int inserted;  // 0: refused
};

// GoogleTest finds this by its name and uses it to show the parameter; otherwise it would print
// the bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class InsertCount : public ::testing::TestWithParam<CountCase> {};

// The empty entries go in at the cursor of the new list, whichever pane is active. With 3 typed,
// slots 2 to 4 become E, record 2 moves to slot 5 with the cursor still on it, and the closing D
// moves to slot 6, the new Count.
TEST_P(InsertCount, InsertsAcceptedCountsAndRefusesTheRest) {
  const CountCase& c = GetParam();
  EditorFixture f;
  f.SetNewList({1, 2}, "", 2);  // Count 3, room 9997, the Cursor on record 2
  f.state().ActivePane = c.pane;
  TypeKeys(f.device(), {Backspace});
  f.device().Type(c.typed);
  TypeKeys(f.device(), {Enter});
  // Typed only for a refusal, which waits for a key; without it the refusal would take the Esc
  // meant to end the loop.
  if (c.inserted == 0) f.device().Type("z");  // the key that ends the refusal
  TypeKeys(f.device(), {Esc, Plain('y')});

  CommandLoop(f.state());

  EXPECT_EQ(f.device().keysLeft(), 0u);
  EXPECT_EQ(f.device().bells(), 0);
  EXPECT_EQ(f.state().ActivePane, c.pane);
  const AreaList& list = f.state().NewList;
  // An ASSERT, since the slots below are only worth checking when the length is right.
  ASSERT_EQ(list.Count, 3 + c.inserted);
  EXPECT_EQ(list.Slots[1], 1);
  for (int i = 2; i < 2 + c.inserted; ++i) EXPECT_EQ(list.Slots[i], E) << i;
  EXPECT_EQ(list.Slots[2 + c.inserted], 2);
  EXPECT_EQ(list.Slots[3 + c.inserted], D);
  EXPECT_EQ(list.Cursor, 2 + c.inserted);
  // The list scrolls just far enough to show the cursor: for 26 entries the cursor is at 28 and
  // Top at 10, while for 3 it is at 5 and Top stays 1.
  EXPECT_EQ(list.Top, std::max(1, 2 + c.inserted - 18));
  EXPECT_EQ(f.state().OldList.Cursor, 1);
}

// 9997 and 9998 lie on either side of the free room, and the 21-digit number is too large for 64
// bits.
INSTANTIATE_TEST_SUITE_P(
    Table, InsertCount,
    ::testing::Values(CountCase{"Three", "3", 1, 3}, CountCase{"RightPaneStaysActive", "3", 2, 3},
                      CountCase{"LeadingBlanks", "  4", 1, 4}, CountCase{"PlusSign", "+2", 1, 2},
                      CountCase{"Hex", "$1a", 1, 26}, CountCase{"AllTheRoom", "9997", 1, 9997},
                      CountCase{"NothingTyped", "", 1, 0}, CountCase{"OnlyBlanks", "  ", 2, 0},
                      CountCase{"Zero", "0", 1, 0}, CountCase{"Negative", "-1", 2, 0},
                      CountCase{"TrailingLetter", "5x", 1, 0},
                      CountCase{"TrailingBlank", "5 ", 1, 0},
                      CountCase{"MoreThanTheRoom", "9998", 1, 0},
                      CountCase{"FarMoreThanTheRoom", "123456789012345678901", 1, 0}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A refusal says why, and waits for a key with nothing changed.
TEST(InsertCountPrompt, RefusalSaysWhyAndWaitsForAKey) {
  // The limit in the message is the room left once the dummy is counted: 9998 entries and the
  // dummy leave 1. A full list is reported as such whatever was typed, even nothing.
  const struct {
    const char* typed;
    int entries;  // without the dummy
    std::string message;
  } cases[] = {
      {"0", 0, "Aborted: not a number from 1 to 9999.  Press any key to continue..."},
      {"ab0", 0, "Aborted: not a number from 1 to 9999.  Press any key to continue..."},
      {"99999", 0, "Aborted: not a number from 1 to 9999.  Press any key to continue..."},
      {"", 2, "Aborted: not a number from 1 to 9997.  Press any key to continue..."},
      {"4", 9998, "Aborted: not a number from 1 to 1.  Press any key to continue..."},
      {"1", 9999, "Aborted: the new list is full.  Press any key to continue..."},
      {"", 9999, "Aborted: the new list is full.  Press any key to continue..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " with " + std::to_string(c.entries) + " entries");
    EditorFixture f;
    f.SetNewList(std::vector<std::uint16_t>(static_cast<std::size_t>(c.entries), E));
    TypeKeys(f.device(), {Backspace});
    f.device().Type(c.typed);
    RunUntilKeysRunOut(f, {Enter});
    // The colour ends with the message's last character: no input field is left behind it.
    ExpectPromptRow(f, c.message, 1 + static_cast<int>(c.message.size()));
    EXPECT_EQ(f.state().NewList.Count, c.entries + 1);
  }
}

TEST(InsertCountPrompt, RefusalTakesOnlyTheFirstByteOfAnExtendedKey) {
  EditorFixture f;
  // Alt-D arrives as 0 and then scan code 32: the refusal takes the 0, and
  // the 32 reaches the command loop as Space, marking the Cursor entry.
  TypeKeys(f.device(), {Backspace, Plain('x'), Enter, Extended(32), Esc, Plain('y')});
  CommandLoop(f.state());
  EXPECT_EQ(f.device().keysLeft(), 0u);
  EXPECT_EQ(f.state().OldList.Marks[1], MarkSelected);
  // Space also moves the cursor down, so the marked entry is 1 and the cursor is on 2.
  EXPECT_EQ(f.state().OldList.Cursor, 2);
}

TEST(InsertCountPrompt, FullNewListOffersNoRoomAndRefusesEveryCount) {
  EditorFixture f;
  // One less than MaxSlots, because the closing dummy takes the last slot.
  f.SetNewList(std::vector<std::uint16_t>(MaxSlots - 1, E));
  RunUntilKeysRunOut(f, {Backspace});
  ExpectPromptRow(f, "Insert how many empty entries ? (up to 0)", 50);
  EXPECT_EQ(f.program.CursorColumn(), 44);

  TypeKeys(f.device(), {Plain('1'), Enter, Plain('z'), Esc, Plain('y')});
  CommandLoop(f.state());
  EXPECT_EQ(f.state().NewList.Count, MaxSlots);
  EXPECT_EQ(f.device().keysLeft(), 0u);
}

TEST(AbortPrompt, AsksOnTheDetailLineWithTheCursorOnItsLastBlank) {
  EditorFixture f;
  RunUntilKeysRunOut(f, {Esc});
  // The text has 15 characters, two of them closing blanks, so it fills columns 2 to 16 and the
  // cursor stands on the second blank.
  ExpectPromptRow(f, "Abort ? (Y/n)  ", 16);
  EXPECT_EQ(f.program.CursorColumn(), 16);
  EXPECT_EQ(f.program.CursorRow(), PromptRow);
  EXPECT_EQ(f.state().Console.screen().cursorShape, NormalCursor);
}

TEST(AbortPrompt, IgnoresEveryOtherKeyWithoutEchoOrBell) {
  EditorFixture f;
  // Shift-F6 and the keypad's + send the scan codes of 'Y' and 'N'.
  RunUntilKeysRunOut(f, {Esc, Enter, Esc, Plain('x'), Plain('q'), Space, Down, F10, Extended(0x59), Extended(0x4E)});
  ExpectPromptRow(f, "Abort ? (Y/n)  ", 16);
  EXPECT_EQ(f.program.CursorColumn(), 16);
  EXPECT_EQ(f.device().bells(), 0);
  // Down and Space were among the keys typed; had they reached the editor, the cursor would have
  // moved and an entry would be marked.
  EXPECT_EQ(f.state().OldList.Cursor, 1);
  EXPECT_EQ(f.state().OldList.Marks[1], MarkNone);
}

TEST(AbortPrompt, NoGoesOnWithTheScreenRedrawnAndNothingChanged) {
  for (char answer : {'n', 'N'}) {
    EditorFixture f;
    // Down comes first so that the cursor is off its starting entry, and a reset by the redraw
    // would show.
    RunUntilKeysRunOut(f, {Down, Esc, Plain(static_cast<std::uint8_t>(answer))});
    EXPECT_EQ(f.program.Text(2, PromptRow, 6), "Group ");
    EXPECT_EQ(f.state().Console.screen().cursorShape, HiddenCursor);
    EXPECT_EQ(f.state().OldList.Cursor, 2);
  }
}

TEST(AbortPrompt, YesEchoesTheCapitalAndEndsTheLoopOnABlankBottomRow) {
  for (char answer : {'y', 'Y'}) {
    EditorFixture f;
    f.state().Console.SetCursorShape(HiddenCursor);
    TypeKeys(f.device(), {Esc, Plain(static_cast<std::uint8_t>(answer))});
    CommandLoop(f.state());
    // The capital replaces the second blank, in column 16, for a small y too.
    EXPECT_EQ(f.program.Text(2, PromptRow, 15), "Abort ? (Y/n) Y");
    EXPECT_EQ(f.program.Attr(16, PromptRow), TextAttr);
    // The question stays on its row, while the bottom row is cleared to attribute 7, light grey on
    // black, with the cursor at its start.
    EXPECT_EQ(f.program.TrimmedRow(25), "");
    EXPECT_EQ(f.program.Attr(1, 25), 7);
    EXPECT_EQ(f.program.Attr(80, 25), 7);
    EXPECT_EQ(f.program.CursorColumn(), 1);
    EXPECT_EQ(f.program.CursorRow(), 25);
    // The prompt shows the normal cursor while it waits, so the hidden shape set before the loop
    // must have been put back.
    EXPECT_EQ(f.state().Console.screen().cursorShape, HiddenCursor);
  }
}

}  // namespace
}  // namespace quorvel::testing
