#pragma once
// What the steps of one save share while the save's table is walked: RA's
// files, the plan, where the progress lines go, and the journal. Nothing
// else passes from one step to the next: each step takes what earlier steps
// did from the journal, so that it runs the same after a stop.

#include <string>
#include <vector>

#include "ra/ra_files.h"
#include "writeback/journal_file.h"
#include "writeback/save_plan.h"
#include "writeback/save_progress.h"
#include "writeback/save_table.h"

namespace quorvel {

struct SaveRun {
  RaFiles& ra;
  const SavePlan& plan;
  SaveProgress& progress;
  JournalFile& journal;

  const SaveJournal& Journal() const { return journal.journal; }
  // Appends an entry of `row`, holding `values`, to the journal: on the
  // disk before this returns.
  void Record(const SaveStepRow& row, std::vector<std::string> values = {});
};

// Writes `text` and ends the line.
void WriteProgressLine(SaveProgress& progress, std::string_view text);

}  // namespace quorvel
