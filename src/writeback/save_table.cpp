#include "writeback/save_table.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "writeback/checks/file_base_checks.h"
#include "writeback/checks/ownership_checks.h"
#include "writeback/checks/ra_home_checks.h"
#include "writeback/checks/reference_checks.h"
#include "writeback/checks/rewritten_file_checks.h"
#include "writeback/save_plan.h"
#include "writeback/steps/area_map_step.h"
#include "writeback/steps/copy_pass.h"
#include "writeback/steps/end_state.h"
#include "writeback/steps/failed_scan_update.h"
#include "writeback/steps/files_ra_steps.h"
#include "writeback/steps/kept_order_removal.h"
#include "writeback/steps/rename_pass.h"
#include "writeback/steps/users_bbs_update.h"

namespace quorvel {

namespace {

using Id = SaveStepId;
using Timing = EntryTiming;

bool NumbersAreas(const SavePlan& plan) { return plan.numbersAreas; }
std::string RaHome(const SavePlan& plan) { return plan.raHome; }
std::string FileBase(const SavePlan& plan) { return plan.fileBase; }

constexpr SaveCheck KeepFilesRaChecks[] = {{CheckRaHome}, {CheckFilesBak}};
constexpr SaveCheck KeepFilesRdxChecks[] = {{CheckFilesRdx}};
constexpr SaveCheck WriteFilesRaChecks[] = {{CheckAreaReferences, false}, {CheckFilesRaOwnership}};
// The file base's checks, for the copy pass, which needs all three of its
// directories: the rename passes before it work in the same ones.
constexpr SaveCheck CopyBackChecks[] = {
    {CheckFileBaseDirectory},    {CheckKindDirectoriesThere}, {CheckKindDirectoriesDistinct},
    {CheckNoTwinsInTheFileBase}, {CheckLiveEntriesMovable},   {CheckOldBackupsErasable},
    {CheckKindDirectoriesWritable}, {CheckFileBaseOwnership},
};
constexpr SaveCheck KeepUsersBbsChecks[] = {{CheckUsersBbs}, {CheckUsersBbsOwnership}};
constexpr SaveCheck KeepConfigRaChecks[] = {{CheckFailedScanArea, false}, {CheckConfigRa}, {CheckConfigRaOwnership}};
// The owner check first: a QUORVEL.MAP that its look finds gone is no
// refusal, and the look of the map's names after it sees a home that has
// gone with it.
constexpr SaveCheck WriteAreaMapChecks[] = {{CheckAreaMapOwnership}, {CheckAreaMap}};

constexpr std::array<SaveStepRow, 15> Rows = {{
    {.step = Id::KeepFilesRa,
     .run = RunKeepFilesRa,
     .entry = "done files.bak-kept",
     .timing = Timing::After,
     .barrier = Barrier::Directory,
     .directory = RaHome,
     .checks = KeepFilesRaChecks,
     .progress = {.begins = "Renaming: files.ra -> files.bak ... ", .ends = "o.k."},
     .fixUp = FilesRaPutBack,
     .resumes = OldFilesRaResumes},
    {.step = Id::KeepFilesRdx,
     .run = RunKeepFilesRdx,
     .entry = "done filesrdx.bak-kept",
     .timing = Timing::After,
     .barrier = Barrier::WrittenFiles,
     .applies = NumbersAreas,
     .directory = RaHome,
     .checks = KeepFilesRdxChecks},
    {.step = Id::WriteFilesRa,
     .run = RunWriteFilesRa,
     .entry = "done files.ra-written",
     .timing = Timing::After,
     .values = EntryValues::Written,
     .barrier = Barrier::WrittenFiles,
     .directory = RaHome,
     .checks = WriteFilesRaChecks,
     .progress = {.begins = "Creating: FILES.RA ... ", .ends = "o.k."}},
    {.step = Id::ListArchivers,
     .run = RunListArchivers,
     .doneWhen = DoneWhen::LaterEntry,
     .progress = {.heading = "Searching in config.ra for archivers ...", .begins = "  Found:"}},
    {.step = Id::RenameHeaders,
     .run = RunRenamePass,
     .entry = "renames HDR",
     .timing = Timing::ByStep,
     .doneWhen = DoneWhen::LaterEntry,
     .values = EntryValues::Names,
     .barrier = Barrier::KindDirectory,
     .kind = FdbKind::Header,
     .lockedDirectory = FileBase,
     .progress = {.heading = "Renaming all Index-Files to *.BAK", .begins = "  Renaming *.HDR ...", .ends = " done."},
     .resumes = RenamePassResumes},
    {.step = Id::RenameIndexes,
     .run = RunRenamePass,
     .entry = "renames IDX",
     .timing = Timing::ByStep,
     .doneWhen = DoneWhen::LaterEntry,
     .values = EntryValues::Names,
     .barrier = Barrier::KindDirectory,
     .kind = FdbKind::Index,
     .lockedDirectory = FileBase,
     .progress = {.begins = "  Renaming *.IDX ...", .ends = " done."},
     .resumes = RenamePassResumes},
    {.step = Id::RenameTexts,
     .run = RunRenamePass,
     .entry = "renames TXT",
     .timing = Timing::ByStep,
     .doneWhen = DoneWhen::LaterEntry,
     .values = EntryValues::Names,
     .barrier = Barrier::KindDirectory,
     .kind = FdbKind::Text,
     .lockedDirectory = FileBase,
     .progress = {.begins = "  Renaming *.TXT ...", .ends = " done."},
     .resumes = RenamePassResumes},
    // Its entry allows it, and it runs whole again after any stop until a
    // later entry is made: each copy not yet in place is made afresh from
    // its backup. Its batches' lines record the copies' sizes.
    {.step = Id::CopyBack,
     .run = RunCopyBack,
     .entry = "done copy-begun",
     .timing = Timing::Before,
     .doneWhen = DoneWhen::LaterEntry,
     .barrier = Barrier::WrittenFiles,
     .parts = "batch",
     .partValues = EntryValues::Batches,
     .lockedDirectory = FileBase,
     .checks = CopyBackChecks,
     .progress = {.heading = "Copying all needed Index-Files back.", .endsLine = false}},
    // Each after the copy pass, in two steps: the old file kept whole as its
    // .BAK, then the new one made from that copy alone, written whole (its
    // directory flushed by that writing).
    {.step = Id::KeepUsersBbs,
     .run = RunKeepUsersBbs,
     .entry = "done users.bak-kept",
     .timing = Timing::After,
     .barrier = Barrier::Directory,
     .applies = UsersBbsChanges,
     .directory = UsersBbsDirectory,
     .lockedDirectory = UsersBbsDirectory,
     .checks = KeepUsersBbsChecks,
     .keeps = &UsersBbsFile,
     .progress = {.begins = "Updating: USERS.BBS ... ", .endsLine = false}},
    {.step = Id::ReplaceUsersBbs,
     .run = RunReplaceUsersBbs,
     .entry = "done users.bbs-replaced",
     .timing = Timing::After,
     .values = EntryValues::Written,
     .applies = UsersBbsChanges,
     .directory = UsersBbsDirectory,
     .lockedDirectory = UsersBbsDirectory,
     .progress = {.begins = "Updating: USERS.BBS ... ", .endsLine = false}},
    {.step = Id::KeepConfigRa,
     .run = RunKeepConfigRa,
     .entry = "done config.bak-kept",
     .timing = Timing::After,
     .barrier = Barrier::Directory,
     .applies = ConfigRaChanges,
     .directory = ConfigRaDirectory,
     .checks = KeepConfigRaChecks,
     .keeps = &ConfigRaFile,
     .progress = {.begins = "Updating: CONFIG.RA ... ", .endsLine = false}},
    {.step = Id::ReplaceConfigRa,
     .run = RunReplaceConfigRa,
     .entry = "done config.ra-replaced",
     .timing = Timing::After,
     .values = EntryValues::Written,
     .applies = ConfigRaChanges,
     .directory = ConfigRaDirectory,
     .progress = {.begins = "Updating: CONFIG.RA ... ", .endsLine = false}},
    // Written whole, its directory flushed by that writing.
    {.step = Id::WriteAreaMap,
     .run = RunWriteAreaMap,
     .entry = "done quorvel.map-written",
     .timing = Timing::After,
     .values = EntryValues::Written,
     .directory = RaHome,
     .checks = WriteAreaMapChecks,
     .progress = {.begins = "Writing: QUORVEL.MAP ... ", .ends = "o.k.", .endsLine = false}},
    // Never counted done: it runs at the end of every walk, and the journal
    // goes after it. Its rows are those of the files it makes again.
    {.step = Id::CheckEndState, .run = RunCheckEndState, .doneWhen = DoneWhen::LaterEntry},
    {.step = Id::RemoveKeptOrder, .run = RunRemoveKeptOrder, .doneWhen = DoneWhen::LaterEntry},
}};

// Each row stands at the place of its step, so a step finds its row at once.
constexpr bool RowsInStepOrder() {
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    if (static_cast<std::size_t>(Rows[i].step) != i) return false;
  }
  return true;
}
// A row left out fails here too: the array's unfilled last element has step value 0, which does
// not match place 12. A new step needs its row and a larger array size.
static_assert(RowsInStepOrder());

// What the runner and the journal rely on of every row.
constexpr bool RowsAreWhole() {
  for (const SaveStepRow& row : Rows) {
    // A row the journal never records changes nothing, and one it records
    // has its words.
    if (row.entry.empty() != (row.timing == EntryTiming::None)) return false;
    // Only a step that makes its own entries lists names in them.
    if ((row.values == EntryValues::Names) != (row.timing == EntryTiming::ByStep)) return false;
    if (row.barrier == Barrier::KindDirectory && !row.kind) return false;
    // A step's parts come after its own entry, and hold what they say.
    if (row.parts.empty() != (row.partValues == EntryValues::None)) return false;
    if (!row.parts.empty() && row.entry.empty()) return false;
  }
  return true;
}
static_assert(RowsAreWhole());

}  // namespace

