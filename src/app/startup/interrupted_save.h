#pragma once
// At start-up, a journal in the RA home means that a save was stopped
// midway: the save is completed before anything else, or, when the journal
// cannot be trusted, the start is refused.

#include "app/program_state.h"

namespace quorvel {

// Looks for the journal once CONFIG.RA is read. Without one, returns false
// and the start goes on (a draft that a stop left is removed). With one that
// is read and matches the disk, completes its save, writing its progress
// lines, and returns true: FilesFile is then open on FILES.BAK. A damaged
// journal, or one that does not match the disk, refuses the start (exit 1)
// with nothing changed.
bool CompleteInterruptedSave(ProgramState& state);

}  // namespace quorvel
