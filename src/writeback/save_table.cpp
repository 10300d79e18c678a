/*
 * The save's steps are bound here, at compile time, to the journal words, flushes and functions
 * that carry them out. The table holds no state of a run: its functions receive the run or the
 * plan when they are called. A caller walks the rows in order and asks for each whether it belongs
 * to the plan at hand, or goes from a step straight to its row. That direct lookup rests on the
 * rows and the step enumeration having the same order, which is checked when the program is built.
 */
#include "writeback/save_table.h"

#include <array>

#include "writeback/steps/area_map_step.h"
#include "writeback/steps/copy_pass.h"
#include "writeback/steps/failed_scan_update.h"
#include "writeback/steps/files_ra_steps.h"
#include "writeback/steps/rename_pass.h"
#include "writeback/save_plan.h"
#include "writeback/steps/users_bbs_update.h"

namespace quorvel {

namespace {

using Id = SaveStepId;
using Timing = EntryTiming;
using Values = EntryValues;

bool NumbersAreas(const SavePlan& plan) { return plan.numbersAreas; }

// Timing and DoneWhen go together. An entry made after the changes proves them by itself, so those
// rows use OwnEntry. An entry made before them only permits the work, so a rename pass or the copy
// pass counts as done only once a later step's entry exists.
constexpr std::array<SaveStepRow, 13> Rows = {{
    {Id::KeepFilesRa, "done files.bak-kept", Timing::After, DoneWhen::OwnEntry, Values::None,
     Barrier::RaHome, FdbKind::Header, RunKeepFilesRa, FilesRaStillInPlace},
    {Id::KeepFilesRdx, "done filesrdx.bak-kept", Timing::After, DoneWhen::OwnEntry, Values::None,
     Barrier::WrittenFiles, FdbKind::Header, RunKeepFilesRdx, nullptr, NumbersAreas},
    {Id::WriteFilesRa, "done files.ra-written", Timing::After, DoneWhen::OwnEntry, Values::None,
     Barrier::WrittenFiles, FdbKind::Header, RunWriteFilesRa, nullptr},
    {Id::ListArchivers, "", Timing::None, DoneWhen::LaterEntry, Values::None, Barrier::None,
     FdbKind::Header, RunListArchivers, nullptr},
    {Id::RenameHeaders, "renames HDR", Timing::Before, DoneWhen::LaterEntry, Values::Names,
     Barrier::KindDirectory, FdbKind::Header, RunRenamePass, nullptr},
    {Id::RenameIndexes, "renames IDX", Timing::Before, DoneWhen::LaterEntry, Values::Names,
     Barrier::KindDirectory, FdbKind::Index, RunRenamePass, nullptr},
    {Id::RenameTexts, "renames TXT", Timing::Before, DoneWhen::LaterEntry, Values::Names,
     Barrier::KindDirectory, FdbKind::Text, RunRenamePass, nullptr},
    {Id::CopyBack, "done copy-begun", Timing::Before, DoneWhen::LaterEntry, Values::None,
     Barrier::WrittenFiles, FdbKind::Header, RunCopyBack, nullptr},
    // Each after the copy pass, in two steps: the old file kept whole as its
    // .BAK, then the new one made from that copy alone.
    {Id::KeepUsersBbs, "done users.bak-kept", Timing::After, DoneWhen::OwnEntry, Values::KeptCopy,
     Barrier::Directory, FdbKind::Header, RunKeepUsersBbs, nullptr, UsersBbsChanges, UsersBbsDirectory},
    {Id::ReplaceUsersBbs, "done users.bbs-replaced", Timing::After, DoneWhen::OwnEntry, Values::None,
     Barrier::Directory, FdbKind::Header, RunReplaceUsersBbs, nullptr, UsersBbsChanges, UsersBbsDirectory},
    {Id::KeepConfigRa, "done config.bak-kept", Timing::After, DoneWhen::OwnEntry, Values::KeptCopy,
     Barrier::Directory, FdbKind::Header, RunKeepConfigRa, nullptr, ConfigRaChanges, ConfigRaDirectory},
    {Id::ReplaceConfigRa, "done config.ra-replaced", Timing::After, DoneWhen::OwnEntry, Values::None,
     Barrier::Directory, FdbKind::Header, RunReplaceConfigRa, nullptr, ConfigRaChanges, ConfigRaDirectory},
    {Id::WriteAreaMap, "done quorvel.map-written", Timing::After, DoneWhen::OwnEntry, Values::None,
     Barrier::Directory, FdbKind::Header, RunWriteAreaMap, nullptr, nullptr, AreaMapDirectory},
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

}  // namespace quorvel
