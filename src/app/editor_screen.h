#pragma once
// What the command loop shows: the main screen and, over it, the window that
// is open. When the terminal's size changes while the loop or a window waits
// for a key, all of it is drawn again at once at the new size, and each
// list's view first follows so that its cursor entry stays in sight. A
// prompt over it (screen_prompt.h) is drawn again with it.

#include <cstdint>
#include <string>

#include "app/program_state.h"

namespace quorvel {

class EditorScreen {
 public:
  explicit EditorScreen(ProgramState& state) : state_(state) {}

  ProgramState& State() { return state_; }

  // The main screen. After a change of the screen's height both lists' Top
  // move only as far as needed to keep their Cursor on a row now shown. On
  // a wide screen the title row shows the RA home.
  void Draw();
  // The main screen and the window open over it, if one is.
  void DrawWithWindow();
  // The loop's next key code.
  std::uint8_t ReadKeyCode();
  // A word of the program's own on the prompt row of every screen drawn
  // until the next key is read.
  void SayUntilNextKey(std::string text) { notice_ = std::move(text); }
  // F1 and Tab: the window, until its key. The help box opens at its first
  // page.
  void ShowHelp();
  void ShowDetail();

 private:
  enum class Window { None, Help, Detail };
  void ShowWindow(Window window);

  ProgramState& state_;
  Window open_ = Window::None;
  int helpPage_ = 1;
  int drawnLastRow_ = 0;  // 0: nothing drawn yet
  std::string notice_;
};

}  // namespace quorvel
