#pragma once
// What the steps of one save share while the save's table is walked: RA's
// files, the planned save, where the progress lines go, and the journal.
// Nothing else passes from one step to the next: each step takes what
// earlier steps did from the journal, so that it runs the same after a stop.

#include <string>
#include <vector>

#include "ra/ra_files.h"
#include "writeback/journal/journal_file.h"
#include "writeback/save_plan.h"
#include "writeback/save_progress.h"
#include "writeback/save_table.h"

namespace quorvel {

struct SaveRun {
  SaveRun(RaFiles& files, const PlannedSave& save, SaveProgress& lines, JournalFile& journalFile)
      : ra(files), plan(save.plan), numbers(save.numbers), facts(save.facts), progress(lines),
        journal(journalFile) {}

  RaFiles& ra;
  const SavePlan& plan;
  const NewPositions& numbers;  // the plan's map of old area numbers to new ones
  const SaveFacts& facts;
  SaveProgress& progress;
  JournalFile& journal;

  // What the entry of a row made After its step holds: set by the step,
  // recorded by the runner once the row's changes are on the disk.
  std::vector<std::string> entryValues{};
  // Set by a step once it has changed something on the disk, for its row's
  // fix-up after a failure (SaveStepRow::fixUp).
  bool stepChangedTheDisk = false;

  const SaveJournal& Journal() const { return journal.journal; }
  // Appends an entry of `row`, holding `values`, to the journal: on the
  // disk before this returns.
  void Record(const SaveStepRow& row, std::vector<std::string> values = {});
  // Appends part lines of `row` (SaveStepRow::parts), each holding its
  // values, in one write: on the disk before this returns.
  void RecordParts(const SaveStepRow& row, const std::vector<std::vector<std::string>>& parts);
};

// What a row's resume condition looks at: the disk through RA's files, the
// save as the completion plans it (the journal's plan, its directories
// looked up again), and the journal as it stands.
struct ResumeCheck {
  RaFiles& ra;
  const PlannedSave& save;
  const SaveJournal& journal;
};

}  // namespace quorvel
