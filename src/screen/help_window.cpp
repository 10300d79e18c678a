#include "screen/help_window.h"

#include <array>
#include <string>

#include "screen/window_box.h"

namespace quorvel {

namespace {

constexpr std::uint8_t HelpAttr = 49;  // blue on cyan
constexpr int LeftColumn = 22;
constexpr int RightColumn = 59;
constexpr int TopRow = 6;
constexpr int SeparatorRow = 14;
constexpr int BottomRow = 18;
constexpr int TextColumn = 24;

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
  // The box has a fixed place; on a terminal too short for it, the rows
  // below the screen are left out instead of being written wherever the
  // cursor happens to stand.
  const int bottomRow = console.LastRow() + 1;
  console.CurrentAttr = HelpAttr;
  auto drawRow = [&](int row, const std::string& text) {
    if (row > bottomRow) return;
    console.MoveTo(LeftColumn, row);
    console.WriteText(text);
  };
  const char line = static_cast<char>(196);
  drawRow(TopRow, BoxRow(LeftColumn, RightColumn, 218, line, 191));
  for (const HelpLine& help : HelpLines) {
    if (help.row == 15) drawRow(SeparatorRow, BoxRow(LeftColumn, RightColumn, 195, line, 180));
    drawRow(help.row, BoxRow(LeftColumn, RightColumn, 179, ' ', 179));
    if (help.row <= bottomRow) {
      console.MoveTo(TextColumn, help.row);
      console.WriteText(help.text);
    }
  }
  drawRow(BottomRow, BoxRow(LeftColumn, RightColumn, 192, line, 217));
}

}  // namespace quorvel
