#include "writeback/checks/unchanged_order.h"

#include <optional>

#include "platform/crc32.h"
#include "ra/area_record.h"
#include "writeback/new_records.h"

namespace quorvel {

bool SaveChangesNothing(const AreaModel& areas, const PlannedSave& save) {
  const SavePlan& plan = save.plan;
  // A user whose area moves, or a failed-scan area that does, is a change.
  if (plan.users.Changes() || plan.failedScan.Changes()) return false;
  if (plan.positions.size() * AreaRecordSize != areas.Source.size) return false;
  std::uint32_t crc = 0;
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    const PlannedPosition& position = plan.positions[k - 1];
    const AreaRecord& old = position ? areas.RecordOf(position->oldRecord) : areas.RecordOf(SlotEmpty);
    // An area whose MoveArea cannot follow has no new record: the checks
    // refuse that order, which is no unchanged one either.
    const std::optional<AreaRecord> record = NewRecordAt(plan, save.numbers, k, old);
    if (!record) return false;
    const auto present = static_cast<std::uint16_t>(k);
    if (areas.InUse(present) && *record != areas.RecordOf(present)) return false;
    if (!areas.InUse(present) && AreaInUse(*record)) return false;
    crc = Crc32(*record, crc);
  }
  if (crc != areas.Source.crc) return false;
  if (!plan.numbersAreas) return true;
  return save.facts.filesRdx && *save.facts.filesRdx == NewFilesRdx(plan);
}

}  // namespace quorvel
