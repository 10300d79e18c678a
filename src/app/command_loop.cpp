#include "app/command_loop.h"

#include <optional>

#include "app/editor_screen.h"
#include "app/save_decision.h"
#include "app/save_locks.h"
#include "app/save_screen.h"
#include "lists/list_editing.h"
#include "app/prompts.h"
#include "writeback/save_plan.h"
#include "writeback/semaphores.h"

namespace quorvel {

namespace {

enum class LoopEnd { None, Saved, Aborted };

namespace scan {
constexpr std::uint8_t F1 = 59, F2 = 60, F8 = 66, F10 = 68;
constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77;
constexpr std::uint8_t End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;
}  // namespace scan

namespace key {
constexpr std::uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Space = 32, Plus = '+';
}  // namespace key

LoopEnd DispatchExtended(ProgramState& state, EditorScreen& screen, std::uint8_t scanCode,
                         std::optional<SavePlan>& plan) {
  switch (scanCode) {
    case scan::F1: screen.ShowHelp(); break;
    case scan::F2:
      if (state.ActivePane == 1) MakeSemaphores(state, state.OldList);
      break;
    case scan::F8: ClearMarks(state); break;
    case scan::F10: {
      SavePlan made;
      switch (DecideSave(state, &made)) {
        case SaveDecision::BackToEditor: break;
        case SaveDecision::Save: plan = std::move(made); return LoopEnd::Saved;
        case SaveDecision::NothingToSave: return LoopEnd::Aborted;
      }
      break;
    }
    case scan::Home: MoveCursorHome(state); break;
    case scan::Up: MoveCursorUp(state); break;
    case scan::PgUp: MoveCursorPageUp(state); break;
    case scan::Left: state.ActivePane = 1; break;
    case scan::Right: state.ActivePane = 2; break;
    case scan::End: MoveCursorEnd(state); break;
    case scan::Down: MoveCursorDown(state); break;
    case scan::PgDn: MoveCursorPageDown(state); break;
    case scan::Ins: InsertEmpty(state); break;
    case scan::Del: DeleteSelected(state); break;
    default: break;
  }
  return LoopEnd::None;
}

LoopEnd DispatchPlain(ProgramState& state, EditorScreen& screen, std::uint8_t code) {
  switch (code) {
    case key::Backspace: AskInsertCount(state); break;
    case key::Tab: screen.ShowDetail(); break;
    case key::Enter: AddSelected(state); break;
    case key::Esc:
      if (AskAbort(state)) return LoopEnd::Aborted;
      break;
    case key::Space:
      ToggleMarkAtCursor(state);
      MoveCursorDown(state);
      break;
    case key::Plus: MarkAll(state); break;
    default: break;
  }
  return LoopEnd::None;
}

}  // namespace

void CommandLoop(ProgramState& state) {
  TextConsole& console = state.Console;
  EditorScreen screen(state);
  LoopEnd end = LoopEnd::None;
  std::optional<SavePlan> plan;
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

  if (end == LoopEnd::Saved) {
    SaveOnScreen(state, *plan);
    ReleaseSaveLocks(state);
  }
}

}  // namespace quorvel
