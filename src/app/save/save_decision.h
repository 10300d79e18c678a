#pragma once
// F10, up to the save itself: FILES.RA is found as start-up read it, the
// plan is made, an order that is the old one is not saved, the sysop is
// shown what the save will do and where it writes, and is asked; the
// directories the save writes in are locked, and the checks run. A save
// that cannot begin changes nothing, is shown as refused, and the editor
// goes on; so does one that meets an error on the way, a mistake of the
// program's own too.

#include "app/editor_screen.h"
#include "app/program_state.h"
#include "writeback/save_plan.h"

namespace quorvel {

enum class SaveDecision {
  BackToEditor,   // not asked for, or refused: nothing has changed
  Save,           // *plan may run; its directories are locked
  NothingToSave,  // the order is the old one: the program ends as after Esc, y
};

// `screen` is the editor's, on which the question stands.
SaveDecision DecideSave(ProgramState& state, EditorScreen& screen, PlannedSave* plan);

}  // namespace quorvel
