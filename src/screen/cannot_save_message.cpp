/*
 * Fits a refusal into one row of a given width, then shows it and waits for a key. Both public
 * Show functions take the width from PromptTextWidth, let the matching text function compose the
 * row and hand it to Show, which does the drawing. The text functions touch no console: they
 * subtract the fixed words from the width, shorten the name to what is left, and cut the row's end
 * if it is still too long.
 */
#include "screen/cannot_save_message.h"

#include <algorithm>

#include "screen/prompt_row.h"
#include "screen/help_window.h"
#include "screen/main_screen.h"

namespace quorvel {

namespace {

constexpr std::string_view Lead = "Cannot save: ";
constexpr std::uint8_t HintAttr = 7;

constexpr std::string_view Ellipsis = "...";

// The length of a path's last part, after its last separator.
std::size_t LastPartLength(std::string_view path) {
  // Either slash separates: `C:\RA\FILES` gives 5, and a path ending in a separator gives 0.
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path.size() : path.size() - cut - 1;
}

std::string Composed(std::string_view name, std::string_view reason) {
  std::string text(Lead);
  text += name;
  if (!name.empty()) text.push_back(' ');
  text += reason;
  return text;
}

// The reason without its closing " (DOS error n)", if it has one.
std::string_view WithoutDosError(std::string_view reason) {
  constexpr std::string_view Opening = " (DOS error ";
  const std::size_t at = reason.rfind(Opening);
  if (at == std::string_view::npos || !reason.ends_with(")")) return reason;
  // Opening ends in a blank, so the closing ")" must lie after it and the length cannot go below
  // zero. Anything but digits between them leaves the reason whole.
  const std::string_view digits = reason.substr(at + Opening.size(), reason.size() - at - Opening.size() - 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return reason;
  return reason.substr(0, at);
}

// `text` in `room` columns, its start and end kept, the end the longer.
std::string MiddleShortened(std::string_view text, std::size_t room) {
  if (text.size() <= room) return std::string(text);
  if (room <= Ellipsis.size()) return std::string(Ellipsis.substr(0, room));
  // With room 10, 7 characters are kept: 3 at the start, 4 at the end.
  const std::size_t kept = room - Ellipsis.size();
  const std::size_t head = kept / 2;
  return std::string(text.substr(0, head)) + std::string(Ellipsis) +
         std::string(text.substr(text.size() - (kept - head)));
}

std::string ShortenedName(std::string_view name, int room) {
  const std::size_t open = name.find('"');
  const std::size_t close = name.rfind('"');
  if (open == std::string_view::npos || close == open) return ShortenedPathName(name, room);
  // Everything outside the quotes, plus the quotes themselves: 17 for `MoveArea 2 of "Games":`. A
  // room of 17 or less leaves nothing inside, and the result may then exceed room; CannotSaveText
  // cuts it.
  const std::size_t around = name.size() - (close - open - 1);
  const std::size_t inner = room > static_cast<int>(around) ? static_cast<std::size_t>(room) - around : 0;
  return std::string(name.substr(0, open + 1)) + MiddleShortened(name.substr(open + 1, close - open - 1), inner) +
         std::string(name.substr(close));
}

}  // namespace

std::string ShortenedPathName(std::string_view path, int room) {
  // ShortenedPath keeps room - 10 characters at the end; where that would
  // cut into the last part, the start gives way to it instead.
  if (room - 10 >= static_cast<int>(LastPartLength(path))) return ShortenedPath(path, room);
  // With room 20 and a last part of 15, ShortenedPath would keep only 10 at the end; here 17 stay.
  // The max stops a small room from turning into a huge unsigned count.
  const std::size_t tail = static_cast<std::size_t>(std::max(room - 3, 0));
  return std::string(Ellipsis) + std::string(path.substr(path.size() - std::min(tail, path.size())));
}

std::string CannotSaveText(std::string_view name, std::string_view reason, int width) {
  const auto fits = [width](const std::string& text) { return static_cast<int>(text.size()) <= width; };
  if (std::string text = Composed(name, reason); fits(text)) return text;
  reason = WithoutDosError(reason);
  if (std::string text = Composed(name, reason); fits(text)) return text;
  // The 1 is the blank after the name. Width 78 and a reason of 30 leave 34; a long reason can
  // make this negative.
  const int room = width - static_cast<int>(Lead.size() + 1 + reason.size());
  std::string text = Composed(ShortenedName(name, room), reason);
  if (!fits(text)) text.resize(static_cast<std::size_t>(width));
  return text;
}

std::string CannotSaveTextNameLast(std::string_view lead, std::string_view path, int width) {
  const int room = width - static_cast<int>(Lead.size() + lead.size() + 1);
  std::string text = Composed(lead, ShortenedPathName(path, room));
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
  return text;
}

namespace {

void Show(TextConsole& console, const std::string& text) {
  const int lastRow = console.LastRow();
  console.WriteChar(7);
  DrawPromptRow(console);
  // The name may hold bytes of RA's files (a path from CONFIG.RA): shown,
  // never obeyed.
  console.WriteData(text);
  // This is the row DrawKeyHints uses; the hints stay overwritten until it is called again.
  console.MoveTo(1, lastRow + 1);
  console.CurrentAttr = HintAttr;
  console.ClearToLineEnd();
  console.MoveTo(2, lastRow + 1);
  console.WriteText("Nothing has been changed.  Press any key...");
  WaitForKey(console);
}

}  // namespace

void ShowCannotSave(TextConsole& console, std::string_view name, std::string_view reason) {
  Show(console, CannotSaveText(name, reason, PromptTextWidth(console)));
}

void ShowCannotSaveNameLast(TextConsole& console, std::string_view lead, std::string_view path) {
  Show(console, CannotSaveTextNameLast(lead, path, PromptTextWidth(console)));
}

}  // namespace quorvel
