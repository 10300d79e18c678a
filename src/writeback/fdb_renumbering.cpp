#include "writeback/fdb_renumbering.h"

#include <array>

#include "lists/slot_record.h"
#include "platform/ascii_case.h"
#include "platform/program_exit.h"
#include "writeback/save_halt.h"

namespace quorvel {

namespace {

// Attribute mask of the rename search: read-only, hidden, system, volume
// label, directory and archive entries are all found.
constexpr std::uint8_t AllEntries = 63;
constexpr std::uint8_t DirectoryAttribute = 16;
constexpr std::uint32_t ExistenceTestRecord = 128;

// One search over FDB*.* finds the live entries and the backups alike.
std::string ReadingPattern(const SavePlan& plan, FdbKind kind) {
  return plan.DirectoryOf(kind) + "FDB*.*";
}

// Moves one live entry to its .BAK name, which is free: the rename never
// replaces a file, in any case.
void MoveEntryToBak(DosFiles& files, const SavePlan& plan, FdbKind kind, const LiveEntry& entry,
                    BackupsMade& made) {
  const std::string directory = plan.DirectoryOf(kind);
  const std::string backupName = BackupNameOf(entry.name);
  DosFile live;
  live.name = directory + entry.name;
  files.RenameFile(live, directory + backupName);
  // A directory that matched is moved aside too, but holds no file database
  // to copy back.
  made.Add(kind, plan.Directory(kind), AsciiUpperCased(backupName), !entry.isDirectory);
}

// A live entry whose backup this pass has made is a file made anew since the
// pass moved its name: neither may be touched.
void HaltIfMadeAnew(FdbKind kind, const PassReading& reading, const BackupsMade& made) {
  for (const LiveEntry& entry : reading.live) {
    if (!made.MadeBy(kind, AsciiUpperCased(BackupNameOf(entry.name)))) continue;
    const LiveEntry* backup = reading.BackupOf(entry.name);
    HaltForRecreatedFile(kind, entry.name, backup != nullptr ? backup->name : BackupNameOf(entry.name));
  }
}

// The old backups in the way of the live entries found, left by an earlier
// save, are erased before the entries are listed, and the erasure is on the
// disk first: from the listing on, the backup of a listed name is always
// this save's own, after any stop.
void EraseOldBackupsInTheWay(DosFiles& files, const SavePlan& plan, FdbKind kind,
                             const PassReading& reading, const BackupsMade& made) {
  const std::string directory = plan.DirectoryOf(kind);
  bool erased = false;
  for (const LiveEntry& entry : reading.live) {
    const LiveEntry* backup = reading.BackupOf(entry.name);
    if (backup == nullptr) continue;
    // A backup that another kind's pass made, were two kinds' directories
    // one, is never erased: the rename onto it then fails, and both files
    // stay whole.
    if (made.MadeIn(plan.Directory(kind), AsciiUpperCased(backup->name))) continue;
    // The old backup is erased only when it opens as an existing file; one
    // that does not stays, and the rename onto its name fails.
    DosFile oldBackup;
    if (files.TryOpenRecordFile(oldBackup, directory + backup->name, ExistenceTestRecord) == 0) {
      files.CloseFile(oldBackup);
      files.EraseFile(oldBackup);
      erased = true;
    }
  }
  if (erased) files.FlushDirectory(directory);
}

}  // namespace

void BackupsMade::Add(FdbKind kind, const PlannedDirectory& directory,
                      const std::string& upperName, bool isFile) {
  if (isFile) sources_[static_cast<std::size_t>(kind)].insert(upperName);
  byKind_[static_cast<std::size_t>(kind)].insert(upperName);
  all_.emplace(directory.device, directory.inode, upperName);
}

bool BackupsMade::IsCopySource(FdbKind kind, std::string_view upperName) const {
  const auto& names = sources_[static_cast<std::size_t>(kind)];
  return names.find(std::string(upperName)) != names.end();
}

bool BackupsMade::MadeBy(FdbKind kind, const std::string& upperName) const {
  return byKind_[static_cast<std::size_t>(kind)].contains(upperName);
}

bool BackupsMade::MadeIn(const PlannedDirectory& directory, const std::string& upperName) const {
  return all_.find({directory.device, directory.inode, upperName}) != all_.end();
}

const LiveEntry* PassReading::BackupOf(std::string_view liveName) const {
  const auto found = backups.find(AsciiUpperCased(BackupNameOf(liveName)));
  return found != backups.end() ? &found->second : nullptr;
}

const LiveEntry* PassReading::Live(std::string_view name) const {
  const std::string upper = AsciiUpperCased(name);
  for (const LiveEntry& entry : live) {
    if (AsciiUpperCased(entry.name) == upper) return &entry;
  }
  return nullptr;
}

PassReading ReadPassDirectory(DosFiles& files, const SavePlan& plan, FdbKind kind) {
  const std::string pattern = ReadingPattern(plan, kind);
  const std::string liveExtension = "." + std::string(FdbKindName(kind));
  PassReading reading;
  SearchRecord search;
  for (files.SearchFirst(pattern, AllEntries, search); search.SearchError == 0;
       files.SearchNext(search)) {
    const std::string extension = AsciiUpperCased(DosFiles::SplitPath(search.name).extension);
    if (extension == liveExtension) {
      reading.live.push_back({search.name, (search.attributes & DirectoryAttribute) != 0});
    } else if (extension == ".BAK") {
      reading.backups.emplace(AsciiUpperCased(search.name),
                              LiveEntry{search.name, (search.attributes & DirectoryAttribute) != 0});
    }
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
  return reading;
}

std::string BackupNameOf(std::string_view liveName) {
  return DosFiles::SplitPath(liveName).name + ".BAK";
}

void HaltForRecreatedFile(FdbKind kind, const std::string& liveName, const std::string& backupName) {
  const std::string live = std::string(FdbKindName(kind)) + "\\" + liveName;
  throw SaveHalt("ERROR: " + live + " was created again after this save moved it to " +
                 backupName + " (is RA running?). Move " + live +
                 " aside, never the .BAK; nothing more has been changed.");
}

void TakeUpListedEntries(DosFiles& files, const SavePlan& plan, FdbKind kind,
                         const std::vector<std::string>& listed, bool moveLive, bool copyBegun,
                         BackupsMade& made) {
  const PassReading reading = ReadPassDirectory(files, plan, kind);
  std::vector<LiveEntry> live;
  for (const std::string& name : listed) {
    const LiveEntry* entry = reading.Live(name);
    const LiveEntry* backup = reading.BackupOf(name);
    if (backup != nullptr) {
      // Old backups in the way were erased before the names were listed:
      // this one is the save's own. Its live name found again before the
      // copies began is a file made since.
      if (entry != nullptr && !copyBegun) HaltForRecreatedFile(kind, entry->name, backup->name);
      made.Add(kind, plan.Directory(kind), AsciiUpperCased(backup->name), !backup->isDirectory);
      continue;
    }
    if (moveLive && entry != nullptr) live.push_back(*entry);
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
    const PassReading reading = ReadPassDirectory(files, plan, kind);
    HaltIfMadeAnew(kind, reading, made);
    EraseOldBackupsInTheWay(files, plan, kind, reading, made);
    if (beforeMoving) beforeMoving(reading.live);
    if (reading.live.empty()) return;
    for (const LiveEntry& entry : reading.live) MoveEntryToBak(files, plan, kind, entry, made);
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
