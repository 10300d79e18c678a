#pragma once
// F10's save and the completion of a save that a stop left unfinished, both
// by one runner over the save's table: every step the journal does not
// count done runs, its changes are flushed as its row says, and its entry is
// recorded when its row says; when the last step is done, the journal goes.
// Each step writes its own progress lines.

#include "ra/ra_files.h"
#include "writeback/journal/journal_file.h"
#include "writeback/save_halt.h"
#include "writeback/save_plan.h"
#include "writeback/save_progress.h"

namespace quorvel {

// Walks the table from where `journal` stands to its end, then removes the
// journal. A failure is fatal, as in a save, and leaves the journal for the
// next start; but a failure before the save's first change, with the disk
// found as it was, removes the journal first. A halt shows its message
// (ReportHalt).
void RunSaveSteps(SaveProgress& progress, RaFiles& ra, const SavePlan& plan, JournalFile& journal);

// The whole save of a plan that the checks have passed: its journal is made
// before the first change and removed after the last. Expects FilesFile
// open on FILES.RA; leaves it open on FILES.BAK.
void SaveNewOrder(SaveProgress& progress, RaFiles& ra, const SavePlan& plan);

// Shows a halt's message through `progress`, in lines that fit the screen,
// and ends the program with exit code 1; the journal stays.
[[noreturn]] void ReportHalt(SaveProgress& progress, const SaveHalt& halt);

}  // namespace quorvel
