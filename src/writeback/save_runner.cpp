#include "writeback/save_runner.h"

#include <string>

#include "platform/program_exit.h"
#include "platform/word_wrap.h"
#include "writeback/save_run.h"
#include "writeback/save_table.h"

namespace quorvel {

namespace {

// A halt's message is broken into lines of at most this many characters.
constexpr std::size_t ScreenLineWidth = 79;

void FlushFor(SaveRun& run, const SaveStepRow& row) {
  DosFiles& files = run.ra.Files;
  switch (row.barrier) {
    case Barrier::None: break;
    case Barrier::RaHome: files.FlushDirectory(run.plan.raHome); break;
    case Barrier::KindDirectory:
      // A directory that was missing from the start had nothing renamed.
      if (run.plan.Directory(row.kind).found()) files.FlushDirectory(run.plan.DirectoryOf(row.kind));
      break;
    case Barrier::WrittenFiles: files.FlushWrittenToDisk(); break;
    case Barrier::Directory: files.FlushDirectory(row.directory(run.plan)); break;
  }
}

void RunRow(SaveRun& run, const SaveStepRow& row) {
  if (row.timing == EntryTiming::Before && row.values == EntryValues::None &&
      !run.Journal().Has(row.step)) {
    run.Record(row);
  }
  run.entryValues.clear();
  try {
    row.run(run, row);
  } catch (const FatalError&) {
    // Nothing of the save is done yet and the disk is as it was: the
    // journal goes, so that the next start shows the editor.
    if (row.changedNothing != nullptr && run.Journal().entries.empty()) {
      bool unchanged = false;
      try {
        unchanged = row.changedNothing(run);
      } catch (const FatalError&) {
        // Not known: the journal stays for the next start to look at.
      }
      if (unchanged) RemoveJournal(run.ra.Files, run.journal);
    }
    throw;
  }
  FlushFor(run, row);
  if (row.timing == EntryTiming::After) run.Record(row, std::move(run.entryValues));
  run.previousRow = &row;
}

}  // namespace

void WriteProgressLine(SaveProgress& progress, std::string_view text) {
  progress.Write(text);
  progress.EndLine();
}

void BeginRowAfterCopyPass(SaveRun& run, std::string_view text) {
  if (run.previousRow != nullptr) run.progress.EndLine();
  run.progress.Write(text);
}

void SaveRun::Record(const SaveStepRow& row, std::vector<std::string> values) {
  AppendJournalEntry(ra.Files, journal, JournalEntry{row.step, std::move(values)});
}

void RunSaveSteps(SaveProgress& progress, RaFiles& ra, const SavePlan& plan, JournalFile& journal) {
  SaveRun run{ra, plan, progress, journal};
  try {
    for (const SaveStepRow& row : SaveTable()) {
      if (Applies(row, plan) && !run.Journal().CountsDone(row)) RunRow(run, row);
    }
  } catch (const SaveHalt& halt) {
    ReportHalt(progress, halt);
  }
  RemoveJournal(ra.Files, journal);
}

void SaveNewOrder(SaveProgress& progress, RaFiles& ra, const SavePlan& plan) {
  JournalFile journal;
  CreateJournal(ra.Files, plan.raHome, plan, journal);
  RunSaveSteps(progress, ra, plan, journal);
}

void ReportHalt(SaveProgress& progress, const SaveHalt& halt) {
  progress.EndLine();
  for (const std::string& line : WordWrapped(halt.message(), ScreenLineWidth)) {
    progress.WriteData(line);
    progress.EndLine();
  }
  throw ProgramExit(1, "quorvel: " + halt.message());
}

}  // namespace quorvel
