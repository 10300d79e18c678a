/*
 * Keeps a prompt drawn over the editor's screen and reads whole keys for it.
 */
#include "app/screen_prompt.h"

#include <utility>

namespace quorvel {

ScreenPrompt::ScreenPrompt(EditorScreen& screen, std::function<void()> draw)
    : screen_(screen),
      draw_(std::move(draw)),
      redraw_(screen.State().Console, [this] {
        // Screen first, prompt second: the other way round the screen would cover it.
        screen_.DrawWithWindow();
        draw_();
      }) {
  draw_();
}

KeyCode ScreenPrompt::ReadKey() {
  TextConsole& console = screen_.State().Console;
  KeyCode key{.code = console.ReadKeyCode()};
  if (key.code == 0) key.scan = console.ReadKeyCode();
  return key;
}

}  // namespace quorvel
