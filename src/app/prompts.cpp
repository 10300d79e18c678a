#include "app/prompts.h"

#include <algorithm>
#include <string>

#include "app/key_table.h"
#include "app/screen_prompt.h"
#include "lists/list_editing.h"
#include "lists/list_search.h"
#include "platform/ascii_case.h"
#include "platform/hex_digit.h"
#include "platform/console/pc_keys.h"
#include "screen/help_window.h"
#include "screen/prompt_row.h"

namespace quorvel {

namespace {

// Far above any free room, so that a held value is always refused.
constexpr std::int64_t CountLimit = 1'000'000'000'000;

// While a prompt reads, the cursor shows where typing goes; the BIOS way
// of writing leaves the cursor shape alone.
void ShowCursor(TextConsole& console) {
  if (console.FastScreen) console.SetCursorShape(NormalCursor);
}
void HideCursor(TextConsole& console) {
  if (console.FastScreen) console.SetCursorShape(HiddenCursor);
}

// The prompt row with `text`, the cursor moved `back` columns from its end.
void DrawPromptText(TextConsole& console, std::string_view text, int back = 0) {
  DrawPromptRow(console);
  console.WriteText(text);
  if (back > 0) console.MoveTo(console.CursorColumn() - back, console.CursorRow());
}

// A message on the prompt row that waits for one key byte.
void ShowUntilKeyByte(EditorScreen& screen, const std::string& text) {
  TextConsole& console = screen.State().Console;
  ScreenPrompt message(screen, [&] { DrawPromptText(console, text); });
  console.ReadKeyCode();
}

}  // namespace

std::optional<std::int64_t> ParseCount(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  // The sign stands before the $, so "-$10" is -16.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int base = 10;
  if (at < text.size() && text[at] == '$') {
    base = 16;
    ++at;
  }
  // Blanks, a sign or a $ with no digit after them are not a number; without this test they would
  // pass as 0.
  if (at == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    const int digit = HexDigit(text[at]);
    // The base test turns away the letters in decimal text: in "1A" the A has the value 10, which
    // is not below base 10.
    if (digit < 0 || digit >= base) return std::nullopt;
    // Holding the value at each digit keeps the product within 64 bits however long the text is:
    // at most CountLimit * 16 + 15. "$1F" goes 1, then 1 * 16 + 15 = 31.
    value = std::min(value * base + digit, CountLimit);
  }
  return negative ? -value : value;
}

char AskQuestion(EditorScreen& screen, std::string_view question, std::string_view answers) {
  TextConsole& console = screen.State().Console;
  const std::string shown = std::string(question) + "  ";
  ScreenPrompt prompt(screen, [&] { DrawPromptText(console, shown, 1); });
  ShowCursor(console);
  std::uint8_t answer = 0;
  for (;;) {
    // An extended key is no answer, its scan code neither: Shift-F6's scan
    // code is the code of 'Y'.
    const KeyCode key = prompt.ReadKey();
    answer = key.code;
    if (key.code != 0 && answers.find(static_cast<char>(answer)) != std::string_view::npos) break;
  }
  HideCursor(console);
  const char upper = AsciiUpper(static_cast<char>(answer));
  console.CurrentAttr = PromptTextAttr;
  console.WriteChar(static_cast<std::uint8_t>(upper));
  return upper;
}

bool AskAbort(EditorScreen& screen) { return AskQuestion(screen, "Abort ? (Y/n)", "NYny") == 'Y'; }

std::string SaveQuestion(const AreaLists& lists) {
  std::uint32_t kept = 0;
  for (std::uint32_t i = 1; i <= lists.NewList.Count; ++i) {
    // Record numbers all lie below SlotEmpty, and the dummy above it, so one comparison leaves out
    // both: slots 3, SlotEmpty, 7, SlotLastDummy count as 2.
    if (lists.NewList.Slots[i] < SlotEmpty) ++kept;
  }
  if (kept == 0) {
    return "The new list holds no area: all " + std::to_string(lists.OldList.Count) +
           " areas will be dropped. Save ? (y/N)";
  }
  // Tested after the case of no area at all, which has left areas out too but gets its own
  // wording.
  if (const std::uint32_t dropped = CountAreasLeftOut(lists); dropped > 0) {
    return std::to_string(dropped) + " area(s) not in the new list will be dropped. Save ? (y/N)";
  }
  return "Save the new order of " + std::to_string(kept) + " areas ? (y/N)";
}

bool AskSave(EditorScreen& screen, PreviewWindow& window, std::string_view question, std::string_view fileBase) {
  const std::string shown = std::string(question) + "  ";
  bool save = false;
  {
    TextConsole& console = screen.State().Console;
    ScreenPrompt prompt(screen, [&] {
      window.Draw(console);
      DrawFileBaseRow(console, fileBase);
      DrawPromptText(console, shown, 1);
    });
    ShowCursor(console);
    for (;;) {
      const KeyCode key = prompt.ReadKey();
      // An extended key is no answer: it scrolls the window, or does nothing.
      if (key.code == 0) {
        if (window.Scroll(console, key.scan)) prompt.Draw();
        continue;
      }
      if (key.code == 'y' || key.code == 'Y') {
        save = true;
        break;
      }
      if (key.code == 'n' || key.code == 'N' || key.code == KeyEsc || key.code == KeyEnter) break;
    }
    HideCursor(console);
  }
  screen.Draw();
  return save;
}

void ShowNothingToSave(EditorScreen& screen) {
  TextConsole& console = screen.State().Console;
  ScreenPrompt message(screen, [&] { DrawPromptText(console, "The new order is the old one: nothing to save."); });
  WaitForKey(console);
}

void AskInsertCount(EditorScreen& screen) {
  ProgramState& state = screen.State();
  TextConsole& console = state.Console;
  const int room = MaxSlots - state.NewList.Count;
  const std::string lead = "Insert how many empty entries ? (up to " + std::to_string(room) + ")        ";
  std::string line;
  {
    // The input starts one blank after the closing parenthesis; what was
    // typed so far stands there again after a resize.
    ScreenPrompt prompt(screen, [&] {
      DrawPromptText(console, lead, 7);
      console.WriteText(console.LineSoFar());
    });
    ShowCursor(console);
    line = console.ReadLine();
    HideCursor(console);
  }

  const std::optional<std::int64_t> count = ParseCount(line);
  if (room == 0) {
    ShowUntilKeyByte(screen, "Aborted: the new list is full.  Press any key to continue...");
    return;
  }
  if (!count || *count < 1 || *count > room) {
    ShowUntilKeyByte(screen, "Aborted: not a number from 1 to " + std::to_string(room) +
                                 ".  Press any key to continue...");
    return;
  }
  // The empty areas go into NewList whichever pane is active, without the
  // bell of Ins in the left pane.
  InsertEmptyRun(state, static_cast<std::uint16_t>(*count), console.LastRow());
}

int AskFind(EditorScreen& screen) {
  ProgramState& state = screen.State();
  TextConsole& console = state.Console;
  std::string text = state.FindText;
  bool search = false;
  {
    ScreenPrompt prompt(screen, [&] { DrawPromptText(console, "Find: " + text); });
    ShowCursor(console);
    for (;;) {
      const KeyCode key = prompt.ReadKey();
      if (key.code == KeyEsc) break;
      if (key.code == KeyEnter) {
        search = !text.empty();
        break;
      }
      if (key.code == KeyBackspace) {
        if (!text.empty()) text.pop_back();
      } else if (key.code >= 32 && key.code <= 126 && text.size() < MaxFindText) {
        text.push_back(static_cast<char>(key.code));
      } else {
        continue;
      }
      prompt.Draw();
    }
    HideCursor(console);
  }
  if (!search) return 0;
  state.FindText = text;
  return FindAndMoveCursor(state, text, console.LastRow()).bells;
}

}  // namespace quorvel
