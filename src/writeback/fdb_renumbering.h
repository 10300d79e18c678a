#pragma once
// The file-database files follow their areas to their new numbers in two
// passes: every FDB*.HDR, FDB*.IDX and FDB*.TXT is moved aside to .BAK, then
// each area of the plan gets the backups of its old number copied to the
// three names of its new number.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/files/dos_files.h"
#include "ra/fdb_files.h"
#include "writeback/save_plan.h"
#include "writeback/save_progress.h"

namespace quorvel {

// The backups that this save's rename passes made. Only the backups of files
// are copy sources, so a .BAK left by an earlier save never becomes another
// area's file database. All of them together, by the directory that holds
// them, are what no pass may erase: were two kinds' directories one, the
// second pass would otherwise erase what the first had just moved aside.
class BackupsMade {
 public:
  // `upperName` is the name within its directory, upper-cased ("FDB12.BAK").
  void Add(FdbKind kind, const PlannedDirectory& directory, const std::string& upperName,
           bool isFile);
  bool IsCopySource(FdbKind kind, std::string_view upperName) const;
  // Whether the pass of `kind` made it, file or directory.
  bool MadeBy(FdbKind kind, const std::string& upperName) const;
  bool MadeIn(const PlannedDirectory& directory, const std::string& upperName) const;

 private:
  std::array<std::set<std::string>, FdbKindCount> sources_;
  std::array<std::set<std::string>, FdbKindCount> byKind_;
  std::set<std::tuple<std::uint64_t, std::uint64_t, std::string>> all_;
};

// An entry of a kind's directory that its rename pass moves.
struct LiveEntry {
  std::string name;  // as the search found it, within the directory
  bool isDirectory = false;
};

// One reading of a kind's directory, from which a pass decides every name:
// the live entries of the kind (FDB*.HDR and so on) in the order the search
// returned them, and the backups (FDB*.BAK) by their names upper-cased, each
// as found. Twins in case are refused before the save begins.
struct PassReading {
  std::vector<LiveEntry> live;
  std::map<std::string, LiveEntry> backups;
  // The backup of `liveName` as found (FDB12.HDR -> "FDB12.BAK" or
  // "fdb12.bak"), or nothing when there is none.
  const LiveEntry* BackupOf(std::string_view liveName) const;
  // The live entry of that name, found without regard to case.
  const LiveEntry* Live(std::string_view name) const;
};

// The kind's directory as one search finds it now. A missing directory
// gives nothing when the plan found none either; every other failure of the
// search is fatal.
PassReading ReadPassDirectory(DosFiles& files, const SavePlan& plan, FdbKind kind);

// Told what each search of a rename pass found (nothing, at the last one),
// before any of it is moved: the journal lists the names first, so that the
// backups this save made are known after any stop.
using BeforeMoving = std::function<void(const std::vector<LiveEntry>& found)>;

// One rename pass: every live entry of `kind` to its .BAK name. Each search
// first erases the old backups in the way (never one this save made) and
// flushes the directory, so that once the names are listed every backup of
// a listed name is this save's own. A live file found again under a name
// this save has moved to a backup was made anew while the save ran: the
// save halts (SaveHalt), and both files stay. Runs again safely: an entry
// already moved is no longer live.
void RenamePassToBak(DosFiles& files, const SavePlan& plan, FdbKind kind, BackupsMade& made,
                     const BeforeMoving& beforeMoving = {});

// A rename pass taken up after a stop, from the names its journal listed and
// one reading of the directory: a name whose backup is there was moved by
// this save (a copy source unless it is a directory); with `moveLive`, a
// name still live without one is moved as the pass moves it. Until the copy
// pass has begun, a listed name found both live and as its backup was made
// anew after this save moved it: the save halts. Without `moveLive` the
// pass was over, and live names are counted only as the copy pass's.
void TakeUpListedEntries(DosFiles& files, const SavePlan& plan, FdbKind kind,
                         const std::vector<std::string>& listed, bool moveLive, bool copyBegun,
                         BackupsMade& made);

// FDB12.HDR -> FDB12.BAK: the name a live entry is moved to.
std::string BackupNameOf(std::string_view liveName);

// The halt for a live file made anew under the name of a file this save
// moved to `backupName`.
[[noreturn]] void HaltForRecreatedFile(FdbKind kind, const std::string& liveName,
                                       const std::string& backupName);

// The copy pass: for every area of the plan, its three files under its new
// number, with the progress line rewritten for each. Runs again safely: each
// copy is made afresh from its backup.
void CopyIndexFilesBack(SaveProgress& progress, DosFiles& files, const SavePlan& plan,
                        const BackupsMade& made);
// Copies `source` to `destination` in the host's fastest way (a clone, a
// copy in the kernel, or an 8192-byte read/write loop). An empty source name
// makes an empty destination. A source that does not open, or a
// destination that takes fewer bytes than were read, is fatal.
void CopyFileContents(DosFiles& files, std::string_view source, std::string_view destination);

}  // namespace quorvel
