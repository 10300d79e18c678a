#include "writeback/fdb_renumbering.h"

#include <array>
#include <span>
#include <vector>

#include "lists/slot_record.h"
#include "platform/ascii_case.h"
#include "platform/program_exit.h"

namespace quorvel {

namespace {

// Attribute mask of the rename search: read-only, hidden, system, volume
// label, directory and archive entries are all found.
constexpr std::uint8_t AllEntries = 63;
constexpr std::uint8_t DirectoryAttribute = 16;
constexpr std::uint32_t ByteRecord = 1;
constexpr std::uint32_t ExistenceTestRecord = 128;
constexpr std::size_t CopyBufferSize = 8192;

struct KindNames {
  const char* directory;  // the subdirectory under FdbBaseDir
  const char* pattern;    // search pattern after FdbBaseDir
  const char* progress;   // the rename pass's line
  const char* prefix;     // name prefix of the copies after FdbBaseDir
  const char* extension;  // the live extension
};

constexpr std::array<KindNames, FdbKindCount> Kinds = {{
    {"HDR", "HDR\\FDB*.HDR", "  Renaming *.HDR ...", "HDR\\FDB", "HDR"},
    {"IDX", "IDX\\FDB*.IDX", "  Renaming *.IDX ...", "IDX\\FDB", "IDX"},
    {"TXT", "TXT\\FDB*.TXT", "  Renaming *.TXT ...", "TXT\\FDB", "TXT"},
}};

bool HoldsAreaToCopy(const AreaList& list) {
  for (std::uint32_t i = 1; i < list.Count; ++i) {
    if (list.Slots[i] < SlotEmpty) return true;
  }
  return false;
}

// Every live file that the rename pass will move must be able to take its
// .BAK name. An old backup there that cannot be erased (read-only), or two
// live files whose names differ only in case, would stop the pass midway,
// after FILES.RA has been rewritten, with the file base half renumbered.
// Found here, they stop the save before anything has changed.
//
// One search over FDB*.* in `directory` finds the live files of `extension`
// and the backups alike; only a backup name that is there is opened.
// Returns the search's end code: 18, or 3 for a missing directory.
int CheckBackupNamesAreFree(DosFiles& files, const std::string& directory,
                            std::string_view extension) {
  const std::string pattern = directory + "FDB*.*";
  std::string liveExtension(1, '.');
  liveExtension += extension;
  std::vector<std::string> live;
  std::set<std::string> existingBackups;
  SearchRecord search;
  for (files.SearchFirst(pattern, AllEntries, search); search.SearchError == 0;
       files.SearchNext(search)) {
    const SplitName split = DosFiles::SplitPath(search.name);
    const std::string upperExtension = AsciiUpperCased(split.extension);
    if (upperExtension == liveExtension) live.push_back(search.name);
    if (upperExtension == ".BAK") existingBackups.insert(AsciiUpperCased(search.name));
  }
  if (search.SearchError != DosNoMoreFiles) return search.SearchError;
  std::set<std::string> backups;
  for (const std::string& name : live) {
    const std::string backupName = DosFiles::SplitPath(name).name + ".BAK";
    const std::string backupUpper = AsciiUpperCased(backupName);
    if (!backups.insert(backupUpper).second) {
      throw FatalError(DosAccessDenied, "quorvel: two files in " + directory +
                                            " differ only in case and would both become " +
                                            backupName + "; nothing has been changed");
    }
    if (existingBackups.find(backupUpper) == existingBackups.end()) continue;
    DosFile oldBackup;
    const int code = files.TryOpenRecordFile(oldBackup, directory + backupName, ExistenceTestRecord);
    if (code == 0) {
      files.CloseFile(oldBackup);
    } else if (code != DosFileNotFound) {
      throw FatalError(code, "quorvel: the old backup " + directory + backupName +
                                 " cannot be replaced (DOS error " + std::to_string(code) +
                                 "); nothing has been changed");
    }
  }
  return DosNoMoreFiles;
}

// The host path a DOS name stands for, for a message the sysop can act on;
// the DOS name itself where it does not resolve (an unmapped drive).
std::string HostNameOf(DosFiles& files, const std::string& name) {
  std::string host;
  files.ResolveExisting(name, &host);
  return host.empty() ? name : host;
}

}  // namespace

bool BackupsMade::Contains(FdbKind kind, std::string_view upperName) const {
  const auto& kindNames = names[static_cast<std::size_t>(kind)];
  return kindNames.find(std::string(upperName)) != kindNames.end();
}

DirectoriesFound CheckIndexDirectories(RaFiles& ra, const AreaList& newList) {
  const std::string base = FdbBaseDir(ra.Config);
  const bool mustExist = HoldsAreaToCopy(newList);
  DirectoriesFound found{};
  for (std::size_t k = 0; k < Kinds.size(); ++k) {
    const std::string directory = base + Kinds[k].directory;
    // The search that checks the backup names tells whether the directory
    // is there as well.
    const int code = CheckBackupNamesAreFree(ra.Files, directory + "\\", Kinds[k].extension);
    if (code == DosNoMoreFiles) {
      found[k] = true;
      continue;
    }
    if (code == DosPathNotFound) {
      // Without areas to copy a missing directory only makes its rename
      // pass find nothing; with them, the first copy would stop the program
      // after FILES.RA had been rewritten and the files moved aside.
      if (!mustExist) continue;
      throw FatalError(DosPathNotFound, "quorvel: the file-base directory " +
                                            HostNameOf(ra.Files, directory) +
                                            " does not exist; nothing has been changed");
    }
    // A directory that cannot be read would stop the rename pass midway.
    throw FatalError(code, "quorvel: the file-base directory " + HostNameOf(ra.Files, directory) +
                               " cannot be read (DOS error " + std::to_string(code) +
                               "); nothing has been changed");
  }
  return found;
}

namespace {

// Moves one entry that the search found to its .BAK name in `directory`.
void MoveEntryToBak(DosFiles& files, const std::string& directory, const SearchRecord& search,
                    std::set<std::string>& made) {
  const std::string backupName = DosFiles::SplitPath(search.name).name + ".BAK";
  const std::string backupUpper = AsciiUpperCased(backupName);
  const std::string backupPath = directory + backupName;
  DosFile live;
  live.name = directory + search.name;
  // Where no backup bears the name yet, as for most entries, the rename
  // itself tells so: it never replaces a file, in any case, and changes
  // nothing when the name is taken.
  if (files.RenameFileIfFree(live, backupPath)) {
    if ((search.attributes & DirectoryAttribute) == 0) made.insert(backupUpper);
    return;
  }
  // The name is taken. An old backup is erased just before the live file
  // moves onto its name. One that this pass has just made (fdb7.hdr after
  // FDB7.HDR on a host that tells case apart) is never erased: the rename
  // onto it then fails, and both files stay whole.
  if (made.find(backupUpper) == made.end()) {
    DosFile oldBackup;
    if (files.TryOpenRecordFile(oldBackup, backupPath, ExistenceTestRecord) == 0) {
      files.CloseFile(oldBackup);
      files.EraseFile(oldBackup);
    }
  }
  files.RenameFile(live, backupPath);
  // A directory that matched is moved aside too, but holds no file database
  // to copy back.
  if ((search.attributes & DirectoryAttribute) == 0) made.insert(backupUpper);
}

}  // namespace

void RenamePatternToBak(DosFiles& files, std::string_view pattern, bool directoryFound,
                        std::set<std::string>& made) {
  const std::string directory = DosFiles::SplitPath(pattern).directory;
  SearchRecord search;
  // The pass is over when a fresh search finds nothing left to move. On a
  // quiet disk the second search comes back empty at once; it catches a live
  // file that the first one passed over (an entry that seemed to vanish
  // while the directory was read), which the copy pass would otherwise empty.
  bool movedAny = true;
  while (movedAny) {
    movedAny = false;
    files.SearchFirst(pattern, AllEntries, search);
    while (search.SearchError == 0) {
      movedAny = true;
      MoveEntryToBak(files, directory, search, made);
      files.SearchNext(search);
    }
    // Only the end of the entries, and a directory that was missing from
    // the start, end the pass quietly. Any other failure leaves live files
    // unmoved, and the copy pass would then empty one of them when it
    // creates its destination.
    const bool quiet = search.SearchError == DosNoMoreFiles ||
                       (search.SearchError == DosPathNotFound && !directoryFound);
    if (!quiet) {
      throw FatalError(search.SearchError, "quorvel: search " + std::string(pattern) +
                                               ": the directory could not be read (DOS error " +
                                               std::to_string(search.SearchError) + ")");
    }
  }
}

BackupsMade RenameIndexFilesToBak(TextConsole& console, RaFiles& ra, const DirectoriesFound& found) {
  const std::string base = FdbBaseDir(ra.Config);
  BackupsMade made;
  for (std::size_t k = 0; k < Kinds.size(); ++k) {
    console.WriteText(Kinds[k].progress);
    RenamePatternToBak(ra.Files, base + Kinds[k].pattern, found[k], made.names[k]);
    console.WriteText(" done.");
    console.WriteLineEnd();
  }
  return made;
}

void CopyFileContents(DosFiles& files, std::string_view source, std::string_view destination) {
  DosFile from;
  const bool haveSource = !source.empty();
  if (haveSource) {
    // Read access is all a copy source needs: a read-only backup still
    // opens. A backup this save made that does not open is never taken for
    // an empty file database.
    const int code = files.TryOpenForReading(from, source, ByteRecord);
    if (code != 0) {
      throw FatalError(code, "quorvel: the backup " + std::string(source) +
                                 " cannot be opened (DOS error " + std::to_string(code) + ")");
    }
  }
  DosFile to;
  files.CreateRecordFile(to, destination, ByteRecord);
  if (haveSource) {
    std::array<std::uint8_t, CopyBufferSize> buffer;
    for (;;) {
      const std::size_t read = files.ReadBytes(from, buffer);
      if (read == 0) break;
      const std::size_t written = files.WriteBytes(to, std::span<const std::uint8_t>(buffer.data(), read));
      if (written < read) {
        // A full disk: the destination would hold a truncated file database
        // behind a save reported as done.
        throw FatalError(DiskWriteError, "quorvel: write " + std::string(destination) + ": only " +
                                             std::to_string(written) + " of " + std::to_string(read) +
                                             " bytes were written (disk full?)");
      }
    }
    files.CloseFile(from);
  }
  files.CloseFile(to);
}

void CopyIndexFilesBack(TextConsole& console, RaFiles& ra, const AreaList& newList,
                        const BackupsMade& made) {
  const AreaList& list = newList;
  const std::string base = FdbBaseDir(ra.Config);
  for (std::uint32_t i = 1; i < list.Count; ++i) {
    const std::uint16_t v = list.Slots[i];
    if (v >= SlotEmpty) continue;
    // The files bear the area's number, which is not its record number in a
    // FILES.RA that numbers its areas.
    const AreaNumber old = SlotAreaNumber(ra, v);
    const std::string oldText = std::to_string(old.value) + ".BAK";
    const std::string newText = std::to_string(i) + ".";
    console.MoveTo(1, console.CursorRow());
    console.ClearToLineEnd();
    console.WriteText(oldText + " -> " + newText + "hdr,idx,txt");
    for (std::size_t k = 0; k < Kinds.size(); ++k) {
      const std::string prefix = Kinds[k].prefix;
      // Only a backup that this save's rename pass made is a source; a
      // number that had no live file gets empty files.
      const bool ours = made.Contains(static_cast<FdbKind>(k), "FDB" + oldText);
      CopyFileContents(ra.Files, ours ? base + prefix + oldText : std::string(),
                       base + prefix + newText + Kinds[k].extension);
    }
  }
}

}  // namespace quorvel
