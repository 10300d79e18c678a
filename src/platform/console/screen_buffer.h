#pragma once
// The program's video memory: a grid of code-page-437 bytes with their
// attributes, the cursor and its shape, 80 columns wide or wider, as wide as
// the terminal. Columns and rows count from 1.
// Each cell also knows whether its byte is one of the program's own glyphs
// or a byte of RA's data: a terminal that is not UTF-8 shows the two apart.

#include <cstdint>
#include <vector>

namespace quorvel {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  // Written by TextConsole::WriteData: a name, path or other text from RA's
  // files, never a line or marker that the program draws.
  bool data = false;
  bool operator==(const Cell&) const = default;
};

struct CursorShape {
  std::uint8_t start = 5;
  std::uint8_t end = 6;
  bool operator==(const CursorShape&) const = default;
  // The BIOS hides the cursor when the start line lies below the end line.
  bool hidden() const { return start > end; }
};

inline constexpr CursorShape NormalCursor{5, 6};
inline constexpr CursorShape HiddenCursor{1, 0};

class ScreenBuffer {
 public:
  // The PC's text screen: every layout fits in it, and no screen is narrower.
  static constexpr int StandardColumns = 80;

  explicit ScreenBuffer(int rows = 25, int columns = StandardColumns) { Resize(rows, columns); }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Keeps the cells that still fit, each at its column and row; new cells
  // are blank in attribute 7. The cursor stays on the screen.
  void Resize(int rows, int columns);

  Cell& at(int column, int row) { return cells_[Index(column, row)]; }
  const Cell& at(int column, int row) const { return cells_[Index(column, row)]; }

  int cursorColumn = 1;
  int cursorRow = 1;
  CursorShape cursorShape = NormalCursor;

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column - 1);
  }
  int rows_ = 0;
  int columns_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace quorvel
