#pragma once
// A save that a stop left unfinished, completed at the next start from its
// journal: the journal is first checked against the disk, then the rest of
// the save runs through the same table of steps as a save from the editor.

#include <optional>
#include <string>

#include "ra/ra_files.h"
#include "writeback/journal/journal_file.h"
#include "writeback/save_plan.h"
#include "writeback/save_progress.h"

namespace quorvel {

// Checks that `journal` is the journal of a save on this disk, opening
// FilesFile on the FILES.RA that the save started from (FILES.RA while it
// has not been moved, else FILES.BAK). Returns what does not match, in a few
// words ("it says FILES.RA was kept as FILES.BAK, but FILES.BAK cannot be
// opened"), or nothing with `plan` set: the journal's plan for this RA home,
// its directories looked up. Changes nothing on the disk.
std::optional<std::string> PrepareCompletion(RaFiles& ra, const SaveJournal& journal,
                                             SavePlan& plan);

// Runs the rest of the save from the journal, with its progress lines, and
// removes the journal when it is done. A failure is fatal, as in a save, and
// leaves the journal for the next start.
void CompleteSave(SaveProgress& progress, RaFiles& ra, const SavePlan& plan, JournalFile& journal);

}  // namespace quorvel
