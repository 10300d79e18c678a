#include "screen/help_window.h"

#include <string>

#include "screen/window_box.h"

namespace quorvel {

namespace {

constexpr std::uint8_t HelpAttr = 49;  // blue on cyan
constexpr int BoxWidth = 38;
constexpr int TextOffset = 2;  // from the left border

std::string LineText(const HelpLine& line) {
  std::string text(line.keys);
  text.resize(HelpKeyWidth, ' ');
  return text + ": " + std::string(line.text);
}

}  // namespace

void WaitForKey(TextConsole& console) {
  console.ReadKeyCode();
  if (console.KeyWaiting()) console.ReadKeyCode();
}

void ShowHelpWindow(TextConsole& console, std::span<const HelpLine> lines) {
  DrawHelpWindow(console, lines);
  WaitForKey(console);
}

void DrawHelpWindow(TextConsole& console, std::span<const HelpLine> lines) {
  // The box has fixed rows; on a terminal too short for it, the rows
  // below the screen are left out instead of being written wherever the
  // cursor happens to stand.
  const int bottomRow = console.LastRow() + 1;
  // The box keeps its size on a wider screen, in the middle of it.
  const int leftColumn = CentredLeftColumn(console.Columns(), BoxWidth);
  const int rightColumn = leftColumn + BoxWidth - 1;
  console.CurrentAttr = HelpAttr;
  auto drawRow = [&](int row, const std::string& text) {
    if (row > bottomRow) return;
    console.MoveTo(leftColumn, row);
    console.WriteText(text);
  };
  const char line = static_cast<char>(196);
  drawRow(HelpTopRow, BoxRow(leftColumn, rightColumn, 218, line, 191));
  for (int row = HelpTopRow + 1; row < HelpBottomRow; ++row) {
    if (row == HelpSeparatorRow) {
      drawRow(row, BoxRow(leftColumn, rightColumn, 195, line, 180));
      continue;
    }
    drawRow(row, BoxRow(leftColumn, rightColumn, 179, ' ', 179));
    for (const HelpLine& help : lines) {
      if (help.row != row || row > bottomRow) continue;
      console.MoveTo(leftColumn + TextOffset, row);
      console.WriteText(LineText(help));
    }
  }
  drawRow(HelpBottomRow, BoxRow(leftColumn, rightColumn, 192, line, 217));
}

}  // namespace quorvel