std::span<const SaveStepRow> SaveTable() { return Rows; }

// The null test must come first, since most rows name no condition. With numbersAreas false,
// KeepFilesRdx gives false, while RenameHeaders still gives true.
bool Applies(const SaveStepRow& row, const SavePlan& plan) {
  return row.applies == nullptr || row.applies(plan);
}

// The index is not range-checked, so the step must be one that has a row; CopyBack, for example,
// gives Rows[7].
const SaveStepRow& RowOf(SaveStepId step) { return Rows[PlaceOf(step)]; }

std::size_t PlaceOf(SaveStepId step) { return static_cast<std::size_t>(step); }

const SaveStepRow& RenamePassOf(FdbKind kind) {
  for (const SaveStepRow& row : Rows) {
    if (row.values == EntryValues::Names && row.kind == kind) return row;
  }
  throw std::logic_error("RenamePassOf: no rename pass for " + std::string(FdbKindName(kind)));
}

const SaveStepRow& RowKeeping(const KeptFile& file) {
  for (const SaveStepRow& row : Rows) {
    if (row.keeps == &file) return row;
  }
  throw std::logic_error("RowKeeping: no row keeps " + std::string(file.name));
}

std::vector<std::string> LockedDirectories(const SavePlan& plan) {
  std::vector<std::string> directories;
  for (const SaveStepRow& row : Rows) {
    if (row.lockedDirectory == nullptr || !Applies(row, plan)) continue;
    std::string directory = row.lockedDirectory(plan);
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(std::move(directory));
    }
  }
  return directories;
}

}  // namespace quorvel
