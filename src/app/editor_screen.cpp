/*
 * Paints the editor's main screen, with any window open over it, and reads the keys for it. Draw
 * lays the base, DrawWithWindow adds the window that open_ names, and the latter is also the
 * callback that repaints after a size change during a wait. ShowWindow therefore sets open_ before
 * its window starts to wait.
 */
#include "app/editor_screen.h"

#include "app/key_table.h"
#include "lists/list_editing.h"
#include "screen/detail_window.h"
#include "screen/help_window.h"
#include "screen/main_screen.h"
#include "screen/prompt_row.h"

namespace quorvel {

void EditorScreen::Draw() {
  const int lastRow = state_.Console.LastRow();
  if (drawnLastRow_ != 0 && lastRow != drawnLastRow_) {
    KeepCursorInView(state_.OldList, lastRow);
    KeepCursorInView(state_.NewList, lastRow);
  }
  drawnLastRow_ = lastRow;
  // The host path that the RA home's lock resolved at start-up.
  DrawMainScreen(state_.Console, state_, KeyHints(), state_.HomeLock.hostPath);
  if (!notice_.empty()) DrawPromptRowNotice(state_.Console, notice_);
}

void EditorScreen::DrawWithWindow() {
  Draw();
  if (open_ == Window::Help) DrawHelpWindow(state_.Console, HelpLines(), helpPage_);
  if (open_ == Window::Detail) DrawDetailWindow(state_.Console, state_);
}

std::uint8_t EditorScreen::ReadKeyCode() {
  TextConsole::RedrawOnSizeChange redraw(state_.Console, [this] { DrawWithWindow(); });
  const std::uint8_t code = state_.Console.ReadKeyCode();
  // Cleared only once the key is in, so a redraw during the wait still shows the notice.
  notice_.clear();
  return code;
}

void EditorScreen::ShowWindow(Window window) {
  TextConsole::RedrawOnSizeChange redraw(state_.Console, [this] { DrawWithWindow(); });
  // The destructor resets open_ even when an exception leaves the window's wait.
  struct Closed {
    Window& open;
    ~Closed() { open = Window::None; }
  } closed{open_};
  open_ = window;
  if (window == Window::Help) {
    helpPage_ = 1;
    ShowHelpWindow(state_.Console, HelpLines(), helpPage_);
  } else {
    ShowDetailWindow(state_.Console, state_);
  }
}

void EditorScreen::ShowHelp() { ShowWindow(Window::Help); }

void EditorScreen::ShowDetail() { ShowWindow(Window::Detail); }

}  // namespace quorvel
