// The keys that find, add the rest, move and sort, and the page keys on a
// taller screen, through the command loop: a start state, the keys, and the
// lists, marks, Cursors, Tops and bells afterwards. Every script ends with
// Esc and y.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "lists/edit_cases.h"
#include "lists/editor_fixture.h"
#include "lists/editor_keys.h"
#include "platform/ascii_case.h"

namespace quorvel::testing {
namespace {

// Typed text, one key per character.
std::vector<Key> Typed(const std::string& text) {
  // Lets a find text stand in a script as a string: "rEa 2" becomes five keys, in order. An empty
  // string gives no keys at all.
  std::vector<Key> keys;
  // The cast makes the character code unsigned first, because a plain char can be negative above
  // 127 and Plain is given codes up to 200 elsewhere in the table.
  for (const char c : text) keys.push_back(Plain(static_cast<std::uint8_t>(c)));
  return keys;
}

// Joins pieces of a script into one, in the order given, so that Typed text, runs of one key and
// single keys can be mixed. {F3}, Typed("rEa 2") and {Enter} make 1 + 5 + 1 = 7 keys. F3 opens
// with the text of the last search still in it, which is why longer scripts put a run of
// Backspace, one for each old character, before the next text.
std::vector<Key> Keys(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> keys;
  for (const std::vector<Key>& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// NewList after F4 into an empty list on the default home: records 1 and 2,
// empty entries for the unused 3 and 4, then 5 to 120, and the dummy.
std::vector<std::uint16_t> EachAtItsNumber() {
  // The two empty entries keep every later record at the position equal to its number, so position
  // 5 holds record 5. F4 leaves such gaps only when the new list starts empty; RestBeforeOne shows
  // the same records closing up.
  std::vector<std::uint16_t> entries = {1, 2, E, E};
  for (std::uint16_t n = 5; n <= 120; ++n) entries.push_back(n);
  // That makes 120 entries and the dummy, the 121 marks and the Cursor of 121 that the case
  // expects.
  return WithDummy(entries);
}

// Entries 5 and 2, then the rest of the default home's areas by number,
// then 1: what F4 makes of {5, 1} with the Cursor on 1.
std::vector<std::uint16_t> RestBeforeOne() {
  // The count is 1 + 1 + 115 + 1 = 118. Record 1 was under the Cursor at position 2, and the 116
  // records put in before it push it to 118, so the Cursor the case expects is 118 too.
  std::vector<std::uint16_t> entries = {5, 2};
  for (std::uint16_t n = 6; n <= 120; ++n) entries.push_back(n);
  entries.push_back(1);
  return entries;
}

// What F4 makes of {1, 2} with the Cursor on 1: the other 116 records go in before record 1, and
// the two already there keep their order behind them. OldRecords counts places in the old list, so
// starting at 3 it starts with record 5, the third area in use.
std::vector<std::uint16_t> RestThenOneAndTwo() {
  std::vector<std::uint16_t> entries = OldRecords(3, OldCount);
  entries.push_back(1);
  entries.push_back(2);
  return entries;
}

// Record 1 and empty entries: `count` entries in all, the dummy not counted.
std::vector<std::uint16_t> OneAndEmpties(int count) {
  // The empty entries take up places without taking any area, so F4 still has 117 areas to add
  // however long the list is.
  std::vector<std::uint16_t> entries = Repeat(E, count);
  // Needs a count of at least 1, since front() of an empty vector is undefined. The callers pass
  // FitsExactly or one more.
  entries.front() = 1;
  return entries;
}

// The first list is taken by value, so the caller's own stays as it was and calls can be nested.
// No dummy is added here: a caller either wraps the result in WithDummy or ends `more` with D.
std::vector<std::uint16_t> Appended(std::vector<std::uint16_t> entries, const std::vector<std::uint16_t>& more) {
  entries.insert(entries.end(), more.begin(), more.end());
  return entries;
}

// The 117 areas of the default home other than record 1 fill the last free
// places of a list of `count` entries exactly, or pass them by one.
constexpr int FitsExactly = MaxSlots - 1 - (OldCount - 1);

// Positions count from 1. In the mark strings '.' is no mark, 'S' selected and 'T' taken; the
// wanted new lists and their marks include the dummy at the end, while the start lists leave it
// out. In "F5MovesTheSelectedUpAsBlocksInTheirOrder", records 2 and 5 pass 1 and record 7 passes
// 6, giving {2, 5, 1, 7, 6, D}; the marks travel along as "SS.S..", and the Cursor stays with
// record 1, going from 1 to 3. Wanted bells are a total for the whole script. Designated
// initializers must follow the order in which EditCase declares its fields.
const std::vector<EditCase> NewListKeyCases = {
    // F4: add the rest.
    {.name = "F4IntoAnEmptyNewListPutsEachAreaAtItsNumber",
     .oldMarks = ".S", .keys = {F4},
     .wantOldMarks = std::string(OldCount, 'T'), .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = EachAtItsNumber(), .wantNewMarks = std::string(121, '.'),
     .wantNewCursor = 121, .wantNewTop = 121 + 6 - 24, .wantPane = 1, .wantBells = 0},
    {.name = "F4AddsTheRestBeforeTheCursorInTheOrderOfTheOldNumbers",
     .oldMarks = "T.T", .newEntries = {5, 1}, .newMarks = ".S", .newCursor = 2, .pane = 2, .keys = {F4},
     .wantOldMarks = std::string(OldCount, 'T'), .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(RestBeforeOne()),
     .wantNewMarks = ".S" + std::string(117, '.'), .wantNewCursor = 118, .wantNewTop = 100, .wantPane = 2,
     .wantBells = 0},
    {.name = "F4AfterF8LeavesTheAreasAlreadyInTheNewListAlone",
     .oldMarks = "TT", .newEntries = {1, 2}, .newCursor = 1, .keys = {F8, F4, Home, Right, Home},
     .wantOldMarks = std::string(OldCount, 'T').replace(0, 2, ".."), .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(RestThenOneAndTwo()),
     .wantNewMarks = std::string(OldCount + 1, '.'), .wantNewCursor = 1, .wantNewTop = 1, .wantPane = 2,
     .wantBells = 0},
    {.name = "F4WithNothingLeftRingsOnce",
     .oldMarks = std::string(OldCount, 'T'), .newEntries = OldRecords(1, OldCount), .newCursor = 1,
     .keys = {F4},
     .wantOldMarks = std::string(OldCount, 'T'), .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(OldRecords(1, OldCount)), .wantNewMarks = std::string(OldCount + 1, '.'),
     .wantNewCursor = 1, .wantNewTop = 1, .wantPane = 1, .wantBells = 1},
    {.name = "F4ThatFillsTheLastPlaceAddsEveryArea",
     .oldMarks = "T", .newEntries = OneAndEmpties(FitsExactly), .newCursor = FitsExactly + 1, .keys = {F4, Right, Home},
     .wantOldMarks = std::string(OldCount, 'T'), .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(Appended(OneAndEmpties(FitsExactly), OldRecords(2, OldCount))),
     .wantNewMarks = std::string(MaxSlots, '.'), .wantNewCursor = 1, .wantNewTop = 1, .wantPane = 2,
     .wantBells = 0},
    {.name = "F4PastTheLastPlaceRingsThreeTimesAndAddsNothing",
     .oldMarks = "T", .newEntries = OneAndEmpties(FitsExactly + 1), .newCursor = 1, .keys = {F4},
     .wantOldMarks = "T", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(OneAndEmpties(FitsExactly + 1)),
     .wantNewMarks = std::string(FitsExactly + 2, '.'), .wantNewCursor = 1, .wantNewTop = 1, .wantPane = 1,
     .wantBells = 3},

    // F5 and F6: one place up or down.
    {.name = "F6MovesTheCursorEntryDownAndTheCursorFollows",
     .newEntries = {1, 2, 5}, .newCursor = 1, .pane = 2, .keys = {F6},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {2, 1, 5, D}, .wantNewMarks = "....", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "F5MovesTheSelectedUpAsBlocksInTheirOrder",
     .newEntries = {1, 2, 5, 6, 7}, .newMarks = ".SS.S", .newCursor = 1, .pane = 2, .keys = {F5},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {2, 5, 1, 7, 6, D}, .wantNewMarks = "SS.S..", .wantNewCursor = 3, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "F6MovesTheSelectedDownAndAnEmptyEntryWithThem",
     .newEntries = {1, E, 5, 6}, .newMarks = "SS", .newCursor = 4, .pane = 2, .keys = {F6, F6},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {5, 6, 1, E, D}, .wantNewMarks = "..SS.", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "F5OnTheFirstEntryRingsAndMovesNothing",
     .newEntries = {1, 2, 5}, .newMarks = "S.S", .newCursor = 2, .pane = 2, .keys = {F5},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {1, 2, 5, D}, .wantNewMarks = "S.S.", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 1},
    {.name = "F6OntoTheDummyRingsAndMovesNothing",
     .newEntries = {1, 2, 5}, .newCursor = 3, .pane = 2, .keys = {F6},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {1, 2, 5, D}, .wantNewMarks = "....", .wantNewCursor = 3, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 1},
    {.name = "F5AndF6OfTheDummyRing",
     .newEntries = {1, 2}, .newCursor = 3, .pane = 2, .keys = {F5, F6, Space, Up, F5},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {1, 2, D}, .wantNewMarks = "..S", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 3},
    {.name = "F6ScrollsTheViewAfterTheCursor",
     .newEntries = Repeat(E, 30), .newCursor = 19, .pane = 2, .keys = {F6},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(Repeat(E, 30)), .wantNewMarks = std::string(31, '.'), .wantNewCursor = 20,
     .wantNewTop = 2, .wantPane = 2, .wantBells = 0},
    {.name = "F5F6F7AndF9InTheLeftPaneOnlyRing",
     .newEntries = {2, 1}, .newMarks = "S", .newCursor = 2, .keys = {F5, F6, F7, F9},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {2, 1, D}, .wantNewMarks = "S..", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 4},

    // F7: the selected entries to the Cursor.
    {.name = "F7PutsTheSelectedJustBeforeTheCursorEntry",
     .newEntries = {1, 2, 5, 6, 7}, .newMarks = "S.S", .newCursor = 5, .pane = 2, .keys = {F7},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {2, 6, 1, 5, 7, D}, .wantNewMarks = "..SS..", .wantNewCursor = 3, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "F7MovesUpToo",
     .newEntries = {1, 2, 5, 6, 7}, .newMarks = "...SS", .newCursor = 1, .pane = 2, .keys = {F7},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {6, 7, 1, 2, 5, D}, .wantNewMarks = "SS....", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "F7OnTheDummyMovesTheSelectedToTheEnd",
     .newEntries = {1, 2, 5}, .newMarks = "S", .newCursor = 4, .pane = 2, .keys = {F7},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {2, 5, 1, D}, .wantNewMarks = "..S.", .wantNewCursor = 3, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "F7WithoutSelectionOnASelectedEntryOrWithTheDummySelectedRings",
     .newEntries = {1, 2, 5}, .newCursor = 2, .pane = 2, .keys = {F7, Space, Up, F7, End, Space, Home, F7},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {1, 2, 5, D}, .wantNewMarks = ".S.S", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 3},
    {.name = "F7ScrollsTheViewUpToTheFirstMovedEntry",
     .newEntries = Repeat(E, 40), .newMarks = std::string(30, 'S'), .newCursor = 35, .newTop = 17, .pane = 2,
     .keys = {F7},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(Repeat(E, 40)), .wantNewMarks = "...." + std::string(30, 'S') + std::string(7, '.'),
     .wantNewCursor = 5, .wantNewTop = 5, .wantPane = 2, .wantBells = 0},

    // F9: sort by name ("Area 1" < "Area 10" < "Area 100" < "Area 2").
    {.name = "F9SortsEveryAreaAroundTheEmptyEntriesAndTheCursorFollows",
     .newEntries = {2, 10, 1, E, 100}, .newCursor = 1, .pane = 2, .keys = {F9},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {1, 10, 100, E, 2, D}, .wantNewMarks = "......", .wantNewCursor = 5, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "F9SortsOnlyTheSelectedAmongTheirPositions",
     .newEntries = {100, 10, 2, E, 1}, .newMarks = "S.SSS", .newCursor = 2, .pane = 2, .keys = {F9},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {1, 10, 100, E, 2, D}, .wantNewMarks = "S.SSS.", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "F9OnASortedListChangesNothingAndRingsNot",
     .newEntries = {1, 10, 2}, .newCursor = 2, .pane = 2, .keys = {F9},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {1, 10, 2, D}, .wantNewMarks = "....", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},

    // F3: find.
    {.name = "F3FindsTheNextNameThatHoldsTheTextInEitherCase",
     .keys = Keys({{F3}, Typed("rEa 2"), {Enter}}),
     .wantOldMarks = "", .wantOldCursor = 2, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "F3ThenEnterFindsTheNextMatch",
     .keys = Keys({{F3}, Typed("area 2"), {Enter, F3, Enter, F3, Enter}}),
     .wantOldMarks = "", .wantOldCursor = 19, .wantOldTop = 1,  // Area 2, Area 20, Area 21
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "F3WrapsRoundOnce",
     .oldCursor = 100, .oldTop = 90, .keys = Keys({{F3}, Typed("Area 99"), {Enter}}),
     .wantOldMarks = "", .wantOldCursor = 97, .wantOldTop = 90,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "F3WrapsRoundToTheTop",
     .oldCursor = 118, .oldTop = 100, .keys = Keys({{F3}, Typed("Area 5"), {Enter}}),
     .wantOldMarks = "", .wantOldCursor = 3, .wantOldTop = 3,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "F3NotFoundRingsOnceAndTheCursorStays",
     .oldCursor = 7, .keys = Keys({{F3}, Typed("Area 3x"), {Enter}}),
     .wantOldMarks = "", .wantOldCursor = 7, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 1},
    {.name = "F3NumberInTheLeftPaneIsTheAreaNumber",
     .keys = Keys({{F3}, Typed("#120"), {Enter}}),
     .wantOldMarks = "", .wantOldCursor = 118, .wantOldTop = 100,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "F3NumberOfNoAreaHashAloneAndANumberTooLongRing",
     .keys = Keys({{F3}, Typed("#3"), {Enter, F3, Backspace, Backspace}, Typed("#"), {Enter, F3},
                   Typed("99999999999999999999"), {Enter}}),
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 3},
    {.name = "F3NumberInTheRightPaneIsThePosition",
     .newEntries = {7, E, 1}, .pane = 2, .keys = Keys({{F3}, Typed("#3"), {Enter}}),
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {7, E, 1, D}, .wantNewMarks = "....", .wantNewCursor = 3, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "F3NeverFindsAnEmptyEntryOrTheDummyByName",
     .newEntries = {E, 7}, .pane = 2,
     .keys = Keys({{F3}, Typed("[EMPTY]"), {Enter, F3}, std::vector<Key>(7, Backspace), Typed("DUMMY"),
                   {Enter, F3}, std::vector<Key>(5, Backspace), Typed("e"), {Enter}}),
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {E, 7, D}, .wantNewMarks = "...", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 2},
    {.name = "F3EscLeavesTheLastTextAndEnterWithNoTextDoesNothing",
     .oldCursor = 5,
     .keys = Keys({{F3}, Typed("Area 9"), {Enter, F3, Backspace}, Typed("x"), {Esc, Home, F3, Enter, F3},
                   std::vector<Key>(6, Backspace), {Enter}}),
     .wantOldMarks = "", .wantOldCursor = 7, .wantOldTop = 1,  // Area 9 again, from Home
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "F3TakesOnlyCharactersFromSpaceToTilde",
     .keys = Keys({{F3, Tab, Up, Plain(200), Plain(127)}, Typed("Area 3"), {Enter}}),
     .wantOldMarks = "", .wantOldCursor = 28, .wantOldTop = 10,  // Area 30
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},

    // PgUp and PgDn: the list rows on screen plus one.
    {.name = "PgDnOnFortyThreeRowsMovesThirtyEight",
     .newEntries = Repeat(E, 99), .pane = 2, .keys = {PgDn},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(Repeat(E, 99)), .wantNewMarks = std::string(100, '.'),
     .wantNewCursor = 39, .wantNewTop = 3, .wantPane = 2, .wantBells = 0, .rows = 43},
    {.name = "PgUpOnFiftyRowsMovesFortyFive",
     .oldCursor = 100, .oldTop = 60, .keys = {PgUp, PgUp, PgUp},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0, .rows = 50},
    {.name = "PgUpOnFiftyRowsTopFollowsOnlyAsFarAsNeeded",
     .oldCursor = 100, .oldTop = 60, .keys = {PgUp},
     .wantOldMarks = "", .wantOldCursor = 55, .wantOldTop = 55,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0, .rows = 50},
};

// Adds nothing to the gtest base; it exists to make EditCase the parameter type, so each row of
// the table becomes a test of its own.
class NewListKeys : public ::testing::TestWithParam<EditCase> {};

TEST_P(NewListKeys, GiveTheirListsMarksCursorsAndBells) { ExpectEditCase(GetParam()); }

// The name of a row becomes the last part of its test's name, so a single case can be run with a
// filter. For gtest the names must be unique and made of letters and digits, without spaces or
// punctuation; a duplicate stops the whole run at start-up.
INSTANTIATE_TEST_SUITE_P(Table, NewListKeys, ::testing::ValuesIn(NewListKeyCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A FILES.RA that numbers its areas: F4 goes by the areas' own numbers, not
// by their records.
TEST(AddTheRest, GoesByTheAreaNumbersOfAFileThatNumbersItsAreas) {
  // Builds the areas so that the place in the list is the record and the value its area number.
  // {3, 1, 0, 6} gives record 1 the number 3, record 2 the number 1 and record 4 the number 6.
  auto numbered = [](std::initializer_list<std::uint16_t> numbers) {
    std::vector<WantedArea> areas;
    for (const std::uint16_t number : numbers) {
      WantedArea area;
      if (number != 0) {
        // The size before the push, plus one, is the record about to be added.
        area = DefaultArea(static_cast<unsigned>(areas.size() + 1));
        area.areaNumber = number;
      }
      // A record not in use is pushed as well; leaving it out would shift every record after it
      // down by one and the wanted entries would no longer match.
      areas.push_back(area);
    }
    return areas;
  };
  // The wanted entries are records, placed by area number. For {3, 1, 0, 6}, number 1 is record 2,
  // number 3 is record 1 and number 6 is record 4, hence {2, E, 1, E, E, 4, D}. With record 2
  // already in the list no gaps are made: numbers 2, 3 and 6 follow as records 5, 1 and 4. Number
  // 9999 needs 1 + 9997 entries before it and leaves place 10000 to the dummy, while number 10000
  // has no place, and then record 2 is not added either.
  const struct {
    const char* name;
    std::vector<WantedArea> areas;  // a record of number 0 is not in use
    std::vector<std::uint16_t> newEntries;
    std::vector<std::uint16_t> wantNew;
    int wantBells;
  } cases[] = {
      {"into an empty list each area at the position of its number", numbered({3, 1, 0, 6}), {},
       {2, E, 1, E, E, 4, D}, 0},
      {"into a list with entries, in the order of the numbers", numbered({3, 1, 0, 6, 2}), {2},
       {2, 5, 1, 4, D}, 0},
      {"the number 9999 fills the list to its last place", numbered({9999, 1}), {},
       Appended(Appended({2}, Repeat(E, 9997)), {1, D}), 0},
      {"a number past 9999 rings three times and adds nothing", numbered({10000, 1}), {}, {D}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so that no marks, entries or bells carry over from the one
    // before.
    EditorFixture f(c.areas);
    // One past the entries is the position of the dummy, also for an empty list, where it is 1. F4
    // adds before the Cursor, so the new entries land behind those already there.
    f.SetNewList(c.newEntries, "", static_cast<std::uint16_t>(c.newEntries.size() + 1));
    TypeKeys(f.device(), {F4, Esc, Plain('y')});
    CommandLoop(f.state());
    EXPECT_EQ(EditorFixture::Entries(f.state().NewList), c.wantNew);
    EXPECT_EQ(f.device().bells(), c.wantBells);
    // The areas added are taken; the one already there keeps its mark.
    const AreaList& oldList = f.state().OldList;
    for (std::uint16_t i = 1; i <= oldList.Count; ++i) {
      // Slots hold records, as newEntries does, so the two can be compared directly without going
      // through the area numbers.
      const bool before = std::find(c.newEntries.begin(), c.newEntries.end(), oldList.Slots[i]) != c.newEntries.end();
      // No bells wanted means that F4 did add its areas. In the second case record 2 was there
      // before and stays unmarked while records 1, 4 and 5 become taken; in the last case nothing
      // may be marked.
      EXPECT_EQ(oldList.Marks[i], c.wantBells == 0 && !before ? MarkTaken : MarkNone) << i;
    }
  }
}

// Names that differ in case only sort as one, in the order they had; the
// order is ASCII's with the letters upper-cased.
TEST(SortByName, IgnoresCaseAndKeepsTheOrderOfEqualNames) {
  std::vector<WantedArea> areas;
  for (const char* name : {"beta", "Alpha", "alpha", "BETA", "_under", "Zulu", "1st", "ALPHA"}) {
    // Records are numbered from 1 in the order of the names, so "beta" is record 1 and "ALPHA"
    // record 8.
    WantedArea area = DefaultArea(static_cast<unsigned>(areas.size() + 1));
    area.name = name;
    areas.push_back(area);
  }
  EditorFixture f(areas);
  // No entry is selected, so F9 sorts the whole list and not just some positions. The Cursor
  // starts on record 1, "beta".
  f.SetNewList({1, 2, 3, 4, 5, 6, 7, 8}, "", 1);
  // F9 works in the right pane only; in the left one it would ring and sort nothing.
  f.state().ActivePane = 2;
  TypeKeys(f.device(), {F9, Esc, Plain('y')});
  CommandLoop(f.state());
  // "1st", "Alpha", "alpha", "ALPHA", "beta", "BETA", "Zulu", "_under".
  EXPECT_EQ(EditorFixture::Entries(f.state().NewList), (std::vector<std::uint16_t>{7, 2, 3, 8, 1, 4, 6, 5, D}));
  // Record 1 stands fifth in the sorted list, behind "1st" and the three spellings of "alpha".
  // "_under" comes last because '_' lies after 'Z' in ASCII; folding to lower case instead would
  // put it before the letters.
  EXPECT_EQ(f.state().NewList.Cursor, 5);  // "beta" followed
  EXPECT_EQ(f.device().bells(), 0);
}

// The three keys on the most entries the lists hold: 9999 areas, F4 into an
// empty new list, F9 over all of it, F3 by name and by position.
TEST(TenThousandEntries, F4ThenF9ThenF3) {
  std::vector<WantedArea> areas;
  // One less than MaxSlots, because the dummy needs a place as well. Here records 3 and 4 are in
  // use too, so F4 leaves no gaps.
  for (unsigned n = 1; n <= MaxSlots - 1; ++n) areas.push_back(DefaultArea(n));
  EditorFixture f(areas);
  ProgramState& state = f.state();

  TypeKeys(f.device(), {F4});
  // The body does not run here: it is queued between the keys and runs when CommandLoop, called
  // once at the end, gets that far. It may therefore refer to locals of the test, which are still
  // alive then. A failed ASSERT leaves only this body, and the rest of the script goes on.
  f.device().Pause([&] {
    ASSERT_EQ(state.NewList.Count, MaxSlots);
    for (std::uint16_t i = 1; i < MaxSlots; ++i) ASSERT_EQ(state.NewList.Slots[i], i);
    EXPECT_EQ(state.NewList.Cursor, MaxSlots);
    EXPECT_EQ(state.NewList.Top, MaxSlots + 6 - 24);
  });
  // Right comes first because F9 needs the right pane. The Cursor is still on the dummy, where F4
  // left it.
  TypeKeys(f.device(), {Right, F9});
  f.device().Pause([&] {
    // What F9 must give: every record, ordered by its name as ASCII with
    // the letters upper-cased, equal names in record order.
    std::vector<std::uint16_t> want;
    // The wanted order is worked out from the names alone, without using the list that F9 sorted.
    for (std::uint16_t n = 1; n < MaxSlots; ++n) want.push_back(n);
    std::stable_sort(want.begin(), want.end(), [](std::uint16_t a, std::uint16_t b) {
      return AsciiUpperCased(DefaultArea(a).name) < AsciiUpperCased(DefaultArea(b).name);
    });
    want.push_back(D);
    EXPECT_EQ(EditorFixture::Entries(state.NewList), want);
    // Fixed points that do not rest on the comparison above: "Area 1" comes before "Area 10", and
    // "Area 9999" is the last name of all.
    EXPECT_EQ(state.NewList.Slots[1], 1);
    EXPECT_EQ(state.NewList.Slots[2], 10);
    EXPECT_EQ(state.NewList.Slots[MaxSlots - 1], 9999);
    EXPECT_EQ(state.NewList.Cursor, MaxSlots);  // on the dummy, which keeps its place
  });
  // The Cursor is on the dummy at the very end, so the match can be reached only by wrapping round
  // to the top. The lower-case text also has to match "Area 5000".
  TypeKeys(f.device(), Keys({{F3}, Typed("area 5000"), {Enter}}));
  f.device().Pause([&] {
    EXPECT_EQ(state.NewList.Slots[state.NewList.Cursor], 5000);
    // In name order record 5000 stands at 4448: 4 × 1111 names begin with 1 to 4, then come 5, 50,
    // 500 and 5000. That is far above the old view, so Top goes up just far enough to show it on
    // the first row.
    EXPECT_EQ(state.NewList.Top, state.NewList.Cursor);  // the view came up to it
  });
  // Nine Backspaces clear "area 5000" and five clear "#9999", since both panes share the last
  // text. On the right the number is a position, on the left an area number; two different numbers
  // show which pane each search moved.
  TypeKeys(f.device(), Keys({{F3}, std::vector<Key>(9, Backspace), Typed("#9999"), {Enter, Left, F3},
                             std::vector<Key>(5, Backspace), Typed("#9998"), {Enter}}));
  TypeKeys(f.device(), {Esc, Plain('y')});
  CommandLoop(state);
  // If the loop had ended early, checks queued behind that point would not have run and could not
  // have failed. No keys left shows that the whole script was used.
  EXPECT_EQ(f.device().keysLeft(), 0u);
  EXPECT_EQ(state.NewList.Cursor, 9999);
  EXPECT_EQ(state.OldList.Cursor, 9998);
  EXPECT_EQ(f.device().bells(), 0);
}

}  // namespace
}  // namespace quorvel::testing
