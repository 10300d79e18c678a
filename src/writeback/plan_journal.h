#pragma once
// A save's plan as its journal writes it down, and the plan made again from
// a journal: the order and the old numbers come from the journal, the
// directories' identities from the disk as it is now.

#include "platform/files/dos_files.h"
#include "writeback/save_journal.h"
#include "writeback/save_plan.h"

namespace quorvel {

// The journal of `plan`, with no progress entry yet.
SaveJournal JournalOfPlan(const SavePlan& plan);

// The plan of the save that `journal` records, for the RA home `raHome` (the
// name this start knows it by). Looks at the three directories of the file
// base; changes nothing.
SavePlan PlanFromJournal(DosFiles& files, const std::string& raHome, const SaveJournal& journal);

// Whether the rename pass of `kind` is over: the step after it has its
// entry.
bool RenamePassOver(const SaveJournal& journal, FdbKind kind);

}  // namespace quorvel
