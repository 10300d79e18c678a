#include "screen/cannot_save_message.h"

#include <algorithm>

#include "screen/prompt_row.h"
#include "screen/help_window.h"
#include "screen/main_screen.h"

namespace quorvel {

namespace {

constexpr std::string_view Lead = "Cannot save: ";
constexpr std::uint8_t HintAttr = 7;

// The length of a path's last part, after its last separator.
std::size_t LastPartLength(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path.size() : path.size() - cut - 1;
}

}  // namespace

std::string CannotSaveText(std::string_view name, std::string_view reason, int width) {
  const int room = width - static_cast<int>(Lead.size() + 1 + reason.size());
  std::string shown(name);
  if (static_cast<int>(name.size()) > room) {
    // ShortenedPath keeps room - 10 characters at the end; where that would
    // cut into the last part, the start gives way to it instead.
    if (room - 10 >= static_cast<int>(LastPartLength(name))) {
      shown = ShortenedPath(name, room);
    } else {
      const std::size_t tail = static_cast<std::size_t>(std::max(room - 3, 0));
      shown = "..." + std::string(name.substr(name.size() - std::min(tail, name.size())));
    }
  }
  std::string text(Lead);
  text += shown;
  text.push_back(' ');
  text += reason;
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
  return text;
}

void ShowCannotSave(TextConsole& console, std::string_view name, std::string_view reason) {
  const int lastRow = console.LastRow();
  console.WriteChar(7);
  DrawPromptRow(console);
  // The name may hold bytes of RA's files (a path from CONFIG.RA): shown,
  // never obeyed.
  console.WriteData(CannotSaveText(name, reason, PromptTextWidth(console)));
  console.MoveTo(1, lastRow + 1);
  console.CurrentAttr = HintAttr;
  console.ClearToLineEnd();
  console.MoveTo(2, lastRow + 1);
  console.WriteText("Nothing has been changed.  Press any key...");
  WaitForKey(console);
}

}  // namespace quorvel
