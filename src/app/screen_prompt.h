#pragma once
// A prompt or question that stands over the editor's screen until it is
// answered: the Esc question, the count of empty areas, Find, F10's
// question with what it shows beside it, and every later one. The prompt is
// drawn by one function from what it holds when it is called (its text,
// what was typed so far, a window, the bottom row), and that function
// leaves the cursor where typing goes on. While the prompt stands, a new
// terminal size, and a return from Ctrl-Z, draw the whole screen anew at
// that size (the lists' views following, a window that is open under the
// prompt) and then the prompt over it as it stood; the answer keys go on as
// before. Every key read from the console meanwhile waits under it, through
// WaitForKey and ReadLine too.
//
//   ScreenPrompt prompt(screen, [&] {
//     DrawPromptRow(console);
//     console.WriteText("Find: " + text);
//   });
//   const KeyCode key = prompt.ReadKey();

#include <cstdint>
#include <functional>

#include "app/editor_screen.h"
#include "app/key_table.h"

namespace quorvel {

class ScreenPrompt {
 public:
  // Draws the prompt over the screen as it stands now.
  ScreenPrompt(EditorScreen& screen, std::function<void()> draw);
  ScreenPrompt(const ScreenPrompt&) = delete;
  ScreenPrompt& operator=(const ScreenPrompt&) = delete;

  // Draws the prompt again, over what it drew before: after a key that
  // changed what it shows.
  void Draw() { draw_(); }
  // One whole key: a character code, or 0 and the scan code.
  KeyCode ReadKey();

 private:
  EditorScreen& screen_;
  std::function<void()> draw_;
  TextConsole::RedrawOnSizeChange redraw_;
};

}  // namespace quorvel
