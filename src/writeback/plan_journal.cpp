/*
 * Carries a save's plan into its journal and back. Old records and area numbers survive the trip,
 * empty positions included, while the home comes from the caller and the directories are looked at
 * afresh.
 */
#include "writeback/plan_journal.h"

namespace quorvel {

SaveJournal JournalOfPlan(const SavePlan& plan) {
  SaveJournal journal;
  journal.home = plan.raHome;
  journal.fileBase = plan.fileBase;
  journal.numbersAreas = plan.numbersAreas;
  journal.positions.reserve(plan.positions.size());
  for (const PlannedPosition& position : plan.positions) {
    JournalPosition written;
    if (position) {
      written.empty = false;
      written.record = position->oldRecord;
      written.area = position->oldAreaNumber;
    }
    journal.positions.push_back(written);
  }
  return journal;
}

SavePlan PlanFromJournal(DosFiles& files, const std::string& raHome, const SaveJournal& journal) {
  SavePlan plan;
  plan.raHome = raHome;
  plan.fileBase = journal.fileBase;
  plan.numbersAreas = journal.numbersAreas;
  // Needs the file base, so it comes after the names are set.
  LookAtPlannedDirectories(files, plan);
  plan.positions.reserve(journal.positions.size());
  for (const JournalPosition& position : journal.positions) {
    if (position.empty) {
      plan.positions.emplace_back();
    } else {
      plan.positions.push_back(MovedArea{position.record, position.area});
    }
  }
  return plan;
}

bool RenamePassOver(const SaveJournal& journal, FdbKind kind) {
  // A pass is over once the next kind has its names; the last kind has no successor, so the begun
  // copy pass tells instead.
  const std::size_t next = static_cast<std::size_t>(kind) + 1;
  return next < FdbKindCount ? journal.renames[next].has_value() : journal.copyBegun;
}

}  // namespace quorvel
