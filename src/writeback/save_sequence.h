#pragma once
// F10: FILES.RA becomes FILES.BAK, a new FILES.RA is written in the order of
// the plan, and every area's file-database files follow it to its new
// number. The save is a table of steps over the plan; each step writes its
// own progress lines and can run again, so a save taken up after a stop runs
// the same steps from where it stood.

#include <span>

#include "platform/console/text_console.h"
#include "ra/fdb_files.h"
#include "ra/ra_files.h"
#include "writeback/fdb_renumbering.h"
#include "writeback/journal_file.h"
#include "writeback/save_halt.h"
#include "writeback/save_plan.h"
#include "writeback/save_progress.h"

namespace quorvel {

enum class SaveStepKind {
  KeepFilesRaAsBak,  // FILES.RA moved to FILES.BAK; FilesFile reopened on it
  WriteFilesRa,      // the new FILES.RA from FILES.BAK, in the plan's order
  ListArchivers,     // CONFIG.RA's archivers on the screen; changes nothing
  RenamePass,        // one kind's live files to .BAK
  CopyBack,          // every area's files under its new number
  Flush              // everything written, on the disk
};

struct SaveStep {
  SaveStepKind kind;
  FdbKind fdbKind = FdbKind::Header;  // for a rename pass
};

// The steps of a save, in order.
std::span<const SaveStep> SaveSteps();

// What the steps of one save share. `made` grows in the rename passes and is
// read by the copy pass; `beforeMoving` hears what each search of a rename
// pass found before it is moved.
struct SaveRun {
  RaFiles& ra;
  const SavePlan& plan;
  SaveProgress& progress;
  BackupsMade made;
  BeforeMoving beforeMoving;
};

void RunSaveStep(SaveRun& run, const SaveStep& step);

// Runs every step of the table that `journal` does not record as done, and
// records each step's entry, on the disk, before the step it allows; when
// the last step is done, removes the journal. A save just begun and a save
// taken up after a stop both run through here. A rename pass whose names
// are listed is taken up from them; the copy pass always runs whole.
void RunSaveFromJournal(SaveRun& run, JournalFile& journal);

// Shows a halt's message on the save's screen, in lines that fit it, and
// ends the program with exit code 1; the journal stays.
[[noreturn]] void ReportHalt(SaveProgress& progress, const SaveHalt& halt);

// The whole save of a plan that CheckSave has passed, on a cleared screen in
// attribute 15: its journal is made before the first change and removed
// after the last. Expects FilesFile open on FILES.RA; leaves it open on
// FILES.BAK. A failure from here on is fatal, and leaves the journal for the
// next start to complete the save.
void SaveNewOrder(TextConsole& console, RaFiles& ra, const SavePlan& plan);

}  // namespace quorvel
