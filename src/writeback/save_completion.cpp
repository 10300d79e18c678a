#include "writeback/save_completion.h"

#include "areas/slot_record.h"
#include "platform/program_exit.h"
#include "ra/area_record.h"
#include "writeback/steps/failed_scan_update.h"
#include "writeback/steps/rename_pass.h"
#include "writeback/save_runner.h"
#include "writeback/steps/users_bbs_update.h"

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
std::optional<std::string> OpenOldFilesRa(RaFiles& ra, const SaveJournal& journal) {
  DosFiles& files = ra.Files;
  const std::string bakName = ra.RaHome + "FILES.BAK";
  std::string reason;
  if (journal.Has(SaveStepId::KeepFilesRa)) {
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
  return std::nullopt;
}

std::optional<std::string> PositionsProblem(RaFiles& ra, const SavePlan& plan,
                                            const std::string& name) {
  const std::uint32_t records = ra.Files.RecordCount(ra.FilesFile);
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    const PlannedPosition& position = plan.positions[k - 1];
    if (!position) continue;
    const std::string where = "position " + std::to_string(k) + " is record " +
                              std::to_string(position->oldRecord) + " of " + name;
    if (position->oldRecord > records) {
      return where + ", which holds " + std::to_string(records) + " records";
    }
    if (!AreaInUse(ReadAreaRecord(ra, position->oldRecord))) return where + ", an area not in use";
    const std::uint16_t area = OldAreaNumber(ra, position->oldRecord);
    if (area != position->oldAreaNumber) {
      return where + ", whose area number is " + std::to_string(area) + ", not " +
             std::to_string(position->oldAreaNumber);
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
  for (const SaveStepRow& row : SaveTable()) {
    if (row.values != EntryValues::Names || !journal.Has(row.step)) continue;
    const bool over = journal.CountsDone(row);
    const std::string directory = plan.DirectoryOf(row.kind);
    const PassReading reading = ReadPassDirectory(files, plan, row.kind);
    for (const std::string& name : journal.NamesListed(row.step)) {
      const std::string backupName = BackupNameOf(name);
      const bool live = reading.Live(name) != nullptr;
      const bool moved = reading.BackupOf(name) != nullptr;
      if (over && !moved) {
        return directory + name + " was moved to " + backupName + ", which is missing";  // NOLINT(performance-inefficient-string-concatenation): made once, as the loop ends
      }
      if (!live && !moved) {
        return "neither " + directory + name + " nor its backup " + backupName + " is there";  // NOLINT(performance-inefficient-string-concatenation): made once, as the loop ends
      }
    }
  }
  return std::nullopt;
}

// Once a step has kept a copy of a file, that copy is the only source of the
// new file: it must be there, of the size its entry records. Its bytes are
// checked against the entry's CRC as the next step reads them.
std::optional<std::string> KeptCopiesProblem(DosFiles& files, const SavePlan& plan,
                                             const SaveJournal& journal) {
  const struct {
    SaveStepId step;
    std::string directory;
    const char* name;
    const char* backupName;
  } kept[] = {
      {SaveStepId::KeepUsersBbs, plan.users.directory, UsersBbsName, UsersBakName},
      {SaveStepId::KeepConfigRa, plan.raHome, ConfigRaName, ConfigBakName},
  };
  for (const auto& copy : kept) {
    const std::optional<KeptCopy> recorded = journal.KeptCopyOf(copy.step);
    if (!recorded) continue;
    const std::string said = std::string("it says ") + copy.name + " was kept as " + copy.backupName;
    DosFile backup;
    std::string reason;
    if (files.TryOpenForReading(backup, copy.directory + copy.backupName, 1, &reason) != 0) {
      return said + ", but " + copy.directory + copy.backupName + " cannot be opened (" + reason + ")";  // NOLINT(performance-inefficient-string-concatenation): made once, as the loop ends
    }
    const std::uint64_t size = files.RecordCount(backup);
    files.CloseFile(backup);
    if (size != recorded->size) {
      return said + " of " + std::to_string(recorded->size) + " bytes, but " + copy.backupName +
             " holds " + std::to_string(size);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PrepareCompletion(RaFiles& ra, const SaveJournal& journal,
                                             SavePlan& plan) {
  DosFiles& files = ra.Files;
  if (!SameDirectory(files, journal.plan.raHome, ra.RaHome)) {
    return "it is the journal of the RA home " + journal.plan.raHome + ", not of this one";
  }
  const std::string fileBase = FdbBaseDir(ra.Config);
  if (journal.plan.fileBase != fileBase) {
    return "it names the file base " + journal.plan.fileBase + ", but CONFIG.RA names " + fileBase;
  }
  if (journal.plan.users.Changes()) {
    std::string msgBase = MsgBasePath(ra.Config);
    if (msgBase.empty() || msgBase.back() != '\\') msgBase.push_back('\\');
    if (journal.plan.users.directory != msgBase) {
      return "it names the message base " + journal.plan.users.directory + ", but CONFIG.RA names " +
             msgBase;
    }
  }
  if (auto problem = OpenOldFilesRa(ra, journal)) return problem;
  // The old FILES.RA numbers its areas as the journal says: the area numbers
  // of its records are read by the same rule the save planned with.
  ra.NumbersAreas = journal.plan.numbersAreas;
  const bool fromBak = ra.FilesFile.name == ra.RaHome + "FILES.BAK";
  if (auto problem = PositionsProblem(ra, journal.plan, fromBak ? "FILES.BAK" : "FILES.RA")) {
    return problem;
  }
  plan = journal.plan;
  // The journal's home is this one, under the name this start knows it by.
  plan.raHome = ra.RaHome;
  LookAtPlannedDirectories(files, plan);
  if (plan.CopiesAnyArea()) {
    for (FdbKind kind : FdbKinds) {
      if (!plan.Directory(kind).found()) {
        return "the directory " + plan.DirectoryOf(kind) + " is missing";
      }
    }
  }
  if (auto problem = ListedNamesProblem(files, plan, journal)) return problem;
  return KeptCopiesProblem(files, plan, journal);
}

void CompleteSave(SaveProgress& progress, RaFiles& ra, const SavePlan& plan, JournalFile& journal) {
  RunSaveSteps(progress, ra, plan, journal);
}

}  // namespace quorvel
