#include "writeback/save_table.h"

#include <array>

#include "writeback/copy_pass.h"
#include "writeback/files_ra_steps.h"
#include "writeback/rename_pass.h"
#include "writeback/save_plan.h"

namespace quorvel {

namespace {

using Id = SaveStepId;
using Timing = EntryTiming;
using Values = EntryValues;

bool NumbersAreas(const SavePlan& plan) { return plan.numbersAreas; }

constexpr std::array<SaveStepRow, 8> Rows = {{
    {Id::KeepFilesRa, "done files.bak-kept", Timing::After, DoneWhen::OwnEntry, Values::None,
     Barrier::RaHome, FdbKind::Header, RunKeepFilesRa, nullptr, FilesRaStillInPlace},
    {Id::KeepFilesRdx, "done filesrdx.bak-kept", Timing::After, DoneWhen::OwnEntry, Values::None,
     Barrier::WrittenFiles, FdbKind::Header, RunKeepFilesRdx, NumbersAreas, nullptr},
    {Id::WriteFilesRa, "done files.ra-written", Timing::After, DoneWhen::OwnEntry, Values::None,
     Barrier::WrittenFiles, FdbKind::Header, RunWriteFilesRa, nullptr, nullptr},
    {Id::ListArchivers, "", Timing::None, DoneWhen::LaterEntry, Values::None, Barrier::None,
     FdbKind::Header, RunListArchivers, nullptr, nullptr},
    {Id::RenameHeaders, "renames HDR", Timing::Before, DoneWhen::LaterEntry, Values::Names,
     Barrier::KindDirectory, FdbKind::Header, RunRenamePass, nullptr, nullptr},
    {Id::RenameIndexes, "renames IDX", Timing::Before, DoneWhen::LaterEntry, Values::Names,
     Barrier::KindDirectory, FdbKind::Index, RunRenamePass, nullptr, nullptr},
    {Id::RenameTexts, "renames TXT", Timing::Before, DoneWhen::LaterEntry, Values::Names,
     Barrier::KindDirectory, FdbKind::Text, RunRenamePass, nullptr, nullptr},
    {Id::CopyBack, "done copy-begun", Timing::Before, DoneWhen::LaterEntry, Values::None,
     Barrier::WrittenFiles, FdbKind::Header, RunCopyBack, nullptr, nullptr},
}};

// Each row stands at the place of its step, so a step finds its row at once.
constexpr bool RowsInStepOrder() {
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    if (static_cast<std::size_t>(Rows[i].step) != i) return false;
  }
  return true;
}
static_assert(RowsInStepOrder());

}  // namespace

std::span<const SaveStepRow> SaveTable() { return Rows; }

bool Applies(const SaveStepRow& row, const SavePlan& plan) {
  return row.applies == nullptr || row.applies(plan);
}

const SaveStepRow& RowOf(SaveStepId step) { return Rows[PlaceOf(step)]; }

std::size_t PlaceOf(SaveStepId step) { return static_cast<std::size_t>(step); }

}  // namespace quorvel
