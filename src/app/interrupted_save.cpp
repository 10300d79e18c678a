#include "app/interrupted_save.h"

#include <string>
#include <vector>

#include "app/driver.h"
#include "writeback/journal_file.h"
#include "writeback/save_completion.h"
#include "writeback/save_progress.h"

namespace quorvel {

namespace {

constexpr std::uint8_t SaveAttr = 15;  // the save's bright white on black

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
    case JournalFound::Read: break;
  }
  Completion completion;
  if (const auto problem = PrepareCompletion(state, journal.journal, completion)) {
    RefuseJournal(state, "does not match the disk", *problem);
  }

  TextConsole& console = state.Console;
  // As a save from the editor, the completion runs to its end once begun.
  TextConsole::Uninterruptible wholeSave(console);
  console.WriteLineEnd();
  console.CurrentAttr = SaveAttr;
  console.WriteText("Completing an interrupted save (QUORVEL.JNL) ...");
  console.WriteLineEnd();
  ConsoleSaveProgress progress(console);
  CompleteSave(progress, state, completion, journal);
  wholeSave.End();
  return true;
}

}  // namespace quorvel
