#include "writeback/fdb_renumbering.h"

#include <array>

#include "lists/slot_record.h"
#include "platform/ascii_case.h"
#include "platform/program_exit.h"

namespace quorvel {

namespace {

// Attribute mask of the rename search: read-only, hidden, system, volume
// label, directory and archive entries are all found.
constexpr std::uint8_t AllEntries = 63;
constexpr std::uint8_t DirectoryAttribute = 16;
constexpr std::uint32_t ExistenceTestRecord = 128;

std::string SearchPattern(const SavePlan& plan, FdbKind kind) {
  std::string pattern = plan.DirectoryOf(kind) + "FDB*.";
  pattern += FdbKindName(kind);
  return pattern;
}

// Moves one live entry to its .BAK name in the kind's directory.
void MoveEntryToBak(DosFiles& files, const SavePlan& plan, FdbKind kind, const LiveEntry& entry,
                    BackupsMade& made) {
  const std::string directory = plan.DirectoryOf(kind);
  const PlannedDirectory& identity = plan.Directory(kind);
  const std::string backupName = BackupNameOf(entry.name);
  const std::string backupUpper = AsciiUpperCased(backupName);
  const std::string backupPath = directory + backupName;
  DosFile live;
  live.name = directory + entry.name;
  // Where no backup bears the name yet, as for most entries, the rename
  // itself tells so: it never replaces a file, in any case, and changes
  // nothing when the name is taken.
  if (!files.RenameFileIfFree(live, backupPath)) {
    // The name is taken. An old backup is erased just before the live file
    // moves onto its name. One that this save has made, in this pass or in
    // another kind's, is never erased: the rename onto it then fails, and
    // both files stay whole.
    if (!made.MadeIn(identity, backupUpper)) {
      DosFile oldBackup;
      if (files.TryOpenRecordFile(oldBackup, backupPath, ExistenceTestRecord) == 0) {
        files.CloseFile(oldBackup);
        files.EraseFile(oldBackup);
      }
    }
    files.RenameFile(live, backupPath);
  }
  // A directory that matched is moved aside too, but holds no file database
  // to copy back.
  made.Add(kind, identity, backupUpper, !entry.isDirectory);
}

}  // namespace

void BackupsMade::Add(FdbKind kind, const PlannedDirectory& directory,
                      const std::string& upperName, bool isFile) {
  if (isFile) sources_[static_cast<std::size_t>(kind)].insert(upperName);
  all_.emplace(directory.device, directory.inode, upperName);
}

bool BackupsMade::IsCopySource(FdbKind kind, std::string_view upperName) const {
  const auto& names = sources_[static_cast<std::size_t>(kind)];
  return names.find(std::string(upperName)) != names.end();
}

bool BackupsMade::MadeIn(const PlannedDirectory& directory, const std::string& upperName) const {
  return all_.find({directory.device, directory.inode, upperName}) != all_.end();
}

std::vector<LiveEntry> FindLiveEntries(DosFiles& files, const SavePlan& plan, FdbKind kind) {
  const std::string pattern = SearchPattern(plan, kind);
  std::vector<LiveEntry> entries;
  SearchRecord search;
  for (files.SearchFirst(pattern, AllEntries, search); search.SearchError == 0;
       files.SearchNext(search)) {
    entries.push_back({search.name, (search.attributes & DirectoryAttribute) != 0});
  }
  // Only the end of the entries, and a directory that was missing from the
  // start, end the search quietly. Any other failure leaves live files
  // unmoved, and the copy pass would then empty one of them when it creates
  // its destination.
  const bool quiet = search.SearchError == DosNoMoreFiles ||
                     (search.SearchError == DosPathNotFound && !plan.Directory(kind).found());
  if (!quiet) {
    throw FatalError(search.SearchError, "quorvel: search " + pattern +
                                             ": the directory could not be read (DOS error " +
                                             std::to_string(search.SearchError) + ")");
  }
  return entries;
}

std::string BackupNameOf(std::string_view liveName) {
  return DosFiles::SplitPath(liveName).name + ".BAK";
}

std::optional<SearchRecord> FindEntry(DosFiles& files, const std::string& directory,
                                      const std::string& name) {
  SearchRecord search;
  files.SearchFirst(directory + name, AllEntries, search);
  if (search.SearchError != 0) return std::nullopt;
  return search;
}

void TakeUpListedEntries(DosFiles& files, const SavePlan& plan, FdbKind kind,
                         const std::vector<std::string>& listed, bool moveLive,
                         BackupsMade& made) {
  const std::string directory = plan.DirectoryOf(kind);
  std::vector<LiveEntry> live;
  // The backups first, so that no live name is moved onto one of them.
  for (const std::string& name : listed) {
    const std::optional<SearchRecord> entry = FindEntry(files, directory, name);
    if (moveLive && entry) {
      live.push_back({entry->name, (entry->attributes & DirectoryAttribute) != 0});
      continue;
    }
    const std::string backupName = BackupNameOf(name);
    if (const std::optional<SearchRecord> backup = FindEntry(files, directory, backupName)) {
      made.Add(kind, plan.Directory(kind), AsciiUpperCased(backupName),
               (backup->attributes & DirectoryAttribute) == 0);
    }
  }
  for (const LiveEntry& entry : live) MoveEntryToBak(files, plan, kind, entry, made);
}

void RenamePassToBak(DosFiles& files, const SavePlan& plan, FdbKind kind, BackupsMade& made,
                     const BeforeMoving& beforeMoving) {
  // The pass is over when a fresh search finds nothing left to move. On a
  // quiet disk the second search comes back empty at once; it catches a live
  // file that the first one passed over (an entry that seemed to vanish
  // while the directory was read), which the copy pass would otherwise empty.
  for (;;) {
    const std::vector<LiveEntry> entries = FindLiveEntries(files, plan, kind);
    if (beforeMoving) beforeMoving(entries);
    if (entries.empty()) return;
    for (const LiveEntry& entry : entries) MoveEntryToBak(files, plan, kind, entry, made);
  }
}

namespace {

// Positions copied in one go: the progress line moves on in steps this
// large, and as many copies as there are threads can run at once.
constexpr std::size_t PositionsPerBatch = 64;

// What a copy's outcome means for the save, as the copy's own calls would
// have stopped it.
void StopUnlessCopied(const DosFileCopy& copy) {
  if (copy.sourceCode != 0) {
    // Read access is all a copy source needs: a read-only backup still
    // opens. A backup this save made that does not open is never taken for
    // an empty file database.
    throw FatalError(copy.sourceCode, "quorvel: the backup " + copy.source +
                                          " cannot be opened (DOS error " +
                                          std::to_string(copy.sourceCode) + ")");
  }
  if (copy.failure) throw *copy.failure;
  if (copy.copied < copy.held) {
    // A full disk: the destination would hold a truncated file database
    // behind a save reported as done.
    throw FatalError(DiskWriteError, "quorvel: write " + copy.destination + ": only " +
                                         std::to_string(copy.copied) + " of " +
                                         std::to_string(copy.held) +
                                         " bytes were written (disk full?)");
  }
}

}  // namespace

void CopyFileContents(DosFiles& files, std::string_view source, std::string_view destination) {
  DosFileCopy copy;
  copy.source = source;
  copy.destination = destination;
  files.CopyFiles(std::span(&copy, 1));
  StopUnlessCopied(copy);
}

void CopyIndexFilesBack(SaveProgress& progress, DosFiles& files, const SavePlan& plan,
                        const BackupsMade& made) {
  // The copies of a batch are made together; their outcomes are then taken
  // in order, each position's line written before its three copies are
  // looked at, so that a stop shows the position it came at.
  std::vector<std::string> lines;
  std::vector<DosFileCopy> copies;
  auto copyBatch = [&] {
    files.CopyFiles(copies);
    for (std::size_t p = 0; p < lines.size(); ++p) {
      progress.Rewrite(lines[p]);
      for (std::size_t k = 0; k < FdbKinds.size(); ++k) {
        StopUnlessCopied(copies[p * FdbKinds.size() + k]);
      }
    }
    lines.clear();
    copies.clear();
  };
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    const PlannedPosition& position = plan.positions[k - 1];
    if (!position.has_value()) continue;
    const std::string oldText = std::to_string(position->oldAreaNumber) + ".BAK";
    const std::string newText = std::to_string(k) + ".";
    lines.push_back(oldText + " -> " + newText + "hdr,idx,txt");
    for (FdbKind kind : FdbKinds) {
      const std::string prefix = plan.DirectoryOf(kind) + "FDB";
      // Only a backup that this save's rename pass made is a source; a
      // number that had no live file gets empty files.
      const bool ours = made.IsCopySource(kind, "FDB" + oldText);
      DosFileCopy& copy = copies.emplace_back();
      if (ours) copy.source = prefix + oldText;
      copy.destination = prefix + newText + std::string(FdbKindName(kind));
    }
    if (lines.size() == PositionsPerBatch) copyBatch();
  }
  copyBatch();
}

}  // namespace quorvel
