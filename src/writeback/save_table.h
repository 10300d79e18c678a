#pragma once
// The save as one table of steps. Each row is one step and holds everything
// the save needs to know of it:
// - what it runs;
// - the journal entry that records it, when the runner makes that entry,
//   what it holds, when the journal counts the step done, and the flush its
//   changes need before the journal's next entry;
// - when it applies to a plan;
// - the directory it works in, and the one the save holds locked for it;
// - its checks before the save;
// - the copy of a file it keeps, if it keeps one;
// - its progress row;
// - its fix-up after a failure that leaves the disk as it was;
// - what must hold on the disk when a completion takes the save up at it.
// Rows are written with designated initializers, naming only the columns
// they use. One runner walks the table, for a save from the editor and for
// a save taken up after a stop alike; the checks, the locks and the
// completion's look at the disk are read off the rows. Adding a step is
// adding a row and its run function.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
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
  CheckEndState,   // what the save leaves, against what its journal records
  RemoveKeptOrder, // QUORVEL.ORD, the order being built, goes
};

// When a step's journal entry is made, and by whom.
enum class EntryTiming : std::uint8_t {
  None,    // never: the step changes nothing on the disk
  Before,  // by the runner, before the step's first change; the entry allows it
  After,   // by the runner, once the step's changes are on the disk; the entry
           // says it is done, holding what the step left in SaveRun::entryValues
  ByStep,  // by the step itself, before each part of its changes: a rename
           // pass lists the names it is about to move, in as many entries as
           // it needs
};

// When the journal counts a step done.
enum class DoneWhen : std::uint8_t {
  OwnEntry,    // its own entry is there
  LaterEntry,  // an entry of a later step is there
};

// What an entry holds after its words, besides a kept copy's size and CRC
// (SaveStepRow::keeps).
enum class EntryValues : std::uint8_t {
  None,
  Names,    // the live names a rename pass moves, as the search found them
  Written,  // the size and CRC-32 of each file the step wrote, in pairs
  Batches,  // a part's batch of the copy pass: its first and last
            // position, then "begun", or "copied" and each copy's size
};

// The flush a step's changes need before the journal's next entry, so that
// after a power cut the journal never counts a step whose changes were lost.
enum class Barrier : std::uint8_t {
  None,
  KindDirectory,  // the row's directory, unless it was missing from the
                  // start: the renames of its pass
  WrittenFiles,   // every file system written to (syncfs): data and names
  Directory,      // the row's directory: the entries made, renamed or
                  // replaced there; the step flushes its file's data itself
};

// The lines a step writes on the save's screen around its own work. The
// runner writes them; a step writes only what it finds (the archivers, the
// copy pass's row, what a rewritten file's row says of it).
struct ProgressRow {
  // A line of its own before the row's line.
  std::string_view heading = {};
  // The start of the row's line, before the step runs. A row whose start is
  // the start of the line left open just before it goes on on that line.
  std::string_view begins = {};
  // Written once the step is done.
  std::string_view ends = {};
  // Whether the line then ends. One left open is ended by the next row that
  // begins a line of its own, or by the closing banner.
  bool endsLine = true;

  bool Shown() const { return !heading.empty() || !begins.empty() || !ends.empty() || !endsLine; }
};

// What a step's failure left, as the row's fix-up finds it, while the
// journal holds no entry yet.
enum class AfterFailure : std::uint8_t {
  Unknown,   // the journal stays, for the next start to take up
  Undone,    // nothing of the save is done: the journal goes, the failure stands
  AsItWas,   // the disk is as it was before the save, too: the journal goes,
             // and the editor goes on with the failure shown
};

struct SaveRun;
struct SavePlan;
struct CheckContext;
struct ResumeCheck;
struct KeptFile;

// One of a row's checks before the save: what it finds wrong, or nothing.
// The checks that read only the plan and the area model run first, those
// that look at the disk after them, each group in the table's order.
struct SaveCheck {
  Problem (*check)(CheckContext& context) = nullptr;
  bool readsTheDisk = true;
};

struct SaveStepRow {
  SaveStepId step;
  void (*run)(SaveRun& run, const SaveStepRow& row);

  // The journal. `entry` is the words its entry's line begins with ("done
  // files.bak-kept", "renames HDR"); empty for a step with no entry.
  std::string_view entry = {};
  EntryTiming timing = EntryTiming::None;
  DoneWhen doneWhen = DoneWhen::OwnEntry;
  EntryValues values = EntryValues::None;
  Barrier barrier = Barrier::None;
  // The words of the lines the step itself adds after its entry, one for
  // each part of its work (the copy pass's batches), and what they hold;
  // empty for a step with no parts.
  std::string_view parts = {};
  EntryValues partValues = EntryValues::None;

  // Whether the row has anything to do in a save of `plan`; nullptr: always.
  // A row that does not apply is not run, and the journal never holds its
  // entry; its checks run all the same, for they refuse a plan that could
  // not tell (a USERS.BBS that cannot be read).
  bool (*applies)(const SavePlan& plan) = nullptr;

  // Where. A rename pass's kind of file-database file; the directory the
  // row works in, a DOS name ending in a backslash (for its barrier); and
  // the directory the save holds locked while it runs, from the sysop's yes
  // on (nullptr: none beside the RA home, which is locked for the whole
  // run).
  std::optional<FdbKind> kind = std::nullopt;
  std::string (*directory)(const SavePlan& plan) = nullptr;
  std::string (*lockedDirectory)(const SavePlan& plan) = nullptr;

  // Before the save.
  std::span<const SaveCheck> checks = {};

  // The file the step keeps a copy of, whose size and CRC-32 its entry
  // holds: from that entry on, the copy is the only source of the new file,
  // and a completion finds it there, of that size, before it goes on.
  const KeptFile* keeps = nullptr;

  ProgressRow progress = {};

  // After the step failed while the journal holds no entry yet: puts back
  // what the step took (FilesFile) and says what the failure left. nullptr:
  // the journal stays.
  AfterFailure (*fixUp)(SaveRun& run) = nullptr;

  // What must hold on the disk for a completion to take the save up at or
  // after this row, as the journal stands; nothing when it holds. Looked at
  // for every row that applies, in order, before the completion changes
  // anything: a problem refuses the start with what it found.
  Problem (*resumes)(ResumeCheck& check, const SaveStepRow& row) = nullptr;
};

// The rows, in order.
std::span<const SaveStepRow> SaveTable();
// Whether the row's step belongs to the save of `plan`.
bool Applies(const SaveStepRow& row, const SavePlan& plan);
const SaveStepRow& RowOf(SaveStepId step);
// The row's place in the table, from 0.
std::size_t PlaceOf(SaveStepId step);
// The rename pass of `kind`.
const SaveStepRow& RenamePassOf(FdbKind kind);
// The row that keeps `file`.
const SaveStepRow& RowKeeping(const KeptFile& file);
// The directories the save of `plan` holds locked beside the RA home, in
// the table's order, each named once.
std::vector<std::string> LockedDirectories(const SavePlan& plan);

}  // namespace quorvel
