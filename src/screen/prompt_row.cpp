/*
 * Draws the two lowest screen rows, working out their place from the console's present size on
 * each call. The notice first has DrawPromptRow empty the row and relies on the cursor and
 * attribute that it leaves behind. The file base row sets its own.
 */
#include "screen/prompt_row.h"

#include <string>

#include "screen/main_screen.h"

namespace quorvel {

namespace {

constexpr std::uint8_t VerticalBar = 179;
constexpr std::uint8_t HintAttr = 7;
constexpr std::string_view FileBaseLead = " File base: ";

}  // namespace

int PromptRow(TextConsole& console) { return console.LastRow() - 1; }

int PromptTextWidth(TextConsole& console) { return console.Columns() - 2; }

void DrawPromptRow(TextConsole& console) {
  const int row = PromptRow(console);
  console.MoveTo(1, row);
  console.CurrentAttr = PromptRowAttr;
  console.WriteChar(VerticalBar);
  console.WriteChar(VerticalBar, console.Columns() - 1);
  console.MoveTo(2, row);
  console.CurrentAttr = PromptTextAttr;
}

void DrawPromptRowNotice(TextConsole& console, std::string_view text) {
  DrawPromptRow(console);
  const int columns = console.Columns();
  // On 80 columns 78 characters still start at column 2; 79 or 80 start at column 1, over the bar.
  if (static_cast<int>(text.size()) > PromptTextWidth(console)) console.MoveTo(1, PromptRow(console));
  console.WriteText(text.substr(0, static_cast<std::size_t>(columns)));
}

void DrawFileBaseRow(TextConsole& console, std::string_view hostPath) {
  const int row = console.LastRow() + 1;
  console.MoveTo(1, row);
  console.CurrentAttr = HintAttr;
  console.ClearToLineEnd();
  console.WriteText(FileBaseLead);
  // The row's last column stays blank, as under the key hints. The path may
  // hold bytes of RA's files: shown, never obeyed.
  const int room = console.Columns() - 1 - static_cast<int>(FileBaseLead.size());
  // On 80 columns the lead's 12 characters leave 67, so a longer path keeps its first 7 and last
  // 57.
  console.WriteData(ShortenedPath(hostPath, room));
}

}  // namespace quorvel
