#include "app/command_loop.h"

#include <string>

#include "app/editor_screen.h"
#include "app/kept_order/order_keeper.h"
#include "app/key_table.h"
#include "app/save/save_locks.h"
#include "app/save/save_screen.h"

namespace quorvel {

namespace {

// Bells are byte 7 written to the console; two or three of them as one text.
void RingBells(TextConsole& console, int count) {
  if (count > 0) console.WriteText(std::string(static_cast<std::size_t>(count), '\a'));
}

// The key's row says what it does in the active pane: a bell first, or only
// a bell, or nothing; then its action runs and the loop rings the bells the
// action asks for. What the action changed in the lists is kept for U.
void RunKey(KeySession& session, const KeyRow& row) {
  ProgramState& state = session.state;
  const PaneRule rule = state.ActivePane == 1 ? row.left : row.right;
  if (rule == PaneRule::Nothing) return;
  if (rule == PaneRule::BellThenActs || rule == PaneRule::BellOnly) RingBells(state.Console, 1);
  if (rule == PaneRule::BellOnly) return;
  if (!row.undoKey) state.History.Before(state);
  const int bells = row.action(session);
  if (!row.undoKey) state.History.After(state);
  RingBells(state.Console, bells);
}

}  // namespace

void CommandLoop(ProgramState& state) {
  TextConsole& console = state.Console;
  EditorScreen screen(state);
  OrderKeeper order(state);
  order.OfferKeptOrder(screen);
  for (;;) {
    KeySession session{.state = state, .screen = screen, .end = LoopEnd::None, .plan = std::nullopt};
    try {
      while (session.end == LoopEnd::None) {
        screen.Draw();
        order.AfterKey();
        KeyCode key{.code = screen.ReadKeyCode()};
        if (key.code == 0) key.scan = console.ReadKeyCode();
        if (const KeyRow* row = FindKeyRow(key)) RunKey(session, *row);
      }
    } catch (...) {
      // Whatever ends the program while the sysop edits, the order built
      // so far stays.
      order.BeforeTheEnd();
      throw;
    }
    if (session.end == LoopEnd::Aborted) order.Forget();

    // Both ways out leave the cursor at the start of a blank bottom row.
    console.MoveTo(1, console.LastRow() + 1);
    console.CurrentAttr = 7;
    console.ClearToLineEnd();

    if (session.end != LoopEnd::Saved) return;
    const bool saved = !SaveOnScreen(state, *session.plan);
    ReleaseSaveLocks(state);
    // A save that stopped before its first change has shown why: the lists
    // are as they were, and the editor goes on.
    if (saved) return;
  }
}

}  // namespace quorvel
