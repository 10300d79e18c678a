#include "app/prompts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lists/list_editing.h"
#include "platform/ascii_case.h"
#include "platform/hex_digit.h"
#include "platform/console/pc_keys.h"
#include "screen/help_window.h"
#include "screen/prompt_row.h"

namespace quorvel {

namespace {

// Far above any free room, so that a held value is always refused.
constexpr std::int64_t CountLimit = 1'000'000'000'000;

}  // namespace

std::optional<std::int64_t> ParseCount(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int base = 10;
  if (at < text.size() && text[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    const int digit = HexDigit(text[at]);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = std::min(value * base + digit, CountLimit);
  }
  return negative ? -value : value;
}

bool AskAbort(ProgramState& state) {
  TextConsole& console = state.Console;
  DrawPromptRow(console);
  console.WriteText("Abort ? (Y/n)  ");
  console.MoveTo(console.CursorColumn() - 1, console.CursorRow());
  if (console.FastScreen) console.SetCursorShape(NormalCursor);
  std::uint8_t answer = 0;
  do {
    answer = console.ReadKeyCode();
  } while (answer != 'N' && answer != 'Y' && answer != 'n' && answer != 'y');
  if (console.FastScreen) console.SetCursorShape(HiddenCursor);
  answer = static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(answer)));
  console.CurrentAttr = PromptTextAttr;
  console.WriteChar(answer);
  return answer == 'Y';
}

std::string SaveQuestion(const AreaLists& lists) {
  std::uint32_t kept = 0;
  for (std::uint32_t i = 1; i <= lists.NewList.Count; ++i) {
    if (lists.NewList.Slots[i] < SlotEmpty) ++kept;
  }
  if (kept == 0) {
    return "The new list holds no area: all " + std::to_string(lists.OldList.Count) +
           " areas will be dropped. Save ? (y/N)";
  }
  if (const std::uint32_t dropped = CountAreasLeftOut(lists); dropped > 0) {
    return std::to_string(dropped) + " area(s) not in the new list will be dropped. Save ? (y/N)";
  }
  return "Save the new order of " + std::to_string(kept) + " areas ? (y/N)";
}

bool AskSave(ProgramState& state, PreviewWindow& window, std::string_view question, std::string_view fileBase,
             const std::function<void()>& drawBelow) {
  TextConsole& console = state.Console;
  auto drawQuestion = [&] {
    window.Draw(console);
    DrawFileBaseRow(console, fileBase);
    DrawPromptRow(console);
    console.WriteText(std::string(question) + "  ");
    console.MoveTo(console.CursorColumn() - 1, console.CursorRow());
  };
  drawQuestion();
  TextConsole::RedrawOnSizeChange redraw(console, [&] {
    drawBelow();
    drawQuestion();
  });
  if (console.FastScreen) console.SetCursorShape(NormalCursor);
  bool save = false;
  for (;;) {
    const std::uint8_t code = console.ReadKeyCode();
    if (code == 0) {
      // An extended key's scan code is no answer: it scrolls, or does nothing.
      if (window.Scroll(console, console.ReadKeyCode())) drawQuestion();
      continue;
    }
    if (code == 'y' || code == 'Y') {
      save = true;
      break;
    }
    if (code == 'n' || code == 'N' || code == KeyEsc || code == KeyEnter) break;
  }
  if (console.FastScreen) console.SetCursorShape(HiddenCursor);
  drawBelow();
  return save;
}

void ShowNothingToSave(ProgramState& state) {
  TextConsole& console = state.Console;
  DrawPromptRow(console);
  console.WriteText("The new order is the old one: nothing to save.");
  WaitForKey(console);
}

void AskInsertCount(ProgramState& state) {
  TextConsole& console = state.Console;
  const int room = MaxSlots - state.NewList.Count;
  DrawPromptRow(console);
  console.WriteText("Insert how many empty entries ? (up to ");
  console.WriteNumber(static_cast<std::uint32_t>(room));
  console.WriteText(")        ");
  console.MoveTo(console.CursorColumn() - 7, console.CursorRow());
  if (console.FastScreen) console.SetCursorShape(NormalCursor);
  const std::string line = console.ReadLine();
  if (console.FastScreen) console.SetCursorShape(HiddenCursor);

  const std::optional<std::int64_t> count = ParseCount(line);
  if (!count || *count < 1 || *count > room) {
    DrawPromptRow(console);
    console.WriteText("Aborted.  Press any key to continue...");
    console.ReadKeyCode();
    return;
  }
  // The empty areas go into NewList whichever pane is active, without the
  // bell of Ins in the left pane.
  InsertEmptyRun(state, static_cast<std::uint16_t>(*count), console.LastRow());
}

}  // namespace quorvel
