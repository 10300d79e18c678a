#include "app/kept_order/restore_question.h"

#include <string>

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
  DrawQuestion(console, question);
  TextConsole::RedrawOnSizeChange redraw(console, [&] {
    screen.Draw();
    DrawQuestion(console, question);
  });
  if (console.FastScreen) console.SetCursorShape(NormalCursor);
  std::uint8_t answer = 0;
  for (;;) {
    answer = console.ReadKeyCode();
    if (answer == 0) {
      console.ReadKeyCode();  // an extended key's scan code is no answer
      continue;
    }
    if (answer == 'N' || answer == 'Y' || answer == 'n' || answer == 'y') break;
  }
  if (console.FastScreen) console.SetCursorShape(HiddenCursor);
  answer = static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(answer)));
  console.CurrentAttr = PromptTextAttr;
  console.WriteChar(answer);
  return answer == 'Y';
}

}  // namespace quorvel
