// U and R through the command loop: each kind of change taken back and done
// again with both lists' Cursor and Top, the bells when there is nothing to
// take back or do again, keys that change nothing, a long random session
// taken back to its start and done again to its end, and the changes kept as
// changes, at least 100 of them.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "lists/edit_cases.h"
#include "lists/editor_fixture.h"
#include "lists/editor_keys.h"

namespace quorvel::testing {
namespace {

inline constexpr Key U = Plain('U'), R = Plain('R');

// Both lists as far as U and R take them back: the entries, every mark (also
// beyond Count, where a later insert brings a mark back into the list), Top
// and Cursor.
struct ListsState {
  std::vector<std::uint16_t> entries[2];
  std::vector<std::uint8_t> marks[2];
  std::uint16_t top[2] = {}, cursor[2] = {};
  bool operator==(const ListsState&) const = default;
};

ListsState StateOf(const ProgramState& state) {
  ListsState s;
  const AreaList* lists[2] = {&state.OldList, &state.NewList};
  for (int i = 0; i < 2; ++i) {
    s.entries[i] = EditorFixture::Entries(*lists[i]);
    s.marks[i] = lists[i]->Marks;
    s.top[i] = lists[i]->Top;
    s.cursor[i] = lists[i]->Cursor;
  }
  return s;
}

bool SameLists(const ListsState& a, const ListsState& b) {
  return a.entries[0] == b.entries[0] && a.entries[1] == b.entries[1] && a.marks[0] == b.marks[0] &&
         a.marks[1] == b.marks[1];
}

std::string Describe(const ListsState& s) {
  std::string text;
  for (int i = 0; i < 2; ++i) {
    text += (i == 0 ? "old" : " new") + std::string(": ") + std::to_string(s.entries[i].size()) + " entries, top " +
            std::to_string(s.top[i]) + ", cursor " + std::to_string(s.cursor[i]);
  }
  return text;
}

// Every kind of change, from a start state where it changes something: the
// key, then U takes both lists back to where they were before it, Cursor
// and Top too, and R to where they were after it.
TEST(UndoRedo, TakeBackAndDoAgainEachKindOfChange) {
  const struct {
    const char* name;
    std::vector<Key> key;
    std::uint8_t pane;
    std::string newMarks = ".S.S.";
  } changes[] = {
      {"Space", {Space}, 1},
      {"+ in the left pane", {Plus}, 1},
      {"+ in the right pane", {Plus}, 2},
      {"F8 in the left pane, taken marks too", {F8}, 1},
      {"F8 in the right pane", {F8}, 2},
      {"Enter", {Enter}, 1},
      {"Ins", {Ins}, 2},
      {"Backspace and a count", {Backspace, Plain('3'), Enter}, 1},
      {"Del", {Del}, 2},
      {"F4", {F4}, 1},
      {"F5", {F5}, 2},
      {"F6", {F6}, 2},
      {"F7", {F7}, 2},
      {"F9", {F9}, 2, ""},
  };
  for (const auto& c : changes) {
    for (const Key undo : {U, Plain('u')}) {
      SCOPED_TRACE(std::string(c.name) + (undo.code == 'u' ? ", lower case" : ""));
      EditorFixture f;
      ProgramState& state = f.state();
      // Areas 6, 2, 5 and 1 and an empty entry in the new list, the empty
      // entry and 5 selected, the Cursor on 2 and the view scrolled; in the
      // left pane 7 and 8 selected, the Cursor further down.
      EditorFixture::SetMarks(state.OldList, "TTTTSS");
      state.OldList.Cursor = 40;
      state.OldList.Top = 30;
      f.SetNewList({6, E, 2, 5, 1}, c.newMarks, 3, 2);
      state.ActivePane = c.pane;
      ListsState before, after, undone, redone;
      f.device().Pause([&] { before = StateOf(state); });
      TypeKeys(f.device(), c.key);
      f.device().Pause([&] { after = StateOf(state); });
      TypeKeys(f.device(), {undo});
      f.device().Pause([&] { undone = StateOf(state); });
      TypeKeys(f.device(), {undo.code == 'u' ? Plain('r') : R});
      f.device().Pause([&] { redone = StateOf(state); });
      TypeKeys(f.device(), {Esc, Plain('y')});
      CommandLoop(state);
      EXPECT_EQ(f.device().keysLeft(), 0u);
      EXPECT_FALSE(SameLists(before, after)) << "the key changed nothing";
      EXPECT_TRUE(undone == before) << Describe(undone) << " / " << Describe(before);
      EXPECT_TRUE(redone == after) << Describe(redone) << " / " << Describe(after);
      EXPECT_EQ(f.device().bells(), 0);
    }
  }
}

TEST(UndoRedo, NothingToTakeBackOrDoAgainRingsOnceAndKeysThatChangeNothingAreNoChange) {
  const std::vector<EditCase> cases = {
      {.name = "UAndRAtTheStart",
       .keys = {U, R, Plain('u'), Plain('r')},
       .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
       .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
       .wantPane = 1, .wantBells = 4},
      {.name = "MovingTheCursorIsNoChange",
       .keys = {Down, End, Right, PgDn, U},
       .wantOldMarks = "", .wantOldCursor = OldCount, .wantOldTop = OldCount + 6 - 24,
       .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
       .wantPane = 2, .wantBells = 1},
      {.name = "AKeyThatChangesNothingIsNoChange",
       .oldMarks = "T", .newEntries = {1}, .newCursor = 1, .pane = 2, .keys = {F9, Right, F8, U},
       .wantOldMarks = "T", .wantOldCursor = 1, .wantOldTop = 1,
       .wantNew = {1, D}, .wantNewMarks = "..", .wantNewCursor = 1, .wantNewTop = 1,
       .wantPane = 2, .wantBells = 1},
      {.name = "UTakesBackOneChangeAtATimeWithTheCursorAsItWas",
       .keys = {Space, Space, Down, U, U, U},
       .wantOldMarks = "", .wantOldCursor = 1, .wantOldTop = 1,
       .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
       .wantPane = 1, .wantBells = 1},
      {.name = "ANewChangeAfterUDropsWhatRCouldDoAgain",
       .keys = {Space, U, Down, Space, R},
       .wantOldMarks = ".S", .wantOldCursor = 3, .wantOldTop = 1,
       .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
       .wantPane = 1, .wantBells = 1},
      {.name = "RDoesAgainWhatUTookBack",
       .keys = {Space, Space, U, U, R, R, R},
       .wantOldMarks = "SS", .wantOldCursor = 3, .wantOldTop = 1,
       .wantNew = {D}, .wantNewMarks = ".", .wantNewCursor = 1, .wantNewTop = 1,
       .wantPane = 1, .wantBells = 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectEditCase(c);
  }
}

// A random session of every key that changes the lists, and of keys that
// only move: U takes it back change by change to its start, each time with
// both Cursors and Tops as they were before that change, and R does it all
// again to its end, each time with the Cursors and Tops as U found them:
// as they were before the next change, and at the end as the session left
// them.
TEST(UndoRedo, ARandomSessionTakenBackToItsStartAndDoneAgainToItsEnd) {
  const std::vector<std::vector<Key>> steps = {
      {Space}, {Plus}, {F8}, {Enter}, {Ins}, {Del}, {F4}, {F5}, {F6}, {F7}, {F9},
      {Backspace, Plain('2'), Enter}, {Up}, {Down}, {PgUp}, {PgDn}, {Home}, {End}, {Left}, {Right},
      {Right}, {Space}, {Down}, {Space}, {Del}};
  std::vector<WantedArea> areas;
  for (unsigned n = 1; n <= 40; ++n) areas.push_back(n % 9 == 0 ? WantedArea{} : DefaultArea(n));
  EditorFixture f(areas);
  ProgramState& state = f.state();
  std::mt19937 random(26);

  // The session, with a look at both lists before each step and at its end.
  std::vector<ListsState> looks;
  auto look = [&] { f.device().Pause([&] { looks.push_back(StateOf(state)); }); };
  for (int i = 0; i < 300; ++i) {
    look();
    TypeKeys(f.device(), steps[random() % steps.size()]);
  }
  look();
  TypeKeys(f.device(), {Esc, Plain('y')});
  CommandLoop(state);
  ASSERT_EQ(looks.size(), 301u);
  const int bellsOfTheSession = f.device().bells();

  // The steps that changed entries or marks, each with the state before and
  // after it.
  std::vector<std::pair<ListsState, ListsState>> changes;
  for (std::size_t i = 0; i + 1 < looks.size(); ++i) {
    if (!SameLists(looks[i], looks[i + 1])) changes.emplace_back(looks[i], looks[i + 1]);
  }
  ASSERT_GT(changes.size(), 60u);
  EXPECT_EQ(state.History.ChangesToUndo(), changes.size());

  std::vector<ListsState> undone, redone;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    TypeKeys(f.device(), {U});
    f.device().Pause([&] { undone.push_back(StateOf(state)); });
  }
  TypeKeys(f.device(), {U});  // nothing left: a bell
  for (std::size_t i = 0; i < changes.size(); ++i) {
    TypeKeys(f.device(), {R});
    f.device().Pause([&] { redone.push_back(StateOf(state)); });
  }
  TypeKeys(f.device(), {R, Esc, Plain('y')});
  CommandLoop(state);
  ASSERT_EQ(undone.size(), changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const auto& [before, after] = changes[changes.size() - 1 - i];
    EXPECT_TRUE(undone[i] == before) << "U number " << i + 1 << ": " << Describe(undone[i]) << " / "
                                     << Describe(before);
    EXPECT_TRUE(SameLists(redone[i], changes[i].second)) << "R number " << i + 1;
    const ListsState& found = i + 1 < changes.size() ? changes[i + 1].first : looks.back();
    EXPECT_TRUE(redone[i] == found) << "R number " << i + 1 << ": " << Describe(redone[i]) << " / "
                                    << Describe(found);
  }
  EXPECT_EQ(f.device().bells(), bellsOfTheSession + 2);
}

// At 10,000 entries a mark costs the history a few bytes, not a copy of
// the lists; large changes are kept too, at least 100 of them, and all of
// them taken back.
TEST(UndoRedo, TheChangesAreKeptAsChangesAndAtLeastAHundredOfThem) {
  std::vector<WantedArea> areas;
  for (unsigned n = 1; n <= MaxSlots - 1; ++n) areas.push_back(DefaultArea(n));
  EditorFixture f(areas);
  ProgramState& state = f.state();
  TypeKeys(f.device(), {F4});
  std::size_t afterF4 = 0, afterOneMark = 0;
  f.device().Pause([&] { afterF4 = state.History.BytesKept(); });
  TypeKeys(f.device(), {Right, Home, Space});
  f.device().Pause([&] { afterOneMark = state.History.BytesKept(); });
  // Each "+" and each F8 changes the marks of the whole new list.
  for (int i = 0; i < 75; ++i) TypeKeys(f.device(), {Plus, F8});
  TypeKeys(f.device(), {Esc, Plain('y')});
  CommandLoop(state);
  EXPECT_EQ(state.NewList.Count, MaxSlots);
  // F4 added 9999 areas: it keeps the 9999 marks it took in the left pane,
  // and none of the entries (the list before it held none of them); one
  // mark keeps one byte and the change's own few.
  EXPECT_GT(afterF4, 9999u);
  EXPECT_LT(afterF4, 11000u);
  EXPECT_LT(afterOneMark - afterF4, 300u);
  EXPECT_GE(state.History.ChangesToUndo(), EditHistory::FewestChangesKept);
  EXPECT_LT(state.History.ChangesToUndo(), 152u);  // the oldest of the large ones went
  EXPECT_LE(state.History.BytesKept(), EditHistory::MostBytesKept + 20000);

  const std::size_t kept = state.History.ChangesToUndo();
  for (std::size_t i = 0; i < kept; ++i) TypeKeys(f.device(), {U});
  TypeKeys(f.device(), {U, Esc, Plain('y')});
  const int bells = f.device().bells();
  CommandLoop(state);
  EXPECT_EQ(f.device().bells(), bells + 1);
  EXPECT_EQ(state.History.ChangesToUndo(), 0u);
  EXPECT_EQ(state.History.ChangesToRedo(), kept);
}

}  // namespace
}  // namespace quorvel::testing
