#include "writeback/save_sequence.h"

#include <array>
#include <string>

#include "lists/slot_record.h"
#include "writeback/area_references.h"
#include "writeback/files_rdx_writing.h"
#include "writeback/plan_journal.h"
#include "writeback/save_halt.h"

namespace quorvel {

namespace {

constexpr std::uint8_t SaveAttr = 15;  // bright white on black
// A halt's message is broken into lines of at most this many characters.
constexpr std::size_t HaltLineWidth = 79;
constexpr std::uint32_t ExistenceTestRecord = 128;

constexpr std::array<SaveStep, 8> Steps = {{
    {SaveStepKind::KeepFilesRaAsBak},
    {SaveStepKind::WriteFilesRa},
    {SaveStepKind::ListArchivers},
    {SaveStepKind::RenamePass, FdbKind::Header},
    {SaveStepKind::RenamePass, FdbKind::Index},
    {SaveStepKind::RenamePass, FdbKind::Text},
    {SaveStepKind::CopyBack},
    {SaveStepKind::Flush},
}};

void WriteLine(SaveProgress& progress, std::string_view text) {
  progress.Write(text);
  progress.EndLine();
}

// FILES.RA becomes FILES.BAK, moved rather than copied; FilesFile is left
// open on it, so every later read of an old record comes from there.
void KeepFilesRaAsBak(SaveRun& run) {
  run.progress.Write("Renaming: files.ra -> files.bak ... ");
  DosFiles& files = run.ra.Files;
  const std::string bakName = run.plan.raHome + "FILES.BAK";
  files.CloseFile(run.ra.FilesFile);
  DosFile oldBak;
  if (files.TryOpenRecordFile(oldBak, bakName, ExistenceTestRecord) == 0) {
    files.CloseFile(oldBak);
    files.EraseFile(oldBak);
  }
  files.RenameFile(run.ra.FilesFile, bakName);
  files.OpenRecordFile(run.ra.FilesFile, bakName, AreaRecordSize);
  WriteLine(run.progress, "o.k.");
}

// Record k of the new FILES.RA is the area at new position k: its old
// record, or 168 zero bytes for an empty entry. In a file that numbers its
// areas the record becomes area k and the areas it names follow; every other
// byte is copied as it was. FILES.RDX follows once FILES.RA is complete.
void WriteFilesRa(SaveRun& run) {
  run.progress.Write("Creating: FILES.RA ... ");
  DosFiles& files = run.ra.Files;
  const NewPositions positions = NewPositionsOf(run.plan);
  DosFile newFile;
  files.CreateRecordFile(newFile, run.plan.raHome + "FILES.RA", AreaRecordSize);
  for (std::size_t k = 1; k <= run.plan.positions.size(); ++k) {
    const PlannedPosition& position = run.plan.positions[k - 1];
    AreaRecord record = ReadAreaRecord(run.ra, position ? position->oldRecord : SlotEmpty);
    if (run.plan.numbersAreas && position) {
      record = RenumberedRecord(record, static_cast<std::uint16_t>(k), positions);
    }
    files.WriteRecord(newFile, record);
  }
  files.CloseFile(newFile);
  WriteFilesRdx(files, run.plan);
  WriteLine(run.progress, "o.k.");
}

void ListArchivers(SaveRun& run) {
  WriteLine(run.progress, "Searching in config.ra for archivers ...");
  run.progress.Write("  Found:");
  for (int e = 1; e <= config_field::ArchiverCount; ++e) {
    const std::string extension = ArchiverExtension(run.ra.Config, e);
    if (extension.empty()) continue;
    run.progress.Write(" ");
    run.progress.WriteData(extension);
  }
  run.progress.EndLine();
}

void RenamePass(SaveRun& run, FdbKind kind) {
  // The three passes stand under one heading, written before the first.
  if (kind == FdbKinds.front()) WriteLine(run.progress, "Renaming all Index-Files to *.BAK");
  run.progress.Write("  Renaming *." + std::string(FdbKindName(kind)) + " ...");
  RenamePassToBak(run.ra.Files, run.plan, kind, run.made, run.beforeMoving);
  WriteLine(run.progress, " done.");
}

void CopyBack(SaveRun& run) {
  WriteLine(run.progress, "Copying all needed Index-Files back.");
  CopyIndexFilesBack(run.progress, run.ra.Files, run.plan, run.made);
}

}  // namespace

std::span<const SaveStep> SaveSteps() { return Steps; }

void RunSaveStep(SaveRun& run, const SaveStep& step) {
  switch (step.kind) {
    case SaveStepKind::KeepFilesRaAsBak: KeepFilesRaAsBak(run); break;
    case SaveStepKind::WriteFilesRa: WriteFilesRa(run); break;
    case SaveStepKind::ListArchivers: ListArchivers(run); break;
    case SaveStepKind::RenamePass: RenamePass(run, step.fdbKind); break;
    case SaveStepKind::CopyBack: CopyBack(run); break;
    // The closing banner says the save is done: by then it is on the disk.
    case SaveStepKind::Flush: run.ra.Files.FlushWrittenToDisk(); break;
  }
}

void SaveNewOrder(TextConsole& console, RaFiles& ra, const SavePlan& plan) {
  // Once begun, the save runs to its end: a hang-up or a termination signal
  // is acted on afterwards, and progress lines for a terminal that has gone
  // are dropped. A file base left half renumbered is the worst outcome.
  TextConsole::Uninterruptible wholeSave(console);

  console.CurrentAttr = SaveAttr;
  console.ClearScreen();
  ConsoleSaveProgress progress(console);
  JournalFile journal;
  CreateJournal(ra.Files, plan.raHome, JournalOfPlan(plan), journal);
  SaveRun run{ra, plan, progress, {}, {}};
  RunSaveFromJournal(run, journal);
  wholeSave.End();
}

namespace {

std::vector<std::string> NamesOf(const std::vector<LiveEntry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const LiveEntry& entry : entries) names.push_back(entry.name);
  return names;
}

void RunRenamePass(SaveRun& run, JournalFile& journal, const SaveStep& step) {
  const SaveJournal& done = journal.journal;
  const std::optional<std::vector<std::string>>& listed =
      done.renames[static_cast<std::size_t>(step.fdbKind)];
  if (listed) {
    const bool over = RenamePassOver(done, step.fdbKind);
    TakeUpListedEntries(run.ra.Files, run.plan, step.fdbKind, *listed, !over, done.copyBegun,
                        run.made);
    if (over) return;
  }
  // The pass's first list is made even when empty, so the entries keep
  // their order; more names found later are listed again before they move.
  run.beforeMoving = [&](const std::vector<LiveEntry>& found) {
    if (found.empty() && journal.journal.renames[static_cast<std::size_t>(step.fdbKind)]) return;
    AppendJournalEntry(run.ra.Files, journal,
                       {JournalStep::Renames, step.fdbKind, NamesOf(found)});
  };
  RunSaveStep(run, step);
  run.beforeMoving = {};
}

void RunStepsFromJournal(SaveRun& run, JournalFile& journal) {
  DosFiles& files = run.ra.Files;
  const SaveJournal& done = journal.journal;
  for (const SaveStep& step : SaveSteps()) {
    switch (step.kind) {
      case SaveStepKind::KeepFilesRaAsBak:
        if (done.filesBakKept) break;
        RunSaveStep(run, step);
        files.FlushDirectory(run.plan.raHome);
        AppendJournalEntry(files, journal, {JournalStep::FilesBakKept, FdbKind::Header, {}});
        break;
      case SaveStepKind::WriteFilesRa:
        if (done.filesRaWritten) break;
        RunSaveStep(run, step);
        files.FlushWrittenToDisk();
        AppendJournalEntry(files, journal, {JournalStep::FilesRaWritten, FdbKind::Header, {}});
        break;
      case SaveStepKind::ListArchivers:
        if (!done.renames.front()) RunSaveStep(run, step);
        break;
      case SaveStepKind::RenamePass: RunRenamePass(run, journal, step); break;
      case SaveStepKind::CopyBack:
        if (!done.copyBegun) {
          // The renames are on the disk before the copies that read their
          // backups begin.
          files.FlushWrittenToDisk();
          AppendJournalEntry(files, journal, {JournalStep::CopyBegun, FdbKind::Header, {}});
        }
        RunSaveStep(run, step);
        break;
      case SaveStepKind::Flush:
        RunSaveStep(run, step);
        RemoveJournal(files, journal);
        break;
    }
  }
}

}  // namespace

void RunSaveFromJournal(SaveRun& run, JournalFile& journal) {
  try {
    RunStepsFromJournal(run, journal);
  } catch (const SaveHalt& halt) {
    ReportHalt(run.progress, halt);
  }
}

void ReportHalt(SaveProgress& progress, const SaveHalt& halt) {
  progress.EndLine();
  // Said in lines that fit the screen, broken between words.
  std::string line;
  std::size_t at = 0;
  const std::string& text = halt.message();
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    if (!line.empty() && line.size() + 1 + word.size() > HaltLineWidth) {
      progress.WriteData(line);
      progress.EndLine();
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    at = end + 1;
  }
  if (!line.empty()) {
    progress.WriteData(line);
    progress.EndLine();
  }
  throw ProgramExit(1, "quorvel: " + halt.message());
}

}  // namespace quorvel
