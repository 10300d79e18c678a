#include "app/startup/interrupted_save.h"

#include <string>
#include <vector>

#include "app/save/save_locks.h"
#include "app/save/save_screen.h"
#include "app/startup/start_refusal.h"
#include "writeback/checks/file_base_check.h"
#include "writeback/journal/journal_file.h"
#include "writeback/save_completion.h"

namespace quorvel {

namespace {

constexpr char CompletingLine[] = "Completing an interrupted save (QUORVEL.JNL) ...";

// Never guessed at: the sysop is told what was found and which page of the
// documentation says how to finish or undo the save by hand.
[[noreturn]] void RefuseJournal(ProgramState& state, const std::string& found,
                                const std::string& problem) {
  RefuseToStart(state,
                {"ERROR: " + std::string(JournalFileName) + ", the journal of an interrupted save, " +
                     found + ":",
                 problem + ".",
                 "Nothing was changed. To finish or undo that save by hand, see doc/recovery.md",
                 "beside the README, section \"Undoing or finishing a save by hand\"."},
                "quorvel: " + std::string(JournalFileName) + " " + found + ": " + problem);
}

}  // namespace

bool CompleteInterruptedSave(ProgramState& state) {
  JournalFile journal;
  JournalReading reading;
  const JournalFound found = OpenJournal(state.Files, state.RaHome, journal, &reading);
  if (found == JournalFound::None) {
    if (journal.draftThere) RemoveJournalDraft(state.Files, state.RaHome);
    return false;
  }

  // Said at once, before any slow work: a blank screen would look like a
  // hang, and a sysop who kills the program then finds a half-done save.
  TextConsole& console = state.Console;
  console.WriteLineEnd();
  console.CurrentAttr = SaveAttr;
  console.WriteText(CompletingLine);
  console.WriteLineEnd();
  switch (found) {
    case JournalFound::None:
    case JournalFound::Read: break;
    case JournalFound::Damaged: RefuseJournal(state, "is damaged", reading.problem);
    case JournalFound::NotOneFile: RefuseJournal(state, "is not one regular file", reading.problem);
    case JournalFound::PreviousVersion:
      RefuseJournal(state, "was written by an earlier version", reading.problem);
  }
  if (const auto problem = LookAtFileBase(state.Files, journal.journal.plan.fileBase,
                                          "of the interrupted save")) {
    RefuseToStart(state, {"ERROR: " + problem->sentence + "."}, "quorvel: " + problem->sentence);
  }
  PlannedSave plan;
  if (const Problem problem = PrepareCompletion(state, journal.journal, plan)) {
    RefuseJournal(state, "does not match the disk", problem->reason);
  }
  if (const std::optional<std::string> held = LockSaveDirectories(state, plan.plan)) {
    RefuseToStart(state,
                  {"ERROR: another QUORVEL is saving into " + *held + ".",
                   "The interrupted save is completed by the next start; nothing was changed."},
                  "quorvel: another QUORVEL is saving into " + *held);
  }

  // As a save from the editor, the completion runs to its end once begun.
  SaveScreen screen(console);
  CompleteSave(screen, state, plan, journal);
  screen.End();
  ReleaseSaveLocks(state);
  return true;
}

}  // namespace quorvel
