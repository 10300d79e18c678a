#include "screen/help_window.h"

#include <array>
#include <string>

#include "screen/window_box.h"

namespace quorvel {

namespace {

constexpr std::uint8_t HelpAttr = 49;  // blue on cyan
constexpr int BoxWidth = 38;
constexpr int TopRow = 6;
constexpr int SeparatorRow = 14;
constexpr int BottomRow = 18;
constexpr int TextOffset = 2;  // from the left border

struct HelpLine {
  int row;
  const char* text;
};

constexpr std::array<HelpLine, 10> HelpLines{{
    {7, "Arrow Keys: Move"},
    {8, "Space     : Mark/Unmark at Cursor"},
    {9, "F8        : Unmark all"},
    {10, "Tab       : Full data"},
    {11, "Enter     : Add file area(s)"},
    {12, "Ins       : Insert an empty area"},
    {13, "Del       : Delete entries"},
    {15, "F2        : Make Semaphores"},
    {16, "Esc       : Exit without save"},
    {17, "F10       : Save and exit"},
}};

}  // namespace

void WaitForKey(TextConsole& console) {
  console.ReadKeyCode();
  if (console.KeyWaiting()) console.ReadKeyCode();
}

void ShowHelpWindow(TextConsole& console) {
  DrawHelpWindow(console);
  WaitForKey(console);
}

void DrawHelpWindow(TextConsole& console) {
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
  drawRow(TopRow, BoxRow(leftColumn, rightColumn, 218, line, 191));
  for (const HelpLine& help : HelpLines) {
    if (help.row == 15) drawRow(SeparatorRow, BoxRow(leftColumn, rightColumn, 195, line, 180));
    drawRow(help.row, BoxRow(leftColumn, rightColumn, 179, ' ', 179));
    if (help.row <= bottomRow) {
      console.MoveTo(leftColumn + TextOffset, help.row);
      console.WriteText(help.text);
    }
  }
  drawRow(BottomRow, BoxRow(leftColumn, rightColumn, 192, line, 217));
}

}  // namespace quorvel
