#pragma once
// The file-database files follow their areas to their new numbers in two
// passes: every FDB*.HDR, FDB*.IDX and FDB*.TXT is moved aside to .BAK, then
// each area of the plan gets the backups of its old number copied to the
// three names of its new number.

#include <array>
#include <cstdint>
#include <functional>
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
  bool MadeIn(const PlannedDirectory& directory, const std::string& upperName) const;

 private:
  std::array<std::set<std::string>, FdbKindCount> sources_;
  std::set<std::tuple<std::uint64_t, std::uint64_t, std::string>> all_;
};

// An entry of a kind's directory that its rename pass moves.
struct LiveEntry {
  std::string name;  // as the search found it, within the directory
  bool isDirectory = false;
};

// The live entries of `kind` (FDB*.HDR and so on) in the kind's directory,
// as one search finds them now. A missing directory gives none when the
// plan found none either; every other failure of the search is fatal.
std::vector<LiveEntry> FindLiveEntries(DosFiles& files, const SavePlan& plan, FdbKind kind);

// Told what each search of a rename pass found (nothing, at the last one),
// before any of it is moved: the journal lists the names first, so that the
// backups this save made are known after any stop.
using BeforeMoving = std::function<void(const std::vector<LiveEntry>& found)>;

// One rename pass: every live entry of `kind` to its .BAK name, an old
// backup of that name erased just before, unless this save made it. Runs
// again safely: an entry already moved is no longer live.
void RenamePassToBak(DosFiles& files, const SavePlan& plan, FdbKind kind, BackupsMade& made,
                     const BeforeMoving& beforeMoving = {});

// A rename pass taken up after a stop, from the names its journal listed:
// each one already moved is a backup this save made (a copy source unless
// it is a directory); with `moveLive`, each one still live is moved as the
// pass moves it. Without it the names are only counted as backups: the pass
// was over, and a live name is the copy pass's.
void TakeUpListedEntries(DosFiles& files, const SavePlan& plan, FdbKind kind,
                         const std::vector<std::string>& listed, bool moveLive, BackupsMade& made);

// The entry `name` of the directory `directory` (a DOS name ending in a
// backslash) as a search finds it, without regard to case; nothing when
// there is none.
std::optional<SearchRecord> FindEntry(DosFiles& files, const std::string& directory,
                                      const std::string& name);
// FDB12.HDR -> FDB12.BAK: the name a live entry is moved to.
std::string BackupNameOf(std::string_view liveName);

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
