#include "writeback/save_completion.h"

#include <string>

#include "platform/files/dos_file_constants.h"
#include "writeback/save_run.h"
#include "writeback/save_runner.h"
#include "writeback/save_table.h"
#include "writeback/steps/kept_file_steps.h"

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

// The journal is of this RA system: its home, its file base and, where
// USERS.BBS changes, its message base are those CONFIG.RA names.
Problem OfThisSystem(RaFiles& ra, const SavePlan& plan) {
  if (!SameDirectory(ra.Files, plan.raHome, ra.RaHome)) {
    return Because("it is the journal of the RA home " + DosFiles::Shown(plan.raHome) + ", not of this one");
  }
  const std::string fileBase = FdbBaseDir(ra.Config);
  if (plan.fileBase != fileBase) {
    return Because("it names the file base " + DosFiles::Shown(plan.fileBase) + ", but CONFIG.RA names " +
                   DosFiles::Shown(fileBase));
  }
  if (plan.users.Changes()) {
    std::string msgBase = MsgBasePath(ra.Config);
    if (msgBase.empty() || msgBase.back() != '\\') msgBase.push_back('\\');
    if (plan.users.directory != msgBase) {
      return Because("it names the message base " + DosFiles::Shown(plan.users.directory) + ", but CONFIG.RA names " +
                     DosFiles::Shown(msgBase));
    }
  }
  return std::nullopt;
}

// Once a step has kept a copy of a file, that copy is the only source of the
// new file: it must be there, of the size its entry records. Its bytes are
// checked against the entry's CRC as the next step reads them.
Problem KeptCopyThere(ResumeCheck& check, const SaveStepRow& row) {
  const KeptFile& file = *row.keeps;
  const std::optional<KeptCopy> recorded = check.journal.KeptCopyOf(row.step);
  if (!recorded) return std::nullopt;
  const std::string said = "it says " + std::string(file.name) + " was kept as " + std::string(file.backupName);
  DosFiles& files = check.ra.Files;
  DosFile backup;
  std::string reason;
  if (files.TryOpenForReading(backup, PathOf(check.save.plan, file, file.backupName), ByteRecordSize, &reason) != 0) {
    return Because(said + ", but " + DosFiles::Shown(backup.hostPath) + " cannot be opened (" + reason + ")");
  }
  const std::uint64_t size = files.RecordCount(backup);
  files.CloseFile(backup);
  if (size != recorded->size) {
    return Because(said + " of " + std::to_string(recorded->size) + " bytes, but " + std::string(file.backupName) +
                   " holds " + std::to_string(size));
  }
  return std::nullopt;
}

// A plan line that says a file is left alone, against that file: a number
// in it that the new order gives to another area would be left naming that
// other area.
Problem LeftAloneAsPlanned(RaFiles& ra, const PlannedSave& save) {
  const SavePlan& plan = save.plan;
  if (!plan.failedScan.Changes()) {
    const std::uint16_t area = FailedScanArea(ra.Config);
    const std::optional<std::uint16_t> followed = area == 0 ? std::optional<std::uint16_t>(0)
                                                            : NewNumberOf(save.numbers, area);
    if (followed != area) {
      return Because("it says CONFIG.RA is left alone, but its FailedScanArea " + std::to_string(area) +
                     (followed ? " becomes " + std::to_string(*followed) : " is not in the new order"));
    }
  }
  if (!plan.users.Changes()) {
    UsersFacts facts;
    if (PlanUsers(ra, save.numbers, facts).Changes()) {
      return Because("it says USERS.BBS is left alone, but a user's FileArea in it follows its area");
    }
  }
  return std::nullopt;
}

}  // namespace

Problem PrepareCompletion(RaFiles& ra, const SaveJournal& journal, PlannedSave& save) {
  if (Problem problem = OfThisSystem(ra, journal.plan)) return problem;
  SavePlan plan = journal.plan;
  // The journal's home is this one, under the name this start knows it by.
  plan.raHome = ra.RaHome;
  SaveFacts facts;
  LookAtPlannedDirectories(ra.Files, plan, facts);
  PlannedSave planned = Planned(std::move(plan), std::move(facts));
  if (Problem problem = LeftAloneAsPlanned(ra, planned)) return problem;
  ResumeCheck check{ra, planned, journal};
  for (const SaveStepRow& row : SaveTable()) {
    if (!Applies(row, planned.plan)) continue;
    if (row.resumes != nullptr) {
      if (Problem problem = row.resumes(check, row)) return problem;
    }
    if (row.keeps != nullptr) {
      if (Problem problem = KeptCopyThere(check, row)) return problem;
    }
  }
  save = std::move(planned);
  return std::nullopt;
}

void CompleteSave(SaveProgress& progress, RaFiles& ra, const PlannedSave& save, JournalFile& journal) {
  RunSaveSteps(progress, ra, save, journal);
}

}  // namespace quorvel
