/*
 * Holds the editor's keys as one constexpr table, whose rows tie key codes to an action, to a rule
 * for either pane and to the help, hint and usage texts. FindKeyRow gives the row for a key; its
 * action works on the KeySession, returns a number of bells and reports the end of the loop
 * through session.end. Static asserts check the table as the program is built, so a row that
 * breaks its rules does not compile. HelpLines and KeyHints are gathered from the same rows, which
 * keeps the screen's texts in step with the keys.
 */
#include "app/key_table.h"

#include <algorithm>

#include "app/editor_screen.h"
#include "app/prompts.h"
#include "app/save/save_decision.h"
#include "app/screen_prompt.h"
#include "lists/list_editing.h"
#include "lists/list_moves.h"
#include "platform/console/pc_keys.h"
#include "screen/cannot_make_message.h"
#include "writeback/semaphores.h"

namespace quorvel {

namespace {

// Ctrl-C, which the console turns into a break before the loop sees a key.
constexpr std::uint8_t KeyCtrlC = 3;

// Asked of the console at each key rather than stored, so an action works with the screen height
// of that moment.
int LastRow(KeySession& session) { return session.state.Console.LastRow(); }

// ---------------------------------------------------------------------------
// The actions, in the order of the rows.

int SwitchToOldList(KeySession& session) {
  // Pane 1 is the old list on the left, pane 2 the new list on the right. Left and Right set the
  // pane outright instead of toggling it, so pressing Left twice stays on the old list.
  session.state.ActivePane = 1;
  return 0;
}

int SwitchToNewList(KeySession& session) {
  session.state.ActivePane = 2;
  return 0;
}

int MoveUp(KeySession& session) {
  MoveCursorUp(session.state);
  return 0;
}

int MoveDown(KeySession& session) {
  MoveCursorDown(session.state, LastRow(session));
  return 0;
}

int MovePageUp(KeySession& session) {
  MoveCursorPageUp(session.state, LastRow(session));
  return 0;
}

int MovePageDown(KeySession& session) {
  MoveCursorPageDown(session.state, LastRow(session));
  return 0;
}

int MoveHome(KeySession& session) {
  MoveCursorHome(session.state);
  return 0;
}

int MoveEnd(KeySession& session) {
  MoveCursorEnd(session.state, LastRow(session));
  return 0;
}

int MarkAndMoveDown(KeySession& session) {
  // Marking comes before the move, because it works on the entry at the cursor. The other way
  // round, the entry below would be marked.
  ToggleMarkAtCursor(session.state);
  MoveCursorDown(session.state, LastRow(session));
  return 0;
}

int SelectAll(KeySession& session) {
  MarkAll(session.state);
  return 0;
}

// The list operation decides how many bells its outcome deserves, and the action passes that
// number on. Actions that return a plain 0 have no bell to report.
int AddAreas(KeySession& session) { return AddSelected(session.state, LastRow(session)).bells; }

int InsertEmptyArea(KeySession& session) { return InsertEmpty(session.state, LastRow(session)).bells; }

int InsertEmptyAreas(KeySession& session) {
  // The prompt asks for the count and deals with it itself; no result comes back here, so this
  // action never asks for a bell.
  AskInsertCount(session.screen);
  return 0;
}

int FindArea(KeySession& session) { return AskFind(session.screen); }

int AddAllTheRest(KeySession& session) { return AddTheRest(session.state, LastRow(session)).bells; }

int MoveUpInNewList(KeySession& session) { return MoveMarkedUp(session.state, LastRow(session)).bells; }

int MoveDownInNewList(KeySession& session) { return MoveMarkedDown(session.state, LastRow(session)).bells; }

int MoveToCursor(KeySession& session) { return MoveMarkedHere(session.state, LastRow(session)).bells; }

int SortNewList(KeySession& session) { return SortByName(session.state, LastRow(session)).bells; }

// Undo gives a true value when it did something, which means no bell; otherwise the key answers
// with one bell. Redo follows the same rule.
int UndoChange(KeySession& session) { return session.state.History.Undo(session.state, LastRow(session)) ? 0 : 1; }

int RedoChange(KeySession& session) { return session.state.History.Redo(session.state, LastRow(session)) ? 0 : 1; }

int DeleteEntries(KeySession& session) { return DeleteSelected(session.state).bells; }

int Unmark(KeySession& session) {
  ClearMarks(session.state);
  return 0;
}

int ShowDetails(KeySession& session) {
  session.screen.ShowDetail();
  return 0;
}

int ShowHelp(KeySession& session) {
  session.screen.ShowHelp();
  return 0;
}

// Semaphores that could not be made are told of on the prompt row until a
// key; the editor then goes on with the lists as they were.
int MakeSemaphoreFiles(KeySession& session) {
  const SemaphoresNotMade notMade = MakeSemaphores(session.state, session.state);
  if (notMade.count == 0) return 0;
  TextConsole& console = session.state.Console;
  // The callback holds notMade by reference, so notMade must be declared before the prompt and
  // outlive it. The prompt in turn lives until the function returns, which covers the whole wait
  // for the key, and the message can be drawn again if the screen is.
  ScreenPrompt message(session.screen, [&] { DrawCannotMake(console, notMade.name, notMade.cause, notMade.count); });
  WaitForKey(console);
  return 0;
}

int SaveAndQuit(KeySession& session) {
  PlannedSave made;
  // Only Save hands over a plan, and it moves the plan into the session before the end is set, as
  // a Saved end goes with a plan to carry out. NothingToSave ends the loop as Aborted, just as a
  // confirmed Esc does. BackToEditor leaves session.end as it was, and the plan in made is
  // dropped.
  switch (DecideSave(session.state, session.screen, &made)) {
    case SaveDecision::BackToEditor: break;
    case SaveDecision::Save:
      session.plan = std::move(made);
      session.end = LoopEnd::Saved;
      break;
    case SaveDecision::NothingToSave: session.end = LoopEnd::Aborted; break;
  }
  return 0;
}

int QuitWithoutSaving(KeySession& session) {
  // Without a yes, session.end stays untouched and the editing goes on.
  if (AskAbort(session.screen)) session.end = LoopEnd::Aborted;
  return 0;
}

// ---------------------------------------------------------------------------
// The rows. The help box's rows are fixed: 7 to 13, then 15 to 17 after the
// line between the two groups of keys, on each of its two pages.

constexpr KeyRow Rows[] = {
    {.codes = {ExtendedKey(ScanLeft)},
     .action = SwitchToOldList,
     .help = {.row = 7, .keys = "Arrow Keys", .text = "Move"},
     .usage = {"Left, Right", "switch between the old (left) and new (right) list"}},
    {.codes = {ExtendedKey(ScanRight)}, .action = SwitchToNewList},
    {.codes = {ExtendedKey(ScanUp)},
     .action = MoveUp,
     .usage = {"Up, Down, Home, End", "move the cursor"}},
    {.codes = {ExtendedKey(ScanDown)}, .action = MoveDown},
    {.codes = {ExtendedKey(ScanPgUp)},
     .action = MovePageUp,
     .help = {.row = 16, .keys = "PgUp/PgDn", .text = "Page up/down", .page = 2},
     .usage = {"PgUp, PgDn", "move the cursor by the list rows on screen plus one\n(20 on 25 rows)"}},
    {.codes = {ExtendedKey(ScanPgDn)}, .action = MovePageDown},
    {.codes = {ExtendedKey(ScanHome)},
     .action = MoveHome,
     .help = {.row = 17, .keys = "Home/End", .text = "First/last entry", .page = 2}},
    {.codes = {ExtendedKey(ScanEnd)}, .action = MoveEnd},
    {.codes = {ExtendedKey(ScanF3)},
     .action = FindArea,
     .help = {.row = 7, .keys = "F3", .text = "Find name or #number", .page = 2},
     .usage = {"F3", "find an area by a part of its name, or by #number\n(left: the area number; right: the position)"}},
    {.codes = {PlainKey(KeySpace)},
     .action = MarkAndMoveDown,
     .help = {.row = 8, .keys = "Space", .text = "Mark/Unmark at Cursor"},
     .usage = {"Space", "select or unselect the area at the cursor, move down"}},
    {.codes = {PlainKey(KeyPlus)},
     .action = SelectAll,
     .help = {.row = 13, .keys = "+", .text = "Mark all", .page = 2},
     .usage = {"+", "select every entry of the active list that can be\nmarked"}},
    {.codes = {ExtendedKey(ScanF8)},
     .action = Unmark,
     .help = {.row = 9, .keys = "F8", .text = "Unmark all"},
     .usage = {"F8", "clear the selection of the active list"}},
    {.codes = {PlainKey(KeyEnter)},
     .right = PaneRule::BellThenActs,
     .action = AddAreas,
     .help = {.row = 11, .keys = "Enter", .text = "Add file area(s)"},
     .usage = {"Enter", "add the selected areas of the left list at the\ncursor of the right list"}},
    {.codes = {ExtendedKey(ScanF4)},
     .action = AddAllTheRest,
     .help = {.row = 8, .keys = "F4", .text = "Add all the rest", .page = 2},
     .usage = {"F4", "add every area not yet in the right list at its\ncursor; into an empty right list, each area at\nthe position of its number"}},
    {.codes = {ExtendedKey(ScanIns)},
     .left = PaneRule::BellThenActs,
     .action = InsertEmptyArea,
     .help = {.row = 12, .keys = "Ins", .text = "Insert an empty area"},
     .usage = {"Ins", "insert an empty area at the cursor of the right list"}},
    {.codes = {PlainKey(KeyBackspace)},
     .action = InsertEmptyAreas,
     .help = {.row = 15, .keys = "Backspace", .text = "Insert empty areas", .page = 2},
     .usage = {"Backspace", "insert a number of empty areas (asks how many)"}},
    {.codes = {ExtendedKey(ScanDel)},
     .left = PaneRule::BellOnly,
     .action = DeleteEntries,
     .help = {.row = 13, .keys = "Del", .text = "Delete entries"},
     .usage = {"Del", "delete the selected entries of the right list"}},
    {.codes = {ExtendedKey(ScanF5)},
     .left = PaneRule::BellOnly,
     .action = MoveUpInNewList,
     .help = {.row = 9, .keys = "F5/F6", .text = "Move up/down", .page = 2},
     .usage = {"F5, F6", "move the selected entries of the right list (or\nthe one at the cursor) one place up or down"}},
    {.codes = {ExtendedKey(ScanF6)}, .left = PaneRule::BellOnly, .action = MoveDownInNewList},
    {.codes = {ExtendedKey(ScanF7)},
     .left = PaneRule::BellOnly,
     .action = MoveToCursor,
     .help = {.row = 10, .keys = "F7", .text = "Move marked here", .page = 2},
     .usage = {"F7", "move the selected entries of the right list to\njust before its cursor"}},
    {.codes = {ExtendedKey(ScanF9)},
     .left = PaneRule::BellOnly,
     .action = SortNewList,
     .help = {.row = 11, .keys = "F9", .text = "Sort by name", .page = 2},
     .usage = {"F9", "sort the areas of the right list by name (only\nthe selected ones, where some are)"}},
    {.codes = {PlainKey('U'), PlainKey('u')},
     .action = UndoChange,
     .help = {.row = 12, .keys = "U/R", .text = "Undo/Redo", .page = 2},
     .usage = {"U, R", "undo the last change to the entries or marks of\neither list, redo what was undone"},
     .undoKey = true},
    {.codes = {PlainKey('R'), PlainKey('r')}, .action = RedoChange, .undoKey = true},
    {.codes = {PlainKey(KeyTab)},
     .action = ShowDetails,
     .help = {.row = 10, .keys = "Tab", .text = "Full data"},
     .usage = {"Tab", "details of the area at the cursor"}},
    {.codes = {ExtendedKey(ScanF1)},
     .action = ShowHelp,
     .hint = KeyHint{.keys = "F1", .text = "Long Help"},
     .usage = {"F1", "help (PgDn: more keys)"}},
    {.codes = {ExtendedKey(ScanF2)},
     .right = PaneRule::Nothing,
     .action = MakeSemaphoreFiles,
     .help = {.row = 15, .keys = "F2", .text = "Make Semaphores"},
     .usage = {"F2", "make semaphore files (!.n) in the directories of\nthe selected areas of the left list"}},
    {.codes = {ExtendedKey(ScanF10)},
     .action = SaveAndQuit,
     .help = {.row = 17, .keys = "F10", .text = "Save and exit"},
     .hint = KeyHint{.keys = "F10", .text = "Save & Quit", .atRight = true},
     .usage = {"F10", "save the new order and quit (shows what the save\nwill change and the file base it writes in, and\nasks first)"}},
    {.codes = {PlainKey(KeyEsc)},
     .action = QuitWithoutSaving,
     .help = {.row = 16, .keys = "Esc", .text = "Exit without save"},
     .usage = {"Esc", "quit without saving (asks Y/n)"}},
    {.codes = {PlainKey(KeyCtrlC)},
     .left = PaneRule::Nothing,
     .right = PaneRule::Nothing,
     .usage = {"Ctrl-C", "stop at once (Ctrl-Break)"}},
};

// ---------------------------------------------------------------------------
// What the rows must hold, checked as the program is built.

constexpr bool Runs(PaneRule rule) { return rule == PaneRule::Acts || rule == PaneRule::BellThenActs; }

// A code in two rows would leave the second one dead.
constexpr bool EachCodeInOneRow() {
  for (std::size_t a = 0; a < std::size(Rows); ++a) {
    for (const KeyCode code : Rows[a].codes) {
      // NoKey fills the unused places of a row's codes, so it stands in many rows and must not
      // count as a duplicate.
      if (code == NoKey) continue;
      // Starting at the row itself also finds a code written twice within one row; earlier rows
      // were already compared with this one.
      for (std::size_t b = a; b < std::size(Rows); ++b) {
        int times = 0;
        for (const KeyCode other : Rows[b].codes) times += other == code ? 1 : 0;
        // A code is met once in its own row, and that is allowed. For 'U' the count in its own row
        // is 1, which passes, while a 'U' added to the row of 'R' would give 1 where 0 is allowed,
        // and the build would stop.
        if (times > (a == b ? 1 : 0)) return false;
      }
    }
  }
  return true;
}
static_assert(EachCodeInOneRow(), "a key code stands in two rows");

constexpr bool EveryRowHasACode() {
  // Looking at the first place is enough, since a row's codes are filled from the front.
  return std::all_of(std::begin(Rows), std::end(Rows),
                     [](const KeyRow& row) { return row.codes[0] != NoKey; });
}
static_assert(EveryRowHasACode(), "a row no key gives");

constexpr bool ActionWhereItRuns() {
  return std::all_of(std::begin(Rows), std::end(Rows), [](const KeyRow& row) {
    // A row may lack an action only if neither pane's rule runs it. The Ctrl-C row passes because
    // both its rules are Nothing; dropping one of them for a rule that acts would leave a null
    // action to be called, and fails here.
    return row.action != nullptr || (!Runs(row.left) && !Runs(row.right));
  });
}
static_assert(ActionWhereItRuns(), "a row that acts without an action");

// Each help line on a row of its own, between the box's borders and off the
// line between its groups.
constexpr bool HelpRowsFit() {
  for (std::size_t a = 0; a < std::size(Rows); ++a) {
    const int row = Rows[a].help.row;
    const int page = Rows[a].help.page;
    // Row 0 means that the key has no help line of its own, as with Right, whose move is told of
    // in the line for the arrow keys.
    if (row == 0) continue;
    if (row <= HelpTopRow || row >= HelpBottomRow || row == HelpSeparatorRow) return false;
    if (page < 1 || page > HelpPages) return false;
    if (static_cast<int>(Rows[a].help.keys.size()) > HelpKeyWidth) return false;
    for (std::size_t b = a + 1; b < std::size(Rows); ++b) {
      // Two lines clash only when row and page are both equal: "Arrow Keys" and "F3" share row 7
      // but stand on different pages. The table's twenty help lines take rows 7 to 13 and 15 to 17
      // on both pages, so a new line has to replace or join an existing one.
      if (Rows[b].help.row == row && Rows[b].help.page == page) return false;
    }
  }
  return true;
}
static_assert(HelpRowsFit(), "a help line off its box or its pages, over another, or a key name too long");

template <typename Count>
constexpr std::size_t RowsWith(Count has) {
  // Counts while compiling, because the result is used as an array size below.
  return static_cast<std::size_t>(std::count_if(std::begin(Rows), std::end(Rows), has));
}

constexpr auto HelpLinesOfRows = [] {
  // The array is sized by the same test that the loop below fills it with. The two must change
  // together: a looser test in the loop would write past the end, and a stricter one would leave
  // blank lines at the end.
  std::array<HelpLine, RowsWith([](const KeyRow& row) { return row.help.row != 0; })> lines{};
  std::size_t next = 0;
  for (const KeyRow& row : Rows) {
    if (row.help.row != 0) lines[next++] = row.help;
  }
  return lines;
}();

constexpr auto HintsOfRows = [] {
  // Sized and filled by one test, as the help lines are. Two rows carry a hint, F1 and F10, so the
  // array holds two, in the order of the rows.
  std::array<KeyHint, RowsWith([](const KeyRow& row) { return row.hint.has_value(); })> hints{};
  std::size_t next = 0;
  for (const KeyRow& row : Rows) {
    if (row.hint) hints[next++] = *row.hint;
  }
  return hints;
}();

}  // namespace

// The spans handed out here and below view constexpr arrays that last as long as the program, so a
// caller may keep them.
std::span<const KeyRow> KeyRows() { return Rows; }

const KeyRow* FindKeyRow(KeyCode key) {
  // Without this test NoKey would match the first row with an unused place among its codes, which
  // is the one for Left, and would switch the pane.
  if (key == NoKey) return nullptr;
  for (const KeyRow& row : Rows) {
    // The key is compared as a whole. Letters match only in the cases listed, which is why the
    // undo row names both 'U' and 'u'. At most one row can match, as EachCodeInOneRow has checked.
    if (std::find(row.codes.begin(), row.codes.end(), key) != row.codes.end()) return &row;
  }
  // A key that stands in no row gives null, so the caller must test the result before using it.
  return nullptr;
}

// Lines come in the order of the table, not of the box; each carries the row and page where it
// belongs.
std::span<const HelpLine> HelpLines() { return HelpLinesOfRows; }

std::span<const KeyHint> KeyHints() { return HintsOfRows; }

}  // namespace quorvel
