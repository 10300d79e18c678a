#include "app/interrupted_save.h"

#include <string>
#include <vector>

#include "app/driver.h"
#include "writeback/journal_file.h"
#include "app/save_screen.h"
#include "writeback/save_completion.h"

namespace quorvel {

namespace {

// Never guessed at: the sysop is told what was found and where the README
// says how to finish or undo the save by hand.
[[noreturn]] void RefuseJournal(ProgramState& state, const std::string& found,
                                const std::string& problem) {
  RefuseToStart(state,
                {"ERROR: " + std::string(JournalFileName) + ", the journal of an interrupted save, " +
                     found + ":",
                 problem + ".",
                 "Nothing was changed. To finish or undo that save by hand, see the README,",
                 "section \"The save's journal, and a save stopped midway\"."},
                "quorvel: " + std::string(JournalFileName) + " " + found + ": " + problem);
}

}  // namespace

bool CompleteInterruptedSave(ProgramState& state) {
  JournalFile journal;
  JournalReading reading;
  switch (OpenJournal(state.Files, state.RaHome, journal, &reading)) {
    case JournalFound::None:
      RemoveJournalDraft(state.Files, state.RaHome);
      return false;
    case JournalFound::Damaged:
      RefuseJournal(state, "is damaged", reading.problem);
    case JournalFound::NotOneFile:
      RefuseJournal(state, "is not one regular file", reading.problem);
    case JournalFound::PreviousVersion:
      RefuseJournal(state, "was written by an earlier version", reading.problem);
    case JournalFound::Read: break;
  }
  SavePlan plan;
  if (const auto problem = PrepareCompletion(state, journal.journal, plan)) {
    RefuseJournal(state, "does not match the disk", *problem);
  }

  TextConsole& console = state.Console;
  // As a save from the editor, the completion runs to its end once begun.
  console.WriteLineEnd();
  SaveScreen screen(console);
  screen.Write("Completing an interrupted save (QUORVEL.JNL) ...");
  screen.EndLine();
  CompleteSave(screen, state, plan, journal);
  screen.End();
  return true;
}

}  // namespace quorvel
