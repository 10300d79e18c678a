#pragma once
// F10's save and the completion of a save that a stop left unfinished, both
// by one runner over the save's table: every step the journal does not
// count done runs, with its progress row, its changes flushed as its row
// says, and its entry recorded when its row says; when the last step is
// done, the journal goes.

#include "platform/failure.h"
#include "ra/ra_files.h"
#include "writeback/journal/journal_file.h"
#include "writeback/save_halt.h"
#include "writeback/save_plan.h"
#include "writeback/save_progress.h"

namespace quorvel {

// Walks the table from where `journal` stands to its end, then removes the
// journal: the completion of a save. A failure is fatal, as in a save, and
// leaves the journal for the next start; but a failure before the save's
// first change, with the disk found as it was (the row's fix-up), removes
// the journal first. A halt shows its message (ReportHalt).
void RunSaveSteps(SaveProgress& progress, RaFiles& ra, const PlannedSave& save, JournalFile& journal);

// The whole save of a plan that the checks have passed: its journal is made
// before the first change and removed after the last. Expects FilesFile
// open on FILES.RA; leaves it open on FILES.BAK. A failure before the first
// change (the journal's own writing, or the first step's failure with the
// disk found as it was, FilesFile open on FILES.RA again) takes the journal
// away and is given back: nothing has changed, and the editor goes on. Any
// later failure is fatal, and a halt ends the program (ReportHalt).
Problem SaveNewOrder(SaveProgress& progress, RaFiles& ra, const PlannedSave& save);

// Shows a halt's message through `progress`, in lines that fit the screen,
// and ends the program with exit code 1; the journal stays.
[[noreturn]] void ReportHalt(SaveProgress& progress, const SaveHalt& halt);

}  // namespace quorvel
