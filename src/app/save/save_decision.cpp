#include "app/save/save_decision.h"

#include <optional>
#include <string>

#include "app/prompts.h"
#include "app/save/save_locks.h"
#include "platform/program_exit.h"
#include "screen/cannot_save_message.h"
#include "writeback/checks/save_checks.h"
#include "writeback/checks/unchanged_order.h"

namespace quorvel {

namespace {

// Where the save writes, as the sysop's shell names it.
std::string HostPathOf(DosFiles& files, const std::string& directory) {
  HostStat stat;
  std::string hostPath;
  files.LookAtDirectory(directory, &stat, nullptr, &hostPath);
  return hostPath.empty() ? directory : hostPath;
}

// A FILES.RA that cannot be read now is no reason to skip the question:
// the checks that follow read it too, and refuse.
bool ChangesNothing(ProgramState& state, const SavePlan& plan) {
  try {
    return SaveChangesNothing(state, plan);
  } catch (const FatalError&) {
    return false;
  }
}

SaveDecision Refused(ProgramState& state, const SaveRefusal& refusal) {
  ShowCannotSave(state.Console, refusal.name, refusal.reason);
  return SaveDecision::BackToEditor;
}

}  // namespace

SaveDecision DecideSave(ProgramState& state, SavePlan* plan) {
  if (const std::optional<SaveRefusal> refusal = MakeSavePlan(state, state, plan)) {
    return Refused(state, *refusal);
  }
  if (ChangesNothing(state, *plan)) {
    ShowNothingToSave(state);
    return SaveDecision::NothingToSave;
  }
  if (!AskSave(state, SaveQuestion(state), HostPathOf(state.Files, plan->fileBase))) {
    return SaveDecision::BackToEditor;
  }
  if (const std::optional<std::string> held = LockSaveDirectories(state, *plan)) {
    ShowCannotSaveNameLast(state.Console, "another QUORVEL is saving into", *held);
    return SaveDecision::BackToEditor;
  }
  if (const std::optional<SaveRefusal> refusal = CheckSave(state, state.Areas, *plan)) {
    ReleaseSaveLocks(state);
    return Refused(state, *refusal);
  }
  return SaveDecision::Save;
}

}  // namespace quorvel
