#pragma once
// A terminal screen as cells: the glyph and the two colours each cell shows.

#include <vector>

namespace quorvel::screenshot {

// Colours are terminal colour indices in ANSI order, 0-15: 0 black, 1 red,
// 2 green, 3 yellow (the PC's brown), 4 blue, 5 magenta, 6 cyan, 7 white
// (the PC's light grey), 8-15 their bright forms.
struct ScreenCell {
  char32_t glyph = U' ';
  int foreground = 7;
  int background = 0;
  bool operator==(const ScreenCell&) const = default;
};

struct ScreenCells {
  int rows = 0;
  int columns = 0;
  std::vector<ScreenCell> cells;  // row by row, from the top left

  bool operator==(const ScreenCells&) const = default;

  ScreenCell& at(int column, int row) { return cells[static_cast<std::size_t>((row - 1) * columns + column - 1)]; }
  const ScreenCell& at(int column, int row) const {
    return cells[static_cast<std::size_t>((row - 1) * columns + column - 1)];
  }
};

}  // namespace quorvel::screenshot
