#include "writeback/steps/rename_pass.h"

#include <set>

#include "platform/ascii_case.h"
#include "platform/files/dos_file_constants.h"
#include "platform/program_exit.h"
#include "writeback/save_halt.h"
#include "writeback/save_run.h"

namespace quorvel {

namespace {

std::set<std::string> UpperCased(const std::vector<std::string>& names) {
  std::set<std::string> upper;
  for (const std::string& name : names) upper.insert(AsciiUpperCased(name));
  return upper;
}

// Moves one live entry to its .BAK name, which is free by now: the rename
// never replaces a file, in any case. The name is in the case the save
// makes names in the kind's directory.
void MoveToBackup(DosFiles& files, const SavePlan& plan, FdbKind kind, const FoundEntry& entry) {
  DosFile live;
  live.name = plan.DirectoryOf(kind) + entry.name;
  files.RenameFile(live, plan.InKind(kind, BackupNameOf(entry.name)));
}

// The backups that the passes before this one listed in the same directory,
// were two kinds' directories one: never an old backup to erase.
std::set<std::string> BackupsOfEarlierPassesHere(const SaveRun& run, FdbKind kind) {
  std::set<std::string> backups;
  const PlannedDirectory& here = run.facts.Directory(kind);
  for (const FdbKind earlier : FdbKinds) {
    if (earlier == kind) break;
    const PlannedDirectory& there = run.facts.Directory(earlier);
    if (!there.found() || there.device != here.device || there.inode != here.inode) continue;
    for (const std::string& name : ListedNames(run.Journal(), earlier)) {
      backups.insert(AsciiUpperCased(BackupNameOf(name)));
    }
  }
  return backups;
}

// The old backups in the way of the live entries found, left by an earlier
// save, are erased before the entries are listed, and the erasure is on the
// disk first. One that does not open as an existing file stays, and the
// rename onto its name then fails.
void EraseOldBackupsInTheWay(SaveRun& run, FdbKind kind, const PassReading& reading) {
  DosFiles& files = run.ra.Files;
  const std::string directory = run.plan.DirectoryOf(kind);
  const std::set<std::string> protectedBackups = BackupsOfEarlierPassesHere(run, kind);
  bool erased = false;
  for (const FoundEntry& entry : reading.live) {
    const FoundEntry* backup = reading.BackupOf(entry.name);
    if (backup == nullptr || protectedBackups.contains(AsciiUpperCased(backup->name))) continue;
    if (files.EraseIfExists(directory + backup->name)) erased = true;
  }
  if (erased) files.FlushDirectory(directory);
}

// After a stop: the listed names still live are moved first. A listed name
// found both live and moved is a file made anew after its move.
void TakeUpListedNames(SaveRun& run, FdbKind kind, const SaveStepRow& row) {
  const std::vector<std::string> listed = run.Journal().NamesListed(row.step);
  const PassReading reading = ReadPassDirectory(run.ra.Files, run.plan, run.facts, kind);
  std::vector<FoundEntry> stillLive;
  for (const std::string& name : listed) {
    const FoundEntry* live = reading.Live(name);
    if (live == nullptr) continue;
    if (const FoundEntry* backup = reading.BackupOf(name)) {
      HaltForFileMadeAnew(kind, live->name, backup->name);
    }
    stillLive.push_back(*live);
  }
  for (const FoundEntry& entry : stillLive) MoveToBackup(run.ra.Files, run.plan, kind, entry);
}

}  // namespace

void HaltForFileMadeAnew(FdbKind kind, const std::string& liveName, const std::string& backupName) {
  const std::string live = std::string(FdbKindName(kind)) + "\\" + liveName;
  throw SaveHalt("ERROR: " + live + " was created again after this save moved it to " +
                 backupName + " (is RA running?). Move " + live +
                 " aside, never the .BAK; nothing more has been changed.");
}

std::string TempNameOf(FdbKind kind, std::size_t k) {
  return "FDB" + std::to_string(k) + ".$" + std::string(FdbKindName(kind).substr(0, 2));
}

const FoundEntry* PassReading::BackupOf(std::string_view liveName) const {
  const auto found = backups.find(AsciiUpperCased(BackupNameOf(liveName)));
  return found != backups.end() ? &found->second : nullptr;
}

const FoundEntry* PassReading::Live(std::string_view name) const {
  const auto found = liveByName.find(AsciiUpperCased(name));
  return found != liveByName.end() ? &live[found->second] : nullptr;
}

PassReading ReadPassDirectory(DosFiles& files, const SavePlan& plan, const SaveFacts& facts, FdbKind kind) {
  // One search over FDB*.* finds the live entries and the backups alike.
  const std::string pattern = plan.DirectoryOf(kind) + "FDB*.*";
  const std::string liveExtension = "." + std::string(FdbKindName(kind));
  const std::string tempExtension = ".$" + std::string(FdbKindName(kind).substr(0, 2));
  PassReading reading;
  SearchRecord search;
  for (files.SearchFirst(pattern, AttributeMaskAllEntries, search); search.SearchError == 0;
       files.SearchNext(search)) {
    const std::string extension = AsciiUpperCased(DosFiles::SplitPath(search.name).extension);
    const FoundEntry entry{search.name, (search.attributes & AttributeDirectory) != 0, search.size};
    if (extension == liveExtension) {
      reading.liveByName.emplace(AsciiUpperCased(search.name), reading.live.size());
      reading.live.push_back(entry);
    } else if (extension == ".BAK") {
      reading.backups.emplace(AsciiUpperCased(search.name), entry);
    } else if (extension == tempExtension) {
      reading.temps.emplace(AsciiUpperCased(search.name), entry);
    }
  }
  // Only the end of the entries, and a directory that was missing from the
  // start, end the search quietly. Any other failure leaves live files
  // unmoved, and the copy pass would then empty one of them when it creates
  // its destination.
  const bool quiet = search.SearchError == DosNoMoreFiles ||
                     (search.SearchError == DosPathNotFound && !facts.Directory(kind).found());
  if (!quiet) {
    throw FatalError(search.SearchError, "quorvel: search " + DosFiles::Shown(pattern) +
                                             ": the directory could not be read (DOS error " +
                                             std::to_string(search.SearchError) + ")");
  }
  return reading;
}

std::string BackupNameOf(std::string_view liveName) {
  return DosFiles::SplitPath(liveName).name + ".BAK";
}

std::vector<std::string> ListedNames(const SaveJournal& journal, FdbKind kind) {
  return journal.NamesListed(RenamePassOf(kind).step);
}

void RunRenamePass(SaveRun& run, const SaveStepRow& row) {
  const FdbKind kind = *row.kind;
  if (run.Journal().Has(row.step)) TakeUpListedNames(run, kind, row);

  // The pass is over when a fresh search finds nothing left to move. On a
  // quiet disk the second search comes back empty at once; it catches a live
  // file that the first one passed over (an entry that seemed to vanish
  // while the directory was read), which the copy pass would otherwise empty.
  for (;;) {
    const PassReading reading = ReadPassDirectory(run.ra.Files, run.plan, run.facts, kind);
    const std::set<std::string> listed = UpperCased(run.Journal().NamesListed(row.step));
    std::vector<std::string> names;
    for (const FoundEntry& entry : reading.live) {
      if (listed.contains(AsciiUpperCased(entry.name))) {
        const FoundEntry* backup = reading.BackupOf(entry.name);
        HaltForFileMadeAnew(kind, entry.name, backup != nullptr ? backup->name : BackupNameOf(entry.name));
      }
      names.push_back(entry.name);
    }
    // The pass's first entry is made even when it lists nothing, so that
    // the journal holds every pass in its order.
    if (names.empty() && run.Journal().Has(row.step)) break;
    EraseOldBackupsInTheWay(run, kind, reading);
    run.Record(row, names);
    if (names.empty()) break;
    for (const FoundEntry& entry : reading.live) MoveToBackup(run.ra.Files, run.plan, kind, entry);
  }
}

Problem RenamePassResumes(ResumeCheck& check, const SaveStepRow& row) {
  const FdbKind kind = *row.kind;
  const SavePlan& plan = check.save.plan;
  const std::string directory = plan.DirectoryOf(kind);
  // The copy pass writes into the kind's directory where any area is copied.
  if (plan.CopiesAnyArea() && !check.save.facts.Directory(kind).found()) {
    return Because("the directory " + DosFiles::Shown(directory) + " is missing");
  }
  // Every name the pass listed is where the journal's progress puts it:
  // live or moved while the pass is under way; moved once it is over. The
  // directory is read once. A name found both live and moved is left to the
  // pass, which halts on it: it is a file made anew, not a journal at fault.
  if (!check.journal.Has(row.step)) return std::nullopt;
  const bool over = check.journal.CountsDone(row);
  const PassReading reading = ReadPassDirectory(check.ra.Files, plan, check.save.facts, kind);
  for (const std::string& name : check.journal.NamesListed(row.step)) {
    const std::string backupName = BackupNameOf(name);
    const bool live = reading.Live(name) != nullptr;
    const bool moved = reading.BackupOf(name) != nullptr;
    if (over && !moved) {
      return Because(DosFiles::Shown(directory + name) + " was moved to " + backupName + ", which is missing");  // NOLINT(performance-inefficient-string-concatenation): made once, as the loop ends
    }
    if (!live && !moved) {
      return Because("neither " + DosFiles::Shown(directory + name) + " nor its backup " + backupName + " is there");  // NOLINT(performance-inefficient-string-concatenation): made once, as the loop ends
    }
  }
  return std::nullopt;
}

}  // namespace quorvel
