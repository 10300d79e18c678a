#pragma once
// Every change the operator makes to the two area lists: the cursor
// movements of the command loop, adding OldList areas to NewList, deleting
// NewList entries, inserting empty areas and the marks. A key that cannot be
// carried out as asked rings the bell (byte 7 to the console).

#include <cstdint>

#include "startup/program_state.h"

namespace quorvel {

enum class AddResult { Added, Full, Refused };

// Movement on the active list. Top follows the Cursor only as far as needed
// to keep it on one of the LastRow - 5 visible rows; nothing wraps around.
void MoveCursorDown(ProgramState& state);
void MoveCursorUp(ProgramState& state);
void MoveCursorPageUp(ProgramState& state);
void MoveCursorPageDown(ProgramState& state);
void MoveCursorHome(ProgramState& state);
void MoveCursorEnd(ProgramState& state);

// Puts OldList entry `oldIndex` (1 to OldList.Count) into NewList just before
// the NewList Cursor entry; the Cursor stays on that entry.
AddResult AddEntry(ProgramState& state, std::uint16_t oldIndex);
// Enter: every selected OldList entry, in OldList order, or the OldList
// Cursor entry when none is selected.
void AddSelected(ProgramState& state);

// Removes NewList entry `newIndex`; the concluding dummy can never go.
void DeleteEntry(ProgramState& state, std::uint16_t newIndex);
// Del: every selected NewList entry, or the Cursor entry when none is.
void DeleteSelected(ProgramState& state);

// Ins: one empty area just before the NewList Cursor entry.
void InsertEmpty(ProgramState& state);
// `count` empty areas at once, exactly as `count` calls of InsertEmpty with
// the right pane active; the caller makes sure they fit.
void InsertEmptyRun(ProgramState& state, std::uint16_t count);

void ToggleMark(std::uint8_t& mark);
void ToggleMarkAtCursor(ProgramState& state);
void ClearMarks(ProgramState& state);

}  // namespace quorvel
