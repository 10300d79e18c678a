#include "writeback/save_runner.h"

#include <string>

#include "platform/word_wrap.h"
#include "writeback/save_failures.h"
#include "writeback/save_run.h"
#include "writeback/save_table.h"

namespace quorvel {

namespace {

// A halt's message is broken into lines of at most this many characters.
constexpr std::size_t ScreenLineWidth = 79;

// One walk of the table: the run the steps share, and the progress line as
// the rows before left it.
class Walk {
 public:
  Walk(SaveProgress& progress, RaFiles& ra, const PlannedSave& save, JournalFile& journal)
      : run_(ra, save, progress, journal) {}

  SaveRun& run() { return run_; }

  void RunRow(const SaveStepRow& row) {
    if (row.timing == EntryTiming::Before && !run_.Journal().Has(row.step)) run_.Record(row);
    BeginProgress(row.progress);
    run_.entryValues.clear();
    run_.stepChangedTheDisk = false;
    row.run(run_, row);
    EndProgress(row.progress);
    FlushFor(row);
    if (row.timing == EntryTiming::After) run_.Record(row, std::move(run_.entryValues));
  }

 private:
  void BeginProgress(const ProgressRow& progress) {
    SaveProgress& out = run_.progress;
    // A row that begins as the open line began goes on on it.
    if (lineOpen_ && progress.heading.empty() && !progress.begins.empty() && progress.begins == openLineBegins_) return;
    if (progress.heading.empty() && progress.begins.empty()) return;
    if (lineOpen_) out.EndLine();
    if (!progress.heading.empty()) {
      out.Write(progress.heading);
      out.EndLine();
    }
    if (!progress.begins.empty()) out.Write(progress.begins);
    lineOpen_ = true;
    openLineBegins_ = progress.begins;
  }

  void EndProgress(const ProgressRow& progress) {
    if (!progress.Shown()) return;
    SaveProgress& out = run_.progress;
    if (!progress.ends.empty()) out.Write(progress.ends);
    if (progress.endsLine) {
      out.EndLine();
      lineOpen_ = false;
    } else {
      lineOpen_ = true;
    }
  }

  void FlushFor(const SaveStepRow& row) {
    DosFiles& files = run_.ra.Files;
    switch (row.barrier) {
      case Barrier::None: break;
      case Barrier::KindDirectory:
        // A directory that was missing from the start had nothing renamed.
        if (run_.facts.Directory(*row.kind).found()) files.FlushDirectory(run_.plan.DirectoryOf(*row.kind));
        break;
      case Barrier::WrittenFiles: files.FlushWrittenToDisk(); break;
      case Barrier::Directory: files.FlushDirectory(row.directory(run_.plan)); break;
    }
  }

  SaveRun run_;
  bool lineOpen_ = false;
  std::string_view openLineBegins_;
};

// The row failed before the journal held any entry: its fix-up puts back
// what it took and tells what the failure left. Where nothing of the save
// is done the journal goes; true where the disk is as it was, too.
bool ChangedNothing(Walk& walk, const SaveStepRow& row) {
  SaveRun& run = walk.run();
  if (row.fixUp == nullptr || !run.Journal().entries.empty()) return false;
  AfterFailure left = AfterFailure::Unknown;
  try {
    left = row.fixUp(run);
  } catch (const FatalError&) {
    // Not known: the journal stays for the next start to look at.
  }
  if (left == AfterFailure::Unknown) return false;
  RemoveJournal(run.ra.Files, run.journal);
  return left == AfterFailure::AsItWas;
}

// Walks the rows the journal does not count done. A failure that changed
// nothing is given back when `changedNothingGoesBack`, else thrown on.
Problem WalkTable(Walk& walk, bool changedNothingGoesBack) {
  const SaveRun& run = walk.run();
  for (const SaveStepRow& row : SaveTable()) {
    if (!Applies(row, run.plan) || run.Journal().CountsDone(row)) continue;
    try {
      walk.RunRow(row);
    } catch (const FatalError& error) {
      if (ChangedNothing(walk, row) && changedNothingGoesBack) return FailureOf(error);
      throw;
    } catch (const std::logic_error& error) {
      if (ChangedNothing(walk, row) && changedNothingGoesBack) return InternalError(error);
      throw;
    }
  }
  return std::nullopt;
}

Problem Walked(SaveProgress& progress, RaFiles& ra, const PlannedSave& save, JournalFile& journal,
               bool changedNothingGoesBack) {
  Walk walk(progress, ra, save, journal);
  try {
    if (Problem stopped = WalkTable(walk, changedNothingGoesBack)) return stopped;
  } catch (const SaveHalt& halt) {
    ReportHalt(progress, halt);
  }
  RemoveJournal(ra.Files, journal);
  return std::nullopt;
}

}  // namespace

void SaveRun::Record(const SaveStepRow& row, std::vector<std::string> values) {
  AppendJournalEntry(ra.Files, journal, JournalEntry{row.step, std::move(values)});
}

void SaveRun::RecordParts(const SaveStepRow& row, const std::vector<std::vector<std::string>>& parts) {
  std::vector<JournalEntry> entries;
  entries.reserve(parts.size());
  for (const std::vector<std::string>& values : parts) entries.push_back(JournalEntry{row.step, values, true});
  AppendJournalEntries(ra.Files, journal, entries);
}

void RunSaveSteps(SaveProgress& progress, RaFiles& ra, const PlannedSave& save, JournalFile& journal) {
  Walked(progress, ra, save, journal, false);
}

Problem SaveNewOrder(SaveProgress& progress, RaFiles& ra, const PlannedSave& planned) {
  // The case of the names this save makes, chosen once from the
  // directories as they stand now and journaled with the plan: a
  // completion names its files as this save would.
  // A directory that cannot be listed now goes back to the editor, with
  // nothing changed.
  PlannedSave save = planned;
  if (const std::optional<FatalError> failed = PlanNameCases(ra.Files, save)) return FailureOf(*failed);
  JournalFile journal;
  // The journal's writing is no change yet: a failure of it leaves no
  // journal, and the disk is as it was.
  try {
    CreateJournal(ra.Files, save.plan.raHome, save.plan, journal);
  } catch (const FatalError& error) {
    // A journal still there (one of another save, or this one's that could
    // not be taken away) stands: its save is taken up by the next start.
    std::string ignored;
    if (ra.Files.ResolveExisting(save.plan.raHome + std::string(JournalFileName), &ignored) != DosFileNotFound) throw;
    return FailureOf(error);
  } catch (const std::logic_error& error) {
    return InternalError(error);
  }
  return Walked(progress, ra, save, journal, true);
}

void ReportHalt(SaveProgress& progress, const SaveHalt& halt) {
  progress.EndLine();
  for (const std::string& line : WordWrapped(halt.text(), ScreenLineWidth)) {
    progress.WriteData(line);
    progress.EndLine();
  }
  throw ProgramExit(halt.code(), halt.message());
}

}  // namespace quorvel
