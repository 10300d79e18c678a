#pragma once
// A save that a stop left unfinished, completed at the next start from its
// journal: the journal is first checked against the disk, row by row of the
// save's table, then the rest of the save runs through the same table as a
// save from the editor.

#include "platform/failure.h"
#include "ra/ra_files.h"
#include "writeback/journal/journal_file.h"
#include "writeback/save_plan.h"
#include "writeback/save_progress.h"

namespace quorvel {

// Checks that `journal` is the journal of a save on this disk: of this RA
// home, file base and message base, and at every row of the table what the
// row's resume condition and its kept copy ask (SaveStepRow::resumes,
// SaveStepRow::keeps). Opens FilesFile on the FILES.RA that the save started
// from (FILES.RA while it has not been moved, else FILES.BAK). Returns what
// does not match, in a few words ("it says FILES.RA was kept as FILES.BAK,
// but FILES.BAK cannot be opened"), or nothing with `save` set: the
// journal's plan for this RA home, its directories looked up. Changes
// nothing on the disk.
Problem PrepareCompletion(RaFiles& ra, const SaveJournal& journal, PlannedSave& save);

// Runs the rest of the save from the journal, with its progress lines, and
// removes the journal when it is done. A failure is fatal, as in a save, and
// leaves the journal for the next start.
void CompleteSave(SaveProgress& progress, RaFiles& ra, const PlannedSave& save, JournalFile& journal);

}  // namespace quorvel
