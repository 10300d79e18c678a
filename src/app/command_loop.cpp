#include "app/command_loop.h"

#include <optional>

#include "app/editor_screen.h"
#include "app/save/save_decision.h"
#include "app/save/save_locks.h"
#include "app/save/save_screen.h"
#include "lists/list_editing.h"
#include "platform/console/pc_keys.h"
#include "app/prompts.h"
#include "writeback/save_plan.h"
#include "writeback/semaphores.h"

namespace quorvel {

namespace {

enum class LoopEnd { None, Saved, Aborted };

LoopEnd DispatchExtended(ProgramState& state, EditorScreen& screen, std::uint8_t scanCode,
                         std::optional<PlannedSave>& plan) {
  switch (scanCode) {
    case ScanF1: screen.ShowHelp(); break;
    case ScanF2:
      if (state.ActivePane == 1) MakeSemaphores(state, state);
      break;
    case ScanF8: ClearMarks(state); break;
    case ScanF10: {
      PlannedSave made;
      switch (DecideSave(state, &made)) {
        case SaveDecision::BackToEditor: break;
        case SaveDecision::Save: plan = std::move(made); return LoopEnd::Saved;
        case SaveDecision::NothingToSave: return LoopEnd::Aborted;
      }
      break;
    }
    case ScanHome: MoveCursorHome(state); break;
    case ScanUp: MoveCursorUp(state); break;
    case ScanPgUp: MoveCursorPageUp(state); break;
    case ScanLeft: state.ActivePane = 1; break;
    case ScanRight: state.ActivePane = 2; break;
    case ScanEnd: MoveCursorEnd(state); break;
    case ScanDown: MoveCursorDown(state); break;
    case ScanPgDn: MoveCursorPageDown(state); break;
    case ScanIns: InsertEmpty(state); break;
    case ScanDel: DeleteSelected(state); break;
    default: break;
  }
  return LoopEnd::None;
}

LoopEnd DispatchPlain(ProgramState& state, EditorScreen& screen, std::uint8_t code) {
  switch (code) {
    case KeyBackspace: AskInsertCount(state); break;
    case KeyTab: screen.ShowDetail(); break;
    case KeyEnter: AddSelected(state); break;
    case KeyEsc:
      if (AskAbort(state)) return LoopEnd::Aborted;
      break;
    case KeySpace:
      ToggleMarkAtCursor(state);
      MoveCursorDown(state);
      break;
    case KeyPlus: MarkAll(state); break;
    default: break;
  }
  return LoopEnd::None;
}

}  // namespace

void CommandLoop(ProgramState& state) {
  TextConsole& console = state.Console;
  EditorScreen screen(state);
  std::optional<PlannedSave> plan;
  for (;;) {
    LoopEnd end = LoopEnd::None;
    while (end == LoopEnd::None) {
      screen.Draw();
      const std::uint8_t code = screen.ReadKeyCode();
      end = code == 0 ? DispatchExtended(state, screen, console.ReadKeyCode(), plan)
                      : DispatchPlain(state, screen, code);
    }

    // Both ways out leave the cursor at the start of a blank bottom row.
    console.MoveTo(1, console.LastRow() + 1);
    console.CurrentAttr = 7;
    console.ClearToLineEnd();

    if (end != LoopEnd::Saved) return;
    const bool saved = !SaveOnScreen(state, *plan);
    ReleaseSaveLocks(state);
    // A save that stopped before its first change has shown why: the lists
    // are as they were, and the editor goes on.
    if (saved) return;
  }
}

}  // namespace quorvel
