/*
 * Carries a save's progress lines to the console and, when the save stops early, shows the reason
 * over them.
 */
#include "app/save/save_screen.h"

#include "app/save/save_refusal_row.h"
#include "writeback/save_runner.h"

namespace quorvel {

SaveScreen::SaveScreen(TextConsole& console) : console_(console), wholeSave_(console) {
  console_.CurrentAttr = SaveAttr;
}

void SaveScreen::Write(std::string_view text) { console_.WriteText(text); }

void SaveScreen::WriteData(std::string_view bytes) { console_.WriteData(bytes); }

void SaveScreen::EndLine() { console_.WriteLineEnd(); }

void SaveScreen::Rewrite(std::string_view text) {
  console_.MoveTo(1, console_.CursorRow());
  // Without this a shorter text would keep the old one's tail: "99" over "100" would read "990".
  console_.ClearToLineEnd();
  console_.WriteText(text);
}

Problem SaveOnScreen(ProgramState& state, const PlannedSave& plan) {
  Problem stopped;
  {
    SaveScreen screen(state.Console);
    state.Console.ClearScreen();
    stopped = SaveNewOrder(screen, state, plan);
    screen.End();
  }
  // Shown after the block, when the console is no longer uninterruptible.
  if (stopped) ShowSaveRefusal(state.Console, *stopped);
  return stopped;
}

}  // namespace quorvel
