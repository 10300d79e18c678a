/*
 * Asks whether a kept order is to be put back. AskRestore builds the question once, draws the main
 * screen and gives DrawQuestion to a ScreenPrompt as its callback, then reads keys until one is an
 * answer. The text cursor is shown for that wait only, and only with FastScreen set.
 */
#include "app/kept_order/restore_question.h"

#include <string>

#include "app/screen_prompt.h"
#include "platform/ascii_case.h"
#include "screen/prompt_row.h"
#include "writeback/kept_order/kept_order_text.h"

namespace quorvel {

namespace {

void DrawQuestion(TextConsole& console, const std::string& question) {
  DrawPromptRow(console);
  console.WriteText(question + "  ");
  // The answer is echoed on the second of the two blanks.
  console.MoveTo(console.CursorColumn() - 1, console.CursorRow());
}

}  // namespace

std::string RestoreQuestion(std::size_t entries, std::string_view keptAt) {
  return "Restore the new order of " + std::to_string(entries) + " entries kept at " +
         KeptAtMinutes(keptAt) + " ? (Y/n)";
}

bool AskRestore(ProgramState& state, EditorScreen& screen, std::size_t entries, std::string_view keptAt) {
  TextConsole& console = state.Console;
  const std::string question = RestoreQuestion(entries, keptAt);
  screen.Draw();
  char answer = 0;
  {
    ScreenPrompt prompt(screen, [&] { DrawQuestion(console, question); });
    if (console.FastScreen) console.SetCursorShape(NormalCursor);
    for (;;) {
      // An extended key is no answer, its scan code neither.
      const KeyCode key = prompt.ReadKey();
      // Upper-casing first lets one test take both cases: 'n' becomes 'N', which is also what is
      // echoed. Enter is no default and keeps the loop waiting.
      answer = AsciiUpper(static_cast<char>(key.code));
      if (key.code != 0 && (answer == 'N' || answer == 'Y')) break;
    }
    if (console.FastScreen) console.SetCursorShape(HiddenCursor);
  }
  console.CurrentAttr = PromptTextAttr;
  console.WriteChar(static_cast<std::uint8_t>(answer));
  return answer == 'Y';
}

}  // namespace quorvel
