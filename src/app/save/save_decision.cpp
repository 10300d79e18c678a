/*
 * Decides whether a save may run, asking and checking in a fixed order: FILES.RA unchanged, plan
 * made, something to change, the sysop's yes, locks, checks. DecideSave fills the caller's *plan
 * early on, so only a returned Save means that it may run. The ways out before that value show a
 * message or follow a declined question, and none leaves a save lock held.
 */
#include "app/save/save_decision.h"

#include <optional>
#include <string>
#include <vector>

#include "app/prompts.h"
#include "app/save/save_locks.h"
#include "app/save/save_refusal_row.h"
#include "screen/cannot_save_message.h"
#include "screen/preview_window.h"
#include "writeback/checks/files_ra_fingerprint.h"
#include "writeback/checks/unchanged_order.h"
#include "writeback/checks_before_save.h"
#include "writeback/save_failures.h"
#include "writeback/save_summary.h"

namespace quorvel {

namespace {

// Where the save writes, as the sysop's shell names it.
std::string HostPathOf(DosFiles& files, const std::string& directory) {
  HostStat stat;
  std::string hostPath;
  // The result of the look is not used: an empty hostPath is what makes the name as given stand
  // in.
  files.LookAtDirectory(directory, &stat, nullptr, &hostPath);
  return hostPath.empty() ? directory : hostPath;
}

// The window above F10's question: what the save will change.
PreviewWindow ThisSave(const ProgramState& state, const PlannedSave& plan) {
  std::vector<PreviewRow> rows;
  for (SummaryLine& line : SaveSummaryLines(SummariseSave(state, plan))) {
    rows.push_back(PreviewRow{std::move(line.text), std::move(line.name)});
  }
  return PreviewWindow(" This save ", std::move(rows));
}

SaveDecision Refused(ProgramState& state, const Failure& refusal) {
  ShowSaveRefusal(state.Console, refusal);
  return SaveDecision::BackToEditor;
}

}  // namespace

SaveDecision DecideSave(ProgramState& state, EditorScreen& screen, PlannedSave* plan) {
  // Before anything else: every list and check stands on the FILES.RA that
  // start-up read.
  if (const Problem changed = BeforeTheFirstChange([&] { return FilesRaChangedSinceStart(state, state.Areas); })) {
    return Refused(state, *changed);
  }
  if (const Problem refusal = MakeSavePlan(state, state, plan)) return Refused(state, *refusal);
  if (SaveChangesNothing(state.Areas, *plan)) {
    ShowNothingToSave(screen);
    return SaveDecision::NothingToSave;
  }
  PreviewWindow preview = ThisSave(state, *plan);
  if (!AskSave(screen, preview, SaveQuestion(state), HostPathOf(state.Files, plan->plan.fileBase))) {
    return SaveDecision::BackToEditor;
  }
  // Locked only after the yes, so that a question left standing keeps no other program out of the
  // file base.
  if (const std::optional<std::string> held = LockSaveDirectories(state, plan->plan)) {
    ShowCannotSaveNameLast(state.Console, "another QUORVEL is saving into", *held);
    return SaveDecision::BackToEditor;
  }
  if (const Problem refusal = CheckSave(state, state.Areas, *plan)) {
    // The editor goes on after this refusal, and locks kept in state.SaveLocks would shut out
    // other programs meanwhile.
    ReleaseSaveLocks(state);
    return Refused(state, *refusal);
  }
  // The locks stay held on this way out alone, for the save to run under.
  return SaveDecision::Save;
}

}  // namespace quorvel
