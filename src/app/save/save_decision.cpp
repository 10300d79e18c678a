#include "app/save/save_decision.h"

#include <optional>
#include <string>

#include "app/prompts.h"
#include "app/save/save_locks.h"
#include "app/save/save_refusal_row.h"
#include "screen/cannot_save_message.h"
#include "writeback/checks/files_ra_fingerprint.h"
#include "writeback/checks/unchanged_order.h"
#include "writeback/checks_before_save.h"
#include "writeback/save_failures.h"

namespace quorvel {

namespace {

// Where the save writes, as the sysop's shell names it.
std::string HostPathOf(DosFiles& files, const std::string& directory) {
  HostStat stat;
  std::string hostPath;
  files.LookAtDirectory(directory, &stat, nullptr, &hostPath);
  return hostPath.empty() ? directory : hostPath;
}

SaveDecision Refused(ProgramState& state, const Failure& refusal) {
  ShowSaveRefusal(state.Console, refusal);
  return SaveDecision::BackToEditor;
}

}  // namespace

SaveDecision DecideSave(ProgramState& state, PlannedSave* plan) {
  // Before anything else: every list and check stands on the FILES.RA that
  // start-up read.
  if (const Problem changed = BeforeTheFirstChange([&] { return FilesRaChangedSinceStart(state, state.Areas); })) {
    return Refused(state, *changed);
  }
  if (const Problem refusal = MakeSavePlan(state, state, plan)) return Refused(state, *refusal);
  if (SaveChangesNothing(state.Areas, *plan)) {
    ShowNothingToSave(state);
    return SaveDecision::NothingToSave;
  }
  if (!AskSave(state, SaveQuestion(state), HostPathOf(state.Files, plan->plan.fileBase))) {
    return SaveDecision::BackToEditor;
  }
  if (const std::optional<std::string> held = LockSaveDirectories(state, plan->plan)) {
    ShowCannotSaveNameLast(state.Console, "another QUORVEL is saving into", *held);
    return SaveDecision::BackToEditor;
  }
  if (const Problem refusal = CheckSave(state, state.Areas, *plan)) {
    ReleaseSaveLocks(state);
    return Refused(state, *refusal);
  }
  return SaveDecision::Save;
}

}  // namespace quorvel
