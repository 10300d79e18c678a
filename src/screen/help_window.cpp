#include "screen/help_window.h"

#include <string>

#include "platform/console/pc_keys.h"
#include "screen/window_box.h"

namespace quorvel {

namespace {

constexpr std::uint8_t HelpAttr = 49;  // blue on cyan
constexpr int BoxWidth = 38;
constexpr int TextOffset = 2;  // from the left border

// What the bottom border of each page says, in its middle.
constexpr std::string_view PageLabels[HelpPages] = {" PgDn: more keys ", " PgUp: back "};

std::string LineText(const HelpLine& line) {
  std::string text(line.keys);
  text.resize(HelpKeyWidth, ' ');
  return text + ": " + std::string(line.text);
}

// The bottom border with `label` in its middle; of an odd remainder the
// extra border character goes to the right.
std::string BottomBorder(int leftColumn, int rightColumn, std::string_view label) {
  std::string row = BoxRow(leftColumn, rightColumn, 192, static_cast<char>(196), 217);
  const std::size_t inside = row.size() - 2;
  row.replace(1 + (inside - label.size()) / 2, label.size(), label);
  return row;
}

}  // namespace

void WaitForKey(TextConsole& console) {
  console.ReadKeyCode();
  if (console.KeyWaiting()) console.ReadKeyCode();
}

void ShowHelpWindow(TextConsole& console, std::span<const HelpLine> lines, int& page) {
  for (;;) {
    DrawHelpWindow(console, lines, page);
    const std::uint8_t code = console.ReadKeyCode();
    if (code != 0) {
      // As WaitForKey: one more key code typed ahead goes with it.
      if (console.KeyWaiting()) console.ReadKeyCode();
      return;
    }
    const std::uint8_t scan = console.ReadKeyCode();
    if (scan == ScanPgDn && page < HelpPages) {
      ++page;
    } else if (scan == ScanPgUp && page > 1) {
      --page;
    } else {
      return;
    }
  }
}

void DrawHelpWindow(TextConsole& console, std::span<const HelpLine> lines, int page) {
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
      if (help.page != page || help.row != row || row > bottomRow) continue;
      console.MoveTo(leftColumn + TextOffset, row);
      console.WriteText(LineText(help));
    }
  }
  drawRow(HelpBottomRow, BottomBorder(leftColumn, rightColumn, PageLabels[page - 1]));
}

}  // namespace quorvel
