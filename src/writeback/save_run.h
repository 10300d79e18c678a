#pragma once
// What the steps of one save share while the save's table is walked: RA's
// files, the plan, where the progress lines go, and the journal. Nothing
// else passes from one step to the next: each step takes what earlier steps
// did from the journal, so that it runs the same after a stop.

#include <string>
#include <vector>

#include "ra/ra_files.h"
#include "writeback/journal/journal_file.h"
#include "writeback/save_plan.h"
#include "writeback/save_progress.h"
#include "writeback/save_table.h"

namespace quorvel {

struct SaveRun {
  RaFiles& ra;
  const SavePlan& plan;
  SaveProgress& progress;
  JournalFile& journal;

  // What the entry of a row made After its step holds: set by the step,
  // recorded by the runner once the row's changes are on the disk.
  std::vector<std::string> entryValues{};
  // The row that ran just before in this walk of the table, or none. Only
  // the progress lines look at it: a row that goes on the line an earlier
  // one began writes that beginning itself when it runs alone.
  const SaveStepRow* previousRow = nullptr;

  const SaveJournal& Journal() const { return journal.journal; }
  // Appends an entry of `row`, holding `values`, to the journal: on the
  // disk before this returns.
  void Record(const SaveStepRow& row, std::vector<std::string> values = {});
};

// Writes `text` and ends the line.
void WriteProgressLine(SaveProgress& progress, std::string_view text);

// Begins a progress row of a step after the copy pass, whose last row is
// left open: the row before it in this walk of the table is ended first (a
// walk that begins here begins on a fresh line). The row is left open in
// its turn, for the next row or the closing banner to end.
void BeginRowAfterCopyPass(SaveRun& run, std::string_view text);

}  // namespace quorvel
