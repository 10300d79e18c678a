// The editing keys and movement keys through the command loop: a start
// state, the keys, and the lists, marks, Cursor, Top and bells afterwards.
// Every script ends with Esc and y.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "lists/edit_cases.h"
#include "lists/editor_fixture.h"
#include "lists/editor_keys.h"
#include "lists/list_editing.h"

namespace quorvel::testing {
namespace {

// Checks adding, deleting, inserting, marking and moving in the two lists. Key scripts, from the
// table and from single tests, go through CommandLoop, and the state they leave is compared. The
// EditOutcome test calls AddSelected, DeleteSelected and InsertEmpty directly, to see what they
// report without ringing. The ManyAtOnce tests hold bulk operations against Model or against
// repeated single inserts: ModelOf copies the state before the operation changes it, and
// ExpectSame compares the two afterwards. Each test works on the ProgramState of an EditorFixture,
// where list indices start at 1.
const std::vector<EditCase> EditCases = {
    // Adding.
    {.name = "SelectingOneThreeFiveAndEnterAppendsThemInOrder",
     .keys = {Space, Down, Space, Down, Space, Enter},
     .wantOldMarks = "T.T.T", .wantOldCursor = 6, .wantOldTop = 1,
     .wantNew = {1, 5, 7, D}, .wantNewMarks = "....", .wantNewCursor = 4, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "EnterWithoutSelectionAddsCursorEntryAndSilentlyNotTwice",
     .oldCursor = 2, .keys = {Enter, Enter},
     .wantOldMarks = ".T", .wantOldCursor = 2, .wantOldTop = 1,
     .wantNew = {2, D}, .wantNewMarks = "..", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "EnterInRightPaneBellsAndAddsAllTheSame",
     .keys = {Space, Right, Enter},
     .wantOldMarks = "T", .wantOldCursor = 2, .wantOldTop = 1,
     .wantNew = {1, D}, .wantNewMarks = "..", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 1},
    {.name = "AddGoesJustBeforeNewListCursorEntry",
     .oldMarks = "TT", .oldCursor = 3, .newEntries = {1, 2}, .newCursor = 2, .keys = {Enter},
     .wantOldMarks = "TTT", .wantOldCursor = 3, .wantOldTop = 1,
     .wantNew = {1, 5, 2, D}, .wantNewMarks = "....", .wantNewCursor = 3, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "AddedRunLeavesNewListMarksAtTheirIndex",
     .oldMarks = "TTSS", .newEntries = {1, 2}, .newMarks = ".S.", .newCursor = 1, .keys = {Enter},
     .wantOldMarks = "TTTT", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {5, 6, 1, 2, D}, .wantNewMarks = ".S...", .wantNewCursor = 3, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "AfterF8AnAreaAlreadyInNewListIsRefusedWithOneBell",
     .oldMarks = "T", .newEntries = {1}, .newCursor = 2, .keys = {F8, Space, Space, Enter},
     .wantOldMarks = "ST", .wantOldCursor = 3, .wantOldTop = 1,
     .wantNew = {1, 2, D}, .wantNewMarks = "...", .wantNewCursor = 3, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 1},
    {.name = "AddScrollsNewListToKeepItsCursorVisible",
     .oldMarks = std::string(30, 'S'), .newCursor = 1, .keys = {Enter},
     .wantOldMarks = std::string(30, 'T'), .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(OldRecords(1, 30)), .wantNewMarks = std::string(31, '.'),
     .wantNewCursor = 31, .wantNewTop = 13, .wantPane = 1, .wantBells = 0},

    // Marks.
    {.name = "SpaceOnTakenEntryKeepsTheMarkAndMovesDown",
     .oldMarks = "T", .newEntries = {1}, .newCursor = 2, .keys = {Space},
     .wantOldMarks = "T", .wantOldCursor = 2, .wantOldTop = 1,
     .wantNew = {1, D}, .wantNewMarks = "..", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "SpaceTwiceOnOneEntryUnmarksIt",
     .keys = {Space, Up, Space},
     .wantOldMarks = "", .wantOldCursor = 2, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "F8ClearsOnlyTheActiveList",
     .oldMarks = "TTS", .newEntries = {1, 2}, .newMarks = "SS", .pane = 2, .keys = {F8},
     .wantOldMarks = "TTS", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {1, 2, D}, .wantNewMarks = "...", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},

    // Selecting all: "+" marks what Space could mark, and moves nothing.
    {.name = "PlusSelectsEveryAreaOfTheLeftPaneNotTaken",
     .oldMarks = "T.S", .oldCursor = 5, .oldTop = 3, .newEntries = {1}, .keys = {Plus},
     .wantOldMarks = "T" + std::string(OldCount - 1, 'S'), .wantOldCursor = 5, .wantOldTop = 3,
     .wantNew = {1, D}, .wantNewMarks = "..", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "PlusThenEnterAddsEveryAreaLeft",
     .oldMarks = "T", .newEntries = {1}, .newCursor = 2, .keys = {Plus, Enter},
     .wantOldMarks = std::string(OldCount, 'T'), .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(OldRecords(1, OldCount)), .wantNewMarks = std::string(OldCount + 1, '.'),
     .wantNewCursor = OldCount + 1, .wantNewTop = OldCount + 1 + 6 - 24, .wantPane = 1,
     .wantBells = 0},
    {.name = "PlusSelectsEveryEntryOfTheRightPaneButTheDummy",
     .oldMarks = "TT", .newEntries = {1, E, 2}, .newMarks = "S..", .newCursor = 2, .pane = 2,
     .keys = {Plus},
     .wantOldMarks = "TT", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {1, E, 2, D}, .wantNewMarks = "SSS.", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "PlusThenDelEmptiesTheRightPaneWithoutABell",
     .oldMarks = "TT", .newEntries = {1, E, 2}, .newCursor = 3, .pane = 2, .keys = {Plus, Del},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},

    // A new terminal height: each Top follows only as far as its Cursor needs.
    {.name = "ShrinkingFromFiftyRowsBringsBothCursorsBackIntoView",
     .newEntries = Repeat(E, 40),
     .keys = {Resize(50), End, Right, End, Left, Resize(25)},
     .wantOldMarks = "", .wantOldCursor = OldCount, .wantOldTop = OldCount + 6 - 24,
     .wantNew = WithDummy(Repeat(E, 40)), .wantNewMarks = std::string(41, '.'),
     .wantNewCursor = 41, .wantNewTop = 41 + 6 - 24, .wantPane = 1, .wantBells = 0},
    {.name = "ShrinkingKeepsTopWhereTheCursorIsStillShown",
     .oldCursor = 10, .oldTop = 5, .keys = {Resize(20)},
     .wantOldMarks = "", .wantOldCursor = 10, .wantOldTop = 5,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "GrowingBackLeavesTopAndUpStillWorks",
     .oldCursor = OldCount, .oldTop = OldCount + 6 - 24, .keys = {Resize(50), Up},
     .wantOldMarks = "", .wantOldCursor = OldCount - 1, .wantOldTop = OldCount + 6 - 24,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},

    // Inserting empty areas.
    {.name = "InsInLeftPaneBellsAndInsertsAtNewListCursor",
     .oldMarks = "T", .newEntries = {1}, .newCursor = 1, .keys = {Ins},
     .wantOldMarks = "T", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {E, 1, D}, .wantNewMarks = "...", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 1},
    {.name = "InsLeavesMarksAtTheirIndex",
     .oldMarks = "TT", .newEntries = {1, 2}, .newMarks = "SS.", .pane = 2, .keys = {Ins},
     .wantOldMarks = "TT", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {E, 1, 2, D}, .wantNewMarks = "SS..", .wantNewCursor = 2, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},

    // Deleting.
    {.name = "DelInLeftPaneOnlyBells",
     .oldMarks = "T", .newEntries = {1}, .newMarks = "S", .keys = {Del},
     .wantOldMarks = "T", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {1, D}, .wantNewMarks = "S.", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 1},
    {.name = "DelOnTheDummyBellsAndRemovesNothing",
     .pane = 2, .keys = {Del},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 1},
    {.name = "DeletingAnAreaReopensItAndAnEmptyEntryMatchesNothing",
     .oldMarks = "T", .newEntries = {1, E}, .pane = 2, .keys = {Del, Del},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "SelectedDummyBellsLosesItsMarkAndTheOthersGo",
     .oldMarks = "TT", .newEntries = {1, 2}, .newMarks = "S.S", .pane = 2, .keys = {Del},
     .wantOldMarks = ".T", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {2, D}, .wantNewMarks = "..", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 1},
    {.name = "DeletingLeavesNoStaleMarkForLaterInserts",
     .oldMarks = "TTT", .newEntries = {1, 2, 5}, .newMarks = "S.S.", .newCursor = 2, .pane = 2,
     .keys = {Del, Ins, Ins},
     .wantOldMarks = ".T.", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {2, E, E, D}, .wantNewMarks = "....", .wantNewCursor = 4, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    // The Cursor would stand beyond Count; it comes back onto the dummy, so
    // the next insert lands before the dummy, inside what a save writes.
    {.name = "CursorBeyondCountAfterDeleteComesBackToTheDummy",
     .oldMarks = "TTT", .newEntries = {1, 2, 5}, .newMarks = "SS..", .newCursor = 4, .pane = 2,
     .keys = {Del, Ins},
     .wantOldMarks = "..T", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {5, E, D}, .wantNewMarks = "...", .wantNewCursor = 3, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "TopBeyondCountAfterDeleteFollowsTheCursorBack",
     .oldMarks = std::string(30, 'T'), .newEntries = OldRecords(1, 30),
     .newMarks = "...." + std::string(26, 'S'), .newCursor = 31, .newTop = 13, .pane = 2,
     .keys = {Del},
     .wantOldMarks = "TTTT", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(OldRecords(1, 4)), .wantNewMarks = ".....", .wantNewCursor = 5,
     .wantNewTop = 5, .wantPane = 2, .wantBells = 0},

    // Movement.
    {.name = "UpOnFirstEntryChangesNothing",
     .keys = {Up},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "UpAboveTheViewMakesTheCursorTheTopRow",
     .oldCursor = 10, .oldTop = 10, .keys = {Up},
     .wantOldMarks = "", .wantOldCursor = 9, .wantOldTop = 9,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "PgUpFromFifteenGoesToOne",
     .oldCursor = 15, .oldTop = 10, .keys = {PgUp},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "PgUpMovesTheCursorByTwentyAndTopOnlyAsNeeded",
     .oldCursor = 50, .oldTop = 40, .keys = {PgUp},
     .wantOldMarks = "", .wantOldCursor = 30, .wantOldTop = 30,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "PgDnFromOneOfThirty",
     .newEntries = Repeat(E, 29), .pane = 2, .keys = {PgDn},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(Repeat(E, 29)), .wantNewMarks = std::string(30, '.'),
     .wantNewCursor = 21, .wantNewTop = 3, .wantPane = 2, .wantBells = 0},
    {.name = "PgDnTwiceStopsAtCount",
     .newEntries = Repeat(E, 29), .pane = 2, .keys = {PgDn, PgDn},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(Repeat(E, 29)), .wantNewMarks = std::string(30, '.'),
     .wantNewCursor = 30, .wantNewTop = 12, .wantPane = 2, .wantBells = 0},
    {.name = "EndOnHundredEntries",
     .newEntries = Repeat(E, 99), .pane = 2, .keys = {End},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = WithDummy(Repeat(E, 99)), .wantNewMarks = std::string(100, '.'),
     .wantNewCursor = 100, .wantNewTop = 82, .wantPane = 2, .wantBells = 0},
    {.name = "EndThenHome",
     .keys = {End, Home},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "DownOffTheBottomRowScrollsByOne",
     .oldCursor = 19, .keys = {Down},
     .wantOldMarks = "", .wantOldCursor = 20, .wantOldTop = 2,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "DownOnTheLastEntryStays",
     .oldCursor = OldCount, .oldTop = OldCount - 18, .keys = {Down},
     .wantOldMarks = "", .wantOldCursor = OldCount, .wantOldTop = OldCount - 18,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
    {.name = "EachPaneKeepsItsOwnCursorAndTop",
     .oldCursor = 7, .oldTop = 3, .newEntries = Repeat(E, 40),
     .keys = {Right, Down, Down, End, Left},
     .wantOldMarks = "", .wantOldCursor = 7, .wantOldTop = 3,
     .wantNew = WithDummy(Repeat(E, 40)), .wantNewMarks = std::string(41, '.'),
     .wantNewCursor = 41, .wantNewTop = 23, .wantPane = 1, .wantBells = 0},

    // Keys that do nothing.
    {.name = "F2InRightPaneDoesNothingWithoutBell",
     .oldMarks = "S", .pane = 2, .keys = {F2},
     .wantOldMarks = "S", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 2, .wantBells = 0},
    {.name = "KeysOutsideBothTablesDoNothing",
     .keys = {Plain('x'), Extended(133), Extended(76), Plain(127)},
     .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
     .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
     .wantPane = 1, .wantBells = 0},
};

// Holds no state of its own: ExpectEditCase builds a new EditorFixture for each row, so no row
// sees what another one left.
class EditingKeys : public ::testing::TestWithParam<EditCase> {};

// In the first row Space marks and moves down, so the keys mark indices 1, 3 and 5 of OldList,
// which hold records 1, 5 and 7. Enter puts them before the dummy, which gives {1, 5, 7, D} with
// the Cursor on 4. A row that leaves out wantBells or wantPane fails, as their defaults of -1 and
// 0 match no outcome.
TEST_P(EditingKeys, GiveTheirListsMarksCursorsAndBells) { ExpectEditCase(GetParam()); }

// Makes one test of each row, named by its name field. googletest takes only letters, digits and
// underscores there, and no name twice, so a new row needs its own name in that form.
INSTANTIATE_TEST_SUITE_P(Table, EditingKeys, ::testing::ValuesIn(EditCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A NewList with room for `room` more entries: record 1, then empty areas,
// then the dummy, the Cursor on record 1.
void FillNewList(EditorFixture& f, int room) {
  // The dummy that SetNewList appends takes one place, hence the 1. Count comes to MaxSlots -
  // room: room 0 gives a full list, room 1 leaves one free place. At least one entry must remain
  // for the next line to overwrite.
  std::vector<std::uint16_t> entries = Repeat(E, MaxSlots - 1 - room);
  // A real record in front shows whether something was inserted before it: it stays at index 1 if
  // nothing was, and stands at index 2 after one insert.
  entries.front() = 1;
  f.SetNewList(entries, "", 1, 1);
  // Record 1 is in NewList, so its OldList entry is marked as taken. A test that sets other marks
  // afterwards begins its string with T, to keep the two lists in agreement.
  EditorFixture::SetMarks(f.state().OldList, "T");
}

TEST(FullNewList, EnterGivesTwoBellsAndInsGivesThreeAndNothingChanges) {
  EditorFixture f;
  FillNewList(f, 0);
  EditorFixture::SetMarks(f.state().OldList, "TSS");
  // Entries 2 and 3 are both selected, yet two bells are expected and not four: adding ends at the
  // first entry that finds no room, and both keep their S.
  TypeKeys(f.device(), {Enter});
  TypeKeys(f.device(), {Esc, Plain('y')});
  CommandLoop(f.state());
  EXPECT_EQ(f.device().bells(), 2);
  EXPECT_EQ(EditorFixture::Marks(f.state().OldList), Padded("TSS", OldCount));
  EXPECT_EQ(f.state().NewList.Count, MaxSlots);
  EXPECT_EQ(f.state().NewList.Slots[1], 1);

  // The second run goes on from the state the first one left, with the left pane still active, so
  // the first Ins is typed there and the second in the right pane.
  TypeKeys(f.device(), {Ins, Right, Ins});
  TypeKeys(f.device(), {Esc, Plain('y')});
  CommandLoop(f.state());
  // The device counts on across both runs: 2 from Enter, 1 + 3 from the Ins in the left pane and 3
  // from the one in the right pane, 9 in all.
  EXPECT_EQ(f.device().bells(), 2 + 1 + 3 + 3);  // the left pane's Ins bells first
  EXPECT_EQ(f.state().NewList.Count, MaxSlots);
  EXPECT_EQ(f.state().NewList.Slots[1], 1);
  // The dummy is still at the last index, so no insert pushed it past the end.
  EXPECT_EQ(f.state().NewList.Slots[MaxSlots], D);
}

TEST(FullNewList, FillingUpMidwayStopsWithTwoBellsAndLeavesTheRestSelected) {
  EditorFixture f;
  FillNewList(f, 1);
  // Entry 2 (record 2) is added into the last free place; entry 3 then finds
  // the list full. Entry 4 is never looked at, not even for a refusal.
  EditorFixture::SetMarks(f.state().OldList, "TSSS");
  TypeKeys(f.device(), {Enter, Esc, Plain('y')});
  CommandLoop(f.state());
  EXPECT_EQ(f.device().bells(), 2);
  EXPECT_EQ(EditorFixture::Marks(f.state().OldList), Padded("TTSS", OldCount));
  EXPECT_EQ(f.state().NewList.Count, MaxSlots);
  // The NewList Cursor stood on record 1 at index 1. Record 2 took that index, record 1 moved to
  // index 2, and the Cursor moved with it.
  EXPECT_EQ(f.state().NewList.Slots[1], 2);
  EXPECT_EQ(f.state().NewList.Slots[2], 1);
  EXPECT_EQ(f.state().NewList.Cursor, 2);
}

// The operations ring nothing themselves: they say what they did and how
// many bells that takes, and the command loop rings them.
TEST(EditOutcome, EachOperationSaysWhatItDidAndTheBellsItTakes) {
  enum class Operation { Add, Delete, Insert };
  const struct {
    const char* name;
    Operation operation;
    std::string oldMarks;
    std::vector<std::uint16_t> newEntries;
    std::string newMarks;
    std::uint16_t newCursor;
    int room;  // -1: as the entries leave it
    // Fields a row does not name keep their defaults and are compared too, so a row also says what
    // must not be reported.
    EditOutcome want;
  } cases[] = {
      {"SelectedAreasAdded", Operation::Add, "S.S", {}, "", 1, -1, {.added = 2}},
      {"ASelectedAreaAlreadyThereRingsOnce", Operation::Add, "SS", {1}, "", 2, -1,
       {.added = 1, .refused = 1, .bells = 1}},
      {"TheCursorEntryAlreadyThereIsRefusedWithoutABell", Operation::Add, "", {1}, "", 2, -1, {.refused = 1}},
      {"AFullListTakesTwoBells", Operation::Add, "TSS", {}, "", 1, 0, {.full = true, .bells = 2}},
      {"AFullListTakesNoneForTheCursorEntry", Operation::Add, "T", {}, "", 1, 0, {.full = true}},
      {"SelectedEntriesDeleted", Operation::Delete, "TT", {1, 2}, "SS", 1, -1, {.deleted = 2}},
      {"ASelectedDummyStaysWithABell", Operation::Delete, "TT", {1, 2}, "S.S", 1, -1,
       {.deleted = 1, .refused = 1, .bells = 1}},
      {"TheDummyAtTheCursorStaysWithABell", Operation::Delete, "T", {1}, "", 2, -1, {.refused = 1, .bells = 1}},
      {"AnEmptyAreaInserted", Operation::Insert, "", {}, "", 1, -1, {.added = 1}},
      {"NoRoomTakesThreeBells", Operation::Insert, "T", {}, "", 1, 0, {.full = true, .bells = 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    ProgramState& state = f.state();
    // With a room given, the row's newEntries, newMarks and newCursor are not used; the start
    // state is the one FillNewList makes.
    if (c.room >= 0) {
      FillNewList(f, c.room);
    } else {
      f.SetNewList(c.newEntries, c.newMarks, c.newCursor);
    }
    // Comes after the NewList is set up, because FillNewList marks OldList entry 1 itself and the
    // row's marks have to win.
    EditorFixture::SetMarks(state.OldList, c.oldMarks);
    EditOutcome outcome;
    switch (c.operation) {
      case Operation::Add: outcome = AddSelected(state, ModelLastRow); break;
      case Operation::Delete: outcome = DeleteSelected(state); break;
      case Operation::Insert: outcome = InsertEmpty(state, ModelLastRow); break;
    }
    EXPECT_EQ(outcome.added, c.want.added);
    EXPECT_EQ(outcome.deleted, c.want.deleted);
    EXPECT_EQ(outcome.refused, c.want.refused);
    EXPECT_EQ(outcome.full, c.want.full);
    EXPECT_EQ(outcome.bells, c.want.bells);
    // CommandLoop does not run here, so a bell counted by the device could only come from the
    // operation itself.
    EXPECT_EQ(f.device().bells(), 0);
  }
}

TEST(CommandLoop, EscThenYClearsTheBottomRowAndLeavesTheCursorThere) {
  EditorFixture f;
  TypeKeys(f.device(), {Esc, Plain('y')});
  CommandLoop(f.state());
  // Columns and rows count from 1, so this looks at the whole bottom row of the 80 by 25 screen.
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(f.program.Char(column, 25), ' ') << column;
    EXPECT_EQ(f.program.Attr(column, 25), 7) << column;
  }
  EXPECT_EQ(f.program.CursorColumn(), 1);
  EXPECT_EQ(f.program.CursorRow(), 25);
  // The console's current attribute has to match the cleared cells as well, or text written after
  // the loop would carry on in another one.
  EXPECT_EQ(f.state().Console.CurrentAttr, 7);
}

// ---------------------------------------------------------------------------
// Adding and deleting many entries at once must give exactly what the
// one-entry-at-a-time definitions give, including the marks left beyond
// Count that later inserts bring back into the list.

struct Model {
  // Index 0 is unused, so indices here equal those in AreaList. OldList's Top has no counterpart,
  // because neither modelled operation moves it.
  std::vector<std::uint16_t> oldSlots, newSlots;
  std::vector<std::uint8_t> oldMarks, newMarks;
  std::uint16_t oldCount = 0, newCount = 0, newCursor = 1, newTop = 1, oldCursor = 1;
  // Bells of one operation only: each round gets a new Model from ModelOf, which makes this
  // comparable with the bells of a single EditOutcome.
  int bells = 0;
};

// Moves the Cursor down by one, but not past Count, and scrolls only as far as it takes to show
// it. The view holds 19 entries, Top to Top + 18. From Cursor 19 and Top 1, the step to 20 goes
// beyond 19, so Top becomes 20 + 6 - 24 = 2.
void ModelMoveNewCursorDown(Model& m) {
  if (m.newCursor < m.newCount) ++m.newCursor;
  if (m.newCursor > m.newTop + ModelLastRow - 6) m.newTop = static_cast<std::uint16_t>(m.newCursor + 6 - ModelLastRow);
}

// 0 added, 1 full, 2 refused.
int ModelAddEntry(Model& m, int a) {
  // Room is checked before the mark, so a full list answers 1 even for an entry that would be
  // refused. The difference matters to ModelAddSelected, which stops at 1 but goes on after 2.
  if (m.newCount + 1 > MaxSlots) return 1;
  if (m.oldMarks[a] == MarkTaken) return 2;
  // The mark alone does not settle it: F8 clears taken marks while the areas stay in NewList. This
  // scan finds such an area, and the refusal leaves its OldList mark as it was, so a selected one
  // stays selected.
  for (int i = 1; i <= m.newCount; ++i) {
    if (m.newSlots[i] == m.oldSlots[a]) return 2;
  }
  // Runs from the end down, so that no entry is overwritten before it has moved; the dummy moves
  // along. The marks are not shifted: with ".S." over {1, 2, D}, putting 5 at index 1 gives {5, 1,
  // 2, D}, and the S at index 2 now belongs to record 1.
  for (int i = m.newCount; i >= m.newCursor; --i) m.newSlots[i + 1] = m.newSlots[i];
  m.newSlots[m.newCursor] = m.oldSlots[a];
  // Count has to grow before the Cursor moves. In a list of only the dummy, Cursor and Count are
  // both 1; with the old Count the Cursor would stay there, and the next area would go in before
  // this one and reverse the order.
  ++m.newCount;
  m.oldMarks[a] = MarkTaken;
  ModelMoveNewCursorDown(m);
  return 0;
}

// Goes through OldList from the front. Each area goes in at the NewList Cursor, which then steps
// behind it, so the added areas keep their OldList order.
void ModelAddSelected(Model& m) {
  bool any = false;
  for (int i = 1; i <= m.oldCount; ++i) {
    if (m.oldMarks[i] != MarkSelected) continue;
    any = true;
    const int result = ModelAddEntry(m, i);
    if (result == 1) {
      m.bells += 2;
      return;
    }
    if (result == 2) ++m.bells;
  }
  // The entry at the Cursor is tried only when nothing was selected. Its result is dropped, so
  // neither a full list nor a refusal rings in this case.
  if (!any) ModelAddEntry(m, m.oldCursor);
}

// Removes one entry from NewList and reopens its area in OldList. The dummy is refused with a
// bell, so the list keeps its last entry.
void ModelDeleteEntry(Model& m, int a) {
  if (a > m.newCount || m.newSlots[a] == D) {
    ++m.bells;
    return;
  }
  // Without its mark the area can be selected and added again. An empty entry matches no record in
  // OldList, so deleting one changes no mark there.
  for (int i = 1; i <= m.oldCount; ++i) {
    if (m.oldSlots[i] == m.newSlots[a]) m.oldMarks[i] = MarkNone;
  }
  // Here the marks move with their entries, unlike in ModelAddEntry. The loop ends one short of
  // Count because it reads index i + 1; what stood at Count stays there, now just beyond the list.
  for (int i = a; i <= m.newCount - 1; ++i) {
    m.newSlots[i] = m.newSlots[i + 1];
    m.newMarks[i] = m.newMarks[i + 1];
  }
  --m.newCount;
}

void ModelDeleteSelected(Model& m) {
  bool any = false;
  // Runs from the end down, since a delete moves only the entries behind it and the indices still
  // to come keep theirs. Going up with 1 and 2 selected, deleting 1 would bring the second entry
  // to index 1, and the loop would pass it by.
  for (int i = m.newCount; i >= 1; --i) {
    if (m.newMarks[i] != MarkSelected) continue;
    any = true;
    ModelDeleteEntry(m, i);
    // A refused dummy stays where it is, so its mark has to be taken off here. After a delete,
    // index i holds the next entry, which the loop has already dealt with, so no pending selection
    // is lost.
    m.newMarks[i] = MarkNone;
  }
  if (!any) ModelDeleteEntry(m, m.newCursor);
  // The mend of the Cursor left beyond Count.
  if (m.newCursor > m.newCount) m.newCursor = m.newCount;
  // Has to follow the mend of the Cursor, whose new value it uses: with Count down from 31 to 5,
  // Cursor 31 becomes 5 and Top 13 follows to 5. The screen's height plays no part, because
  // deleting never moves the Cursor down.
  if (m.newCursor < m.newTop) m.newTop = m.newCursor;
}

// Takes copies, so later changes to the state do not reach the Model. Call it once the start state
// is complete and before the operation under test runs.
Model ModelOf(const ProgramState& state) {
  Model m;
  m.oldSlots = state.OldList.Slots;
  m.oldMarks = state.OldList.Marks;
  m.newSlots = state.NewList.Slots;
  m.newMarks = state.NewList.Marks;
  m.oldCount = state.OldList.Count;
  m.newCount = state.NewList.Count;
  m.newCursor = state.NewList.Cursor;
  m.newTop = state.NewList.Top;
  m.oldCursor = state.OldList.Cursor;
  return m;
}

void ExpectSame(const Model& m, const ProgramState& state, int bells, int round) {
  SCOPED_TRACE("round " + std::to_string(round));
  // An assertion, because the comparison below relies on equal lengths. It leaves only this
  // function, so the caller has to check for failures itself.
  ASSERT_EQ(state.NewList.Count, m.newCount);
  // Entries are compared up to Count only; whatever lies in the slots behind the dummy is no part
  // of the list.
  EXPECT_TRUE(std::equal(m.newSlots.begin() + 1, m.newSlots.begin() + m.newCount + 1,
                         state.NewList.Slots.begin() + 1));
  EXPECT_EQ(state.NewList.Marks, m.newMarks);  // the whole array, beyond Count too
  EXPECT_EQ(state.OldList.Marks, m.oldMarks);
  EXPECT_EQ(state.NewList.Cursor, m.newCursor);
  EXPECT_EQ(state.NewList.Top, m.newTop);
  EXPECT_EQ(bells, m.bells);
}

TEST(ManyAtOnce, AddSelectedAndDeleteSelectedMatchTheOneByOneDefinitions) {
  // A small OldList of 60 areas keeps the model quick; the NewList grows and
  // shrinks over many rounds, so that leftovers beyond Count accumulate.
  std::vector<WantedArea> areas;
  for (unsigned n = 1; n <= 60; ++n) areas.push_back(DefaultArea(n));
  EditorFixture f(areas);
  ProgramState& state = f.state();
  // A fixed seed, with plain remainders in place of a library distribution, gives the same session
  // on every platform, so a failing round number can be reproduced.
  std::mt19937 random(7);
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };

  // Each round starts from the lists the last one left. NewList cannot fill up here: it gets at
  // most 60 areas and 300 times 4 empty entries besides the dummy, so a full list is left to the
  // FullNewList tests.
  for (int round = 0; round < 300; ++round) {
    // Random marks: OldList entries that are not in NewList may be selected;
    // any OldList mark may be cleared (as F8 does) so that refusals occur.
    for (int i = 1; i <= state.OldList.Count; ++i) {
      std::uint8_t& mark = state.OldList.Marks[i];
      // Must come before the next line, which can then select the entry just cleared. Its area is
      // still in NewList, so adding it is refused; about 4 in 100 taken entries (10% of them
      // cleared, 40% of those selected) end up this way.
      if (mark == MarkTaken && chance(10)) mark = MarkNone;
      if (mark != MarkTaken) mark = chance(40) ? MarkSelected : MarkNone;
    }
    // Runs to Count and so includes the dummy, which makes the refusal of a selected dummy part of
    // the comparison.
    for (int i = 1; i <= state.NewList.Count; ++i) {
      state.NewList.Marks[i] = chance(30) ? MarkSelected : MarkNone;
    }
    state.OldList.Cursor = static_cast<std::uint16_t>(1 + random() % state.OldList.Count);
    state.NewList.Cursor = static_cast<std::uint16_t>(1 + random() % state.NewList.Count);
    // Top is never below the Cursor, but the Cursor may lie beneath the view. With Cursor 40 and
    // Top 1, the first area added moves the Cursor to 41 and Top to 23.
    state.NewList.Top = static_cast<std::uint16_t>(1 + random() % state.NewList.Cursor);
    // Inserts 0 to 4 empty entries, so an empty run is tried too. It comes before ModelOf, so the
    // model starts from its result and does not have to imitate it.
    if (chance(20)) InsertEmptyRun(state, static_cast<std::uint16_t>(random() % 5), ModelLastRow);

    Model m = ModelOf(state);
    EditOutcome outcome;
    if (chance(50)) {
      state.ActivePane = 1;
      ModelAddSelected(m);
      outcome = AddSelected(state, ModelLastRow);
    } else {
      state.ActivePane = 2;
      ModelDeleteSelected(m);
      outcome = DeleteSelected(state);
    }
    ExpectSame(m, state, outcome.bells, round);
    // Stops at the first round that differs, also when the assertion in ExpectSame has ended only
    // that function.
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(ManyAtOnce, InsertEmptyRunMatchesRepeatedInsertEmpty) {
  EditorFixture single;
  EditorFixture run;
  for (EditorFixture* f : {&single, &run}) {
    // The fifth mark falls on the dummy, and the Cursor stands inside the list, so the run has to
    // move entries while the marks stay at their indices.
    f->SetNewList({1, 2, 5, 6}, "S.S.S", 2, 1);
    f->state().ActivePane = 2;
  }
  for (int i = 0; i < 25; ++i) InsertEmpty(single.state(), ModelLastRow);
  InsertEmptyRun(run.state(), 25, ModelLastRow);
  EXPECT_EQ(EditorFixture::Entries(run.state().NewList), EditorFixture::Entries(single.state().NewList));
  EXPECT_EQ(run.state().NewList.Marks, single.state().NewList.Marks);
  EXPECT_EQ(run.state().NewList.Cursor, single.state().NewList.Cursor);
  EXPECT_EQ(run.state().NewList.Top, single.state().NewList.Top);
  // Fixed values, so that both ways going wrong alike would still show: 25 inserts take the Cursor
  // from 2 to 27, and Top becomes 27 + 6 - 24 = 9.
  EXPECT_EQ(run.state().NewList.Cursor, 27);
  EXPECT_EQ(run.state().NewList.Top, 9);
}

}  // namespace
}  // namespace quorvel::testing
