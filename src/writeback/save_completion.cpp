#include "writeback/save_completion.h"

#include "lists/slot_record.h"
#include "platform/program_exit.h"
#include "ra/area_record.h"
#include "writeback/fdb_renumbering.h"
#include "writeback/plan_journal.h"
#include "writeback/save_sequence.h"

namespace quorvel {

namespace {

// Whether two DOS names lead to the same directory.
bool SameDirectory(DosFiles& files, const std::string& a, const std::string& b) {
  if (a == b) return true;
  HostStat first;
  HostStat second;
  return files.LookAtDirectory(a, &first) == 0 && files.LookAtDirectory(b, &second) == 0 &&
         first.device == second.device && first.inode == second.inode;
}

// FilesFile on the FILES.RA the save started from.
std::optional<std::string> OpenOldFilesRa(RaFiles& ra, const SaveJournal& journal,
                                          Completion& completion) {
  DosFiles& files = ra.Files;
  const std::string bakName = ra.RaHome + "FILES.BAK";
  std::string reason;
  if (journal.filesBakKept) {
    if (files.TryOpenRecordFile(ra.FilesFile, bakName, AreaRecordSize, &reason) != 0) {
      return "it says FILES.RA was kept as FILES.BAK, but FILES.BAK cannot be opened (" +
             reason + ")";
    }
    return std::nullopt;
  }
  // Until FILES.RA has been moved it is the old one; once it has, FILES.RA
  // is made again only after the entry that says so.
  const int code = files.TryOpenRecordFile(ra.FilesFile, ra.RaHome + "FILES.RA", AreaRecordSize,
                                           &reason);
  if (code == 0) return std::nullopt;
  if (code != DosFileNotFound) return "FILES.RA cannot be opened (" + reason + ")";
  if (files.TryOpenRecordFile(ra.FilesFile, bakName, AreaRecordSize, &reason) != 0) {
    return "neither FILES.RA nor FILES.BAK can be opened (" + reason + ")";
  }
  completion.filesRaMoved = true;
  return std::nullopt;
}

std::optional<std::string> PositionsProblem(RaFiles& ra, const SaveJournal& journal,
                                            const std::string& name) {
  const std::uint32_t records = ra.Files.RecordCount(ra.FilesFile);
  for (std::size_t k = 1; k <= journal.positions.size(); ++k) {
    const JournalPosition& position = journal.positions[k - 1];
    if (position.empty) continue;
    const std::string where = "position " + std::to_string(k) + " is record " +
                              std::to_string(position.record) + " of " + name;
    if (position.record > records) {
      return where + ", which holds " + std::to_string(records) + " records";
    }
    if (!AreaInUse(ReadAreaRecord(ra, position.record))) return where + ", an area not in use";
    const std::uint16_t area = OldAreaNumber(ra, position.record);
    if (area != position.area) {
      return where + ", whose area number is " + std::to_string(area) + ", not " +
             std::to_string(position.area);
    }
  }
  ra.Files.SeekRecord(ra.FilesFile, 0);
  return std::nullopt;
}

// Every name a rename pass listed is where the journal's progress puts it:
// live or moved while its pass is under way; moved once it is over. Each
// directory is read once. A name found both live and moved is left to the
// pass, which halts on it: it is a file made anew, not a journal at fault.
std::optional<std::string> ListedNamesProblem(DosFiles& files, const SavePlan& plan,
                                              const SaveJournal& journal) {
  for (FdbKind kind : FdbKinds) {
    const auto& listed = journal.renames[static_cast<std::size_t>(kind)];
    if (!listed) continue;
    const bool over = RenamePassOver(journal, kind);
    const std::string directory = plan.DirectoryOf(kind);
    const PassReading reading = ReadPassDirectory(files, plan, kind);
    for (const std::string& name : *listed) {
      const std::string backupName = BackupNameOf(name);
      const bool live = reading.Live(name) != nullptr;
      const bool moved = reading.BackupOf(name) != nullptr;
      if (over && !moved) {
        return directory + name + " was moved to " + backupName + ", which is missing";
      }
      if (!live && !moved) {
        return "neither " + directory + name + " nor its backup " + backupName + " is there";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PrepareCompletion(RaFiles& ra, const SaveJournal& journal,
                                             Completion& completion) {
  DosFiles& files = ra.Files;
  if (!SameDirectory(files, journal.home, ra.RaHome)) {
    return "it is the journal of the RA home " + journal.home + ", not of this one";
  }
  const std::string fileBase = FdbBaseDir(ra.Config);
  if (journal.fileBase != fileBase) {
    return "it names the file base " + journal.fileBase + ", but CONFIG.RA names " + fileBase;
  }
  completion = Completion{};
  if (auto problem = OpenOldFilesRa(ra, journal, completion)) return problem;
  // The old FILES.RA numbers its areas as the journal says: the area numbers
  // of its records are read by the same rule the save planned with.
  ra.NumbersAreas = journal.numbersAreas;
  const bool fromBak = journal.filesBakKept || completion.filesRaMoved;
  if (auto problem = PositionsProblem(ra, journal, fromBak ? "FILES.BAK" : "FILES.RA")) {
    return problem;
  }
  completion.plan = PlanFromJournal(files, ra.RaHome, journal);
  if (completion.plan.CopiesAnyArea()) {
    for (FdbKind kind : FdbKinds) {
      if (!completion.plan.Directory(kind).found()) {
        return "the directory " + completion.plan.DirectoryOf(kind) + " is missing";
      }
    }
  }
  return ListedNamesProblem(files, completion.plan, journal);
}

void CompleteSave(SaveProgress& progress, RaFiles& ra, const Completion& completion,
                  JournalFile& journal) {
  if (completion.filesRaMoved) {
    // The rename was done; its entry was not yet made.
    ra.Files.FlushDirectory(ra.RaHome);
    AppendJournalEntry(ra.Files, journal, {JournalStep::FilesBakKept, FdbKind::Header, {}});
  }
  SaveRun run{ra, completion.plan, progress, {}, {}};
  RunSaveFromJournal(run, journal);
}

}  // namespace quorvel
