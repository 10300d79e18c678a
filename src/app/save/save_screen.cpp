/*
 * Passes a save's progress output on to the console, and runs a whole save between the
 * construction of the screen and its End.
 */
#include "app/save/save_screen.h"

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
  // Clears the old text first, so that a shorter one leaves no tail of it.
  console_.ClearToLineEnd();
  console_.WriteText(text);
}

void SaveOnScreen(ProgramState& state, const SavePlan& plan) {
  // Built before the clearing, so SaveAttr is already the current attribute.
  SaveScreen screen(state.Console);
  state.Console.ClearScreen();
  SaveNewOrder(screen, state, plan);
  screen.End();
}

}  // namespace quorvel
