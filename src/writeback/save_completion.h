#pragma once
// A save that a stop left unfinished, completed at the next start from its
// journal: the journal is first checked against the disk, then the rest of
// the save runs through the same steps as a save from the editor.

#include <optional>
#include <string>

#include "ra/ra_files.h"
#include "writeback/journal_file.h"
#include "writeback/save_plan.h"
#include "writeback/save_progress.h"

namespace quorvel {

// A save ready to be completed: its plan, and whether FILES.RA had been
// moved to FILES.BAK although the journal does not say so yet (a stop
// between the rename and its entry).
struct Completion {
  SavePlan plan;
  bool filesRaMoved = false;
};

// Checks that `journal` is the journal of a save on this disk, opening
// FilesFile on the FILES.RA that the save started from (FILES.RA while it
// has not been moved, else FILES.BAK). Returns what does not match, in a few
// words ("done files.bak-kept, but FILES.BAK cannot be opened"), or nothing
// with `completion` set. Changes nothing on the disk.
std::optional<std::string> PrepareCompletion(RaFiles& ra, const SaveJournal& journal,
                                             Completion& completion);

// Runs the rest of the save from the journal, with its progress lines, and
// removes the journal when it is done. A failure is fatal, as in a save, and
// leaves the journal for the next start.
void CompleteSave(SaveProgress& progress, RaFiles& ra, const Completion& completion,
                  JournalFile& journal);

}  // namespace quorvel
