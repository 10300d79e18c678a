#pragma once
// The rename passes: every live file-database file of a kind (FDB*.HDR,
// FDB*.IDX, FDB*.TXT) is moved aside to its .BAK name in its own directory,
// so that the copy pass can give each area its files under its new number
// without one area's files overwriting another's.
//
// A pass lists the names it is about to move in the journal before it moves
// the first, and first erases the old backups in their way, durably: from
// the listing on, the backup of a listed name is always this save's own, and
// the journal alone tells which backups the save made, after any stop.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/files/dos_files.h"
#include "ra/fdb_files.h"
#include "writeback/journal/save_journal.h"
#include "writeback/save_plan.h"

namespace quorvel {

struct SaveRun;
struct SaveStepRow;
struct ResumeCheck;

// An entry of a kind's directory, as a search found it.
struct FoundEntry {
  std::string name;  // within the directory, spelt as on the disk
  bool isDirectory = false;
  std::uint64_t size = 0;
};

// One reading of a kind's directory, from which a pass decides every name:
// the live entries of the kind in the order the search returned them, and
// the backups (FDB*.BAK) by their names upper-cased. Twins in case are
// refused before the save begins.
struct PassReading {
  std::vector<FoundEntry> live;
  std::map<std::string, FoundEntry> backups;
  // The copy pass's temporary files (FDB3.$HD), by their names upper-cased.
  std::map<std::string, FoundEntry> temps;
  // The place in `live` of each live entry, by its name upper-cased.
  std::map<std::string, std::size_t> liveByName;
  // The backup of `liveName` (FDB12.HDR -> FDB12.BAK, in whatever case it
  // has on the disk), or nothing when there is none.
  const FoundEntry* BackupOf(std::string_view liveName) const;
  // The live entry of that name, found without regard to case.
  const FoundEntry* Live(std::string_view name) const;
};

// The kind's directory as one search finds it now. A missing directory
// gives nothing when the plan found none either; every other failure of the
// search is fatal.
PassReading ReadPassDirectory(DosFiles& files, const SavePlan& plan, const SaveFacts& facts, FdbKind kind);

// FDB12.HDR -> FDB12.BAK: the name a live entry is moved to.
std::string BackupNameOf(std::string_view liveName);
// The copy pass's temporary name for the file of `kind` of number k, in its
// directory: FDB3.$HD, FDB3.$ID, FDB3.$TX.
std::string TempNameOf(FdbKind kind, std::size_t k);

// The halt for a live file found under a name that this save moved aside
// (or was about to make): both it and the backup hold data.
[[noreturn]] void HaltForFileMadeAnew(FdbKind kind, const std::string& liveName, const std::string& backupName);

// A save's step: the rename pass of `row.kind`. Taken up after a stop, it
// first moves the names its journal lists that are still live. A live file
// found under a name this pass has listed, once that name has moved, was
// made anew while the save ran: the save halts (SaveHalt), and both the file
// and the backup stay whole.
void RunRenamePass(SaveRun& run, const SaveStepRow& row);

// What a completion needs of the pass's directory: there, where any area
// is copied; and every name the journal lists live or moved while the pass
// is under way, moved once it is over.
Problem RenamePassResumes(ResumeCheck& check, const SaveStepRow& row);

// The names listed by the rename pass of `kind` that a journal records as
// moved, for the copy pass.
std::vector<std::string> ListedNames(const SaveJournal& journal, FdbKind kind);

}  // namespace quorvel
