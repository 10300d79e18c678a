#pragma once
// The save as one table of steps. Each row is one step and says everything
// the save needs to know of it: the journal entry that records it, when the
// journal counts it done, what it runs, and the flush its changes need
// before the journal's next entry. One runner walks the table, for a save
// from the editor and for a save taken up after a stop alike, and the
// journal's entries are the rows' entries: adding a step is adding a row.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ra/fdb_files.h"

namespace quorvel {

// The steps, in the order of the table.
enum class SaveStepId : std::uint8_t {
  KeepFilesRa,     // FILES.RA moved to FILES.BAK; FilesFile reopened on it
  KeepFilesRdx,    // FILES.RDX copied to FILESRDX.BAK (or an old FILESRDX.BAK removed)
  WriteFilesRa,    // the new FILES.RA from FILES.BAK, in the plan's order, and FILES.RDX
  ListArchivers,   // CONFIG.RA's archivers on the screen; changes nothing
  RenameHeaders,   // every live FDB*.HDR to .BAK
  RenameIndexes,   // every live FDB*.IDX to .BAK
  RenameTexts,     // every live FDB*.TXT to .BAK
  CopyBack,        // every area's three files under its new number
  KeepUsersBbs,    // USERS.BBS copied whole to USERS.BAK
  ReplaceUsersBbs, // USERS.BBS from USERS.BAK, every FileArea following its area
  KeepConfigRa,    // CONFIG.RA copied whole to CONFIG.BAK
  ReplaceConfigRa, // CONFIG.RA from CONFIG.BAK, FailedScanArea following its area
  WriteAreaMap,    // QUORVEL.MAP: each old area's number, new number and name
};

// When a step's journal entry is made.
enum class EntryTiming : std::uint8_t {
  None,    // never: the step changes nothing on the disk
  After,   // once the step's changes are on the disk; the entry says it is done
  Before,  // before its first change; the entry allows it. A rename pass lists
           // the names it is about to move, in as many entries as it needs.
};

// When the journal counts a step done.
enum class DoneWhen : std::uint8_t {
  OwnEntry,    // its own entry is there
  LaterEntry,  // an entry of a later step is there
};

// What an entry holds after its words.
enum class EntryValues : std::uint8_t {
  None,
  Names,     // the live names a rename pass moves, as the search found them
  KeptCopy,  // the size and CRC-32 of the copy a step kept of a file
};

// The flush a step's changes need before the journal's next entry, so that
// after a power cut the journal never counts a step whose changes were lost.
enum class Barrier : std::uint8_t {
  None,
  RaHome,         // the RA home's directory: the names renamed there
  KindDirectory,  // the directory of the row's kind: the renames of its pass
  WrittenFiles,   // every file system written to (syncfs): data and names
  // The row's directory (SaveStepRow::directory): the entries made or
  // replaced there. The step flushes its file's data itself, before it
  // closes the file and before a rename puts it in place.
  Directory,
};

struct SaveRun;
struct SavePlan;

struct SaveStepRow {
  SaveStepId step;
  // The words the entry's line begins with ("done files.bak-kept",
  // "renames HDR"); empty for a step with no entry.
  std::string_view entry;
  EntryTiming timing;
  DoneWhen doneWhen;
  EntryValues values;
  Barrier barrier;
  FdbKind kind;  // the rename passes' kind; Header for the others
  void (*run)(SaveRun& run, const SaveStepRow& row);
  // For the step whose failure may come before the save's first change:
  // whether the disk is still as it was before the save. Then the journal
  // goes, and the next start shows the editor.
  bool (*changedNothing)(SaveRun& run);
  // Whether the row has anything to do in a save of `plan`; nullptr:
  // always. A row that does not apply is not run, and the journal never
  // holds its entry.
  bool (*applies)(const SavePlan& plan) = nullptr;
  // For Barrier::Directory: the directory the row's file lies in, a DOS
  // name ending in a backslash.
  std::string (*directory)(const SavePlan& plan) = nullptr;
};

// The rows, in order.
std::span<const SaveStepRow> SaveTable();
// Whether the row's step belongs to the save of `plan`.
bool Applies(const SaveStepRow& row, const SavePlan& plan);
const SaveStepRow& RowOf(SaveStepId step);
// The row's place in the table, from 0.
std::size_t PlaceOf(SaveStepId step);

}  // namespace quorvel
